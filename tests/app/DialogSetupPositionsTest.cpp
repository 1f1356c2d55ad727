// The resource dialog driven as a user drives it: the description memo, the
// row count, the weekday list with its check boxes, the day editor answered
// from zero-delay timers, the row commands, the time unit, OK and Cancel.
#include "app/DialogSetupPositions.h"
#include "app/DialogEditTime.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "components/GridTrees/GridStringTree.h"
#include "document/Language.h"
#include "document/MessageBox.h"
#include "platform/FormatSettings.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A week with every day a working day.
TWeekWorkTimes FullWeek()
{
    // The defaults supply start, end, breaks and net minutes for the seven days. Only the Enabled
    // flags are overridden below, so a FullWeek day still equals a default day in its other
    // fields.
    TWeekWorkTimes week = DefaultWorkTimes();
    // The reference is essential: iterating by value would set the flag on copies and return the
    // week unchanged.
    for (TDayWorkTime& day : week)
        day.Enabled = true;
    return week;
}

// Builds the stored text of one resource independently of the dialog, so tests can compare it with
// what the dialog writes back. It has three fields in fixed order: 0 the description, 1 the
// working times, 2 the row count.
QString ResourceText(const QStringList& lines, const TWeekWorkTimes& week, int rows)
{
    // The description is a comma text of its own, one item per line, and goes into the outer text
    // as a single item. Reading a line back therefore takes two parses, as DescriptionLines does.
    TCommaText description;
    description.AssignArray(lines);
    TCommaText item;
    item.Add(description.GetCommaText());
    item.Add(StoreWorkTimes(week));
    item.Add(QString::number(rows));
    return item.GetCommaText();
}

// Parses only the outer level. Field 0 comes back still packed as comma text and field 1 still as
// stored working times, which suits comparisons that must match to the character.
QString Field(const QString& itemText, int field)
{
    return TCommaText::CreateFromCommaText(itemText).GetItem(field);
}

// Undoes both levels of ResourceText: first the outer fields, then the description inside field 0.
// "Lathe" and "Hall A" come back as two entries, the first of which gives the row its caption.
QStringList DescriptionLines(const QString& itemText)
{
    return TCommaText::CreateFromCommaText(Field(itemText, 0)).List().ToStringList();
}

// Goes through the same parser as the product code, so comparisons work on day values rather than
// on the stored spelling.
TWeekWorkTimes WeekOf(const QString& itemText)
{
    return ParseWorkTimes(Field(itemText, 1));
}

// A time of day as a fraction of a day: Time(6, 0) is 360 / 1440 = 0.25 and Time(15, 45) is 945 /
// 1440 = 0.65625. Tests compare these doubles with EXPECT_EQ, so the result must equal the parsed
// time bit for bit. The divisor is a double because an integer division would give 0 for times
// before midnight.
double Time(int hour, int minute)
{
    return (hour * 60 + minute) / 1440.0;
}

// Runs `answer` on the active modal dialog of type T as soon as one is
// active, re-arming zero-delay timers until then; the timers die with `owner`.
template <typename T> void AnswerModal(QObject* owner, std::function<void(T*)> answer, int tries = 200)
{
    // Must be armed before the action that opens the dialog, because that action blocks in a
    // nested event loop and only a timer can run there. `owner` is both the timer's context and
    // the parent of later retries. After the last try it gives up silently, so a test has to
    // notice by itself that the answer never ran.
    QTimer::singleShot(0, owner, [owner, answer, tries] {
        // A modal widget of another type counts as "not yet". That lets a test arm answers for two
        // different dialogs together, each waiting for its own type.
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget()))
            answer(dialog);
        else if (tries > 0)
            AnswerModal<T>(owner, answer, tries - 1);
    });
}

// Each test gets a fresh dialog that is neither filled nor shown. The usual order is LoadValues,
// then Show, then SelectRow: showing moves the selection to the first row, so a row chosen earlier
// would be lost.
class SetupPositionsDialogTest : public ::testing::Test
{
protected:
    // Declared before Dialog, so the settings are in force before the dialog is built and are
    // restored only after it is destroyed. Swapping the two members would build the dialog under
    // whatever settings were active before.
    TFormatSettingsScope Settings{TFormatSettings{}};
    TSetupPositionsDialog Dialog;

    // Three rows that differ in description, week and row count, so a value that lands in the
    // wrong row shows up. Days are indexed from Sunday = 0: index 3 is Wednesday and 5 is Friday.
    // minUnit is the index in the unit box, 0 for days and 1 for minutes.
    TResourceSetup ThreeResources(int minUnit = 1)
    {
        TWeekWorkTimes second = FullWeek();
        second[3].StartTime = Time(6, 0);
        second[3].EndTime = Time(14, 0);
        // The net time for 06:00 to 14:00: 480 minutes less the default breaks of 15 and 30 gives
        // 435, shown as "7,15 h". Minutes is stored beside the times, so it has to be set along
        // with them.
        second[3].Minutes = 435;
        TWeekWorkTimes third = DefaultWorkTimes();
        third[5].Enabled = false;
        TResourceSetup values;
        values.MinUnit = minUnit;
        // The number after each text is FormerIndex, the position the row had when it was loaded.
        // It stays with the row when rows are moved or deleted, and rows added in the dialog carry
        // -1.
        values.Rows = {{ResourceText({QStringLiteral("Lathe"), QStringLiteral("Hall A")}, FullWeek(), 2), 0},
                       {ResourceText({QStringLiteral("Mill")}, second, 3), 1},
                       {ResourceText({QStringLiteral("Saw"), QStringLiteral("old")}, third, 1), 2}};
        return values;
    }

    // Showing has effects that tests rely on: the first row is selected and the dialog counts as
    // activated. The ASSERT leaves only this helper when it fails, not the calling test.
    void Show()
    {
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog, orvtest::HangCeiling));
    }

    QTreeWidgetItem* Row(int i) const { return Dialog.ListView1->topLevelItem(i); }
    // Reads the text stored on the row, not the controls, so a check through RowText proves that
    // an edit reached the row's data.
    QString RowText(int i) const { return TSetupPositionsDialog::ItemText(Row(i)); }
    void SelectRow(int i) { Dialog.ListView1->setCurrentItem(Row(i)); }

    // Walks the top-level nodes from the first one, which is Sunday, so the argument is the same
    // index as in TWeekWorkTimes. The result is null when the tree has fewer nodes than asked for.
    PGridNode Weekday(int day) const
    {
        PGridNode node = Dialog.GridStringTree1->GetFirst();
        for (int i = 0; i < day && node; ++i)
            node = Dialog.GridStringTree1->GetNextSibling(node);
        return node;
    }
    // The centre of the day's rectangle in column 0, in viewport coordinates. A click there
    // selects the day without touching its check box, which ClickCheckBox has to look for
    // separately.
    QPoint WeekdayPoint(int day) const
    {
        return Dialog.GridStringTree1->GetDisplayRect(Weekday(day), 0, true).center();
    }
    // Mouse events go to the viewport, because that is the child widget which receives them in a
    // scroll area. Key events go to the tree itself.
    QWidget* Viewport() const { return Dialog.GridStringTree1->viewport(); }
    void ClickWeekday(int day) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, WeekdayPoint(day)); }
    // A double click as the window system delivers it: a click, then the
    // second press as a double-click event.
    void DoubleClickWeekday(int day)
    {
        ClickWeekday(day);
        QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, WeekdayPoint(day));
    }

    // Clicks the check box of a weekday where the tree's hit test finds it.
    void ClickCheckBox(int day)
    {
        // Scans the first 60 pixels of the day's line and asks the tree what lies there, so the
        // tests do not depend on indentation, style or font metrics.
        const int y = WeekdayPoint(day).y();
        for (int x = 0; x < 60; ++x) {
            TBaseGridTree::THitInfo hit;
            Dialog.GridStringTree1->GetHitTestInfoAt(x, y, true, hit);
            // Both conditions matter: the hit must belong to this weekday's node and must be on
            // its check box, not on the text or the empty margin.
            if (hit.HitNode == Weekday(day) && (hit.HitPositions & TBaseGridTree::hiOnItemCheckbox)) {
                // The first hit is the left edge of the box, and two pixels further in keeps the
                // click off the border.
                QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(x + 2, y));
                return;
            }
        }
        // Records a failure without ending the test, because a helper cannot return from its
        // caller. The test's own checks then run with the box unclicked.
        ADD_FAILURE() << "no check box on weekday " << day;
    }

    // Presses "Edit Day" and fills the day editor with these texts, then OK.
    void EditDay(const QStringList& times, const QStringList& lengths)
    {
        // `times` holds five entries: begin, end and the starts of the three breaks. `lengths`
        // holds the three break lengths in minutes. Shorter lists would be indexed out of range.
        // Both are captured by value, since the lambda is copied from timer to timer.
        AnswerModal<TEditTimeDialog>(&Dialog, [times, lengths](TEditTimeDialog* editor) {
            editor->EditBegin->setText(times[0]);
            editor->EditEnde->setText(times[1]);
            // The three breaks are filled on each call, with "0" for an unused one, so no default
            // break is left in the editor to change the net time.
            for (int b = 0; b < 3; ++b) {
                editor->PauseBeginn(b)->setText(times[2 + b]);
                editor->PauseDauer(b)->setText(lengths[b]);
            }
            QTest::mouseClick(editor->ButtonOK, Qt::LeftButton);
        });
        // Returns only after the editor has closed, so a test can check the row directly after
        // EditDay. The answer above must already be armed at this point.
        QTest::mouseClick(Dialog.Button6, Qt::LeftButton);
    }

    void TypeDescription(const QStringList& lines)
    {
        // Uses real key strokes, so the dialog reacts to each intermediate text as it would for a
        // user. The caption passes through partial words before it reaches its final form.
        Dialog.Memo1->setFocus();
        QTest::keyClick(Dialog.Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Dialog.Memo1, Qt::Key_Delete);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return is pressed between lines only. A trailing one would add an empty last line to
            // the description.
            if (i > 0)
                QTest::keyClick(Dialog.Memo1, Qt::Key_Return);
            QTest::keyClicks(Dialog.Memo1, lines[i]);
        }
    }
};

} // namespace

TEST_F(SetupPositionsDialogTest, FillingSelectsEachRowSoCaptionsComeFromTheFirstDescriptionLine)
{
    // Filling walks the selection over the rows, which is how each caption is derived from its
    // description. That explains why the last row, not the first, is selected before the dialog is
    // shown.
    Dialog.LoadValues(ThreeResources());
    // Fatal on purpose: Row(2) would be null with fewer rows, and the checks below dereference it.
    ASSERT_EQ(Dialog.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(Row(0)->text(0), QStringLiteral("Lathe"));
    EXPECT_EQ(Row(1)->text(0), QStringLiteral("Mill"));
    EXPECT_EQ(Row(2)->text(0), QStringLiteral("Saw"));
    // The last row ends selected and shows its description, days and rows.
    EXPECT_EQ(Dialog.SelectedRow(), Row(2));
    EXPECT_EQ(Dialog.Memo1->toPlainText(), QStringLiteral("Saw\nold"));
    // Friday is off only in the third resource, so this and the tree check below show that both
    // the day data and the check boxes belong to the last row.
    EXPECT_FALSE(Dialog.Days()[5].Enabled);
    EXPECT_EQ(Dialog.GridStringTree1->CheckState(Weekday(5)), csUncheckedNormal);
    EXPECT_EQ(Dialog.GridStringTree1->CheckState(Weekday(4)), csCheckedNormal);
    EXPECT_EQ(Dialog.Edit1->value(), 1);
    // The unit box index equals MinUnit, which ThreeResources sets to 1 by default.
    EXPECT_EQ(Dialog.ComboBox1->currentIndex(), 1);
    EXPECT_FALSE(Dialog.Activated());
    // Showing the dialog selects the first row and marks it activated.
    Show();
    EXPECT_TRUE(Dialog.Activated());
    EXPECT_EQ(Dialog.SelectedRow(), Row(0));
    // Two is the row count of "Lathe", so the controls follow the new selection and not only the
    // list highlight.
    EXPECT_EQ(Dialog.Edit1->value(), 2);
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Edit resources..."));
    EXPECT_EQ(Dialog.EditTimeDialog->windowTitle(), QStringLiteral("Edit working hours"));
    // Filling again clears the activated mark even while the dialog is visible, so the mark tells
    // whether the dialog was shown since the last fill.
    Dialog.LoadValues(ThreeResources());
    EXPECT_FALSE(Dialog.Activated());
}

TEST_F(SetupPositionsDialogTest, PressOneOnTheFirstLineAndHallBelowShowsPressOneAndKeepsBothLines)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(1);
    TypeDescription({QStringLiteral("Press 1"), QStringLiteral("Hall B")});
    EXPECT_EQ(Row(1)->text(0), QStringLiteral("Press 1"));
    const TResourceSetup values = Dialog.Values();
    // The caption shows one line, but the stored description has to keep both. Reading through
    // Values checks what the caller would receive.
    EXPECT_EQ(DescriptionLines(values.Rows[1].ItemText), QStringList({"Press 1", "Hall B"}));
    // The other fields stay as they were.
    EXPECT_EQ(Field(values.Rows[1].ItemText, 1), Field(ThreeResources().Rows[1].ItemText, 1));
    EXPECT_EQ(Field(values.Rows[1].ItemText, 2), QStringLiteral("3"));
    // Selected again, the row shows both lines.
    SelectRow(0);
    // Leaving the row and coming back refills the memo from the stored text, so this would fail if
    // the second line lived only in the control.
    SelectRow(1);
    EXPECT_EQ(Dialog.Memo1->toPlainText(), QStringLiteral("Press 1\nHall B"));
}

TEST_F(SetupPositionsDialogTest, ACaptionTakenByAnotherRowGetsANumberButARowDoesNotCollideWithItself)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(1);
    // "Lathe" is already the caption of row 0, so row 1 becomes "Lathe 1".
    TypeDescription({QStringLiteral("Lathe")});
    EXPECT_EQ(Row(1)->text(0), QStringLiteral("Lathe 1"));
    SelectRow(0);
    // Row 0 is retyped from empty to its own former name. The comparison must leave out the row
    // being edited, or the row would be numbered against itself.
    TypeDescription({QStringLiteral("Lathe"), QStringLiteral("Hall C")});
    EXPECT_EQ(Row(0)->text(0), QStringLiteral("Lathe"));
}

TEST_F(SetupPositionsDialogTest, TwoNewResourcesAreNewResourceAndNewResourceOne)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    QTest::mouseClick(Dialog.SpeedButton1, Qt::LeftButton);
    // The second new row starts from the same default name, so the uniqueness rule has to number
    // it.
    QTest::mouseClick(Dialog.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(Dialog.ListView1->topLevelItemCount(), 5);
    EXPECT_EQ(Row(3)->text(0), QStringLiteral("New Resource"));
    EXPECT_EQ(Row(4)->text(0), QStringLiteral("New Resource 1"));
    EXPECT_EQ(Dialog.SelectedRow(), Row(4));
    // QTextCursor returns selected text with paragraph separators in place of line breaks, hence
    // the replacement. The whole default text is selected, so the first key typed replaces it.
    EXPECT_EQ(Dialog.Memo1->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
              QStringLiteral("New Resource 1\nadditional information"));
    const TResourceSetup values = Dialog.Values();
    for (int i : {3, 4}) {
        // -1 marks a row that did not exist when the dialog was filled, so it has no earlier
        // position to be matched with.
        EXPECT_EQ(values.Rows[i].FormerIndex, -1);
        // No working times of its own, one row.
        EXPECT_TRUE(Field(values.Rows[i].ItemText, 1).isEmpty());
        EXPECT_EQ(Field(values.Rows[i].ItemText, 2), QStringLiteral("1"));
    }
    EXPECT_EQ(DescriptionLines(values.Rows[4].ItemText), QStringList({"New Resource 1", "additional information"}));
    // The stored field is empty, yet the dialog shows the default week: an empty field is
    // displayed as the defaults without writing them into the row.
    EXPECT_EQ(Dialog.Days(), DefaultWorkTimes());
}

TEST(SetupPositionsDialogTranslatedTest, NewResourcesAndTheShownTextsPassThroughTheTranslation)
{
    // Does not use the fixture, because the fixture builds its dialog before the test body runs.
    // Here the language has to be loaded first, so that the texts set during construction are
    // translated too.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("de.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[translated]\r\nNew Resource=Neue Ressource\r\nadditional information=weitere Angaben\r\n"
               "Resource=Ressource\r\nDay=Tag\r\nMinute=Minuten\r\nWednesday=Mittwoch\r\n"
               "Edit %s=%s bearbeiten\r\nWorking hours=Arbeitszeit\r\n");
    // Closing flushes the buffered text, which LoadLanguage needs because it opens the same path
    // by name.
    file.close();
    LoadLanguage(path);
    // Runs on each way out, including a failed ASSERT, so the translation cannot leak into later
    // tests. Declared before the dialog, it closes the language only after the dialog is gone.
    const auto closeLanguage = ScopeExit([] { CloseLanguage(); });
    TFormatSettingsScope settings{TFormatSettings{}};
    TSetupPositionsDialog dialog;
    TResourceSetup values;
    values.MinUnit = 1;
    values.Rows = {{ResourceText({QStringLiteral("Lathe")}, FullWeek(), 1), 0}};
    dialog.LoadValues(values);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, orvtest::HangCeiling));
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(dialog.ListView1->topLevelItem(1)->text(0), QStringLiteral("Neue Ressource"));
    // The number is appended to the translated name, so uniqueness is checked on the text the user
    // sees.
    EXPECT_EQ(dialog.ListView1->topLevelItem(2)->text(0), QStringLiteral("Neue Ressource 1"));
    EXPECT_EQ(DescriptionLines(dialog.Values().Rows[2].ItemText), QStringList({"Neue Ressource 1", "weitere Angaben"}));
    EXPECT_EQ(dialog.ListView1->headerItem()->text(0), QStringLiteral("Ressource"));
    EXPECT_EQ(dialog.ComboBox1->itemText(0), QStringLiteral("Tag"));
    EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("Minuten"));
    EXPECT_EQ(dialog.GridStringTree1->Header()->Columns().Items(3).Text(), QStringLiteral("Arbeitszeit"));
    // Takes the centre of the first line, Sunday, and goes three line heights down to Wednesday.
    const QPoint wednesday =
        dialog.GridStringTree1->GetDisplayRect(dialog.GridStringTree1->GetFirst(), 0, true).center() +
        QPoint(0, 3 * dialog.GridStringTree1->DefaultNodeHeight());
    QTest::mouseClick(dialog.GridStringTree1->viewport(), Qt::LeftButton, {}, wednesday);
    ASSERT_EQ(dialog.SelectedWeekday(), 3);
    EXPECT_EQ(dialog.GridStringTree1->Text(dialog.GridStringTree1->GetFirstSelected(), 0), QStringLiteral("Mittwoch"));
    // The translation puts the placeholder first, so the button text must come from a format with
    // the day inserted, not from "Edit" joined to a name.
    EXPECT_EQ(dialog.Button6->text(), QStringLiteral("Mittwoch bearbeiten"));
}

TEST_F(SetupPositionsDialogTest, UncheckingSaturdayAndSundayChangesOnlyThatResourcesWorkingTimes)
{
    const TResourceSetup loaded = ThreeResources();
    Dialog.LoadValues(loaded);
    Show();
    int confirmed = 0;
    Dialog.OnConfirm = [&] { ++confirmed; };
    SelectRow(0);
    // Index 6 is Saturday and 0 is Sunday, the two ends of the weekday list.
    ClickCheckBox(6);
    ClickCheckBox(0);
    // Button3 is OK. It has to call OnConfirm once and also end the dialog as accepted, which the
    // next two lines check separately.
    QTest::mouseClick(Dialog.Button3, Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);

    const TResourceSetup values = Dialog.Values();
    TWeekWorkTimes expected = FullWeek();
    expected[0].Enabled = false;
    expected[6].Enabled = false;
    // Compares the whole week, so a change to any other day or to the times of the two unchecked
    // days would fail as well.
    EXPECT_EQ(WeekOf(values.Rows[0].ItemText), expected);
    EXPECT_EQ(Field(values.Rows[0].ItemText, 0), Field(loaded.Rows[0].ItemText, 0));
    EXPECT_EQ(Field(values.Rows[0].ItemText, 2), QStringLiteral("2"));
    for (int i : {1, 2})
        EXPECT_EQ(values.Rows[i].ItemText, loaded.Rows[i].ItemText) << i;
}

TEST_F(SetupPositionsDialogTest, TheSpaceKeyOnAWeekdayStoresItsCheckStateToo)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(0);
    ClickWeekday(3);
    // The click selects Wednesday and the key then toggles its box. Storing must hang on the check
    // state change itself, not on the mouse path used in the test above.
    QTest::keyClick(Dialog.GridStringTree1, Qt::Key_Space);
    EXPECT_FALSE(WeekOf(RowText(0))[3].Enabled);
    EXPECT_TRUE(WeekOf(RowText(0))[2].Enabled);
}

TEST_F(SetupPositionsDialogTest, TheDayEditorComputesTheNetWorkingHours)
{
    // The cases share the span 07:00 to 15:45, which is 525 minutes. Subtracting 45, 50 and 15
    // minutes of breaks gives 480, 475 and 510. In the shown text the digits after the comma are
    // minutes, not a fraction: 475 is 7 hours 55 minutes, so "7,55 h".
    struct Case
    {
        const char* What;
        QStringList Lengths;
        int Minutes;
        const char* Shown;
    };
    const Case cases[] = {
        {"breaks of 15 and 30 minutes", {"15", "30", "0"}, 480, "8,00 h"},
        {"breaks of 15 and 35 minutes", {"15", "35", "0"}, 475, "7,55 h"},
        {"a length that is no whole number counts as none", {"15", "7,5", "abc"}, 510, "8,30 h"},
    };
    Dialog.LoadValues(ThreeResources());
    Show();
    // The dialog is not filled again between cases. Each one overwrites Monday of the third row,
    // so it must fully replace the breaks of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SelectRow(2);
        ClickWeekday(1);
        EXPECT_EQ(Dialog.SelectedWeekday(), 1);
        EXPECT_EQ(Dialog.Button6->text(), QStringLiteral("Edit Monday"));
        EditDay({"07:00", "15:45", "09:00", "12:00", "00:00"}, c.Lengths);
        // Checked in four places below: the shown day, the tree text, the text stored on the row,
        // and another row that must not change.
        EXPECT_EQ(Dialog.Days()[1].Minutes, c.Minutes);
        EXPECT_EQ(Dialog.GridStringTree1->Text(Weekday(1), 3), QString::fromLatin1(c.Shown));
        const TDayWorkTime stored = WeekOf(RowText(2))[1];
        EXPECT_EQ(stored.Minutes, c.Minutes);
        EXPECT_EQ(stored.StartTime, Time(7, 0));
        EXPECT_EQ(stored.EndTime, Time(15, 45));
        // The editor changes times and breaks only, so Monday keeps the check box it had.
        EXPECT_TRUE(stored.Enabled);
        EXPECT_EQ(Dialog.GridStringTree1->Text(Weekday(1), 1), QStringLiteral("07:00"));
        EXPECT_EQ(Dialog.GridStringTree1->Text(Weekday(1), 2), QStringLiteral("15:45"));
        // Another resource keeps its own times.
        EXPECT_EQ(WeekOf(RowText(1))[1], WeekOf(ThreeResources().Rows[1].ItemText)[1]);
    }
}

TEST_F(SetupPositionsDialogTest, ADoubleClickOnAWeekdayOpensTheDayEditorFilledWithItsTimes)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(1);
    QStringList shown;
    // The texts are copied out and checked after the editor has closed.
    AnswerModal<TEditTimeDialog>(&Dialog, [&shown](TEditTimeDialog* editor) {
        shown = {editor->EditBegin->text(),       editor->EditEnde->text(),         editor->EditPauseBeginn1->text(),
                 editor->EditPauseDauer1->text(), editor->EditPauseBeginn2->text(), editor->EditPauseDauer2->text()};
        QTest::mouseClick(editor->ButtonCancel, Qt::LeftButton);
    });
    DoubleClickWeekday(3);
    // Mill's own Wednesday times and the two default breaks. Together they give the 435 minutes
    // the row was loaded with.
    EXPECT_EQ(shown, QStringList({"06:00", "14:00", "09:00", "15", "12:00", "30"}));
    // Cancelled: nothing changes.
    EXPECT_EQ(RowText(1), ThreeResources().Rows[1].ItemText);
}

TEST_F(SetupPositionsDialogTest, ATimeThatIsNoTimeLeavesTheDayAsItWasAndSaysSo)
{
    const TResourceSetup loaded = ThreeResources();
    Dialog.LoadValues(loaded);
    Show();
    SelectRow(0);
    ClickWeekday(2);
    QString message;
    // Armed before the editor's answer and for another type, so it keeps retrying while the editor
    // is the active modal widget. It takes over once the message box is active.
    AnswerModal<TMessageForm>(&Dialog, [&message](TMessageForm* box) {
        message = box->Message->text();
        QTest::mouseClick(box->Buttons.first(), Qt::LeftButton);
    });
    // The begin is valid and read first: it must not be taken alone.
    EditDay({"08:00", "16:6x", "09:00", "12:00", "00:00"}, {"15", "30", "0"});
    // The message may come up after the button click has returned, so the test waits for its text
    // instead of assuming it is already there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, orvtest::HangCeiling));
    EXPECT_EQ(message, QStringLiteral("'16:6x' is not a valid time"));
    // All or nothing: the valid begin of 08:00 must be dropped together with the bad end. The
    // stored row and the tree text are checked for the same reason.
    EXPECT_EQ(Dialog.Days()[2], FullWeek()[2]);
    EXPECT_EQ(RowText(0), loaded.Rows[0].ItemText);
    EXPECT_EQ(Dialog.GridStringTree1->Text(Weekday(2), 1), QStringLiteral("07:00"));
}

TEST_F(SetupPositionsDialogTest, ApplyTimeToAllDaysCopiesTheTimesButEachDayKeepsItsCheckBox)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(2);
    // No weekday is selected after choosing a resource, so there are no times to copy and the edit
    // button carries its general caption.
    EXPECT_FALSE(Dialog.Button5->isEnabled());
    EXPECT_EQ(Dialog.Button6->text(), QStringLiteral("Edit Weekday"));
    ClickWeekday(2);
    // 06:30 to 12:00 is 330 minutes, less one break of 10 gives 320, shown as "5,20 h". The two
    // unused breaks have length 0 and take nothing off.
    EditDay({"06:30", "12:00", "09:00", "00:00", "00:00"}, {"10", "0", "0"});
    EXPECT_TRUE(Dialog.Button5->isEnabled());
    QTest::mouseClick(Dialog.Button5, Qt::LeftButton);
    // Taken from a fresh fixture, because the dialog's rows are already changed. Friday is off
    // here, so copying the check box along with the times would be noticed.
    const TWeekWorkTimes before = WeekOf(ThreeResources().Rows[2].ItemText);
    const TWeekWorkTimes after = WeekOf(RowText(2));
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(after[day].Enabled, before[day].Enabled);
        EXPECT_EQ(after[day].StartTime, Time(6, 30));
        EXPECT_EQ(after[day].EndTime, Time(12, 0));
        EXPECT_EQ(after[day].Minutes, 320);
        EXPECT_EQ(Dialog.GridStringTree1->Text(Weekday(day), 3), QStringLiteral("5,20 h"));
    }
}

TEST_F(SetupPositionsDialogTest, CopyingTheSetUpToAllResourcesKeepsTheirNamesAndRowCounts)
{
    const TResourceSetup loaded = ThreeResources();
    Dialog.LoadValues(loaded);
    Show();
    SelectRow(1);
    // Button1 copies the selected row's working times, here Mill's, to the other rows.
    // Descriptions and row counts are not part of it.
    QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    const TResourceSetup values = Dialog.Values();
    // The row counts as loaded. They differ from each other, so copying Mill's 3 would fail for
    // the other two.
    const QStringList rows = {"2", "3", "1"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Field(values.Rows[i].ItemText, 1), Field(loaded.Rows[1].ItemText, 1));
        EXPECT_EQ(Field(values.Rows[i].ItemText, 0), Field(loaded.Rows[i].ItemText, 0));
        EXPECT_EQ(Field(values.Rows[i].ItemText, 2), rows[i]);
        EXPECT_EQ(values.Rows[i].FormerIndex, i);
    }
}

TEST_F(SetupPositionsDialogTest, TheLastResourceCannotBeDeleted)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(1);
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(Dialog.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(Row(0)->text(0), QStringLiteral("Lathe"));
    EXPECT_EQ(Row(1)->text(0), QStringLiteral("Saw"));
    // The row to delete is chosen explicitly, so the test does not depend on which neighbour is
    // selected after a deletion.
    SelectRow(0);
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(Dialog.ListView1->topLevelItemCount(), 1);
    SelectRow(0);
    // The button is disabled for the last row, and the direct call further down shows that the
    // handler keeps the same limit.
    EXPECT_FALSE(Dialog.SpeedButton2->isEnabled());
    // Even when asked directly, the command leaves the last one.
    Dialog.SpeedButton2Click();
    ASSERT_EQ(Dialog.ListView1->topLevelItemCount(), 1);
    // The surviving row is "Saw", loaded at position 2. FormerIndex keeps that number although the
    // row now stands at position 0.
    EXPECT_EQ(Dialog.Values().Rows[0].FormerIndex, 2);
}

TEST_F(SetupPositionsDialogTest, MovingARowSwapsItWithItsNeighbourAndTheSelectionFollows)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    // Reads the order from Values as "name/former index", so a step fails if texts and indexes are
    // swapped separately. value(0) yields an empty string instead of failing on a row without
    // description lines.
    const auto order = [this] {
        QStringList names;
        for (const TSetupResourceRow& row : Dialog.Values().Rows)
            names << DescriptionLines(row.ItemText).value(0) + QLatin1Char('/') + QString::number(row.FormerIndex);
        return names;
    };
    // Reads the visible captions, to prove that list and data stay in the same order.
    const auto captions = [this] {
        QStringList names;
        for (int i = 0; i < Dialog.ListView1->topLevelItemCount(); ++i)
            names << Row(i)->text(0);
        return names;
    };
    struct Step
    {
        QToolButton* Button;
        QStringList Order;
        int Selected;
    };
    SelectRow(1);
    // Mill starts in the middle and goes to the top. A second Up there does nothing. Two Downs
    // take it to the bottom, where a third Down does nothing either. Each row lists the full order
    // expected after that click.
    const Step steps[] = {
        {Dialog.UpDown1Up, {"Mill/1", "Lathe/0", "Saw/2"}, 0},
        {Dialog.UpDown1Up, {"Mill/1", "Lathe/0", "Saw/2"}, 0},
        {Dialog.UpDown1Down, {"Lathe/0", "Mill/1", "Saw/2"}, 1},
        {Dialog.UpDown1Down, {"Lathe/0", "Saw/2", "Mill/1"}, 2},
        {Dialog.UpDown1Down, {"Lathe/0", "Saw/2", "Mill/1"}, 2},
    };
    for (const Step& step : steps) {
        QTest::mouseClick(step.Button, Qt::LeftButton);
        EXPECT_EQ(order(), step.Order);
        QStringList expectedCaptions;
        // Drops the former index after the slash, so the visible captions can be compared with the
        // same expected list.
        for (const QString& entry : step.Order)
            expectedCaptions << entry.section(QLatin1Char('/'), 0, 0);
        EXPECT_EQ(captions(), expectedCaptions);
        EXPECT_EQ(Dialog.SelectedRow(), Row(step.Selected));
        EXPECT_EQ(Dialog.Memo1->toPlainText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Mill"));
    }
}

TEST_F(SetupPositionsDialogTest, TypingARowCountChangesItLikeTheArrowsWithinItsRange)
{
    Dialog.LoadValues(ThreeResources());
    Show();
    SelectRow(1);
    // The text field inside the spin box. Typing there takes the path of a user's input, where
    // setValue would bypass it.
    QLineEdit* edit = Dialog.Edit1->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // Selecting first makes the typed digits replace the old count instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(Field(RowText(1), 2), QStringLiteral("12"));
    // The arrow counts on from the typed value, 12 to 13, so typed input and arrow steps must
    // share one value.
    QTest::keyClick(Dialog.Edit1, Qt::Key_Up);
    EXPECT_EQ(Field(RowText(1), 2), QStringLiteral("13"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("99999"));
    // Only the upper bound is checked, because which of the typed digits remain is up to the spin
    // box. The next line then requires the row to hold the value the control shows.
    EXPECT_LE(Dialog.Edit1->value(), 32767);
    EXPECT_EQ(Field(RowText(1), 2), QString::number(Dialog.Edit1->value()));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0"));
    // A resource has at least one row, so typing 0 must not reach the stored text.
    EXPECT_GE(Field(RowText(1), 2).toInt(), 1);
    // The other rows keep theirs.
    EXPECT_EQ(Field(RowText(0), 2), QStringLiteral("2"));
    EXPECT_EQ(Field(RowText(2), 2), QStringLiteral("1"));
}

TEST_F(SetupPositionsDialogTest, DaysModeHidesTheTimesAndEditDayDoesNothing)
{
    // The first fill is in minutes mode, only to measure the normal column widths. The second one
    // switches to days mode, where the test begins.
    Dialog.LoadValues(ThreeResources(1));
    TGridTreeColumns& columns = Dialog.GridStringTree1->Header()->Columns();
    int allColumns = 0;
    for (int c = 0; c < 4; ++c)
        allColumns += columns.Items(c).Width();
    const int weekdayWidth = columns.Items(0).Width();
    Dialog.LoadValues(ThreeResources(0));
    Show();
    // The weekday column takes the room of all four.
    EXPECT_EQ(columns.Items(0).Width(), allColumns);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(columns.Items(c).Options() & coVisible, 0u) << c;
    EXPECT_FALSE(Dialog.Button5->isVisible());
    EXPECT_FALSE(Dialog.Button6->isVisible());

    // The timer answers below also keep the test from hanging: an editor that opened would
    // otherwise wait for input without end.
    SelectRow(0);
    // Should the editor open after all, it is counted and closed.
    int editorShown = 0;
    // Two answers are armed, one for each attempt to open the editor: the double click and the
    // direct call.
    for (int i = 0; i < 2; ++i) {
        AnswerModal<TEditTimeDialog>(&Dialog, [&editorShown](TEditTimeDialog* editor) {
            ++editorShown;
            editor->reject();
        });
    }
    DoubleClickWeekday(1);
    // Called directly because the button is hidden in this mode. The handler itself must refuse,
    // not just the missing button.
    Dialog.Button6Click();
    bool fired = false;
    QTimer::singleShot(0, &Dialog, [&fired] { fired = true; });
    // Lets the event loop turn until a later timer has fired, so that an editor opened with a
    // delay would have its chance to be counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, orvtest::HangCeiling));
    EXPECT_EQ(editorShown, 0);
    EXPECT_EQ(Dialog.Values().Rows[0].ItemText, ThreeResources().Rows[0].ItemText);

    // Back to minutes mode through the unit box: the weekday column must return to its measured
    // width, not stay as wide as all four.
    Dialog.ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(columns.Items(0).Width(), weekdayWidth);
    for (int c = 1; c < 4; ++c)
        EXPECT_NE(columns.Items(c).Options() & coVisible, 0u) << c;
    EXPECT_TRUE(Dialog.Button5->isVisible());
    EXPECT_TRUE(Dialog.Button6->isVisible());
    EXPECT_EQ(Dialog.Values().MinUnit, 1);
}

TEST_F(SetupPositionsDialogTest, ValuesGiveBackTheEditedRowsWithTheirFormerIndexes)
{
    const TResourceSetup loaded = ThreeResources();
    Dialog.LoadValues(loaded);
    // Unedited, every row comes back exactly.
    TResourceSetup values = Dialog.Values();
    // The sizes are asserted first, because the loop indexes both vectors by the loaded count.
    ASSERT_EQ(values.Rows.size(), loaded.Rows.size());
    for (size_t i = 0; i < loaded.Rows.size(); ++i) {
        EXPECT_EQ(values.Rows[i].ItemText, loaded.Rows[i].ItemText) << i;
        EXPECT_EQ(values.Rows[i].FormerIndex, loaded.Rows[i].FormerIndex) << i;
    }
    EXPECT_EQ(values.MinUnit, 1);

    Show();
    SelectRow(0);
    TypeDescription({QStringLiteral("Lathe 2"), QStringLiteral("Hall D")});
    // After this step the order is Mill, Lathe 2, Saw. Adding puts a new row at the end, and
    // deleting row 0 removes Mill. What remains is Lathe 2, Saw and New Resource, with former
    // indexes 0, 2 and -1.
    QTest::mouseClick(Dialog.UpDown1Down, Qt::LeftButton);
    QTest::mouseClick(Dialog.SpeedButton1, Qt::LeftButton);
    SelectRow(0);
    QTest::mouseClick(Dialog.SpeedButton2, Qt::LeftButton);
    Dialog.ComboBox1->setCurrentIndex(0);

    values = Dialog.Values();
    EXPECT_EQ(values.MinUnit, 0);
    ASSERT_EQ(values.Rows.size(), 3u);
    EXPECT_EQ(values.Rows[0].FormerIndex, 0);
    // The expected text is built from scratch, so description, week and row count are all checked
    // at once against the stored form.
    EXPECT_EQ(values.Rows[0].ItemText,
              ResourceText({QStringLiteral("Lathe 2"), QStringLiteral("Hall D")}, FullWeek(), 2));
    EXPECT_EQ(values.Rows[1].FormerIndex, 2);
    EXPECT_EQ(values.Rows[1].ItemText, loaded.Rows[2].ItemText);
    EXPECT_EQ(values.Rows[2].FormerIndex, -1);
    EXPECT_EQ(DescriptionLines(values.Rows[2].ItemText).value(0), QStringLiteral("New Resource"));

    // Filled again, the dialog shows exactly what it is given.
    Dialog.LoadValues(values);
    // Round trip: what Values returned is loaded and read again, including the new row with its
    // empty working times and index -1.
    const TResourceSetup again = Dialog.Values();
    ASSERT_EQ(again.Rows.size(), values.Rows.size());
    for (size_t i = 0; i < values.Rows.size(); ++i) {
        EXPECT_EQ(again.Rows[i].ItemText, values.Rows[i].ItemText) << i;
        EXPECT_EQ(again.Rows[i].FormerIndex, values.Rows[i].FormerIndex) << i;
    }
    EXPECT_EQ(again.MinUnit, 0);
}

TEST_F(SetupPositionsDialogTest, CancelCallsNothingAndShowingAgainWithoutFillingKeepsTheRows)
{
    const TResourceSetup loaded = ThreeResources();
    Dialog.LoadValues(loaded);
    int confirmed = 0;
    Dialog.OnConfirm = [&] { ++confirmed; };
    // Runs inside exec() below, after showing has selected the first row. It edits a name, adds a
    // row and changes the unit, so Cancel has three kinds of change to undo.
    AnswerModal<TSetupPositionsDialog>(&Dialog, [this](TSetupPositionsDialog* dialog) {
        dialog->ListView1->setCurrentItem(dialog->ListView1->topLevelItem(1));
        TypeDescription({QStringLiteral("Drill")});
        QTest::mouseClick(dialog->SpeedButton1, Qt::LeftButton);
        dialog->ComboBox1->setCurrentIndex(0);
        QTest::mouseClick(dialog->Button4, Qt::LeftButton);
    });
    // Values is read after a rejected dialog on purpose: Cancel has to put back the rows and the
    // unit as they were loaded, not merely skip the callback.
    EXPECT_EQ(Dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(confirmed, 0);
    TResourceSetup values = Dialog.Values();
    ASSERT_EQ(values.Rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(values.Rows[i].ItemText, loaded.Rows[i].ItemText) << i;
    EXPECT_EQ(values.MinUnit, 1);

    // Shown again as it was left, e.g. from the column editor: the rows are there.
    int rowsShown = 0;
    // The dialog is run again without LoadValues, so it has to work from the rows Cancel restored.
    AnswerModal<TSetupPositionsDialog>(&Dialog, [&rowsShown](TSetupPositionsDialog* dialog) {
        rowsShown = dialog->ListView1->topLevelItemCount();
        dialog->ListView1->setCurrentItem(dialog->ListView1->topLevelItem(2));
        // Moves Saw above Mill before OK, so the last two checks show that an accepted change,
        // unlike a cancelled one, stays.
        QTest::mouseClick(dialog->UpDown1Up, Qt::LeftButton);
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
    });
    EXPECT_EQ(Dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(rowsShown, 3);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(Dialog.Activated());
    values = Dialog.Values();
    EXPECT_EQ(values.Rows[1].FormerIndex, 2);
    EXPECT_EQ(values.Rows[2].FormerIndex, 1);
}

TEST_F(SetupPositionsDialogTest, RendersTheHoursModeWithEveryColumn)
{
    Dialog.LoadValues(ThreeResources());
    // Takes the size the layout asks for, so the checks below test whether that size is enough for
    // the contents.
    Dialog.resize(Dialog.sizeHint());
    Show();
    SelectRow(1);
    ClickWeekday(3);
    const QImage image = Dialog.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("setup-positions-hours.png"));
    // The columns are at least as wide as laid out, and wide enough for
    // their captions and every weekday's name beside its check box.
    TGridTreeColumns& columns = Dialog.GridStringTree1->Header()->Columns();
    // Lower bounds for the four column widths. Larger fonts may widen a column, so the test checks
    // "at least" and not equality.
    const int laidOut[4] = {90, 50, 50, 63};
    const QFontMetrics metrics(Dialog.GridStringTree1->font());
    int allColumns = 0;
    for (int c = 0; c < 4; ++c) {
        EXPECT_GE(columns.Items(c).Width(), laidOut[c]) << c;
        // The caption must fit with at least one pixel to spare in the font the tree really uses.
        EXPECT_GT(columns.Items(c).Width(), metrics.horizontalAdvance(columns.Items(c).Text())) << c;
        allColumns += columns.Items(c).Width();
    }
    for (int day = 0; day < 7; ++day) {
        const QRect text = Dialog.GridStringTree1->GetDisplayRect(Weekday(day), 0, true, true);
        EXPECT_LE(text.right(), columns.Items(0).Width()) << day;
    }
    // The visible area holds all the columns together, so no column is cut off or reached only by
    // scrolling.
    EXPECT_GE(Dialog.GridStringTree1->viewport()->width(), allColumns);
    EXPECT_GE(Dialog.Button6->width(), Dialog.Button6->sizeHint().width());
    // Positions are mapped into the dialog's coordinates first, since the widget's own geometry is
    // relative to its direct parent.
    const QRect tree(Dialog.GridStringTree1->mapTo(&Dialog, QPoint(0, 0)), Dialog.GridStringTree1->size());
    EXPECT_TRUE(Dialog.rect().contains(tree));
    EXPECT_EQ(Dialog.GridStringTree1->Text(Weekday(3), 3), QStringLiteral("7,15 h"));
    for (QWidget* w : std::initializer_list<QWidget*>{Dialog.Button1, Dialog.Button5, Dialog.Button6, Dialog.Button3,
                                                      Dialog.Button4, Dialog.ComboBox1, Dialog.Edit1})
        EXPECT_TRUE(Dialog.rect().contains(QRect(w->mapTo(&Dialog, QPoint(0, 0)), w->size())))
            << w->objectName().toStdString();

    // The day editor as "Edit Day" fills it.
    QImage editor;
    // The picture is taken while the editor is open, and reject then lets the click below return.
    // If the answer never ran, the image stays null and the assertion reports it.
    AnswerModal<TEditTimeDialog>(&Dialog, [&editor](TEditTimeDialog* dialog) {
        editor = dialog->grab().toImage();
        dialog->reject();
    });
    QTest::mouseClick(Dialog.Button6, Qt::LeftButton);
    ASSERT_FALSE(editor.isNull());
    orvtest::SaveImage(editor, QStringLiteral("setup-positions-day-editor.png"));

    Dialog.ComboBox1->setCurrentIndex(0);
    orvtest::SaveImage(Dialog.grab().toImage(), QStringLiteral("setup-positions-days.png"));
}
