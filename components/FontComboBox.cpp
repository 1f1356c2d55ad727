/*
 * Offers the system's fonts in one combo box and a font's sizes in another. Each font item shows a
 * plain name and carries a "name=kind" string as its user data, which the glyphs, the faces, the
 * search and the sample all read back. Fonts chosen last are copied to the top rows, and
 * FUsedCount says how many rows that block has. Opening the list sets FDroppedDown and watches the
 * popup; when the popup hides, a deferred CloseUp takes the chosen font, reorders the rows and
 * calls OnChange. A choice on the closed box goes through Click, which leaves the order alone.
 */
#include "components/FontComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace {

// Cuts at the last equals sign, so a name that holds one itself survives: "A=B=TA" gives "A=B".
// Without any sign the whole text is the name.
QString NameOfItem(const QString& item)
{
    const qsizetype equals = item.lastIndexOf(u'=');
    return equals < 0 ? item : item.left(equals);
}

// Whatever is neither "TA" nor "TS" counts as raster, including an item without an equals sign,
// where the search gives -1 and the whole text is compared.
unsigned KindOfItem(const QString& item)
{
    const QString kind = item.mid(item.lastIndexOf(u'=') + 1);
    if (kind == QStringLiteral("TA"))
        return ftTrueTypeAnsi;
    if (kind == QStringLiteral("TS"))
        return ftTrueTypeSymbol;
    return ftRaster;
}

// Text colour of the fonts chosen last, navy.
const QColor UsedColor(0, 0, 0x80);
// The line under the fonts chosen last.
const QColor UsedLineColor(0x80, 0x80, 0x80);

// Paints the open list's items: the kind's glyph, then the name in its own
// face (symbol fonts in the box's font), the fonts chosen last in their own
// colour with a line along the bottom of the last of them, across the whole
// width. The list's look is the box's own, whatever style draws menus.
class TFontItemDelegate : public QAbstractItemDelegate
{
public:
    // The count is asked for at each painting, because the block of used fonts changes while the
    // delegate lives on.
    TFontItemDelegate(const TFontNameComboBox* box, std::function<int()> usedCount, QObject* parent)
        : QAbstractItemDelegate(parent), FBox(box), FUsedCount(std::move(usedCount))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QRect& r = option.rect;
        int x = 4;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            painter->drawPixmap(r.left() + 2, r.top() + 1, icon.pixmap(16, 16));
            // The glyph covers pixels 2 to 17 from the left edge, so the name starts two pixels
            // after it. Without a glyph the name moves left to 4.
            x = 20;
        }
        const int used = FUsedCount();
        QColor colour = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (!selected && index.row() < used)
            colour = UsedColor;
        const QVariant face = index.data(Qt::FontRole);
        painter->setFont(face.isValid() ? face.value<QFont>() : FBox->font());
        painter->setPen(colour);
        // A row narrower than the text offset gets an empty rectangle instead of one with negative
        // width.
        const QRect text(r.left() + x, r.top() + 1, std::max(0, r.width() - x), r.height() - 1);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        // With three used fonts the line goes under row 2. It is as wide as the view, not just the
        // item, and lies on the row's last pixel line.
        if (used > 0 && index.row() == used - 1) {
            painter->setPen(UsedLineColor);
            const int y = r.bottom();
            const QWidget* view = option.widget;
            painter->drawLine(0, y, view ? view->width() : r.right(), y);
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is read from the box at each call, so a changed ItemHeight needs no new
        // delegate.
        return QSize(option.rect.width(), FBox->ItemHeight);
    }

private:
    const TFontNameComboBox* FBox;
    std::function<int()> FUsedCount;
};

} // namespace

// --- The sample window ---------------------------------------------------------------------------------------------

TFormExampleFont::TFormExampleFont()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FormExampleFont"));
    // The combo's popup has to keep the input while the sample appears beside it, hence this
    // attribute together with the no-focus window flag.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    PanelFontName = new QLabel(this);
    PanelFontName->setObjectName(QStringLiteral("PanelFontName"));
    PanelFontName->setFixedHeight(15);
    PanelFontName->setTextFormat(Qt::PlainText);
    PanelFontName->setAutoFillBackground(true);
    PanelFontName->setBackgroundRole(QPalette::Button);
    PanelPreview = new QLabel(this);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    PanelPreview->setTextFormat(Qt::PlainText);
    PanelPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelPreview->setAlignment(Qt::AlignCenter);
    PanelPreview->setAutoFillBackground(true);
    PanelPreview->setBackgroundRole(QPalette::Base);
    layout->addWidget(PanelFontName);
    layout->addWidget(PanelPreview, 1);
    resize(240, 50);
}

// --- The name box -------------------------------------------------------------------------------------------------

TFontNameComboBox::TFontNameComboBox(QWidget* parent) : QComboBox(parent), FPreview(new TFormExampleFont)
{
    setMaxVisibleItems(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setIconSize(QSize(16, 16));
    // A view does not own its delegate, so the box is its parent. While the list is closed the
    // count is given as 0, and no row is then drawn as used.
    view()->setItemDelegate(
        new TFontItemDelegate(this, [this] { return FDroppedDown && MoveUsedToTop ? FUsedCount : 0; }, this));
    // The sample follows the item under the mouse or the keys in the open list.
    connect(this, &QComboBox::highlighted, this, [this](int index) { ShowSample(index); });
    // Chosen on the closed box (the wheel): the box and its owner agree at once.
    connect(this, &QComboBox::activated, this, [this] {
        // The signal also comes for a choice in the open list. FDroppedDown is still set then, and
        // CloseUp tells the owner instead, so one choice is told once.
        if (!FDroppedDown)
            Click();
    });
    FillFontList();
}

// The sample window has no parent widget; the unique_ptr member is what frees it together with the
// box.
TFontNameComboBox::~TFontNameComboBox() = default;

void TFontNameComboBox::SetFontTypes(unsigned types)
{
    // Refilling empties the block of used fonts, so setting the same kinds again must not reach
    // it.
    if (types == FFontTypes)
        return;
    FFontTypes = types;
    FillFontList();
}

void TFontNameComboBox::SetShowPreviewFontName(bool value)
{
    FShowPreviewFontName = value;
    FPreview->PanelFontName->setVisible(value);
}

void TFontNameComboBox::SetPreviewSize(const QSize& size)
{
    FPreview->resize(size);
}

void TFontNameComboBox::SetShowImagesFontType(bool value)
{
    if (value == FShowImagesFontType)
        return;
    FShowImagesFontType = value;
    // Glyphs are stored per item, so existing rows are updated here, while AddItem looks at the
    // flag for rows that come later.
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, value ? QIcon(KindGlyph(KindOfItem(itemData(i).toString()))) : QIcon());
}

QString TFontNameComboBox::FamilyName(const QString& family)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    return QString(family).remove(foundry);
}

QString TFontNameComboBox::ItemOfFamily(const QString& family)
{
    const QString name = FamilyName(family);
    // Symbols are tested before scalability because a symbol font is usually scalable too and
    // would otherwise be listed as a text font. The queries use the full family with its foundry;
    // the item keeps the short name.
    if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol))
        return name + QStringLiteral("=TS");
    if (QFontDatabase::isSmoothlyScalable(family))
        return name + QStringLiteral("=TA");
    return name + QStringLiteral("=R");
}

QPixmap TFontNameComboBox::KindGlyph(unsigned kind)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    if (kind == ftRaster) {
        // A letter A of square dots.
        static const char* const rows[] = {"..##..", ".#..#.", "#....#", "######", "#....#", "#....#"};
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xA0, 0x20, 0x20));
        // Each cell is a two-pixel square, so the six columns fill pixels 2 to 13 of the 16.
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                if (rows[y][x] == '#')
                    painter.drawRect(2 + 2 * x, 2 + 2 * y, 2, 2);
            }
        }
        return glyph;
    }
    // Two overlapping letters T: grey behind, the front one in the kind's colour.
    const QColor front = kind == ftTrueTypeSymbol ? QColor(0x60, 0x20, 0xA0) : QColor(0x20, 0x40, 0x90);
    // A bar of 9 by 2 with a stem 3 wide in its middle. The front letter starts at 6, 5 and ends
    // at pixel 14 both ways, inside the glyph.
    const auto letterT = [&](int x, int y, const QColor& colour) {
        painter.fillRect(x, y, 9, 2, colour);
        painter.fillRect(x + 3, y, 3, 10, colour);
    };
    letterT(1, 1, QColor(0x90, 0x90, 0x90));
    letterT(6, 5, front);
    return glyph;
}

void TFontNameComboBox::AddItem(int index, const QString& item)
{
    const QString name = NameOfItem(item);
    insertItem(index, name, item);
    if (FShowImagesFontType)
        setItemIcon(index, QIcon(KindGlyph(KindOfItem(item))));
    // Each name in its own face; symbols would not read as a name.
    if (KindOfItem(item) != ftTrueTypeSymbol)
        setItemData(index, QFont(name), Qt::FontRole);
}

void TFontNameComboBox::FillFontList()
{
    clear();
    // The used rows went with the clearing, so their count must return to 0 or the first ordinary
    // fonts would be treated as used.
    FUsedCount = 0;
    QStringList items;
    // One item per family, however many makers ship a family of that name.
    std::set<QString> names;
    for (const QString& family : QFontDatabase::families()) {
        // Vertical fonts begin with an at sign.
        if (family.startsWith(u'@') || QFontDatabase::isPrivateFamily(family))
            continue;
        const QString item = ItemOfFamily(family);
        // The kind is tested first, so a rejected family does not reserve its name: if "X [a]" is
        // raster and unwanted, a scalable "X [b]" still gets in. With the default kinds 1 | 2, a
        // raster font's 4 gives 0 and is skipped.
        if (!(KindOfItem(item) & FFontTypes) || !names.insert(NameOfItem(item)).second)
            continue;
        items.append(item);
    }
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return NameOfItem(a).compare(NameOfItem(b), Qt::CaseInsensitive) < 0;
    });
    for (const QString& item : items)
        AddItem(count(), item);
}

void TFontNameComboBox::SetFontName(const QString& name)
{
    for (int i = 0; i < count(); ++i) {
        // The equals sign ties the match to the end of a name: "Sans" finds "Open Sans=TA" but not
        // "Sans Mono=TA". Case counts, and the first match from the top wins, so used fonts are
        // met first. OnChange is not called on this path.
        if (itemData(i).toString().contains(name + u'=')) {
            setCurrentIndex(i);
            TakeSelectedFont();
            return;
        }
    }
}

// Ends the dropped-down state and records the current font, then moves it to the top if
// MoveUsedToTop is set. A font already in row 0 stays there and the count does not change.
void TFontNameComboBox::TakeSelectedFont()
{
    FDroppedDown = false;
    const int index = currentIndex();
    if (index < 0)
        return;
    const QString item = itemData(index).toString();
    FFontName = NameOfItem(item);
    if (!MoveUsedToTop || index == 0)
        return;
    // A font picked within the block only changes its row, so the count stays. One picked below it
    // is copied to the top, and its alphabetical row remains.
    if (index < FUsedCount) {
        removeItem(index);
        AddItem(0, item);
    } else {
        AddItem(0, item);
        ++FUsedCount;
        // With MaxUsed 5 and five used fonts, a sixth makes rows 0 to 5; row 5, the one longest at
        // the bottom of the block, is removed and the count is 5 again.
        if (MaxUsed != 0 && FUsedCount > MaxUsed) {
            removeItem(MaxUsed);
            --FUsedCount;
        }
    }
    // All rows are visited because the block's edge may have moved; an empty value clears the
    // colour of rows outside it.
    for (int i = 0; i < count(); ++i)
        setItemData(i, i < FUsedCount ? QVariant(UsedColor) : QVariant(), Qt::ForegroundRole);
    // Inserting above the current row pushed the selection down, so it is set to the copy at the
    // top.
    setCurrentIndex(0);
}

void TFontNameComboBox::Click()
{
    if (FDroppedDown || currentIndex() < 0)
        return;
    FFontName = NameOfItem(itemData(currentIndex()).toString());
    if (OnChange)
        OnChange(this);
}

void TFontNameComboBox::showPopup()
{
    // Set before the list opens, so its first painting already shows the used fonts in their
    // colour.
    FDroppedDown = true;
    QComboBox::showPopup();
    // The list may linger a moment to flash the chosen item: the font is
    // taken once the list has really gone.
    QWidget* popup = view()->parentWidget();
    // The popup is reused between openings, so the filter is installed again only when the view
    // has another parent.
    if (popup && popup != FWatchedPopup) {
        popup->installEventFilter(this);
        FWatchedPopup = popup;
    }
    if (ShowPreview) {
        ShowSample(currentIndex());
        PlacePreview();
        FPreview->show();
    }
}

void TFontNameComboBox::ShowSample(int index)
{
    if (!ShowPreview || index < 0 || index >= count())
        return;
    const QString item = itemData(index).toString();
    const QString name = NameOfItem(item);
    QFont face = KindOfItem(item) == ftTrueTypeSymbol ? font() : QFont(name);
    face.setPointSize(20);
    FPreview->PanelPreview->setFont(face);
    // Text of blanks alone is replaced by the default; other text is shown with its outer blanks
    // kept.
    FPreview->PanelPreview->setText(PreviewText.trimmed().isEmpty() ? QStringLiteral("AaBbYyZz") : PreviewText);
    FPreview->PanelFontName->setText(name);
}

void TFontNameComboBox::PlacePreview()
{
    // Beside the box's bottom-right corner, kept on the screen: left of the
    // box when it would pass the right edge, above it when it would pass the
    // bottom.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    QPoint place = mapToGlobal(QPoint(width(), height()));
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (shown) {
        const QRect room = shown->geometry();
        // QRect's right() is the last pixel inside, hence the 1. On a screen 1920 wide starting at
        // 0, a box from 1600 to 1800 with a sample 240 wide would reach 2040, so the sample goes
        // to 1360.
        if (place.x() + FPreview->width() > room.right() + 1)
            place.setX(topLeft.x() - FPreview->width());
        if (place.y() + FPreview->height() > room.bottom() + 1)
            place.setY(topLeft.y() - FPreview->height());
    }
    FPreview->move(place);
}

bool TFontNameComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The zero timer lets the hiding and the combo's own handling of the choice finish before
    // CloseUp reads the index and rearranges rows. The call is dropped if the box is destroyed
    // first.
    if (watched == FWatchedPopup && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] { CloseUp(); });
    return QComboBox::eventFilter(watched, event);
}

// Runs after any hiding of the list, also when it was dismissed without a choice, so OnChange may
// report the same font again. The font is taken first so the owner sees the new name and order.
void TFontNameComboBox::CloseUp()
{
    FPreview->hide();
    TakeSelectedFont();
    if (OnChange)
        OnChange(this);
}

TFontSizeComboBox::TFontSizeComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed sizes stay in the edit line and do not become items of the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentTextChanged, this, [this] { Change(); });
}

void TFontSizeComboBox::Change()
{
    if (!FBuilding && OnChange)
        OnChange(this);
}

void TFontSizeComboBox::SetFontName(const QString& name)
{
    FFontName = name;
    // Clearing the list also clears the edit line, so the text is saved first. FBuilding then
    // silences the text changes made during the rebuild, and a single Change follows at the end.
    const QString text = currentText();
    FBuilding = true;
    clear();
    if (!name.isEmpty()) {
        QStringList sizes;
        if (QFontDatabase::isSmoothlyScalable(name)) {
            for (const int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
                sizes.append(QString::number(size));
        } else {
            QList<int> points = QFontDatabase::pointSizes(name);
            std::sort(points.begin(), points.end());
            // Removing duplicates works on neighbours only, so the sort must come first: 10, 8, 10
            // becomes 8, 10, 10 and then 8, 10.
            points.erase(std::unique(points.begin(), points.end()), points.end());
            for (const int size : points)
                sizes.append(QString::number(size));
        }
        addItems(sizes);
    }
    // The size shown stays; it is selected when the font offers it.
    setCurrentIndex(findText(text));
    // A size the font lacks, such as a typed 13, is not found and the index becomes -1, which
    // empties the edit line; this puts the text back.
    setEditText(text);
    FBuilding = false;
    Change();
}
