// The font boxes: the name box lists the system's fonts and keeps the ones
// chosen last at its top; the size box lists a font's sizes.
#include "components/FontComboBox.h"
#include "common/HangCeiling.h"

#include "common/ProgramStyle.h"
#include "common/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QStringList Names(const QComboBox& box)
{
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names.append(box.itemText(i));
    return names;
}

} // namespace

TEST(FontComboBoxTest, TheNameBoxListsTheSystemsFontsEachInItsOwnFace)
{
    TFontNameComboBox box;
    QStringList expected;
    for (const QString& family : QFontDatabase::families()) {
        const QString name = TFontNameComboBox::FamilyName(family);
        if (!QFontDatabase::isPrivateFamily(family) && !family.startsWith(u'@') && !expected.contains(name))
            expected.append(name);
    }
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(Names(box), expected);
    const int dejaVu = box.findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(dejaVu, 0);
    EXPECT_EQ(box.itemData(dejaVu).toString(), QStringLiteral("DejaVu Sans=TA"));
    EXPECT_EQ(box.itemData(dejaVu, Qt::FontRole).value<QFont>().family(), QStringLiteral("DejaVu Sans"));
    // Raster fonts only when asked for.
    box.SetFontTypes(ftRaster);
    for (int i = 0; i < box.count(); ++i)
        EXPECT_TRUE(box.itemData(i).toString().endsWith(QStringLiteral("=R"))) << box.itemText(i).toStdString();
}

TEST(FontComboBoxTest, ChosenFontsGoToTheTopAndTheBlockKeepsTheLastFive)
{
    TFontNameComboBox box;
    const QStringList all = Names(box);
    ASSERT_GE(all.size(), 6);
    struct Case
    {
        QString name;
        QStringList top; // the block of fonts chosen last afterwards
    };
    const Case cases[] = {
        {all[0], {}}, // the first item is already on top: no block
        {all[1], {all[1]}},
        {all[2], {all[2], all[1]}},
        {all[1], {all[1], all[2]}}, // in the block already: moves up, no growth
        {all[3], {all[3], all[1], all[2]}},
        {all[4], {all[4], all[3], all[1], all[2]}},
        {all[5], {all[5], all[4], all[3], all[1], all[2]}},
        {all[0], {all[0], all[5], all[4], all[3], all[1]}}, // a sixth drops the oldest
        {QStringLiteral("No such font"), {all[0], all[5], all[4], all[3], all[1]}},
    };
    for (const Case& c : cases) {
        box.SetFontName(c.name);
        EXPECT_EQ(box.UsedCount(), c.top.size()) << c.name.toStdString();
        EXPECT_EQ(Names(box).mid(0, int(c.top.size())), c.top) << c.name.toStdString();
        EXPECT_EQ(box.FontName(), c.top.value(0, all[0])) << c.name.toStdString();
        EXPECT_EQ(box.currentIndex(), 0) << c.name.toStdString();
        // Below the block the whole sorted list follows.
        EXPECT_EQ(Names(box).mid(int(c.top.size())), all) << c.name.toStdString();
    }
}

TEST(FontComboBoxTest, TheSizeBoxListsAScalableFontsSizesKeepsItsTextAndTellsOnce)
{
    TFontSizeComboBox box;
    int changes = 0;
    box.OnChange = [&](TFontSizeComboBox*) { ++changes; };
    box.setEditText(QStringLiteral("9"));
    changes = 0;
    box.SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Names(box), QStringList({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36",
                                       "48", "72"}));
    EXPECT_EQ(box.currentText(), QStringLiteral("9"));
    EXPECT_EQ(box.currentIndex(), 1);
    // The same font again changes nothing but still tells once.
    box.SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(changes, 2);
    box.setEditText(QStringLiteral("13"));
    box.SetFontName(QString());
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentText(), QStringLiteral("13"));
}

// Two makers ship a family of one name: the system lists it twice, told
// apart by the maker ("DejaVu Sans [PfEd]", "DejaVu Sans [Orvt]"); the box
// lists it once, under its plain name, which selects it.
TEST(FontComboBoxTest, AFamilyFromTwoMakersIsOneEntry)
{
    QFile original(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray font = original.readAll();
    // The maker is the vendor tag of the font's OS/2 table, 58 bytes in.
    const int tables = (uchar(font[4]) << 8) | uchar(font[5]);
    int os2 = -1;
    for (int i = 0; i < tables; ++i) {
        const int record = 12 + 16 * i;
        if (font.mid(record, 4) == "OS/2")
            os2 = int((uchar(font[record + 8]) << 24) | (uchar(font[record + 9]) << 16) |
                      (uchar(font[record + 10]) << 8) | uchar(font[record + 11]));
    }
    ASSERT_GT(os2, 0);
    font.replace(os2 + 58, 4, "Orvt");
    const int added = QFontDatabase::addApplicationFontFromData(font);
    ASSERT_GE(added, 0);
    QStringList makers;
    for (const QString& family : QFontDatabase::families()) {
        if (family.startsWith(QStringLiteral("DejaVu Sans [")))
            makers.append(family);
    }
    ASSERT_GE(makers.size(), 2) << "the system tells the two makers apart";

    TFontNameComboBox box;
    const QStringList names = Names(box);
    QRegularExpression maker(QStringLiteral("\\[.*\\]$"));
    for (const QString& name : names)
        EXPECT_FALSE(maker.match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(names.count(QStringLiteral("DejaVu Sans")), 1);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "every name once";
    box.SetFontName(QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(box.FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(box.currentText(), QStringLiteral("DejaVu Sans"));
    QFontDatabase::removeApplicationFont(added);
}

// Each item shows the glyph of its font's kind; while the list is open a
// line closes the block of fonts chosen last, and the sample window beside
// the box shows the highlighted font.
TEST(FontComboBoxTest, GlyphsTheLineUnderTheFontsChosenLastAndTheSampleWindow)
{
    EXPECT_NE(TFontNameComboBox::KindGlyph(ftTrueTypeAnsi).toImage(), TFontNameComboBox::KindGlyph(ftRaster).toImage());
    EXPECT_NE(TFontNameComboBox::KindGlyph(ftTrueTypeAnsi).toImage(),
              TFontNameComboBox::KindGlyph(ftTrueTypeSymbol).toImage());

    QWidget window;
    window.resize(400, 300);
    TFontNameComboBox box(&window);
    box.move(20, 20);
    box.resize(200, 24);
    box.PreviewText = QStringLiteral("Sample");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, orvtest::HangCeiling));
    const int dejaVu = box.findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(dejaVu, 0);
    EXPECT_EQ(box.itemIcon(dejaVu).pixmap(16, 16).toImage(),
              TFontNameComboBox::KindGlyph(ftTrueTypeAnsi)
                  .toImage()
                  .convertToFormat(box.itemIcon(dejaVu).pixmap(16, 16).toImage().format()));
    box.SetFontName(QStringLiteral("DejaVu Serif"));
    box.SetFontName(QStringLiteral("DejaVu Sans Mono"));
    ASSERT_EQ(box.UsedCount(), 2);

    box.showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.view()->isVisible(); }, orvtest::HangCeiling));
    QTest::qWait(50);
    const QImage list = box.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    orvtest::SaveImage(list, QStringLiteral("font-name-list.png"));
    const QRect lastUsed = box.view()->visualRect(box.model()->index(1, 0));
    const QRect firstBelow = box.view()->visualRect(box.model()->index(2, 0));
    // A grey line along the bottom of the block, across the whole width,
    // and none under the first item of the block.
    const auto greyLine = [&](int y) {
        int grey = 0;
        for (int x = 0; x < list.width(); ++x)
            grey += list.pixel(x, y) == qRgb(0x80, 0x80, 0x80) ? 1 : 0;
        return grey;
    };
    EXPECT_GE(greyLine(lastUsed.bottom()), list.width() - 2) << lastUsed.bottom();
    EXPECT_LT(greyLine(box.view()->visualRect(box.model()->index(0, 0)).bottom()), list.width() / 2);
    EXPECT_LT(greyLine(firstBelow.bottom()), list.width() / 2);

    TFormExampleFont* sample = box.PreviewWindow();
    ASSERT_TRUE(sample->isVisible());
    EXPECT_EQ(sample->pos(), box.mapToGlobal(QPoint(box.width(), box.height())));
    EXPECT_EQ(sample->PanelPreview->text(), QStringLiteral("Sample"));
    EXPECT_EQ(sample->PanelFontName->text(), box.currentText());
    // The highlighted item is the one sampled.
    box.view()->setCurrentIndex(box.model()->index(box.findText(QStringLiteral("DejaVu Sans")), 0));
    EXPECT_EQ(sample->PanelFontName->text(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(sample->PanelPreview->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(sample->PanelPreview->font().pointSize(), 20);
    orvtest::SaveImage(sample->grab().toImage(), QStringLiteral("font-sample-window.png"));
    box.hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sample->isVisible(); }, orvtest::HangCeiling));
    EXPECT_FALSE(sample->isVisible());

    // Without the glyphs the items show none.
    box.SetShowImagesFontType(false);
    EXPECT_TRUE(box.itemIcon(box.findText(QStringLiteral("DejaVu Sans"))).isNull());
}

// With the program's style in place (menus drawn flat), the open list keeps
// the box's own items: one line each, the kind's glyph at the left and the
// name at x = 20 in its own face.
TEST(FontComboBoxTest, TheOpenListUnderTheProgramsStyleShowsOneLineItemsWithTheNameInItsOwnFace)
{
    orvtest::TProgramStyle style;
    QWidget window;
    window.resize(400, 400);
    TFontNameComboBox box(&window);
    box.move(20, 20);
    box.resize(200, 24);
    box.ShowPreview = false;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int dejaVu = box.findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(dejaVu, 0);
    box.setCurrentIndex(dejaVu);
    QTest::mouseClick(&box, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.view()->isVisible(); }));
    QTest::qWait(50);
    const QRect item = box.view()->visualRect(box.model()->index(dejaVu, 0));
    EXPECT_EQ(item.height(), box.ItemHeight);
    EXPECT_GE(box.view()->viewport()->height() / box.ItemHeight, 10);
    const QImage list = box.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    orvtest::SaveImage(list, QStringLiteral("font-name-list-styled.png"));
    // The glyph's ink begins near x = 2, the name's ink near x = 20; the
    // item's row is the highlighted one: ink is what differs from its fill.
    const QRgb fill = list.pixel(item.right() - 2, item.center().y());
    int firstInk = -1;
    for (int x = 0; x < item.width() && firstInk < 0; ++x) {
        for (int y = item.top() + 1; y < item.bottom(); ++y) {
            if (list.pixel(x, y) != fill) {
                firstInk = x;
                break;
            }
        }
    }
    EXPECT_GE(firstInk, 2);
    EXPECT_LE(firstInk, 4);
    int nameInk = -1;
    for (int x = 18; x < item.width() && nameInk < 0; ++x) {
        for (int y = item.top() + 1; y < item.bottom(); ++y) {
            if (list.pixel(x, y) != fill) {
                nameInk = x;
                break;
            }
        }
    }
    EXPECT_GE(nameInk, 20);
    EXPECT_LE(nameInk, 22);
    box.hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.view()->isVisible(); }));

    // A plain drop-down list keeps its own items too: one line each.
    QComboBox plain(&window);
    plain.addItems({QStringLiteral("Days"), QStringLiteral("Hours")});
    plain.move(20, 60);
    plain.show();
    QTest::mouseClick(&plain, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.view()->isVisible(); }));
    const int line = plain.fontMetrics().height();
    const QRect first = plain.view()->visualRect(plain.model()->index(0, 0));
    EXPECT_GE(first.height(), line);
    EXPECT_LE(first.height(), 2 * line);
    EXPECT_LE(plain.view()->parentWidget()->height(), 2 * 2 * line + 12);
    plain.hidePopup();
}
