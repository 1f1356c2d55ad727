#include "components/FontComboBox.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

QString NameOfItem(const QString& item)
{
    const qsizetype equals = item.lastIndexOf(u'=');
    return equals < 0 ? item : item.left(equals);
}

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

} // namespace

TFontNameComboBox::TFontNameComboBox(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FillFontList();
}

void TFontNameComboBox::SetFontTypes(unsigned types)
{
    if (types == FFontTypes)
        return;
    FFontTypes = types;
    FillFontList();
}

QString TFontNameComboBox::ItemOfFamily(const QString& family)
{
    if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol))
        return family + QStringLiteral("=TS");
    if (QFontDatabase::isSmoothlyScalable(family))
        return family + QStringLiteral("=TA");
    return family + QStringLiteral("=R");
}

void TFontNameComboBox::AddItem(int index, const QString& item)
{
    const QString name = NameOfItem(item);
    insertItem(index, name, item);
    // Each name in its own face; symbols would not read as a name.
    if (KindOfItem(item) != ftTrueTypeSymbol)
        setItemData(index, QFont(name), Qt::FontRole);
}

void TFontNameComboBox::FillFontList()
{
    clear();
    FUsedCount = 0;
    QStringList items;
    for (const QString& family : QFontDatabase::families()) {
        // Vertical fonts begin with an at sign.
        if (family.startsWith(u'@') || QFontDatabase::isPrivateFamily(family))
            continue;
        const QString item = ItemOfFamily(family);
        if (KindOfItem(item) & FFontTypes)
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
        if (itemData(i).toString().contains(name + u'=')) {
            setCurrentIndex(i);
            TakeSelectedFont();
            return;
        }
    }
}

void TFontNameComboBox::TakeSelectedFont()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    const QString item = itemData(index).toString();
    FFontName = NameOfItem(item);
    if (!MoveUsedToTop || index == 0)
        return;
    if (index < FUsedCount) {
        removeItem(index);
        AddItem(0, item);
    } else {
        AddItem(0, item);
        ++FUsedCount;
        if (MaxUsed != 0 && FUsedCount > MaxUsed) {
            removeItem(MaxUsed);
            --FUsedCount;
        }
    }
    for (int i = 0; i < count(); ++i)
        setItemData(i, i < FUsedCount ? QVariant(UsedColor) : QVariant(), Qt::ForegroundRole);
    setCurrentIndex(0);
}

void TFontNameComboBox::showPopup()
{
    QComboBox::showPopup();
    // The list may linger a moment to flash the chosen item: the font is
    // taken once the list has really gone.
    QWidget* popup = view()->parentWidget();
    if (popup && popup != FWatchedPopup) {
        popup->installEventFilter(this);
        FWatchedPopup = popup;
    }
}

bool TFontNameComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FWatchedPopup && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] { CloseUp(); });
    return QComboBox::eventFilter(watched, event);
}

void TFontNameComboBox::CloseUp()
{
    TakeSelectedFont();
    if (OnChange)
        OnChange(this);
}

TFontSizeComboBox::TFontSizeComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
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
            points.erase(std::unique(points.begin(), points.end()), points.end());
            for (const int size : points)
                sizes.append(QString::number(size));
        }
        addItems(sizes);
    }
    // The size shown stays; it is selected when the font offers it.
    setCurrentIndex(findText(text));
    setEditText(text);
    FBuilding = false;
    Change();
}
