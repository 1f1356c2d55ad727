// The font boxes: the name box lists the system's fonts and keeps the ones
// chosen last at its top; the size box lists a font's sizes.
#include "components/FontComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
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
        if (!QFontDatabase::isPrivateFamily(family) && !family.startsWith(u'@'))
            expected.append(family);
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
