// Fitting a table's columns to their content: each column takes the width of
// its widest cell as that cell is drawn (italic for an invalid row) or would
// be drawn when selected (bold), whichever rows repeat a text and in
// whichever order styled and plain rows come.
#include "ViewsTestSupport.h"

#include "components/GridTrees/GridHeader.h"
#include "platform/Canvas.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace orvview;

namespace {

class ColumnFitTest : public ::testing::Test
{
protected:
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TTestViews Views;
    TDocumentGridTree* Tree = nullptr;
    int Comment = 0;

    void SetUp() override
    {
        Views.ShowNewSpringPlan();
        Tree = Views.TreeOfTable(tbTable);
        // A serif face whose italic has widths of its own: a style left out
        // of the measure changes the result.
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPixelSize(13);
        Tree->setFont(font);
        Comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    }

    TEntryData* Add(int day, const QString& comment, bool valid = true)
    {
        TEntryData* e = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, day), 480, 0);
        Views.SetRoleCellText(e, TColumnRole::TextCenterMiddle, comment);
        Views.EntryEndDate(e);
        Views.UpdateEntryFields(e);
        if (!valid) {
            Views.SetRoleCellText(e, TColumnRole::Start, QStringLiteral("no date"));
            EXPECT_FALSE(Views.IsEntryValid(e));
        }
        return e;
    }

    QFont Styled(bool bold, bool italic) const
    {
        TFont font;
        font.Assign(Tree->font());
        QFont styled = font.Handle();
        styled.setBold(bold);
        styled.setItalic(italic);
        return styled;
    }
    int Advance(const QString& text, bool bold, bool italic) const
    {
        return QFontMetrics(Styled(bold, italic)).horizontalAdvance(text);
    }

    // The column's width from a plain measurement of each cell: its text in
    // its row's style and in that style made bold, between the margins; and
    // never narrower than the caption with room for the header's glyphs.
    int PlainWidth(int column)
    {
        int widest = 0;
        for (PGridNode node = Tree->GetFirst(); node; node = Tree->GetNext(node)) {
            const QString text = Tree->Text(node, column);
            const bool italic = !Views.IsEntryValid(Views.EntryOfNode(Tree, node));
            int cell = Tree->Margin() + 2 * Tree->TextMargin();
            if (!text.isEmpty())
                cell += std::max(Advance(text, false, italic), Advance(text, true, italic));
            widest = std::max(widest, cell);
        }
        if (Tree->TreeOptions().PaintOptions() & toShowVertGridLines)
            ++widest;
        const TGridTreeColumn& item = Tree->Header()->Columns().Items(column);
        const int caption = 2 * item.Spacing() + Advance(item.Text(), false, false) + 44;
        return std::max(widest, caption);
    }

    void ExpectEveryColumnFitsPlainly(const char* what)
    {
        SCOPED_TRACE(what);
        Views.AutoFitColumns(tbTable);
        TGridTreeColumns& columns = Tree->Header()->Columns();
        // The last column may take more, the rest of the table's width,
        // but never less than its content: its fitted width is its minimum.
        const TColumnIndex last = columns.GetLastVisibleColumn();
        for (TColumnIndex column = 0; column < columns.Count(); ++column) {
            const TGridTreeColumn& item = columns.Items(column);
            const int fitted = column == last ? item.MinWidth() : item.Width();
            EXPECT_EQ(fitted, PlainWidth(column)) << "column " << column;
        }
    }
};

} // namespace

TEST_F(ColumnFitTest, EachCellCountsInTheStyleItsRowIsDrawnIn)
{
    // A text whose italic (plain or bold) is wider than its upright
    // (plain or bold), and one the other way: each must be what makes its
    // case's column widest, so that a style left out shows.
    const auto fitted = [&](const QString& text, bool italic) {
        return std::max(Advance(text, false, italic), Advance(text, true, italic));
    };
    QString italicWider;
    QString boldWider;
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const QString text(40, c);
        if (italicWider.isEmpty() && fitted(text, true) > fitted(text, false) + 4)
            italicWider = text;
        if (boldWider.isEmpty() && fitted(text, false) > fitted(text, true) + 4)
            boldWider = text;
    }
    ASSERT_FALSE(italicWider.isEmpty());
    ASSERT_FALSE(boldWider.isEmpty());

    struct TCase
    {
        const char* What;
        std::vector<std::pair<QString, bool>> Rows; // comment, valid
    };
    const TCase cases[] = {
        // The same text, plain first and then in an invalid row.
        {"italic after plain", {{italicWider, true}, {QStringLiteral("a"), true}, {italicWider, false}}},
        // The same text, in an invalid row first and then plain.
        {"plain after italic", {{boldWider, false}, {QStringLiteral("b"), false}, {boldWider, true}}},
        // Texts of their own in every row, some rows invalid.
        {"unique texts", {{QStringLiteral("one"), true}, {italicWider.left(30), false}, {italicWider.left(31), true}}},
    };
    for (const TCase& c : cases) {
        Views.ActionNewExecute(nullptr);
        int day = 2;
        for (const auto& [text, valid] : c.Rows)
            Add(day++, text, valid);
        ExpectEveryColumnFitsPlainly(c.What);
    }
}

TEST_F(ColumnFitTest, SelectedAndOverlappingRowsAmongRepeatedAndUniqueTextsFitAsMeasuredPlainly)
{
    // Overlapping rows (red), selected rows (bold), invalid rows (italic),
    // texts repeated among them and texts of their own.
    const QString repeated = QStringLiteral("Repeated ffff text of some length");
    std::vector<TEntryData*> rows;
    for (int i = 0; i < 24; ++i) {
        const QString text = i % 3 == 0 ? QStringLiteral("Own text %1 %2").arg(i).arg(QString(i, QLatin1Char('f')))
                                        : repeated;
        rows.push_back(Add(2 + i % 5, text, i % 4 != 1));
    }
    Views.DetectOverlaps();
    ASSERT_FALSE(Views.OverlapList().empty());
    for (int i = 0; i < 24; i += 5)
        Tree->SetSelected(rows[size_t(i)]->Node(), true);
    ExpectEveryColumnFitsPlainly("mixed");
    // Selecting more rows changes nothing: every row is measured as if selected.
    const int before = Tree->Header()->Columns().Items(Comment).Width();
    Tree->SelectAll(false);
    Views.AutoFitColumns(tbTable);
    EXPECT_EQ(Tree->Header()->Columns().Items(Comment).Width(), before);
}
