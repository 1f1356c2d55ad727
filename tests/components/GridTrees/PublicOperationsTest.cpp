// Public operations of the tree: the widest content of a column, copying
// properties, focus and border queries, and the step animation.
#include "StringTestTree.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

// --- Widest content of a column -----------------------------------------------------------------------------

TEST(MaxColumnWidth, OwnersContentMarginWidensTheColumn)
{
    StringTestTree tree;
    tree.setFont([] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        return font;
    }());
    tree.resize(400, 200);
    for (int i = 0; i < 2; ++i)
        tree.Header()->Columns().Add()->SetText(QStringLiteral("C"));
    tree.OnGetText = [](TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& text) {
        text = QStringLiteral("A rather long cell text that is the widest by far");
    };
    tree.SetRootNodeCount(3);
    int margin = 0;
    tree.OnBeforeCellPaint = [&margin](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TBaseGridTree::TVTCellPaintMode,
                                       const QRect&, QRect& contentRect) { contentRect.adjust(margin, 2, -5, -2); };
    for (const bool smart : {false, true}) {
        for (TColumnIndex column : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (smart ? " smart" : ""));
            margin = 0;
            const int plain = tree.GetMaxColumnWidth(column, smart);
            for (const int left : {7, 30}) {
                margin = left;
                EXPECT_EQ(tree.GetMaxColumnWidth(column, smart), plain + left);
            }
        }
    }
}
