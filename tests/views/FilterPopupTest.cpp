/*
 * These tests drive the filter popup as a user would, with clicks and keys, and check the filter
 * it yields. The fixture's OnDeactivate handler hides the popup and copies the choice into Filter
 * only if the result is OK, so Filter shows what a caller would have stored. Each test shows the
 * groups of controls it needs, picks a radio button, fills in its controls and then accepts or
 * cancels. One popup and one Filter serve a whole test, so later steps start from what earlier
 * ones left behind.
 */
#include "views/FilterPopup.h"
#include "common/HangCeiling.h"

#include "components/AutocompletingEdit.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

class FilterPopupTest : public ::testing::Test
{
protected:
    TFilterPopup Popup;
    TFilterParams Filter;
    int Deactivations = 0;

    void SetUp() override
    {
        // A recognisable starting filter: after Cancel, "old" must still be there.
        Filter.Kind = fkText;
        Filter.Mode = fmTextMatch;
        Filter.Value1 = QStringLiteral("old");
        // What the main window's handler does: hide, and store only on OK.
        Popup.OnDeactivate = [this] {
            ++Deactivations;
            Popup.hide();
            // The controls are read after the popup is hidden, so hiding must not reset them. The
            // function passed in decides how a date is written: March 1, 2026 becomes
            // "01.03.2026".
            if (Popup.ModalResult() == TFilterPopup::mrOk)
                Popup.ReadChoice(Filter, [](const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); });
        };
    }
    // RadioButtonClick comes after the groups are chosen, so the controls match the current button
    // before the popup appears. A failed wait ends only this helper, and the calling test goes on.
    void Show(bool number, bool date, bool list)
    {
        Popup.ShowNumberControls(number);
        Popup.ShowDateControls(date);
        Popup.ShowListControls(list);
        Popup.RadioButtonClick();
        Popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Popup, orvtest::HangCeiling));
    }
    // Clicks six pixels from the left edge, on a radio button's mark; the middle of a wide button
    // may lie beyond its text, where a click need not count.
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2)); }
    void Type(QLineEdit* edit, const QString& text)
    {
        // Selecting everything first makes the typed text replace what an earlier case left in the
        // field.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // A click on the list's row where the user sees it.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QListView* list = Popup.ListBox();
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list. The row must be scrolled into view, or its centre lies outside.
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, r.center());
    }
};

TEST_F(FilterPopupTest, ANumberByValueSetsItsComparisonAndMovesTheValueEdit)
{
    struct Case
    {
        int Button;
        TFilterMode Mode;
    } cases[] = {{4, fmSmallerThan}, {5, fmBiggerThan}, {6, fmEqualTo}};
    for (const Case& c : cases) {
        Show(true, false, false);
        QRadioButton* button = Popup.RadioButton(c.Button);
        Click(button);
        // One edit serves all three comparisons and moves to the chosen button, three pixels above
        // its top.
        EXPECT_EQ(Popup.Edit(4)->y(), button->y() - 3);
        EXPECT_TRUE(Popup.Edit(4)->isEnabled());
        EXPECT_FALSE(Popup.Edit(2)->isEnabled());
        Type(Popup.Edit(4), QStringLiteral("5"));
        Click(Popup.OkButton());
        EXPECT_FALSE(Popup.isVisible());
        EXPECT_EQ(Filter.Kind, fkNumber);
        EXPECT_EQ(Filter.Mode, c.Mode);
        EXPECT_EQ(Filter.Value1, QStringLiteral("5"));
    }
}

TEST_F(FilterPopupTest, ARangeTakesBothEnds)
{
    Show(true, false, false);
    Click(Popup.RadioButton(7));
    // The single value and the two range ends exclude each other: choosing the range turns edit 4
    // off and edits 2 and 3 on.
    EXPECT_FALSE(Popup.Edit(4)->isEnabled());
    EXPECT_TRUE(Popup.Edit(2)->isEnabled() && Popup.Edit(3)->isEnabled());
    Type(Popup.Edit(2), QStringLiteral("3"));
    Type(Popup.Edit(3), QStringLiteral("5"));
    // Enter in any control accepts.
    QTest::keyClick(Popup.Edit(3), Qt::Key_Return);
    EXPECT_EQ(Filter.Kind, fkNumber);
    EXPECT_EQ(Filter.Mode, fmFromTo);
    EXPECT_EQ(Filter.Value1, QStringLiteral("3"));
    EXPECT_EQ(Filter.Value2, QStringLiteral("5"));

    // The same Filter still holds the number range 3 to 5, so this part also shows that kind and
    // both values are replaced.
    Show(false, true, false);
    Click(Popup.RadioButton(3));
    Popup.DateTimePicker(1)->setDate(QDate(2026, 3, 1));
    Popup.DateTimePicker(2)->setDate(QDate(2026, 3, 5));
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Kind, fkDate);
    EXPECT_EQ(Filter.Mode, fmFromTo);
    EXPECT_EQ(Filter.Value1, QStringLiteral("01.03.2026"));
    EXPECT_EQ(Filter.Value2, QStringLiteral("05.03.2026"));
}

TEST_F(FilterPopupTest, AListKeepsTheSelectedItems)
{
    Popup.SetListTexts({QStringLiteral("Frame"), QStringLiteral("Paint, red"), QStringLiteral("Weld")});
    Show(false, false, true);
    Click(Popup.RadioButton(8));
    EXPECT_TRUE(Popup.ListBox()->isEnabled());
    ClickRow(0);
    // A plain click would drop row 0; with Ctrl, row 1 is added to it.
    ClickRow(1, Qt::ControlModifier);
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Kind, fkList);
    EXPECT_EQ(Filter.Mode, fmEqualTo);
    // The comma separates items, so a text that contains one is put in quotes to stay a single
    // item.
    EXPECT_EQ(Filter.Value1, QStringLiteral("Frame,\"Paint, red\""));
}

// What the user selects with the mouse and the keyboard is read back in the
// list's order, whatever the order of the clicks.
TEST_F(FilterPopupTest, AListReadsBackRangesAndSinglePicksInListOrder)
{
    struct Step
    {
        int Row;                          // a click on this row, or -1 for a key
        Qt::KeyboardModifiers Modifiers;
        Qt::Key Key;
    };
    struct Case
    {
        const char* Name;
        std::vector<Step> Steps;
        const char* Value1;
    };
    // The rows are 0 Frame, 1 Paint, red, 2 say "hi", 3 Weld and 4 zinc. Quotes inside a quoted
    // text are doubled. In the third case Shift selects rows 0 to 3 and Ctrl takes row 1 out
    // again, which leaves 0, 2 and 3.
    const Case cases[] = {
        {"a Shift range", {{0, {}, Qt::Key_unknown}, {3, Qt::ShiftModifier, Qt::Key_unknown}},
         "Frame,\"Paint, red\",\"say \"\"hi\"\"\",Weld"},
        {"a Shift range upwards", {{4, {}, Qt::Key_unknown}, {2, Qt::ShiftModifier, Qt::Key_unknown}},
         "\"say \"\"hi\"\"\",Weld,zinc"},
        {"a Ctrl click out of a Shift range",
         {{0, {}, Qt::Key_unknown}, {3, Qt::ShiftModifier, Qt::Key_unknown}, {1, Qt::ControlModifier, Qt::Key_unknown}},
         "Frame,\"say \"\"hi\"\"\",Weld"},
        {"Ctrl clicks from the bottom up",
         {{4, Qt::ControlModifier, Qt::Key_unknown}, {2, Qt::ControlModifier, Qt::Key_unknown},
          {0, Qt::ControlModifier, Qt::Key_unknown}},
         "Frame,\"say \"\"hi\"\"\",zinc"},
        {"a plain click after a range", {{0, {}, Qt::Key_unknown}, {2, Qt::ShiftModifier, Qt::Key_unknown},
                                         {3, {}, Qt::Key_unknown}},
         "Weld"},
        {"Shift and the arrow keys", {{1, {}, Qt::Key_unknown}, {-1, Qt::ShiftModifier, Qt::Key_Down},
                                      {-1, Qt::ShiftModifier, Qt::Key_Down}},
         "\"Paint, red\",\"say \"\"hi\"\"\",Weld"},
    };
    for (const Case& c : cases) {
        // Loading the texts again must also clear the selection. The case of Ctrl clicks alone
        // depends on it: with rows 0, 2 and 3 still selected from the case before, its clicks
        // would turn 0 and 2 off.
        Popup.SetListTexts({QStringLiteral("Frame"), QStringLiteral("Paint, red"), QStringLiteral("say \"hi\""),
                            QStringLiteral("Weld"), QStringLiteral("zinc")});
        Show(false, false, true);
        Click(Popup.RadioButton(8));
        for (const Step& step : c.Steps) {
            if (step.Row >= 0)
                ClickRow(step.Row, step.Modifiers);
            else
                QTest::keyClick(Popup.ListBox(), step.Key, step.Modifiers);
        }
        Click(Popup.OkButton());
        EXPECT_EQ(Filter.Kind, fkList) << c.Name;
        EXPECT_EQ(Filter.Value1, QString::fromUtf8(c.Value1)) << c.Name;
    }
}

// Chosen texts are selected where the list holds them, exactly as written;
// the others are passed over, and OK keeps only what the list selects.
TEST_F(FilterPopupTest, AListSelectsTheChosenTextsItHolds)
{
    Popup.SetListTexts({QStringLiteral("Frame"), QStringLiteral("Paint, red"), QStringLiteral("say \"hi\""),
                        QStringLiteral("Weld"), QStringLiteral("zinc"), QStringLiteral("Zinc")});
    Show(false, false, true);
    // Case counts: "zinc" selects row 4 but not "Zinc" in row 5, and "WELD" does not select row 3.
    // The order of the texts passed in plays no part.
    Popup.SelectListTexts({QStringLiteral("zinc"), QStringLiteral("gone"), QStringLiteral("Paint, red"),
                           QStringLiteral("say \"hi\""), QStringLiteral("WELD"), QStringLiteral("Frame")});
    std::vector<int> selected;
    for (int row = 0; row < Popup.ListBox()->model()->rowCount(); ++row) {
        if (Popup.ListBox()->selectionModel()->isSelected(Popup.ListBox()->model()->index(row, 0)))
            selected.push_back(row);
    }
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 4}));
    // Loaded again, the list selects only what is chosen now.
    Popup.SelectListTexts({QStringLiteral("Weld")});
    Click(Popup.RadioButton(8));
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Value1, QStringLiteral("Weld"));

    Show(false, false, true);
    // No row is selected now, so OK leaves the "Weld" stored just before.
    Popup.SelectListTexts({});
    Click(Popup.RadioButton(8));
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Value1, QStringLiteral("Weld")) << "a list without a selected row keeps the values";
}

// The popup serves one column after another: the list's rows are as wide as
// the widest text of the texts it holds now.
TEST_F(FilterPopupTest, AListsRowsFollowTheWidestTextOfEachLoad)
{
    const QString longText = QStringLiteral("paint the whole frame twice with the red primer, then let it dry overnight");
    // Narrow, wide, then narrow again: the last load shows that the width of the long text is not
    // kept.
    const QStringList loads[] = {
        {QStringLiteral("A"), QStringLiteral("zinc")},
        {QStringLiteral("A"), longText, QStringLiteral("zinc")},
        {QStringLiteral("B"), QStringLiteral("C")},
    };
    for (const QStringList& texts : loads) {
        Popup.SetListTexts(texts);
        Show(false, false, true);
        QListView* list = Popup.ListBox();
        ASSERT_EQ(list->model()->rowCount(), texts.size());
        EXPECT_EQ(Popup.ListTexts(), texts);
        int widest = 0;
        for (const QString& text : texts) {
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(text));
            // The row is looked up by its text, so the texts of one load must differ from each
            // other.
            const QRect r = list->visualRect(list->model()->index(int(Popup.ListTexts().indexOf(text)), 0));
            EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
        // Lets pending layout work finish before the scroll bar's range is read.
        QApplication::processEvents();
        // The list can be scrolled sideways exactly when the widest text does not fit the
        // viewport.
        EXPECT_EQ(list->horizontalScrollBar()->maximum() > 0, widest > list->viewport()->width())
            << texts.join(u',').toStdString();
        Popup.hide();
    }
}

TEST_F(FilterPopupTest, TextByValueAndCancel)
{
    Show(false, false, true);
    Click(Popup.RadioButton(0));
    EXPECT_TRUE(Popup.TextEdit()->isEnabled());
    Type(Popup.TextEdit(), QStringLiteral("*abc*"));
    Click(Popup.CancelButton());
    // Cancel runs the handler once as well; only the result keeps the typed text out of Filter.
    EXPECT_EQ(Deactivations, 1);
    EXPECT_EQ(Filter.Value1, QStringLiteral("old"));

    // Shown again, the earlier result does not count: another window
    // taking the focus only hides it.
    Show(false, false, true);
    // Showing the popup must set the result back to 0, or an old OK would make the handler store
    // the choice when the popup merely loses the focus.
    EXPECT_EQ(Popup.ModalResult(), 0);
    // Nothing is typed again: the text and the button chosen before Cancel are still in the popup,
    // and OK stores them now.
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Kind, fkText);
    EXPECT_EQ(Filter.Mode, fmTextMatch);
    EXPECT_EQ(Filter.Value1, QStringLiteral("*abc*"));
    Show(false, false, true);
    // Picking a radio button is not an answer by itself, so the result stays 0.
    Click(Popup.RadioButton(2));
    EXPECT_EQ(Popup.ModalResult(), 0);
}

} // namespace
