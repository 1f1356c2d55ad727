// The field-assignment dialog: the line between the selected rows of its
// two lists, as they are shown.
#include "app/DialogReorderEntries.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"
#include "components/ExCtrls.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ReorderEntriesDialog, LineJoinsTheRowsAsShown)
{
    struct TCase
    {
        int LeftIndex;
        int LeftTop;
        int RightIndex;
        int RightTop;
        QLine Expected;
    };
    const TCase cases[] = {
        {0, 0, 0, 0, QLine(0, 6, 200, 6)},
        {3, 0, 1, 0, QLine(0, 45, 200, 19)},
        {3, 2, 1, 0, QLine(0, 19, 200, 19)},
        // Nothing selected on the right: half a row above the list.
        {0, 0, -1, 0, QLine(0, 6, 200, -7)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TReorderEntriesDialog::ConnectionLine(c.LeftIndex, c.LeftTop, c.RightIndex, c.RightTop, 200),
                  c.Expected)
            << c.LeftIndex << " " << c.LeftTop << " " << c.RightIndex << " " << c.RightTop;
}

TEST(ReorderEntriesDialog, ShownWithTheFirstFieldSelected)
{
    TReorderEntriesDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, orvtest::HangCeiling));
    EXPECT_EQ(dialog.connection->count(), 11);
    EXPECT_EQ(dialog.connection->currentRow(), 0);
    EXPECT_EQ(dialog.CurrentLine().y1(), 6);
    // The line is drawn in the highlight colour, 3 pixels wide, on the button face.
    const QImage picture = dialog.CanvasPanel1->grab().toImage();
    orvtest::SaveImage(dialog.grab().toImage(), QStringLiteral("reorder-entries-dialog.png"));
    const QColor highlight = dialog.palette().color(QPalette::Highlight);
    EXPECT_EQ(picture.pixelColor(1, 6).rgb(), highlight.rgb());
    EXPECT_EQ(picture.pixelColor(1, 40).rgb(), dialog.palette().color(QPalette::Button).rgb());
    EXPECT_GT(dialog.CanvasPanel1->width(), 300);

    // Scrolled by two rows, the selected row 4 moves up with its line.
    dialog.resize(640, 60);
    dialog.connection->setCurrentRow(4);
    dialog.connection->verticalScrollBar()->setValue(2);
    EXPECT_EQ(dialog.CurrentLine().y1(), 2 * 13 + 6);
}

} // namespace
