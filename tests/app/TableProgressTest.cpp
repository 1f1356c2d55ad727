// Sorting and filtering a big table show the program's progress window, and
// a filter over many rows leaves the window to its event loop between slices.
#include "ExportForm.h"
#include "LargePlan.h"
#include "app/ProgressWindow.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "components/AutocompletingEdit.h"
#include "components/GridTrees/GridHeader.h"
#include "views/FilterPopup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace orvapp;

namespace {

// The labels of the progress windows that showed, and what painted while
// work showed its progress: a progress window, or anything else.
class TShownProgress : public QObject
{
public:
    QStringList Labels;
    int ProgressPaints = 0;
    int OtherPaintsDuringWork = 0;

    TShownProgress() { QApplication::instance()->installEventFilter(this); }
    ~TShownProgress() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched))
                Labels.append(dialog->labelText());
        }
        if (event->type() == QEvent::Paint && TProgressWindow::Live() > 0) {
            // Widgets get their paints, and so do the windows that hold them.
            QWidget* widget = qobject_cast<QWidget*>(watched);
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                for (QWidget* topLevel : QApplication::topLevelWidgets()) {
                    if (topLevel->windowHandle() == window)
                        widget = topLevel;
                }
            }
            if (widget && qobject_cast<QProgressDialog*>(widget->window()))
                ++ProgressPaints;
            else
                ++OtherPaintsDuringWork;
        }
        return false;
    }
};

bool AnyProgressShows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

class TableProgressTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<TExportForm> Form;
    int Delay = TProgressWindow::ShowDelay();
    int Slice = TMainFormViews::FilterSliceRows();

    void SetUp() override
    {
        // The window shows at the work's first report, not half a second on;
        // a filter takes a hundred rows per turn of the event loop, so that
        // three thousand rows are a big table.
        TProgressWindow::SetShowDelay(0);
        TMainFormViews::SetFilterSliceRows(100);
        Form = std::make_unique<TExportForm>();
        Form->OpenCommandLineDocument({WritePlan(Folder, 3000)});
        ASSERT_EQ(Form->GetEntryCount(tbTable), 3000);
        Form->show();
        Form->SetPageIndex(0);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        Form.reset();
        TProgressWindow::SetShowDelay(Delay);
        TMainFormViews::SetFilterSliceRows(Slice);
    }

    // A left click on a column's header, `x` pixels into it.
    void ClickHeader(int column, int x)
    {
        TDocumentGridTree* tree = Form->TreeOfTable(tbTable);
        int left = 0;
        int right = 0;
        tree->Header()->Columns().GetColumnBounds(column, left, right);
        QWidget* header = tree->Header()->Widget();
        ASSERT_TRUE(header->isVisible());
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(left + x, header->height() / 2));
    }
};

} // namespace

TEST_F(TableProgressTest, SortingABigTableByAHeaderClickShowsItsProgress)
{
    const int start = Form->ColumnOfRole(tbTable, TColumnRole::Start);
    TShownProgress shown;
    ClickHeader(start, 40);
    EXPECT_EQ(shown.Labels, QStringList{QStringLiteral("Sort Column")});
    EXPECT_FALSE(AnyProgressShows()) << "the window goes with the work";
    // Sorted by the start, ascending, invalid rows first.
    std::vector<std::pair<bool, double>> rows;
    Form->ForEachEntry(tbTable, esAll, [&](TEntryData* e) {
        double date = 0;
        try {
            date = Form->CellTextToDateTime(Form->GetCellText(e, start));
        } catch (const std::exception&) {
        }
        rows.emplace_back(Form->IsEntryValid(e), date);
    });
    ASSERT_EQ(rows.size(), 3000u);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_NE(rows.front().second, rows.back().second);
}

TEST_F(TableProgressTest, AFilterOverABigTableShowsItsProgressAndLeavesTheWindowToItsEvents)
{
    // The column of the orders' names.
    int comment = -1;
    TEntryData* first = Form->FindEntryById(1);
    ASSERT_NE(first, nullptr);
    for (int column = 0; column < Form->GetColumnCount(tbTable); ++column) {
        if (Form->GetCellText(first, column).startsWith(QStringLiteral("Order ")))
            comment = column;
    }
    ASSERT_GE(comment, 0);
    TShownProgress shown;
    // The column's item of the Filter menu opens the popup; the text is typed and confirmed.
    QAction* item = nullptr;
    for (QAction* action : Form->FilterMenu()->actions()) {
        if (!action->isSeparator() && action->data().toInt() == comment && action->data().isValid())
            item = action;
    }
    ASSERT_NE(item, nullptr);
    item->trigger();
    TFilterPopup* popup = Form->FilterPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    QTest::mouseClick(popup->RadioButton(0), Qt::LeftButton, {}, QPoint(5, popup->RadioButton(0)->height() / 2));
    QTest::keyClicks(popup->TextEdit(), QStringLiteral("*12*"));
    QTest::keyClick(popup->TextEdit(), Qt::Key_Return);
    ASSERT_FALSE(popup->isVisible());
    EXPECT_TRUE(Form->FilterPending()) << "the window is back in its event loop before every row is done";
    ASSERT_TRUE(orvtest::RunLoopUntil([&] { return !Form->FilterPending(); }, orvtest::HangCeiling));
    EXPECT_EQ(shown.Labels, QStringList{QStringLiteral("Set Filter")});
    EXPECT_FALSE(AnyProgressShows()) << "the window goes with the work";
    const auto hiddenRows = [&] {
        std::vector<bool> hidden;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* e) { hidden.push_back(Form->IsEntryHidden(e)); });
        return hidden;
    };
    const std::vector<bool> sliced = hiddenRows();
    const TFilterParams& filter = Form->HeaderDataOfColumn(tbTable, comment)->FilterParams;
    EXPECT_EQ(filter.Kind, fkText);
    EXPECT_EQ(filter.Value1, QStringLiteral("*12*"));
    // One pass over every row leaves the same.
    TMainFormViews::SetFilterSliceRows(1 << 30);
    Form->ApplyFilters(tbTable);
    EXPECT_FALSE(Form->FilterPending());
    EXPECT_EQ(hiddenRows(), sliced);
}

// Undoing a bulk change shows its progress, and nothing else runs until the
// plan is whole again: no timer fires and nothing paints from a half-undone
// plan (the chart's rows still name entries the undo has not placed). Only
// the progress window paints, itself.
TEST_F(TableProgressTest, UndoingABulkChangeShowsItsProgressAndLetsNothingElseRun)
{
    {
        TMainFormDocument::TUndoGroupGuard group(*Form);
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { Form->DeleteEntry(entry, eoLocal); });
    }
    ASSERT_EQ(Form->GetEntryCount(tbTable), 0);
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QApplication::processEvents();

    TShownProgress shown;
    int ticksDuringWork = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (TProgressWindow::Live() > 0)
            ++ticksDuringWork;
    });
    ticker.start(0);
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    ticker.stop();
    EXPECT_EQ(Form->GetEntryCount(tbTable), 3000);
    EXPECT_EQ(shown.Labels, QStringList{QStringLiteral("Undo")});
    EXPECT_GT(shown.ProgressPaints, 0) << "the window painted itself";
    EXPECT_EQ(shown.OtherPaintsDuringWork, 0);
    EXPECT_EQ(ticksDuringWork, 0);
    EXPECT_FALSE(AnyProgressShows()) << "the window goes with the work";

    // The window that was active before the undo is active again: the next
    // key reaches it. Redo deletes them again, the same way.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    shown.Labels.clear();
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form->GetEntryCount(tbTable), 0);
    EXPECT_EQ(shown.Labels, QStringList{QStringLiteral("Redo")});
}
