#pragma once
// Combo boxes for choosing a font. The name box lists the fonts the system
// has, each in its own face with a glyph for its kind, with the fonts chosen
// last at the top, and can show a sample of the highlighted font beside its
// open list; the size box lists the sizes a font offers.
#include <QComboBox>

#include <functional>
#include <memory>

class QLabel;

// Kinds of fonts the name box lists.
enum TFontType : unsigned
{
    ftTrueTypeAnsi = 1,   // scalable, for text
    ftTrueTypeSymbol = 2, // scalable, for symbols
    ftRaster = 4,         // bitmaps in fixed sizes
};

// The sample window beside the open list: the font's name in a strip at the
// top, a line of text in the font below. It never takes the focus.
class TFormExampleFont : public QWidget
{
public:
    TFormExampleFont();
    QLabel* PanelFontName = nullptr;
    QLabel* PanelPreview = nullptr;
};

class TFontNameComboBox : public QComboBox
{
public:
    explicit TFontNameComboBox(QWidget* parent = nullptr);
    ~TFontNameComboBox() override;

    // The chosen font's name.
    const QString& FontName() const { return FFontName; }
    // Selects the first font whose name contains `name`; a name that
    // matches none leaves the selection as it is.
    void SetFontName(const QString& name);
    unsigned FontTypes() const { return FFontTypes; }
    void SetFontTypes(unsigned types);
    // How many of the top items are the fonts chosen last.
    int UsedCount() const { return FUsedCount; }
    bool MoveUsedToTop = true;
    // Height of an item of the open list.
    int ItemHeight = 18;
    // Size of the block of fonts chosen last; 0: unlimited.
    int MaxUsed = 5;
    // The sample window shows while the list is open.
    bool ShowPreview = true;
    // The sample's text; empty: "AaBbYyZz".
    QString PreviewText;
    bool ShowPreviewFontName() const { return FShowPreviewFontName; }
    void SetShowPreviewFontName(bool value);
    void SetPreviewSize(const QSize& size);
    // The glyph of each font's kind before its name.
    bool ShowImagesFontType() const { return FShowImagesFontType; }
    void SetShowImagesFontType(bool value);
    TFormExampleFont* PreviewWindow() const { return FPreview.get(); }
    // The item of a font: its name, "=" and its kind ("TA", "TS" or "R").
    static QString ItemOfFamily(const QString& family);
    // The family without the foundry that tells apart families of one name
    // from several makers ("C059 [urw]" is "C059").
    static QString FamilyName(const QString& family);
    // The glyph drawn for a kind.
    static QPixmap KindGlyph(unsigned kind);
    // Fills the list anew from the system's fonts.
    void FillFontList();
    // After the user chose a font, from the open list or with the wheel.
    std::function<void(TFontNameComboBox* sender)> OnChange;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list closed: the chosen font goes to the top and is told.
    void CloseUp();
    // A font chosen on the closed box: it is told without moving.
    void Click();
    void TakeSelectedFont();
    void AddItem(int index, const QString& item);
    void ShowSample(int index);
    void PlacePreview();

    QString FFontName;
    unsigned FFontTypes = ftTrueTypeAnsi | ftTrueTypeSymbol;
    int FUsedCount = 0;
    bool FDroppedDown = false;
    bool FShowPreviewFontName = true;
    bool FShowImagesFontType = true;
    QObject* FWatchedPopup = nullptr;
    std::unique_ptr<TFormExampleFont> FPreview;
};

class TFontSizeComboBox : public QComboBox
{
public:
    explicit TFontSizeComboBox(QWidget* parent = nullptr);

    const QString& FontName() const { return FFontName; }
    // Lists the sizes of that font and tells of a change once.
    void SetFontName(const QString& name);
    // After the list was built, a size was chosen or typed.
    std::function<void(TFontSizeComboBox* sender)> OnChange;

private:
    void Change();
    QString FFontName;
    bool FBuilding = false;
};
