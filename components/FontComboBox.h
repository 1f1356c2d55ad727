#pragma once
// Combo boxes for choosing a font. The name box lists the fonts the system
// has, each in its own face, with the fonts chosen last at the top; the size
// box lists the sizes a font offers.
#include <QComboBox>

#include <functional>

// Kinds of fonts the name box lists.
enum TFontType : unsigned
{
    ftTrueTypeAnsi = 1,   // scalable, for text
    ftTrueTypeSymbol = 2, // scalable, for symbols
    ftRaster = 4,         // bitmaps in fixed sizes
};

class TFontNameComboBox : public QComboBox
{
public:
    explicit TFontNameComboBox(QWidget* parent = nullptr);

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
    // Size of the block of fonts chosen last; 0: unlimited.
    int MaxUsed = 5;
    // The item of a font: its name, "=" and its kind ("TA", "TS" or "R").
    static QString ItemOfFamily(const QString& family);
    // Fills the list anew from the system's fonts.
    void FillFontList();
    // After the user chose a font from the open list.
    std::function<void(TFontNameComboBox* sender)> OnChange;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list closed: the chosen font goes to the top and is told.
    void CloseUp();
    void TakeSelectedFont();
    void AddItem(int index, const QString& item);

    QString FFontName;
    unsigned FFontTypes = ftTrueTypeAnsi | ftTrueTypeSymbol;
    int FUsedCount = 0;
    QObject* FWatchedPopup = nullptr;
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
