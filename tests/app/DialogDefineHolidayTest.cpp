// The public-holiday dialog, driven through its list, edits, radio buttons
// and buttons as a user drives it, and read back as the window reads it.
#include "app/DialogDefineHoliday.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "document/Language.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failures.
void PrintTo(const THolidayData& rule, std::ostream* out)
{
    *out << '{' << rule.Name.toStdString() << ", " << rule.Value << ", " << rule.Month
         << (rule.Easter ? ", Easter" : "") << (rule.Enabled ? ", enabled" : "") << '}';
}

namespace {

// Makes a rule for a fixed date, so Value is the day of the month. The initialiser follows the
// member order, in which Enabled comes before Easter; both are bool, so swapping them would still
// compile.
THolidayData Fixed(const char* name, int day, int month, bool enabled = false)
{
    return {QString::fromUtf8(name), day, month, enabled, false};
}

// Makes a rule counted from Easter, so Value is a signed number of days: -2 is two days before it,
// 0 the day itself. Month is 0 because that is what the dialog hands back for such a rule, which
// lets tests compare whole records.
THolidayData Easter(const char* name, int offset, bool enabled = false)
{
    return {QString::fromUtf8(name), offset, 0, enabled, true};
}

// Lets a test write its rules as a braced list; their order becomes the row order of the dialog's
// list.
THolidaySetup Rules(std::initializer_list<THolidayData> holidays)
{
    return THolidaySetup{std::vector<THolidayData>(holidays)};
}

// Reduces a setup to its names in list order, for tests where only which rules remain and their
// order matter.
QStringList NamesOf(const THolidaySetup& values)
{
    QStringList names;
    for (const THolidayData& holiday : values.Holidays)
        names << holiday.Name;
    return names;
}

// Each test gets a new fixture and so a new dialog. Tests usually fill and show it with Show, act
// on it through the click and typing helpers, then compare Values or GetHolidayRecord with rules
// made by Fixed and Easter. Rows are addressed by their position from 0, which shifts when a rule
// above them is deleted.
class DefineHolidayDialogTest : public ::testing::Test
{
protected:
    // Built before the test body runs, so anything a test sets up first, such as a language file,
    // comes after construction.
    std::unique_ptr<TDefineHolidayDialog> Dialog = std::make_unique<TDefineHolidayDialog>();

    // Fills the dialog as the window does and shows it.
    void Show(const THolidaySetup& values)
    {
        // Filling comes before showing: LoadValues clears the activated flag and showing sets it
        // and selects the first row, which needs the rows to be there.
        Dialog->LoadValues(values);
        Dialog->show();
        // A failed ASSERT returns from this helper only; the calling test continues with its next
        // statement.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get(), orvtest::HangCeiling));
    }

    TGridStringTree* Tree() const { return Dialog->GridStringTree1; }

    // Steps from the first row to the index-th one. Stepping past the end gives null instead of a
    // node: with two rows, Row(2) takes two steps and ends on null. Callers that need a node check
    // for that.
    PGridNode Row(int index) const
    {
        PGridNode node = Tree()->GetFirst();
        for (int i = 0; i < index && node; ++i)
            node = Tree()->GetNext(node);
        return node;
    }

    // Column 1 holds the date text; column 0 holds the name.
    QString DateTextOf(int index) const { return Tree()->Text(Row(index), 1); }

    // Selects a row with a real mouse click on its text cell, so the dialog's own selection
    // handling fills the detail controls.
    void ClickRow(int index)
    {
        PGridNode node = Row(index);
        ASSERT_NE(node, nullptr);
        // Mouse events go to the viewport, the child widget that shows the rows, not to the tree
        // widget around it.
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, Tree()->GetDisplayRect(node, 0, true).center());
    }

    // Finds the check box by asking the tree's hit test instead of relying on a fixed indent. It
    // walks along the row's vertical middle from x = 0 to 79 and clicks at the first point
    // reported as this row's check box.
    void ClickCheckBox(int index)
    {
        PGridNode node = Row(index);
        ASSERT_NE(node, nullptr);
        const int y = Tree()->GetDisplayRect(node, 0, false).center().y();
        for (int x = 0; x < 80; ++x) {
            TBaseGridTree::THitInfo hit;
            Tree()->GetHitTestInfoAt(x, y, true, hit);
            if (hit.HitNode == node && (hit.HitPositions & TBaseGridTree::hiOnItemCheckbox)) {
                // The first hit is the left edge of the box; two pixels further in puts the click
                // inside it.
                QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, QPoint(x + 2, y));
                return;
            }
        }
        // Reached when none of the 80 positions hit a check box, so a missing box fails the test
        // instead of passing as a click without effect.
        FAIL() << "no check box in row " << index;
    }

    // Replaces the text of an edit as a user does: select all, type.
    static void Type(QWidget* edit, const QString& text)
    {
        // With everything selected, the first typed character replaces the old text. The keys
        // arrive one by one, so the dialog also sees each partial text, such as "2" before "24".
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Without a position the click lands in the middle of the widget. Radio buttons take the more
    // specific overload below.
    static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // On the round mark: a radio button is only as wide as its layout cell,
    // and only its mark and text take clicks.
    static void Click(QRadioButton* radio)
    {
        // Half the height serves for both coordinates because the mark sits at the left end: a
        // button 20 pixels high is clicked at (10, 10).
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->height() / 2, radio->height() / 2));
    }
};

} // namespace

// --- Filling and reading back ------------------------------------------------------------------------

TEST_F(DefineHolidayDialogTest, LoadingTwoHolidaysOfOneNameKeepsOnlyTheFirst)
{
    // Four rules go in and three stay. The name alone decides: the second Karfreitag is dropped
    // although it is of the other kind and has another date, and the first keeps its offset and
    // its tick.
    Dialog->LoadValues(Rules({Easter("Karfreitag", -2, true), Fixed("Karfreitag", 3, 4, false),
                              Fixed("karfreitag", 5, 6, true), Fixed("Neujahr", 1, 1, true)}));
    EXPECT_EQ(Dialog->HolidayCount(), 3);
    const THolidaySetup values = Dialog->Values();
    ASSERT_EQ(values.Holidays.size(), 3u);
    EXPECT_EQ(values.Holidays[0], Easter("Karfreitag", -2, true));
    // Names compare case-sensitively.
    EXPECT_EQ(values.Holidays[1], Fixed("karfreitag", 5, 6, true));
    EXPECT_EQ(values.Holidays[2], Fixed("Neujahr", 1, 1, true));
    // Adding one by one follows the same rule as loading: a name already taken returns null,
    // whichever kind is asked for, and the list stays as it was.
    EXPECT_EQ(Dialog->AddFixedHoliday(QStringLiteral("Neujahr"), 2, 2, false), nullptr);
    EXPECT_EQ(Dialog->AddEasterHoliday(QStringLiteral("Neujahr"), 7, false), nullptr);
    EXPECT_EQ(Dialog->HolidayCount(), 3);
    EXPECT_TRUE(Dialog->IsHolidayEnabled(0));
    EXPECT_TRUE(Dialog->IsHolidayEnabled(2));
    // With three rules the last index is 2. Index 3 reads as not enabled and index 5 below gives a
    // default record, so an index past the end is answered without an error.
    EXPECT_FALSE(Dialog->IsHolidayEnabled(3));
    EXPECT_EQ(Dialog->GetHolidayRecord(5), THolidayData());
}

TEST_F(DefineHolidayDialogTest, LoadingReplacesTheListAndClearsTheActivatedFlag)
{
    EXPECT_FALSE(Dialog->Activated());
    Show(Rules({Fixed("Neujahr", 1, 1, true)}));
    EXPECT_TRUE(Dialog->Activated());
    // This second fill happens while the dialog is still shown, so the flag is cleared by loading
    // itself and not by closing the window.
    Dialog->LoadValues(Rules({Easter("Ostern", 0, true), Easter("Pfingsten", 49)}));
    EXPECT_FALSE(Dialog->Activated());
    EXPECT_EQ(NamesOf(Dialog->Values()), (QStringList{QStringLiteral("Ostern"), QStringLiteral("Pfingsten")}));
}

// An Easter rule loaded with a month keeps none; a fixed rule keeps its month.
TEST_F(DefineHolidayDialogTest, AnEasterRuleHasNoMonth)
{
    THolidayData withMonth = Easter("Ostern", 0, true);
    // Set by hand because Easter() leaves the month at 0; the comparison below expects the 4 to be
    // gone after loading.
    withMonth.Month = 4;
    Dialog->LoadValues(Rules({withMonth}));
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Ostern", 0, true));
}

// --- The list's date column -----------------------------------------------------------------------------

TEST_F(DefineHolidayDialogTest, DateColumnShowsDayAndMonthOrTheDistanceFromEaster)
{
    Show(Rules({}));
    // Button6 adds the German holidays. Starting from an empty list, no name is taken, so each
    // case below finds the built-in rule.
    Click(Dialog->Button6);
    const struct
    {
        // The sign is written apart from the number, so -2 becomes "Easter - 2". Zero takes the
        // minus form, "Easter - 0"; the plus form begins at 1.
        const char* name;
        const char* dateText;
    } cases[] = {
        {"Karfreitag", "Easter - 2"},   {"Ostern", "Easter - 0"},           {"Ostermontag", "Easter + 1"},
        {"Himmelfahrt", "Easter + 39"}, {"Neujahr", "1. January"},          {"Heiligabend", "24. December"},
        {"Tag der Arbeit", "1. May"},   {"Reformationstag", "31. October"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up by name, so this test doesn't depend on the order in which the holidays are
        // added.
        PGridNode node = Dialog->FindHoliday(QString::fromUtf8(c.name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Tree()->Text(node, 0), QString::fromUtf8(c.name));
        EXPECT_EQ(Tree()->Text(node, 1), QString::fromUtf8(c.dateText));
    }
}

TEST_F(DefineHolidayDialogTest, DateColumnAndMonthsAreTranslated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[translated]\r\nEaster=Ostersonntag\r\nDecember=Dezember\r\nName=Bezeichnung\r\nDate=Datum\r\n");
    // Closing writes the buffered text to disk before LoadLanguage opens the same path.
    file.close();
    LoadLanguage(path);
    // The loaded language applies to the whole process. Closing it on leaving the scope keeps
    // later tests, which expect English texts such as "1. January", from seeing this one.
    const auto closeLanguage = ScopeExit([] { CloseLanguage(); });
    // The dialog was constructed before the language was loaded, so the column titles and month
    // names checked below have to be translated at filling or showing.
    Show(Rules({Easter("Karfreitag", -2), Fixed("Heiligabend", 24, 12)}));
    EXPECT_EQ(DateTextOf(0), QStringLiteral("Ostersonntag - 2"));
    EXPECT_EQ(DateTextOf(1), QStringLiteral("24. Dezember"));
    // Combo box entries count from 0 and months from 1, so December, month 12, is entry 11.
    EXPECT_EQ(Dialog->ComboBox2->itemText(11), QStringLiteral("Dezember"));
    EXPECT_EQ(Tree()->Header()->Columns().Items(0).Text(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(Tree()->Header()->Columns().Items(1).Text(), QStringLiteral("Datum"));
}

// A damaged document may carry a month out of range: it shows as a number.
TEST_F(DefineHolidayDialogTest, AMonthOutOfRangeShowsAsItsNumber)
{
    // 13 and 0 lie just outside both ends of the range 1 to 12.
    Show(Rules({Fixed("Kaputt", 5, 13, true), Fixed("Null", 7, 0)}));
    EXPECT_EQ(DateTextOf(0), QStringLiteral("5. 13"));
    EXPECT_EQ(DateTextOf(1), QStringLiteral("7. 0"));
    // Selecting the row passes its month to a combo box that has no entry for 0. The record must
    // come out unchanged, not rewritten to a month the box can show.
    ClickRow(1);
    EXPECT_EQ(Dialog->GetHolidayRecord(1), Fixed("Null", 7, 0));
}

// --- Buttons --------------------------------------------------------------------------------------------

TEST_F(DefineHolidayDialogTest, GermanHolidaysAreAddedOnceDisabledAndInOrder)
{
    // Uses the name of a built-in rule with a different kind, date and tick, so any overwriting by
    // the button would show.
    Show(Rules({Fixed("Ostern", 5, 5, true)}));
    Click(Dialog->Button6);
    // One rule was there and 19 are added; the built-in Ostern is skipped as its name is taken.
    // The second press finds all names taken and adds nothing.
    EXPECT_EQ(Dialog->HolidayCount(), 20);
    Click(Dialog->Button6);
    const THolidaySetup values = Dialog->Values();
    // The rule of that name that was there stays as it was; the others follow.
    const THolidaySetup expected = Rules({
        Fixed("Ostern", 5, 5, true),
        Fixed("Neujahr", 1, 1),
        Fixed("Heilige 3 K\u00F6nige", 6, 1),
        Easter("Karfreitag", -2),
        Easter("Ostermontag", 1),
        Easter("Himmelfahrt", 39),
        Easter("Pfingsten", 49),
        Easter("Pfingstmontag", 50),
        Easter("Fronleichname", 60),
        Fixed("Tag der Arbeit", 1, 5),
        Fixed("Maria Himmelfahrt", 15, 8),
        Fixed("Tag der deutschen Einheit", 3, 10),
        Fixed("Nationalfeiertag", 26, 10),
        Fixed("Reformationstag", 31, 10),
        Fixed("Allerheiligen", 1, 11),
        Fixed("Maria Empf\u00E4ngnis", 8, 12),
        Fixed("Heiligabend", 24, 12),
        Fixed("1. Weihnachtsfeiertag", 25, 12),
        Fixed("2. Weihnachtsfeiertag", 26, 12),
        Fixed("Silvester", 31, 12),
    });
    // The sizes have to match before the loop, which uses one index for both lists.
    ASSERT_EQ(values.Holidays.size(), expected.Holidays.size());
    for (size_t i = 0; i < expected.Holidays.size(); ++i)
        EXPECT_EQ(values.Holidays[i], expected.Holidays[i]) << expected.Holidays[i].Name.toStdString();
}

// Covers the place of the built-in Ostern, which the test above can't show because its own Ostern
// keeps the name. Neujahr and Heilige 3 Könige take rows 0 and 1, so Karfreitag is row 2 and
// Ostern row 3.
TEST_F(DefineHolidayDialogTest, GermanHolidaysStartWithKarfreitagBeforeOstern)
{
    Show(Rules({}));
    Click(Dialog->Button6);
    EXPECT_EQ(Dialog->GetHolidayRecord(2), Easter("Karfreitag", -2));
    EXPECT_EQ(Dialog->GetHolidayRecord(3), Easter("Ostern", 0));
}

TEST_F(DefineHolidayDialogTest, EnableAllAndDisableAllSetEveryCheckBox)
{
    // One rule starts ticked and two unticked, so both buttons have to change some rows and leave
    // others as they are.
    Show(Rules({Fixed("Neujahr", 1, 1, true), Easter("Ostern", 0, false), Fixed("Silvester", 31, 12, false)}));
    Click(Dialog->Button3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Dialog->Values().Holidays[i].Enabled) << i;
    Click(Dialog->Button9);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Dialog->Values().Holidays[i].Enabled) << i;
    // After the bulk change a single click must still reach its own row only.
    ClickCheckBox(1);
    EXPECT_TRUE(Dialog->IsHolidayEnabled(1));
    EXPECT_FALSE(Dialog->IsHolidayEnabled(0));
    EXPECT_FALSE(Dialog->IsHolidayEnabled(2));
}

TEST_F(DefineHolidayDialogTest, DeleteRemovesTheSelectedRuleAndLeavesNoneSelected)
{
    Show(Rules({Fixed("Neujahr", 1, 1, true), Easter("Ostern", 0), Fixed("Silvester", 31, 12)}));
    // The middle row is deleted, so there is a neighbour on each side that could wrongly become
    // selected.
    ClickRow(1);
    EXPECT_EQ(Dialog->Edit3->text(), QStringLiteral("Ostern"));
    Click(Dialog->Button5);
    EXPECT_EQ(NamesOf(Dialog->Values()), (QStringList{QStringLiteral("Neujahr"), QStringLiteral("Silvester")}));
    EXPECT_EQ(Dialog->SelectedHoliday(), nullptr);
    EXPECT_FALSE(Dialog->Button5->isEnabled());
    EXPECT_TRUE(Dialog->Edit3->text().isEmpty());
}

// Button4 looks for a rule called "new Holiday" first. It adds one when there is none and
// otherwise only selects the one it finds, which keeps names unique.
TEST_F(DefineHolidayDialogTest, NewHolidayAddsADisabledFirstOfJanuaryOrSelectsTheOneThere)
{
    Show(Rules({Fixed("Neujahr", 1, 1, true), Easter("Ostern", 0)}));
    Click(Dialog->Button4);
    ASSERT_EQ(Dialog->HolidayCount(), 3);
    EXPECT_EQ(Dialog->GetHolidayRecord(2), Fixed("new Holiday", 1, 1, false));
    EXPECT_EQ(Dialog->SelectedHoliday(), Row(2));
    EXPECT_EQ(Dialog->Edit3->text(), QStringLiteral("new Holiday"));
    EXPECT_TRUE(Dialog->Edit2->isEnabled());
    // Moves the selection away, so that the next press has to bring it back to row 2 without
    // adding a fourth rule.
    ClickRow(0);
    Click(Dialog->Button4);
    EXPECT_EQ(Dialog->HolidayCount(), 3);
    EXPECT_EQ(Dialog->SelectedHoliday(), Row(2));
    EXPECT_EQ(Dialog->Edit3->text(), QStringLiteral("new Holiday"));
    // Once renamed, the button adds another.
    Type(Dialog->Edit3, QStringLiteral("Stichtag"));
    // Row 2 is now called Stichtag, so the default name is free again and the count goes from 3 to
    // 4.
    Click(Dialog->Button4);
    EXPECT_EQ(Dialog->HolidayCount(), 4);
    EXPECT_EQ(Dialog->GetHolidayRecord(2).Name, QStringLiteral("Stichtag"));
}

// --- Editing the selected rule --------------------------------------------------------------------------

TEST_F(DefineHolidayDialogTest, TheFirstRuleIsSelectedWhenShownAndTheControlsShowIt)
{
    Show(Rules({Fixed("Heiligabend", 24, 12, true), Easter("Ostern", 0)}));
    // No row was clicked: the selection comes from showing the dialog.
    EXPECT_EQ(Dialog->SelectedHoliday(), Row(0));
    EXPECT_EQ(Dialog->Edit3->text(), QStringLiteral("Heiligabend"));
    EXPECT_TRUE(Dialog->RadioButton4->isChecked());
    EXPECT_EQ(Dialog->Edit2->value(), 24);
    EXPECT_EQ(Dialog->ComboBox2->currentIndex(), 11);
    EXPECT_TRUE(Dialog->Edit2->isEnabled());
    EXPECT_TRUE(Dialog->ComboBox2->isEnabled());
    // Only the controls of the rule's own kind are enabled. For a fixed date that is the day and
    // the month, while the offset edit and its labels are off; the click on row 1 turns this
    // round.
    EXPECT_FALSE(Dialog->Edit1->isEnabled());
    EXPECT_FALSE(Dialog->LabelEasterPlus->isEnabled());
    ClickRow(1);
    EXPECT_TRUE(Dialog->RadioButton3->isChecked());
    EXPECT_EQ(Dialog->Edit1->value(), 0);
    EXPECT_TRUE(Dialog->Edit1->isEnabled());
    EXPECT_TRUE(Dialog->LabelDays->isEnabled());
    EXPECT_FALSE(Dialog->Edit2->isEnabled());
    EXPECT_FALSE(Dialog->ComboBox2->isEnabled());
}

TEST_F(DefineHolidayDialogTest, TypingNameDayMonthAndOffsetEditsTheSelectedRule)
{
    Show(Rules({Fixed("Tag", 1, 1, true), Easter("Fest", 0)}));
    ClickRow(0);
    Type(Dialog->Edit3, QStringLiteral("Stichtag"));
    Type(Dialog->Edit2, QStringLiteral("24"));
    Dialog->ComboBox2->setFocus();
    // End jumps to the last entry, index 11, which is stored as month 12.
    QTest::keyClick(Dialog->ComboBox2, Qt::Key_End);
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Fixed("Stichtag", 24, 12, true));
    EXPECT_EQ(Tree()->Text(Row(0), 0), QStringLiteral("Stichtag"));
    EXPECT_EQ(DateTextOf(0), QStringLiteral("24. December"));
    ClickRow(1);
    Type(Dialog->Edit1, QStringLiteral("39"));
    EXPECT_EQ(Dialog->GetHolidayRecord(1), Easter("Fest", 39));
    // The day edit mirrors what it can hold; the offset edit keeps what was typed.
    EXPECT_EQ(Dialog->Edit1->value(), 39);
    // The offset 39 is mirrored into the day edit and cut to its upper bound of 31. That cut value
    // must not flow back, or the rule would become Easter + 31.
    EXPECT_EQ(Dialog->Edit2->value(), 31);
    EXPECT_EQ(DateTextOf(1), QStringLiteral("Easter + 39"));
    // The first rule kept what was typed for it.
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Fixed("Stichtag", 24, 12, true));
}

TEST_F(DefineHolidayDialogTest, ANegativeEasterOffsetSurvivesTheDayEditsMirror)
{
    Show(Rules({Easter("Karfreitag", -2, true), Fixed("Neujahr", 1, 1)}));
    // Showing the rule puts -2 into the day edit too, which can only hold 1.
    EXPECT_EQ(Dialog->Edit1->value(), -2);
    EXPECT_EQ(Dialog->Edit2->value(), 1);
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Karfreitag", -2, true));
    // The edit passes through "-", which is no number yet, then -1 and -10. The day edit stays at
    // its lower bound of 1 throughout.
    Type(Dialog->Edit1, QStringLiteral("-10"));
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Karfreitag", -10, true));
    EXPECT_EQ(Dialog->Edit1->value(), -10);
    EXPECT_EQ(Dialog->Edit2->value(), 1);
    // The disabled day edit, set from outside (an accessibility client),
    // neither replaces the offset nor drags the offset edit along.
    Dialog->Edit2->setValue(9);
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Karfreitag", -10, true));
    // Leaving the row and returning fills the controls from the record again, so the 9 put into
    // the day edit must not have been stored or be stored now.
    ClickRow(1);
    ClickRow(0);
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Karfreitag", -10, true));
    EXPECT_EQ(DateTextOf(0), QStringLiteral("Easter - 10"));
    // Nor does a fixed rule's day follow its disabled offset edit.
    ClickRow(1);
    Dialog->Edit1->setValue(-5);
    EXPECT_EQ(Dialog->GetHolidayRecord(1), Fixed("Neujahr", 1, 1));
    EXPECT_EQ(DateTextOf(1), QStringLiteral("1. January"));
}

// Switching the kind takes the value the now enabled controls show, and
// switching back restores the offset as long as the day was not typed.
TEST_F(DefineHolidayDialogTest, SwitchingTheKindTakesWhatTheEnabledControlsShow)
{
    Show(Rules({Easter("Karfreitag", -2, true)}));
    Click(Dialog->RadioButton4);
    // The day edit holds 1, the nearest value it can show for -2, and the month box stands on
    // January. The tick is not part of the kind and stays.
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Fixed("Karfreitag", 1, 1, true));
    EXPECT_EQ(DateTextOf(0), QStringLiteral("1. January"));
    EXPECT_TRUE(Dialog->Edit2->isEnabled());
    EXPECT_FALSE(Dialog->Edit1->isEnabled());
    Click(Dialog->RadioButton3);
    // The offset edit still held -2, since the 1 in the day edit came from mirroring and was not
    // mirrored back.
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Karfreitag", -2, true));
    Click(Dialog->RadioButton4);
    // Typing into the enabled day edit does reach the offset edit, so the -2 is lost from here on
    // and switching back gives 15.
    Type(Dialog->Edit2, QStringLiteral("15"));
    Dialog->ComboBox2->setFocus();
    // Down moves the month box one entry on, from January to February, which is month 2.
    QTest::keyClick(Dialog->ComboBox2, Qt::Key_Down);
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Fixed("Karfreitag", 15, 2, true));
    Click(Dialog->RadioButton3);
    // The offset edit mirrored the typed day.
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Easter("Karfreitag", 15, true));
}

TEST_F(DefineHolidayDialogTest, WithoutASelectionTheDetailsAreDisabledAndChangeNothing)
{
    Show(Rules({Easter("Karfreitag", -2, true), Fixed("Neujahr", 1, 1)}));
    ClickRow(1);
    Click(Dialog->Button5);
    ASSERT_EQ(Dialog->SelectedHoliday(), nullptr);
    // Taken after the deletion, as the state that nothing below may change.
    const THolidaySetup before = Dialog->Values();
    for (QWidget* control :
         std::initializer_list<QWidget*>{Dialog->Edit3, Dialog->Edit1, Dialog->Edit2, Dialog->ComboBox2,
                                         Dialog->Button5, Dialog->RadioButton3, Dialog->RadioButton4})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(Dialog->Edit3->text(), QString());
    // The resting values without a rule are offset 0, day 1 and month entry 1, which is February
    // because entries count from 0.
    EXPECT_EQ(Dialog->Edit1->value(), 0);
    EXPECT_EQ(Dialog->Edit2->value(), 1);
    EXPECT_EQ(Dialog->ComboBox2->currentIndex(), 1);
    // Whatever reaches the controls now edits no rule.
    Dialog->Edit3->setText(QStringLiteral("Karfreitag"));
    // The values are set by code because disabled controls take no keyboard or mouse input, yet
    // their change signals are still sent. Without a selected rule the handlers have nothing to
    // write to.
    Dialog->Edit1->setValue(7);
    Dialog->Edit2->setValue(9);
    Dialog->ComboBox2->setCurrentIndex(5);
    // Both radio buttons are set in turn so that the kind switches whichever one was checked
    // before.
    Dialog->RadioButton4->setChecked(true);
    Dialog->RadioButton3->setChecked(true);
    EXPECT_EQ(Dialog->Values().Holidays, before.Holidays);
    // Compares with the written-out rule as well, so the test doesn't rest only on the snapshot.
    EXPECT_EQ(Dialog->Values().Holidays, Rules({Easter("Karfreitag", -2, true)}).Holidays);
}

TEST_F(DefineHolidayDialogTest, AnEmptyListShowsNoRuleAndDisabledDetails)
{
    Show(Rules({}));
    EXPECT_EQ(Dialog->SelectedHoliday(), nullptr);
    EXPECT_FALSE(Dialog->Edit3->isEnabled());
    EXPECT_FALSE(Dialog->Edit1->isEnabled());
    EXPECT_FALSE(Dialog->Edit2->isEnabled());
    EXPECT_FALSE(Dialog->Button5->isEnabled());
    // Adding a rule needs no selection, so this button is the way out of an empty list.
    EXPECT_TRUE(Dialog->Button4->isEnabled());
}

// Two rules of one name would lose the second on the next fill: a rule is
// not renamed to a name another rule has.
TEST_F(DefineHolidayDialogTest, ARuleIsNotRenamedToAnotherRulesName)
{
    Show(Rules({Fixed("Neujahr", 1, 1, true), Fixed("Silvester", 31, 12)}));
    ClickRow(1);
    // The partial texts "N" to "Neujah" are free and only the full name clashes. The rule must
    // then be called Silvester again, not be left with the last free partial name.
    Type(Dialog->Edit3, QStringLiteral("Neujahr"));
    EXPECT_EQ(NamesOf(Dialog->Values()), (QStringList{QStringLiteral("Neujahr"), QStringLiteral("Silvester")}));
    // Typed without selecting first, so it is appended to the refused text still in the edit.
    // "Neujahr 2" is free and is taken as the new name.
    QTest::keyClicks(Dialog->Edit3, QStringLiteral(" 2"));
    EXPECT_EQ(NamesOf(Dialog->Values()), (QStringList{QStringLiteral("Neujahr"), QStringLiteral("Neujahr 2")}));
    // Its own name, typed again, is its own.
    ClickRow(0);
    Type(Dialog->Edit3, QStringLiteral("Neujahr"));
    EXPECT_EQ(Dialog->GetHolidayRecord(0), Fixed("Neujahr", 1, 1, true));
    TDefineHolidayDialog next;
    next.LoadValues(Dialog->Values());
    // Loading drops repeated names, so a count of 2 shows that none was produced by the renaming.
    EXPECT_EQ(next.HolidayCount(), 2);
}

// --- Round trip, OK and Cancel --------------------------------------------------------------------------

TEST_F(DefineHolidayDialogTest, EditsComeBackThroughValues)
{
    // The steps depend on their order. Row 2 is renamed and ticked, then row 1 is deleted, which
    // moves Jahresende up to row 1. The new rule lands on row 2 as 1 January, unticked, and
    // becomes 3 February.
    Show(Rules({Fixed("Neujahr", 1, 1, true), Easter("Ostern", 0, true), Fixed("Silvester", 31, 12)}));
    ClickRow(2);
    Type(Dialog->Edit3, QStringLiteral("Jahresende"));
    ClickCheckBox(2);
    ClickRow(1);
    Click(Dialog->Button5);
    // The new rule is selected at once, so the typing that follows edits it without a click on its
    // row.
    Click(Dialog->Button4);
    Type(Dialog->Edit3, QStringLiteral("Betriebsfeier"));
    Type(Dialog->Edit2, QStringLiteral("3"));
    Dialog->ComboBox2->setFocus();
    QTest::keyClick(Dialog->ComboBox2, Qt::Key_Down);
    EXPECT_EQ(Dialog->Values().Holidays, Rules({Fixed("Neujahr", 1, 1, true), Fixed("Jahresende", 31, 12, true),
                                                Fixed("Betriebsfeier", 3, 2, false)})
                                             .Holidays);
    // What comes back loads again as it was.
    const THolidaySetup values = Dialog->Values();
    // A separate dialog has no state left from the edits, so equal values mean the setup alone
    // carries everything.
    TDefineHolidayDialog other;
    other.LoadValues(values);
    EXPECT_EQ(other.Values().Holidays, values.Holidays);
}

TEST_F(DefineHolidayDialogTest, OkConfirmsWhileShownThenAccepts)
{
    Show(Rules({Fixed("Neujahr", 1, 1, true)}));
    int confirmed = 0;
    bool visibleWhenConfirmed = false;
    // OnConfirm is how the owner takes over the values. It has to run once, while the dialog is
    // still open and Values can be read, and before the dialog closes with Accepted.
    Dialog->OnConfirm = [&] {
        ++confirmed;
        visibleWhenConfirmed = Dialog->isVisible();
        EXPECT_EQ(Dialog->Values().Holidays.size(), 1u);
    };
    Click(Dialog->Button1);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(visibleWhenConfirmed);
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(Dialog->isVisible());
}

TEST_F(DefineHolidayDialogTest, CancelDoesNotConfirmAndTheNextFillStartsAfresh)
{
    Show(Rules({Fixed("Neujahr", 1, 1, true)}));
    int confirmed = 0;
    Dialog->OnConfirm = [&] { ++confirmed; };
    // Adds rules that are then cancelled, so that anything left over would show in the next fill.
    Click(Dialog->Button6);
    Click(Dialog->Button2);
    EXPECT_EQ(confirmed, 0);
    // A dialog also starts out with Rejected as its result, so it is the visibility check below
    // that shows it has closed.
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(Dialog->isVisible());
    Dialog->LoadValues(Rules({Fixed("Neujahr", 1, 1, true)}));
    EXPECT_EQ(Dialog->Values().Holidays, Rules({Fixed("Neujahr", 1, 1, true)}).Holidays);
    // The dialog object is reused after being hidden; loading clears the flag, so the next showing
    // counts as a first one.
    EXPECT_FALSE(Dialog->Activated());
}

// --- What a person sees ---------------------------------------------------------------------------------

TEST_F(DefineHolidayDialogTest, FilledDialogShowsListDetailsAndButtons)
{
    // This rule takes row 0 and pushes the built-in ones down by one, which makes Karfreitag row 3
    // and Himmelfahrt row 6.
    Show(Rules({Fixed("Betriebsferien", 27, 12, true)}));
    Click(Dialog->Button6);
    // The first click removes the tick the rule was loaded with, the second ticks Karfreitag, so
    // the picture shows both states.
    ClickCheckBox(0);
    ClickCheckBox(3);
    ClickRow(6);
    QApplication::processEvents();
    // Taken and saved before the checks, so the picture is there to look at when one of them
    // fails; the colour check below reads the same image.
    const QImage image = Dialog->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("define-holiday-dialog.png"));
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Setup Holiday"));
    EXPECT_EQ(Dialog->size(), QSize(664, 448));
    EXPECT_EQ(Dialog->Edit3->text(), QStringLiteral("Himmelfahrt"));
    // Every control lies whole inside the dialog, right of the list.
    const QRect client = Dialog->rect();
    const int listRight = Tree()->geometry().right();
    for (QWidget* control : std::initializer_list<QWidget*>{
             Dialog->Edit3, Dialog->RadioButton3, Dialog->RadioButton4, Dialog->Edit1, Dialog->Edit2, Dialog->ComboBox2,
             Dialog->Button4, Dialog->Button5, Dialog->Button6, Dialog->Button3, Dialog->Button9, Dialog->Button1,
             Dialog->Button2}) {
        // A control's own position is relative to its parent, so it is mapped to the dialog before
        // being compared with the dialog's area and the list's edge.
        const QRect r(control->mapTo(Dialog.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(client.contains(r)) << control->metaObject()->className();
        EXPECT_GT(r.left(), listRight) << control->metaObject()->className();
        // A control narrower than its minimum size hint would have its text or value cut off.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->metaObject()->className();
    }
    // Both columns fit the list without a horizontal scroll.
    EXPECT_GE(Tree()->viewport()->width(), 301);
    // The selected row is painted in the selection colour across the name.
    const QRect row = Tree()->GetDisplayRect(Row(6), 0, false);
    // The row's rectangle is in viewport coordinates but the image covers the whole dialog, so the
    // point has to be mapped before the pixel is read.
    const QPoint inRow = Tree()->viewport()->mapTo(Dialog.get(), QPoint(row.left() + 150, row.center().y()));
    // The same distance from the left, two rows further down on row 8, which is not selected;
    // equal colours would mean the selection isn't painted that far across.
    const QPoint plain =
        Tree()->viewport()->mapTo(Dialog.get(), QPoint(row.left() + 150, row.center().y() + 2 * row.height()));
    EXPECT_NE(image.pixel(inRow), image.pixel(plain));
}
