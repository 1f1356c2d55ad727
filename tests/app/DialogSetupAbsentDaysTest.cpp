// The absence reasons dialog, driven with keys in the memo and clicks on its
// buttons as a user does.
#include "app/DialogSetupAbsentDays.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The default is the middle line, which leaves one line before it and one after it to delete.
// CalcWorkdays is true, so a test can see both a click and a fresh fill change it.
TAbsenceSetup SampleReasons()
{
    TAbsenceSetup values;
    values.Lines = {QStringLiteral("Illness"), QStringLiteral("Holiday"), QStringLiteral("School")};
    values.DefaultReason = QStringLiteral("Holiday");
    values.CalcWorkdays = true;
    return values;
}

// Keeps order, empty texts and duplicates, so the result can be compared directly with the memo's
// lines. An empty combo box gives an empty list.
QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Each test starts with its own dialog, filled with SampleReasons(), active, and with the focus in
// the memo. The helpers edit the memo by keys alone, so the dialog has to notice the changes by
// itself.
class DialogSetupAbsentDaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialog.LoadValues(SampleReasons());
        Dialog.show();
        // Focus needs an active window, so showing and activation are both awaited before the memo
        // receives it. A failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog, orvtest::HangCeiling));
        Dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog, orvtest::HangCeiling));
        Dialog.Memo1->setFocus();
    }

    // Puts the memo's cursor on the start of line `line`.
    void GoToLine(int line)
    {
        // Ctrl+Home gives a known start, then one Down per line. Down moves by displayed rows, so
        // the count holds as long as no line above is wrapped.
        QTest::keyClick(Dialog.Memo1, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i)
            QTest::keyClick(Dialog.Memo1, Qt::Key_Down);
    }

    // Deletes line `line` with its line break, as selecting it with the keys and pressing Delete does.
    void DeleteLine(int line)
    {
        // From the line's start, Shift+Down selects up to the start of the next line and so
        // includes the break. On the last line the selection ends with the text and the break
        // before it remains; that closing break does not count as a line, so deleting "School"
        // still leaves two.
        GoToLine(line);
        QTest::keyClick(Dialog.Memo1, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(Dialog.Memo1, Qt::Key_Delete);
    }

    void AppendLine(const QString& text)
    {
        // The break comes before the text, so the new line follows the last one: "School" becomes
        // "School", "Training", with no break at the end.
        QTest::keyClick(Dialog.Memo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Dialog.Memo1, Qt::Key_Return);
        QTest::keyClicks(Dialog.Memo1, text);
    }

    TSetupAbsentDaysDialog Dialog;
};

} // namespace

TEST_F(DialogSetupAbsentDaysTest, FillingShowsTheReasonsTheDefaultAndTheWorkingDaysChoice)
{
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Edit Table \"Absent days\""));
    EXPECT_EQ(Dialog.Memo1->toPlainText(), QStringLiteral("Illness\nHoliday\nSchool"));
    // The combo box offers exactly the memo's lines in their order, which makes index 1 "Holiday".
    EXPECT_EQ(ComboItems(Dialog.ComboBox1), SampleReasons().Lines);
    EXPECT_EQ(Dialog.ComboBox1->currentIndex(), 1);
    // Without free text entry the default can be nothing but one of the offered lines.
    EXPECT_FALSE(Dialog.ComboBox1->isEditable());
    EXPECT_TRUE(Dialog.CheckBox1->isChecked());
    const TAbsenceSetup values = Dialog.Values();
    EXPECT_EQ(values.Lines, SampleReasons().Lines);
    EXPECT_EQ(values.DefaultReason, QStringLiteral("Holiday"));
    EXPECT_TRUE(values.CalcWorkdays);
}

TEST_F(DialogSetupAbsentDaysTest, TheDefaultIsSelectedOnlyWhenItIsAmongTheLines)
{
    // The reasons and the default that are loaded, then the expected combo index, where -1 means
    // no selection, and the default that Values() returns.
    struct Case
    {
        const char* what;
        QStringList lines;
        QString defaultReason;
        int selected;
        QString readBack;
    };
    // Matching ignores case, and the line's spelling wins: "holiday" selects index 1 and reads
    // back as "Holiday". A default that matches no line is dropped, so "Vacation" reads back empty
    // and not as given.
    const Case cases[] = {
        {"first line", {"Illness", "Holiday"}, "Illness", 0, "Illness"},
        {"found whatever its case", {"Illness", "Holiday"}, "holiday", 1, "Holiday"},
        {"not among the lines", {"Illness", "Holiday"}, "Vacation", -1, ""},
        {"no default", {"Illness", "Holiday"}, "", -1, ""},
        {"no lines", {}, "Illness", -1, ""},
    };
    // All cases load into the same dialog, so each also shows that neither selection nor lines of
    // the case before are left over.
    for (const Case& c : cases) {
        TAbsenceSetup values;
        values.Lines = c.lines;
        values.DefaultReason = c.defaultReason;
        Dialog.LoadValues(values);
        EXPECT_EQ(Dialog.ComboBox1->currentIndex(), c.selected) << c.what;
        EXPECT_EQ(ComboItems(Dialog.ComboBox1), c.lines) << c.what;
        EXPECT_EQ(Dialog.Values().DefaultReason, c.readBack) << c.what;
        EXPECT_EQ(Dialog.Values().Lines, c.lines) << c.what;
        // CalcWorkdays is not set in these values and is expected false, although SetUp() had
        // filled the dialog with true: loading also clears the check box.
        EXPECT_FALSE(Dialog.Values().CalcWorkdays) << c.what;
    }
}

TEST_F(DialogSetupAbsentDaysTest, ALineTypedAtTheEndIsOfferedAtOnce)
{
    // The memo never loses the focus here, so the combo box has to follow the typing itself.
    AppendLine(QStringLiteral("Training"));
    EXPECT_EQ(ComboItems(Dialog.ComboBox1), (QStringList{"Illness", "Holiday", "School", "Training"}));
    // The list has grown, but the selection stays on "Holiday".
    EXPECT_EQ(Dialog.ComboBox1->currentText(), QStringLiteral("Holiday"));
    // It can be chosen as the default right away.
    Dialog.ComboBox1->setFocus();
    // End jumps to the last entry, the line just typed.
    QTest::keyClick(Dialog.ComboBox1, Qt::Key_End);
    EXPECT_EQ(Dialog.Values().DefaultReason, QStringLiteral("Training"));
    EXPECT_EQ(Dialog.Values().Lines, (QStringList{"Illness", "Holiday", "School", "Training"}));
}

TEST_F(DialogSetupAbsentDaysTest, TheSelectionKeepsItsPositionWhenLinesGo)
{
    // The line chosen as default, the line then deleted, and the default expected afterwards.
    struct Case
    {
        const char* what;
        int selectedLine;
        int deletedLine;
        QString defaultAfter;
    };
    // The selection stays at its index and does not follow the text. With "Holiday" at 1, deleting
    // "Illness" leaves "Holiday", "School", and index 1 is now "School". Deleting "Holiday" itself
    // also brings "School" to index 1. Index 2 has no successor once two lines remain, so the
    // default becomes empty.
    const Case cases[] = {
        {"the line before the default", 1, 0, "School"},
        {"the default's own line", 1, 1, "School"},
        {"a line after the default", 1, 2, "Holiday"},
        {"the last line while it is the default", 2, 2, ""},
    };
    for (const Case& c : cases) {
        // A full refill in each round, since the previous one has removed a line and may have lost
        // the selection.
        TAbsenceSetup values = SampleReasons();
        values.DefaultReason = values.Lines[c.selectedLine];
        Dialog.LoadValues(values);
        DeleteLine(c.deletedLine);
        EXPECT_EQ(Dialog.ComboBox1->count(), 2) << c.what;
        EXPECT_EQ(Dialog.ComboBox1->currentText(), c.defaultAfter) << c.what;
        EXPECT_EQ(Dialog.Values().DefaultReason, c.defaultAfter) << c.what;
        QStringList lines = SampleReasons().Lines;
        lines.removeAt(c.deletedLine);
        EXPECT_EQ(Dialog.Values().Lines, lines) << c.what;
    }
}

TEST_F(DialogSetupAbsentDaysTest, EmptyLinesStayLinesUntilTheLastLineBreak)
{
    // Given empty lines come back, a last empty one as well.
    for (const QStringList& lines :
         {QStringList{"Illness", "", "School"}, QStringList{"Illness", ""}, QStringList{""}}) {
        // The last list matters most: a single empty line must come back as one line, which is
        // different from no lines at all.
        TAbsenceSetup values;
        values.Lines = lines;
        Dialog.LoadValues(values);
        EXPECT_EQ(Dialog.Values().Lines, lines) << lines.join('|').toStdString();
        EXPECT_EQ(ComboItems(Dialog.ComboBox1), lines) << lines.join('|').toStdString();
    }
    // A line break typed in the middle makes an empty line there; a break
    // after the last line is not yet a line.
    Dialog.LoadValues(SampleReasons());
    // Return at the start of "Holiday" pushes it down and leaves an empty line at index 1.
    GoToLine(1);
    QTest::keyClick(Dialog.Memo1, Qt::Key_Return);
    QTest::keyClick(Dialog.Memo1, Qt::Key_End, Qt::ControlModifier);
    // The memo now shows five rows, but the last is just the start after the closing break, so
    // four lines are read back.
    QTest::keyClick(Dialog.Memo1, Qt::Key_Return);
    EXPECT_EQ(Dialog.Values().Lines, (QStringList{"Illness", "", "Holiday", "School"}));
    EXPECT_EQ(ComboItems(Dialog.ComboBox1), (QStringList{"Illness", "", "Holiday", "School"}));
    // Emptying the memo leaves nothing to choose.
    QTest::keyClick(Dialog.Memo1, Qt::Key_A, Qt::ControlModifier);
    // Unlike the loaded single empty line above, a memo emptied by hand counts as no lines, and
    // the selection goes with them.
    QTest::keyClick(Dialog.Memo1, Qt::Key_Delete);
    EXPECT_TRUE(Dialog.Values().Lines.isEmpty());
    EXPECT_EQ(Dialog.ComboBox1->count(), 0);
    EXPECT_EQ(Dialog.Values().DefaultReason, QString());
}

TEST_F(DialogSetupAbsentDaysTest, EditsComeBackFromValues)
{
    // With "Illness" gone, the selection stays at index 1 and so moves from "Holiday" to "School".
    // "Training" is then added at index 2, and one Down in the combo box reaches it.
    DeleteLine(0);
    AppendLine(QStringLiteral("Training"));
    Dialog.ComboBox1->setFocus();
    QTest::keyClick(Dialog.ComboBox1, Qt::Key_Down);
    // The sample has the box checked, so one click clears it.
    QTest::mouseClick(Dialog.CheckBox1, Qt::LeftButton);
    const TAbsenceSetup values = Dialog.Values();
    EXPECT_EQ(values.Lines, (QStringList{"Holiday", "School", "Training"}));
    EXPECT_EQ(values.DefaultReason, QStringLiteral("Training"));
    EXPECT_FALSE(values.CalcWorkdays);
}

TEST_F(DialogSetupAbsentDaysTest, OkConfirmsAndCancelLeavesTheNextFillAlone)
{
    // A way to close the dialog, the result exec() should return, and how often OnConfirm should
    // run.
    struct Case
    {
        const char* what;
        std::function<void(TSetupAbsentDaysDialog*)> answer;
        int result;
        int confirmations;
    };
    // Escape is sent to the memo, so it also shows that the text field lets the key through to the
    // dialog.
    const Case cases[] = {
        {"OK", [](TSetupAbsentDaysDialog* d) { QTest::mouseClick(d->Button1, Qt::LeftButton); }, QDialog::Accepted, 1},
        {"Cancel", [](TSetupAbsentDaysDialog* d) { QTest::mouseClick(d->Button2, Qt::LeftButton); }, QDialog::Rejected,
         0},
        {"Escape", [](TSetupAbsentDaysDialog* d) { QTest::keyClick(d->Memo1, Qt::Key_Escape); }, QDialog::Rejected, 0},
    };
    // exec() opens the dialog itself in each round, so the one shown by SetUp() is hidden first.
    Dialog.hide();
    for (const Case& c : cases) {
        Dialog.LoadValues(SampleReasons());
        EXPECT_FALSE(Dialog.Activated()) << c.what;
        int confirmations = 0;
        TAbsenceSetup atConfirm;
        // Reads the values while the confirmation runs, because that is when they must already
        // contain the edits.
        Dialog.OnConfirm = [&] {
            ++confirmations;
            atConfirm = Dialog.Values();
        };
        // Queued before exec(), which blocks until the dialog closes; the edits and the answer
        // then run inside its event loop.
        QTimer::singleShot(0, &Dialog, [this, &c] {
            Dialog.Memo1->setFocus();
            AppendLine(QStringLiteral("Training"));
            QTest::mouseClick(Dialog.CheckBox1, Qt::LeftButton);
            c.answer(&Dialog);
        });
        EXPECT_EQ(Dialog.exec(), c.result) << c.what;
        EXPECT_EQ(confirmations, c.confirmations) << c.what;
        // Cancel and Escape leave atConfirm untouched, so there is nothing to compare for them.
        if (confirmations) {
            EXPECT_EQ(atConfirm.Lines, (QStringList{"Illness", "Holiday", "School", "Training"}));
            EXPECT_FALSE(atConfirm.CalcWorkdays);
        }
        EXPECT_TRUE(Dialog.Activated()) << c.what;
        // After any of the three answers a new fill removes "Training", checks the box again and
        // restores the default, so nothing of a cancelled edit survives it.
        Dialog.LoadValues(SampleReasons());
        const TAbsenceSetup values = Dialog.Values();
        EXPECT_EQ(values.Lines, SampleReasons().Lines) << c.what;
        EXPECT_EQ(values.DefaultReason, SampleReasons().DefaultReason) << c.what;
        EXPECT_TRUE(values.CalcWorkdays) << c.what;
    }
}

TEST_F(DialogSetupAbsentDaysTest, RendersEveryControlInsideTheDialog)
{
    // Lets pending layout and paint events finish before the picture and the measurements.
    QApplication::processEvents();
    orvtest::SaveImage(Dialog.grab().toImage(), QStringLiteral("DialogSetupAbsentDays.png"));
    const QRect inside = Dialog.rect();
    for (QWidget* w : {static_cast<QWidget*>(Dialog.Memo1), static_cast<QWidget*>(Dialog.ComboBox1),
                       static_cast<QWidget*>(Dialog.CheckBox1), static_cast<QWidget*>(Dialog.Button1),
                       static_cast<QWidget*>(Dialog.Button2)}) {
        // Positions are relative to each control's parent, so the corner is mapped to the dialog
        // before comparing.
        const QRect r(w->mapTo(&Dialog, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << w->metaObject()->className();
        // A control narrower than its minimum size hint could cut off its text even while lying
        // inside the dialog.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->metaObject()->className();
    }
    // The three reasons fit into the memo without scrolling.
    EXPECT_FALSE(Dialog.Memo1->verticalScrollBar()->isVisible());
}
