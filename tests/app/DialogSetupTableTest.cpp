// The Tasks table dialog: its column list, the role labels on the picture of
// a bar with their drag and drop and type rules, the column editor driven
// through its controls while it runs modally, and the values it gives back.
#include "app/DialogSetupTable.h"
#include "app/DialogEditTableColumn.h"
#include "app/DialogMnemonics.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "document/CommaText.h"
#include "document/MessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The label colours as TColor values, which keep red in the lowest byte: 0x7362D6 has red 0xD6,
// green 0x62 and blue 0x73, hence the "red fields" of the message. Tests convert pixels to TColor
// before comparing.
constexpr TColor NormalColor = 0x978762;
constexpr TColor HighlightColor = 0xE0CA92;
constexpr TColor MissingColor = 0x7362D6;

// One resource in the stored form the Position column keeps: the description, the working times
// and the row count as fields 0 to 2.
QString ResourceItem(const QString& caption, int rows)
{
    TCommaText one;
    // The caption goes one level deeper than the other two fields, because a description is itself
    // a list of lines and this is its first one.
    one.SetSubSubItem(0, 0, 0, caption);
    one.SetSubItem(0, 1, StoreWorkTimes(DefaultWorkTimes()));
    one.SetSubItem(0, 2, QString::number(rows));
    // Returns the entry without the outer list around it, so that the caller can add it as one
    // item of a larger list.
    return one.GetItem(0);
}

// A Tasks table as the window fills the dialog from a new document.
TColumnSetup SampleSetup()
{
    // Each resource is added as one packed item. The whole list then becomes the Items text of the
    // Position column, which the editor must carry through unchanged.
    TCommaText resources;
    resources.Add(ResourceItem(QStringLiteral("Lathe 1"), 2));
    resources.Add(ResourceItem(QStringLiteral("Mill"), 1));
    TColumnSetup setup;
    // The fields are name, type name, items and former index. The items of "State" show the stored
    // quoting: "In progress" contains a blank and is quoted at each of three levels. A level
    // doubles the quotes present and adds one, so 1 becomes 3 and then 7. Captions without a blank
    // stay bare.
    setup.Rows = {
        {QStringLiteral("Position"), QStringLiteral("Pulldown"), resources.GetCommaText(), 0},
        {QStringLiteral("Start"), QStringLiteral("Date"), QString(), 1},
        {QStringLiteral("End"), QStringLiteral("Date"), QString(), 2},
        {QStringLiteral("Length"), QStringLiteral("Number"), QString(), 3},
        {QStringLiteral("State"), QStringLiteral("Pulldown"),
         QStringLiteral("Planned,\"\"\"\"\"\"\"In progress\"\"\"\"\"\"\",Done"), 4},
        {QStringLiteral("Order"), QStringLiteral("Text"), QString(), 5},
        {QStringLiteral("Deadline"), QStringLiteral("Date"), QStringLiteral("\"dd mm, yyyy\""), 6},
    };
    // Labels is indexed by the numeric value of the role, and each entry carries the column's
    // caption and type together. Roles not connected below keep an empty caption.
    const auto connect = [&](TColumnRole role, const char* caption, TColumnType type) {
        setup.Labels[static_cast<std::size_t>(role)] = {QString::fromLatin1(caption), type};
    };
    // These seven connections make a valid configuration, with eight of the fifteen labels left
    // empty. The deadline and the text slot are optional, while a missing length or colour makes
    // the configuration invalid.
    connect(TColumnRole::Position, "Position", TColumnType::Pulldown);
    connect(TColumnRole::Start, "Start", TColumnType::Date);
    connect(TColumnRole::End, "End", TColumnType::Date);
    connect(TColumnRole::Length, "Length", TColumnType::Number);
    connect(TColumnRole::Termin, "Deadline", TColumnType::Date);
    connect(TColumnRole::Color, "State", TColumnType::Pulldown);
    connect(TColumnRole::TextCenterMiddle, "Order", TColumnType::Text);
    return setup;
}

// Answers the modal widget of type T from a zero-delay timer, which fires
// inside the nested event loop of exec(). The timer dies with this object, so
// an answer that never ran cannot fire into a later test.
template <class T>
class TModalAnswer
{
public:
    // Create it before the call that opens the dialog, and keep it alive until that call returns.
    // It tries once and does not repeat, so the dialog must be active when the first zero-delay
    // timer fires.
    explicit TModalAnswer(std::function<void(T*)> answer)
    {
        // FContext is the receiver, so destroying this object cancels a pending shot. That also
        // keeps the captured `this` from being used after its end.
        QTimer::singleShot(0, &FContext, [this, answer] {
            auto* modal = dynamic_cast<T*>(QApplication::activeModalWidget());
            // With no modal widget of type T the answer is skipped and Answered stays false. That
            // is why tests check it after the call.
            if (!modal)
                return;
            // Set before the answer runs, so the flag means "the dialog was found", whatever the
            // answer then does.
            FAnswered = true;
            answer(modal);
        });
    }
    bool Answered() const { return FAnswered; }

private:
    QObject FContext;
    bool FAnswered = false;
};

void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

class DialogSetupTableTest : public ::testing::Test
{
protected:
    // Each test starts with the sample table loaded and the dialog visible, which also marks it as
    // activated. A fatal failure here keeps googletest from running the test body.
    void SetUp() override
    {
        dialog.LoadValues(SampleSetup());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, orvtest::HangCeiling));
    }

    // A missing caption is reported with its name, but the null pointer is still returned, so
    // callers that dereference it depend on the row being there.
    QTreeWidgetItem* Row(const char* caption) const
    {
        QTreeWidgetItem* row = dialog.FindRow(QString::fromLatin1(caption));
        EXPECT_NE(row, nullptr) << caption;
        return row;
    }

    void Select(const char* caption) { dialog.ListView1->setCurrentItem(Row(caption)); }

    // Takes the names from Values rather than from the list widget, so order checks cover what the
    // caller receives.
    QStringList Names() const
    {
        QStringList names;
        for (const TSetupColumnRow& row : dialog.Values().Rows)
            names.append(row.Name);
        return names;
    }

    // A drag from the list onto `target`, through the dialog's drag handlers.
    bool DragRow(const char* caption, TRoleLabel* target)
    {
        // The drag handler works from the selected row, so the row is selected first.
        Select(caption);
        dialog.ListView1StartDrag();
        // Drop is called only after the label accepted the drag, which is the order a real drag
        // follows. The result tells whether the type rule let the column through.
        const bool accepted = dialog.LabelDragOver(target);
        if (accepted)
            dialog.LabelDragDrop(target);
        return accepted;
    }

    // A drag from one label to another; nullptr drops it nowhere.
    bool DragLabel(TRoleLabel* source, TRoleLabel* target)
    {
        // Calls the label handlers in the order of a real drag: start, over, drop and end.
        dialog.LabelStartDrag(source);
        const bool accepted = target && dialog.LabelDragOver(target);
        if (accepted)
            dialog.LabelDragDrop(target);
        // The end handler runs for a refused drop and for a drop nowhere as well, with false. In
        // those two cases the source has to keep its column.
        dialog.LabelEndDrag(source, accepted);
        return accepted;
    }

    // Opens the column editor on the selected row and answers it.
    void EditSelected(std::function<void(TEditTableColumnDialog*)> answer)
    {
        // Must exist before the click, which blocks until the editor closes. Destroying it at the
        // end of this helper removes a timer that did not fire.
        const TModalAnswer<TEditTableColumnDialog> answered(answer);
        Click(dialog.Button2);
        EXPECT_TRUE(answered.Answered());
        // The same editor object is used for each column, so it must be hidden again before the
        // next test step opens it.
        EXPECT_FALSE(dialog.ColumnDialog()->isVisible());
    }

    TSetupTableDialog dialog;
};

// --- drag and drop ---------------------------------------------------------

TEST_F(DialogSetupTableTest, DraggingAColumnFollowsTheLabelsTypeRule)
{
    // Each case names a column, the target label as a pointer to member, and whether the drop is
    // allowed. Together they cover the date, number, pulldown and text roles.
    struct Case
    {
        const char* column;
        TRoleLabel* TSetupTableDialog::*label;
        bool accepted;
    };
    const Case cases[] = {
        {"Order", &TSetupTableDialog::LabelStart, false},      // Text onto a date role
        {"Order", &TSetupTableDialog::LabelTopLeft, true},     // Text onto a text slot
        {"Deadline", &TSetupTableDialog::LabelBottomRight, true}, // any type onto a text slot
        {"Order", &TSetupTableDialog::LabelDauer, false},
        {"State", &TSetupTableDialog::LabelDauer, false},      // Pulldown onto the length
        {"Length", &TSetupTableDialog::LabelColor, false},     // Number onto the colour
        {"Deadline", &TSetupTableDialog::LabelPosition, false},
        {"Start", &TSetupTableDialog::LabelTermin, true},
        {"Position", &TSetupTableDialog::LabelColor, true},
    };
    for (const Case& c : cases) {
        // Filling again for each case removes the connection made by the case before, so `before`
        // is the sample's own caption.
        dialog.LoadValues(SampleSetup());
        TRoleLabel* label = dialog.*c.label;
        const QString before = label->text();
        EXPECT_EQ(DragRow(c.column, label), c.accepted) << c.column << " onto " << label->objectName().toStdString();
        // A refused drag must leave the old caption in place, not an empty label.
        EXPECT_EQ(label->text(), c.accepted ? QString::fromLatin1(c.column) : before) << c.column;
    }
}

TEST_F(DialogSetupTableTest, DropsGoThroughTheLabelsDragEvents)
{
    Select("Order");
    dialog.ListView1StartDrag();
    QMimeData mime;
    // The token in the mime data identifies the drag this dialog started. The label accepts the
    // event only if the token matches.
    mime.setData(TSetupTableDialog::DragMimeType, dialog.DragToken());
    const auto enter = [&](QWidget* target) {
        QDragEnterEvent event(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so a true result can come only from the label's own handler.
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    // "Order" is a Text column: the start label takes dates only, while the text slot takes any
    // type.
    EXPECT_FALSE(enter(dialog.LabelStart));
    EXPECT_TRUE(enter(dialog.LabelTopLeft));
    // A drag that another dialog started carries another token.
    QMimeData foreign;
    // The type of the data is right and only the token differs.
    foreign.setData(TSetupTableDialog::DragMimeType, QByteArrayLiteral("0"));
    QDragEnterEvent foreignEnter(QPoint(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    foreignEnter.setAccepted(false);
    // Sent to a text slot, which would take "Order" in a drag of this dialog. The refusal can
    // therefore only come from the token.
    QApplication::sendEvent(dialog.LabelTopRight, &foreignEnter);
    EXPECT_FALSE(foreignEnter.isAccepted());

    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.LabelTopLeft, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dialog.LabelTopLeft->text(), QStringLiteral("Order"));
    // The label's text and the role entry in Values are checked separately, since the second is
    // what the caller stores.
    EXPECT_EQ(dialog.Values().Labels[static_cast<std::size_t>(TColumnRole::TextLeftTop)].Caption,
              QStringLiteral("Order"));
}

TEST_F(DialogSetupTableTest, TheMouseStartsDragsFromTheListAndFromLabels)
{
    // The offscreen platform drops every drag nowhere at once: the dragged
    // column is taken, and the source label stays as it was.
    const int distance = QApplication::startDragDistance() + 5;
    // The drag starts from the middle of the row's visible rectangle, so no row needs to be
    // selected beforehand: pressing the mouse does that.
    QTreeWidgetItem* order = Row("Order");
    const QPoint at = dialog.ListView1->visualItemRect(order).center();
    QWidget* viewport = dialog.ListView1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    // The view enters its dragging state on the first move and starts on the next.
    QTest::mouseMove(viewport, at + QPoint(1, 0));
    // Clearly beyond the platform's drag distance, so the movement counts as a drag and not as a
    // click.
    QTest::mouseMove(viewport, at + QPoint(distance, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + QPoint(distance, 0));
    EXPECT_EQ(dialog.DraggedName(), QStringLiteral("Order"));

    const QPoint from = dialog.LabelEnde->rect().center();
    // A label needs only one move past the drag distance, unlike the list view, which needs two.
    QTest::mousePress(dialog.LabelEnde, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(dialog.LabelEnde, from + QPoint(distance, 0));
    QTest::mouseRelease(dialog.LabelEnde, Qt::LeftButton, Qt::NoModifier, from + QPoint(distance, 0));
    // DraggedName now holds the label's column, replacing "Order" from the first drag.
    EXPECT_EQ(dialog.DraggedName(), QStringLiteral("End"));
    EXPECT_EQ(dialog.LabelEnde->text(), QStringLiteral("End"));
}

TEST_F(DialogSetupTableTest, LabelOntoLabelMovesSwapsOrEmptiesTheSource)
{
    // Onto an empty label: the connection moves.
    dialog.LabelEnde->setText(QString());
    EXPECT_TRUE(DragLabel(dialog.LabelStart, dialog.LabelEnde));
    EXPECT_EQ(dialog.LabelEnde->text(), QStringLiteral("Start"));
    EXPECT_EQ(dialog.LabelStart->text(), QString());
    // The start role is required, so the emptied source turns to the missing colour at once.
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelStart), MissingColor);

    // Onto a connected label: the two swap.
    dialog.LoadValues(SampleSetup());
    EXPECT_TRUE(DragLabel(dialog.LabelStart, dialog.LabelEnde));
    EXPECT_EQ(dialog.LabelEnde->text(), QStringLiteral("Start"));
    EXPECT_EQ(dialog.LabelStart->text(), QStringLiteral("End"));
    // Tag holds the type of the connected column. It must be updated in a swap along with the
    // text, or the label would describe the column it no longer shows.
    EXPECT_EQ(dialog.LabelStart->Tag, static_cast<int>(TColumnType::Date));

    // The source cannot take what the target held: it empties.
    dialog.LoadValues(SampleSetup());
    // The centre slot holds "Order", a Text column. The slot takes the date column, but the start
    // label cannot take "Order" in return, so no swap is possible and the source is left empty.
    EXPECT_TRUE(DragLabel(dialog.LabelStart, dialog.LabelCenterMiddle));
    EXPECT_EQ(dialog.LabelCenterMiddle->text(), QStringLiteral("Start"));
    EXPECT_EQ(dialog.LabelStart->text(), QString());

    // Refused, or dropped nowhere: the source stays as it was.
    dialog.LoadValues(SampleSetup());
    // The length label accepts numbers only, so the Date column is refused before anything
    // changes.
    EXPECT_FALSE(DragLabel(dialog.LabelStart, dialog.LabelDauer));
    EXPECT_FALSE(DragLabel(dialog.LabelStart, nullptr));
    EXPECT_EQ(dialog.LabelStart->text(), QStringLiteral("Start"));
    EXPECT_EQ(dialog.LabelDauer->text(), QStringLiteral("Length"));

    // An empty label has nothing to drag.
    dialog.LabelTopLeft->setText(QString());
    // The target is a text slot, so the refusal is due to the empty source and not to a type.
    EXPECT_FALSE(DragLabel(dialog.LabelTopLeft, dialog.LabelBottomLeft));
}

TEST_F(DialogSetupTableTest, TheLabelMenuOffersTheColumnsTheLabelAccepts)
{
    // The event goes straight to the label, with both the local and the global position filled in
    // as a real right click would have them.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), dialog.LabelStart->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(dialog.LabelStart, &event);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.LabelPopupMenu->isVisible(); }, orvtest::HangCeiling));
    QList<QAction*> actions = dialog.LabelPopupMenu->actions();
    // Two fixed entries lead the menu, followed by one entry per column in table order. Column i
    // is therefore action 2 + i.
    ASSERT_EQ(actions.size(), 2 + 7);
    QStringList enabled;
    // Starts behind the two fixed entries. Columns of a wrong type remain in the menu but are
    // disabled.
    for (int i = 2; i < actions.size(); ++i) {
        if (actions[i]->isEnabled())
            enabled.append(actions[i]->text());
    }
    EXPECT_EQ(enabled, QStringList({QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Deadline")}));
    // Action 8 is 2 + 6, the seventh column.
    actions[8]->trigger(); // Deadline
    dialog.LabelPopupMenu->hide();
    EXPECT_EQ(dialog.LabelStart->text(), QStringLiteral("Deadline"));

    // Built again for the next label, not appended to the last menu.
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(3, 3), dialog.LabelColor->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(dialog.LabelColor, &again);
    // The list is fetched again, because the menu is rebuilt for each label and the earlier action
    // pointers may no longer be valid.
    actions = dialog.LabelPopupMenu->actions();
    ASSERT_EQ(actions.size(), 2 + 7);
    dialog.clearlabel->trigger();
    dialog.LabelPopupMenu->hide();
    EXPECT_EQ(dialog.LabelColor->text(), QString());
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelColor), MissingColor);
    // The colour role is required, so clearing it through the menu must block OK just as deleting
    // its column does.
    EXPECT_FALSE(dialog.ConfigurationValid());

    // An ampersand in a name is shown, not taken for a mnemonic.
    dialog.AddColumnRow(-1, QStringLiteral("R&D"), QStringLiteral("Text"), QString());
    QContextMenuEvent third(QContextMenuEvent::Mouse, QPoint(3, 3), dialog.LabelTopLeft->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(dialog.LabelTopLeft, &third);
    QAction* last = dialog.LabelPopupMenu->actions().last();
    // The menu text doubles the ampersand so that Qt draws one. Triggering the entry must still
    // connect the real name, "R&D", not the menu's spelling.
    EXPECT_EQ(last->text(), QStringLiteral("R&&D"));
    last->trigger();
    dialog.LabelPopupMenu->hide();
    EXPECT_EQ(dialog.LabelTopLeft->text(), QStringLiteral("R&D"));
    // Column names are user text. Plain format keeps a name that looks like markup from being
    // interpreted.
    EXPECT_EQ(dialog.LabelTopLeft->textFormat(), Qt::PlainText);
}

// --- colours ---------------------------------------------------------------

TEST_F(DialogSetupTableTest, RefreshColoursTheLabelsOfTheSelectedColumnAndTheMissingOnes)
{
    // "Order" is connected to the middle centre slot and nowhere else, so exactly one label may be
    // highlighted.
    Select("Order");
    for (TRoleLabel* label : dialog.Labels()) {
        const bool order = label == dialog.LabelCenterMiddle;
        EXPECT_EQ(TSetupTableDialog::LabelColorOf(label), order ? HighlightColor : NormalColor)
            << label->objectName().toStdString();
        // Text-slot shapes show only while highlighted.
        const bool textSlot = label->Role() >= TColumnRole::TextLeftTop;
        EXPECT_EQ(label->Shape->isVisible(), !textSlot || order) << label->objectName().toStdString();
    }
    EXPECT_TRUE(dialog.ConfigurationValid());

    Select("Start");
    // Changing the selection has to reset the old highlight too, including the shape of the text
    // slot, which disappears again.
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelStart), HighlightColor);
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelCenterMiddle), NormalColor);
    EXPECT_FALSE(dialog.LabelCenterMiddle->Shape->isVisible());

    // Unconnected: required labels turn red, optional ones do not.
    TColumnSetup setup = SampleSetup();
    // One required role and one optional role are cleared together. Only the length may turn red,
    // and that alone is enough to make the configuration invalid.
    for (TColumnRole role : {TColumnRole::Length, TColumnRole::Termin})
        setup.Labels[static_cast<std::size_t>(role)] = {};
    dialog.LoadValues(setup);
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelDauer), MissingColor);
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelTermin), NormalColor);
    EXPECT_FALSE(dialog.ConfigurationValid());
}

TEST_F(DialogSetupTableTest, TheRenderedPictureShowsTheBarAndTheLabels)
{
    Select("Start");
    // Setting a label's text directly does not go through the drop or menu handlers, so
    // RefreshLabels is called afterwards to bring colours and shapes up to date.
    dialog.LabelDauer->setText(QString());
    dialog.LabelTopLeft->setText(QStringLiteral("Order"));
    dialog.LabelBottomRight->setText(QStringLiteral("Deadline"));
    dialog.RefreshLabels();
    const QImage image = dialog.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("setup-table-dialog.png"));
    // Converts a pixel to TColor, so it can be compared with the constants above without mixing up
    // the byte order.
    const auto colorAt = [&](QPoint p) { return QColorToColor(image.pixelColor(p)); };
    // The bar between its text rows, a highlighted and a red label's shape.
    EXPECT_EQ(colorAt({dialog.Shape1->x() + 140, dialog.Shape1->y() + 41}), NormalColor);
    // One pixel in and six down from the shape's corner: inside the coloured area but left of the
    // caption's letters.
    EXPECT_EQ(colorAt(dialog.LabelStart->Shape->geometry().topLeft() + QPoint(1, 6)), HighlightColor);
    EXPECT_EQ(colorAt(dialog.LabelDauer->Shape->geometry().topLeft() + QPoint(1, 6)), MissingColor);
    // The caption of a text slot is drawn inside its place on the bar.
    const QRect slot = dialog.LabelCenterMiddle->geometry();
    // Finds the area of the slot that differs from the bar's colour, which is where the caption
    // was drawn. An empty result means nothing was painted.
    const QRect ink = orvtest::InkBounds(image.copy(slot), ColorToQColor(NormalColor).rgb());
    ASSERT_FALSE(ink.isEmpty());
    // Six pixels is a lower bound for readable text, low enough not to depend on one particular
    // font.
    EXPECT_GE(ink.height(), 6);
    EXPECT_LE(ink.bottom(), slot.height() - 1);
}

// --- list commands ---------------------------------------------------------

TEST_F(DialogSetupTableTest, TwoNewColumnsGetUniqueNames)
{
    for (int i = 0; i < 2; ++i) {
        // Adding a column opens the editor at once, so an answer has to be waiting. It presses OK
        // without typing and so accepts the proposed name.
        const TModalAnswer<TEditTableColumnDialog> answer(
            [](TEditTableColumnDialog* editor) { Click(editor->Button1); });
        Click(dialog.SpeedButton1);
        ASSERT_TRUE(answer.Answered());
    }
    const TColumnSetup values = dialog.Values();
    // Seven sample columns plus two.
    ASSERT_EQ(values.Rows.size(), 9u);
    EXPECT_EQ(values.Rows[7].Name, QStringLiteral("New Column"));
    // The second proposal finds "New Column" taken and gets the first free number.
    EXPECT_EQ(values.Rows[8].Name, QStringLiteral("New Column 1"));
    EXPECT_EQ(values.Rows[8].TypeName, QStringLiteral("Text"));
    EXPECT_EQ(values.Rows[8].FormerIndex, -1);
    EXPECT_EQ(dialog.SelectedRow(), dialog.ListView1->topLevelItem(8));
}

TEST_F(DialogSetupTableTest, TheUniqueNameRuleCountsOnFromTheFirstFreeNumber)
{
    // The third and fourth calls ask for the taken name "Comment". The third gets "Comment 1". For
    // the fourth, 1 and 2 are both in use, so it becomes "Comment 3": numbers are tried from 1
    // upwards and taken ones are skipped.
    dialog.AddColumnRow(-1, QStringLiteral("Comment"), QStringLiteral("Text"), QString());
    dialog.AddColumnRow(-1, QStringLiteral("Comment 2"), QStringLiteral("Text"), QString());
    dialog.AddColumnRow(-1, QStringLiteral("Comment"), QStringLiteral("Text"), QString());
    dialog.AddColumnRow(-1, QStringLiteral("Comment"), QStringLiteral("Text"), QString());
    // mid(7) skips the sample's own columns.
    EXPECT_EQ(Names().mid(7), QStringList({QStringLiteral("Comment"), QStringLiteral("Comment 2"),
                                           QStringLiteral("Comment 1"), QStringLiteral("Comment 3")}));

    // Renamed in the editor, a row does not collide with its own name.
    Select("Comment 1");
    // "Comment" belongs to another row, so the edited row needs a number again. Its own name
    // "Comment 1" is not counted as taken, so it gets that one back instead of moving on to 4.
    EditSelected([](TEditTableColumnDialog* editor) {
        QTest::keyClicks(editor->Edit1, QStringLiteral("Comment"));
        Click(editor->Button1);
    });
    EXPECT_EQ(Names().mid(7), QStringList({QStringLiteral("Comment"), QStringLiteral("Comment 2"),
                                           QStringLiteral("Comment 1"), QStringLiteral("Comment 3")}));
}

TEST_F(DialogSetupTableTest, RenamingTheColourColumnKeepsItsConnectionAndDeletingItBlocksOk)
{
    Select("State");
    bool typeLocked = false;
    EditSelected([&](TEditTableColumnDialog* editor) {
        // The type is locked here because the column feeds the colour label. "Order", which is
        // connected to a text slot only, can change its type in a later test.
        typeLocked = !editor->ComboBox1->isEnabled();
        // The name is selected when the editor opens, so typing replaces it. The other rename
        // tests rely on this.
        EXPECT_TRUE(editor->Edit1->hasSelectedText());
        QTest::keyClicks(editor->Edit1, QStringLiteral("Status"));
        Click(editor->Button1);
    });
    EXPECT_TRUE(typeLocked);
    EXPECT_EQ(Row("Status")->text(1), QStringLiteral("Pulldown"));
    // Labels are connected by caption, so a rename has to be passed on to the label or the
    // connection would be lost.
    EXPECT_EQ(dialog.LabelColor->text(), QStringLiteral("Status"));
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelColor), HighlightColor);

    // The renamed column is still selected and is deleted. Its label must be emptied and turn red
    // in the same step.
    Click(dialog.SpeedButton2);
    EXPECT_EQ(dialog.FindRow(QStringLiteral("Status")), nullptr);
    EXPECT_EQ(dialog.LabelColor->text(), QString());
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelColor), MissingColor);

    int confirmed = 0;
    dialog.OnConfirm = [&] { ++confirmed; };
    QString message;
    {
        // The message box runs modally inside the click on OK, so its answer is armed first. The
        // inner scope ends the answer before the second click on OK.
        const TModalAnswer<TMessageForm> answer([&](TMessageForm* box) {
            message = box->Message->text();
            Click(box->Buttons.first());
        });
        Click(dialog.Button5);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(message, QStringLiteral("The current configuration is invalid.\nPlease connect the remaining red fields "
                                      "with a column of the table."));
    // A refused OK has to leave three things alone: no callback, the dialog still open, and no
    // accepted result.
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Connected again, OK confirms and closes.
    ASSERT_TRUE(DragRow("Position", dialog.LabelColor));
    // "Position" is a Pulldown column and so fits the colour role, although it is also the
    // resource column: one column may serve two labels.
    Click(dialog.Button5);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogSetupTableTest, RowsMoveWithTheirSubItemsAndTheFirstCannotGoUp)
{
    Select("Position");
    // Moving the first row up does nothing, and its former index stays 0.
    Click(dialog.UpDown1Up);
    EXPECT_EQ(Names().first(), QStringLiteral("Position"));
    EXPECT_EQ(dialog.Values().Rows[0].FormerIndex, 0);

    Click(dialog.UpDown1Down);
    // Two steps down take the first row past Start and End to index 2.
    Click(dialog.UpDown1Down);
    const TColumnSetup values = dialog.Values();
    EXPECT_EQ(Names().mid(0, 3),
              QStringList({QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Position")}));
    EXPECT_EQ(values.Rows[2].FormerIndex, 0);
    // The items text is not visible as a short caption, so it is compared in full to prove that
    // the row moved as a whole.
    EXPECT_EQ(values.Rows[2].Items, SampleSetup().Rows[0].Items);
    EXPECT_EQ(values.Rows[0].FormerIndex, 1);
    EXPECT_EQ(dialog.SelectedRow()->text(0), QStringLiteral("Position"));

    Select("Deadline");
    // The last row cannot go further down, the counterpart of the check at the top.
    Click(dialog.UpDown1Down);
    EXPECT_EQ(Names().last(), QStringLiteral("Deadline"));
}

TEST_F(DialogSetupTableTest, CommandsNeedASelectedRow)
{
    // Clears the selection but leaves Qt's current item in place, so the buttons have to follow
    // the selection and not the current item.
    dialog.ListView1->clearSelection();
    EXPECT_FALSE(dialog.SpeedButton2->isEnabled());
    EXPECT_FALSE(dialog.Button2->isEnabled());
    EXPECT_FALSE(dialog.UpDown1->isEnabled());
    Select("Order");
    EXPECT_TRUE(dialog.SpeedButton2->isEnabled());
    EXPECT_TRUE(dialog.Button2->isEnabled());
    EXPECT_TRUE(dialog.UpDown1->isEnabled());
}

// --- column editor ---------------------------------------------------------

TEST_F(DialogSetupTableTest, TheEditorOpensFromTheButtonTheMenuAndADoubleClick)
{
    // Three ways to open the same editor: the button, the menu action and a double click. Each
    // function returns only when the editor has closed.
    const std::function<void()> opens[] = {
        [&] { Click(dialog.Button2); },
        [&] { dialog.Spalteeditieren1->trigger(); },
        [&] {
            const QPoint at = dialog.ListView1->visualItemRect(Row("Order")).center();
            QWidget* viewport = dialog.ListView1->viewport();
            // A double click arrives as a normal click followed by a double-click event, so both
            // are sent at the same point.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        },
    };
    for (std::size_t i = 0; i < std::size(opens); ++i) {
        Select("Order");
        QString name;
        const TModalAnswer<TEditTableColumnDialog> answer([&](TEditTableColumnDialog* editor) {
            name = editor->Edit1->text();
            // Cancel, so the table stays the same for the next way of opening.
            Click(editor->Button2);
        });
        opens[i]();
        // Separates "the editor did not open" from "it opened with the wrong column", which the
        // next line checks.
        EXPECT_TRUE(answer.Answered()) << i;
        EXPECT_EQ(name, QStringLiteral("Order")) << i;
    }
}

TEST_F(DialogSetupTableTest, RenamingThePositionColumnKeepsItsResources)
{
    Select("Position");
    EditSelected([](TEditTableColumnDialog* editor) {
        // For the resource column the editor shows the resources button in place of the memo,
        // because its items are packed resources and not plain captions. The type is locked.
        EXPECT_TRUE(editor->Button3->isVisible());
        EXPECT_FALSE(editor->Memo1->isVisible());
        EXPECT_FALSE(editor->ComboBox1->isEnabled());
        QTest::keyClicks(editor->Edit1, QStringLiteral("Machine"));
        Click(editor->Button1);
    });
    const TColumnSetup values = dialog.Values();
    EXPECT_EQ(values.Rows[0].Name, QStringLiteral("Machine"));
    // The items must pass through the editor to the character, though the user only changed the
    // name.
    EXPECT_EQ(values.Rows[0].Items, SampleSetup().Rows[0].Items);
    EXPECT_EQ(values.Labels[static_cast<std::size_t>(TColumnRole::Position)].Caption, QStringLiteral("Machine"));
}

TEST_F(DialogSetupTableTest, EditResourcesCallsTheWindowAndTheRowTakesTheNewResources)
{
    const QString edited = ResourceItem(QStringLiteral("Drill"), 1);
    int calls = 0;
    // Stands in for the window, which changes the row's items by column name while the editor is
    // still open.
    dialog.OnEditResources = [&] {
        ++calls;
        EXPECT_TRUE(dialog.SetRowItems(QStringLiteral("Position"), edited));
    };
    Select("Position");
    EditSelected([](TEditTableColumnDialog* editor) {
        Click(editor->Button3);
        // OK comes after the resources were replaced. The editor must not write the items it was
        // opened with over the new ones.
        Click(editor->Button1);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialog.Values().Rows[0].Items, edited);
    // An unknown column name is reported with false and does not create a row.
    EXPECT_FALSE(dialog.SetRowItems(QStringLiteral("Nothing"), edited));
}

TEST_F(DialogSetupTableTest, PulldownItemsComeBackExactlyAsTyped)
{
    // The lines contain a comma, quotes and a blank, the characters that have a meaning in comma
    // text and so need quoting when stored.
    const QStringList lines = {QStringLiteral("Planned"), QStringLiteral("Hall B, north"),
                               QStringLiteral("Say \"hi\""), QStringLiteral("In progress")};
    Select("State");
    QString shown;
    EditSelected([&](TEditTableColumnDialog* editor) {
        shown = editor->Memo1->toPlainText();
        editor->Memo1->clear();
        editor->Memo1->setFocus();
        // Return follows the last line too, and once more after the loop, so the memo ends with
        // empty lines. They must not become items.
        for (const QString& line : lines) {
            QTest::keyClicks(editor->Memo1, line);
            QTest::keyClick(editor->Memo1, Qt::Key_Return);
        }
        QTest::keyClick(editor->Memo1, Qt::Key_Return); // an empty line is dropped
        orvtest::SaveImage(editor->grab().toImage(), QStringLiteral("setup-table-column-editor.png"));
        Click(editor->Button1);
    });
    // The memo shows the captions without their stored quotes.
    EXPECT_EQ(shown, QStringLiteral("Planned\nIn progress\nDone"));
    const QString items = dialog.Values().Rows[4].Items;
    // Read the way the document reads pull-down captions.
    const TCommaText stored = TCommaText::CreateFromCommaText(items);
    // Asserted before the loop, because the expected lines are indexed by the stored count.
    ASSERT_EQ(stored.Count(), lines.size());
    for (int i = 0; i < stored.Count(); ++i)
        EXPECT_EQ(stored.GetSubSubItem(i, 0, 0), lines[i]);
    // A plain caption and one with a blank are stored as documents store them.
    EXPECT_TRUE(items.startsWith(QStringLiteral("Planned,")));
    // The same seven quotes as in the sample, so a caption typed in the editor is stored exactly
    // like one from a document.
    EXPECT_TRUE(items.endsWith(QStringLiteral(",\"\"\"\"\"\"\"In progress\"\"\"\"\"\"\"")));

    // Loaded again, the editor shows the lines as typed.
    dialog.LoadValues(dialog.Values());
    // The table was filled from its own values just before, so the editor now reads what it wrote.
    Select("State");
    EditSelected([&](TEditTableColumnDialog* editor) {
        shown = editor->Memo1->toPlainText();
        Click(editor->Button2);
    });
    EXPECT_EQ(shown, lines.join(QLatin1Char('\n')));
}

TEST_F(DialogSetupTableTest, TheTypeDecidesWhatTheEditorShowsAndAFormatTextStays)
{
    // The case gives the column, the number of Down keys in the type list, the type expected then,
    // whether the memo shows, and the items expected after OK.
    struct Case
    {
        const char* column;
        int keyDowns; // steps down the type list from the column's type
        const char* typeAfter;
        bool memoShown;
        QString itemsAfter;
    };
    // A date column keeps a format text in its items. The editor neither shows nor changes it.
    const QString format = SampleSetup().Rows[6].Items;
    const Case cases[] = {
        // A date column's format text passes through untouched.
        {"Deadline", 0, "Date", false, format},
        // Text to Number: a column without items stays without.
        {"Order", 3, "Number", false, QString()},
        // Text to Pulldown: the memo shows and its lines become the items.
        {"Order", 2, "Pulldown", true, QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        dialog.LoadValues(SampleSetup());
        Select(c.column);
        bool memoShown = false;
        EditSelected([&](TEditTableColumnDialog* editor) {
            editor->ComboBox1->setFocus();
            // Uses the keyboard, so the editor's change handling runs as it does for a user. With
            // no key presses the type is left as it was.
            for (int i = 0; i < c.keyDowns; ++i)
                QTest::keyClick(editor->ComboBox1, Qt::Key_Down);
            memoShown = editor->Memo1->isVisible();
            // Typed only when the memo is there. For "Order" turned into Pulldown, this single
            // line becomes the items text "a".
            if (memoShown)
                QTest::keyClicks(editor->Memo1, QStringLiteral("a"));
            EXPECT_FALSE(editor->Edit2->isVisible());
            Click(editor->Button1);
        });
        EXPECT_EQ(memoShown, c.memoShown) << c.column << " " << c.typeAfter;
        const QTreeWidgetItem* row = dialog.SelectedRow();
        // The row is dereferenced below, so a lost selection has to end the test here.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(1), QString::fromLatin1(c.typeAfter));
        EXPECT_EQ(row->text(2), c.itemsAfter) << c.column << " " << c.typeAfter;
    }
}

TEST_F(DialogSetupTableTest, PulldownItemsSurviveASwitchToAnotherTypeAndBack)
{
    // Works on the editor directly, without running it modally.
    TEditTableColumnDialog* editor = dialog.ColumnDialog();
    editor->Fill(QStringLiteral("State"), static_cast<int>(TColumnType::Pulldown), SampleSetup().Rows[4].Items,
                 false, false);
    // This text exists only in the memo and has not been stored, so it can survive the switch only
    // if the editor keeps it itself.
    editor->Memo1->setPlainText(QStringLiteral("Hall B, north\nDone"));
    editor->ComboBox1->setCurrentIndex(static_cast<int>(TColumnType::Text));
    // The handler is called by hand after the index is set from code, so the test does not depend
    // on whether such a change reports itself.
    editor->ComboBox1Change();
    editor->ComboBox1->setCurrentIndex(static_cast<int>(TColumnType::Pulldown));
    editor->ComboBox1Change();
    EXPECT_EQ(editor->Memo1->toPlainText(), QStringLiteral("Hall B, north\nDone"));
}

// --- values and confirmation -----------------------------------------------

TEST_F(DialogSetupTableTest, LoadEditAndReadBackKeepsFormerIndexes)
{
    EXPECT_TRUE(dialog.Activated());
    dialog.LoadValues(SampleSetup());
    // Filling resets the mark that showing the dialog had set in SetUp.
    EXPECT_FALSE(dialog.Activated());

    Select("Order");
    Click(dialog.SpeedButton2);
    Select("End");
    // End moves above Start, so the first three rows are Position, End, Start with former indexes
    // 0, 2, 1.
    Click(dialog.UpDown1Up);
    // "Notes" replaces the proposed name, because the editor opens with it selected. It becomes a
    // Text column with former index -1.
    const TModalAnswer<TEditTableColumnDialog> answer([](TEditTableColumnDialog* editor) {
        QTest::keyClicks(editor->Edit1, QStringLiteral("Notes"));
        Click(editor->Button1);
    });
    Click(dialog.SpeedButton1);
    ASSERT_TRUE(answer.Answered());
    ASSERT_TRUE(DragRow("Notes", dialog.LabelBottomLeft));

    const TColumnSetup values = dialog.Values();
    // Former index 5 is missing because "Order" was deleted. The caller can therefore tell from
    // the list which columns were moved, removed or added.
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("Position"), 0}, {QStringLiteral("End"), 2},      {QStringLiteral("Start"), 1},
        {QStringLiteral("Length"), 3},   {QStringLiteral("State"), 4},    {QStringLiteral("Deadline"), 6},
        {QStringLiteral("Notes"), -1},
    };
    ASSERT_EQ(values.Rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(values.Rows[i].Name, expected[i].first) << i;
        EXPECT_EQ(values.Rows[i].FormerIndex, expected[i].second) << i;
    }
    // "Deadline" moved from index 6 to 5, and its format text has to move with it.
    EXPECT_EQ(values.Rows[5].Items, SampleSetup().Rows[6].Items);
    const auto label = [&](TColumnRole role) { return values.Labels[static_cast<std::size_t>(role)]; };
    EXPECT_EQ(label(TColumnRole::TextCenterMiddle).Caption, QString()); // Order was deleted
    EXPECT_EQ(label(TColumnRole::TextLeftBottom).Caption, QStringLiteral("Notes"));
    // The type is stored with the connection and comes from the dragged column, not from what the
    // slot held before.
    EXPECT_EQ(label(TColumnRole::TextLeftBottom).Type, TColumnType::Text);
    EXPECT_EQ(label(TColumnRole::Color).Caption, QStringLiteral("State"));
    EXPECT_EQ(label(TColumnRole::Color).Type, TColumnType::Pulldown);
    EXPECT_EQ(label(TColumnRole::Termin).Caption, QStringLiteral("Deadline"));

    // The same values load back into the same dialog state.
    dialog.LoadValues(values);
    const TColumnSetup again = dialog.Values();
    ASSERT_EQ(again.Rows.size(), values.Rows.size());
    for (std::size_t i = 0; i < again.Rows.size(); ++i) {
        EXPECT_EQ(again.Rows[i].Name, values.Rows[i].Name);
        EXPECT_EQ(again.Rows[i].Items, values.Rows[i].Items);
        EXPECT_EQ(again.Rows[i].FormerIndex, values.Rows[i].FormerIndex);
    }
    // Walks the roles by number from 1 up to TextRightBottom and compares the label captions,
    // including those of empty labels.
    for (int role = 1; role <= static_cast<int>(TColumnRole::TextRightBottom); ++role)
        EXPECT_EQ(again.Labels[role].Caption, values.Labels[role].Caption) << role;
}

TEST(DialogSetupTableConfirmTest, CancelDoesNotConfirmAndOkDoes)
{
    // Has its own dialog instead of the fixture's, which is already shown by SetUp. Here exec()
    // must be the call that shows it.
    TSetupTableDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Table \"Tasks\""));
    EXPECT_EQ(dialog.ColumnDialog()->windowTitle(), QStringLiteral("Edit Column"));
    int confirmed = 0;
    dialog.OnConfirm = [&] {
        ++confirmed;
        // Checked inside the callback: the dialog must already count as activated when the window
        // takes over its values.
        EXPECT_TRUE(dialog.Activated());
    };
    struct Case
    {
        QPushButton* TSetupTableDialog::*button;
        int result;
        int confirmed;
    };
    const Case cases[] = {
        {&TSetupTableDialog::Button6, QDialog::Rejected, 0},
        {&TSetupTableDialog::Button5, QDialog::Accepted, 1},
    };
    // Cancel runs first and OK second on the same object, so the rejected run must leave nothing
    // behind that affects the accepted one.
    for (const Case& c : cases) {
        confirmed = 0;
        dialog.LoadValues(SampleSetup());
        EXPECT_FALSE(dialog.Activated());
        // Fires inside exec() and presses the button the case points to. Without it exec() would
        // not return.
        const TModalAnswer<TSetupTableDialog> answer([&](TSetupTableDialog* shown) { Click(shown->*c.button); });
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(confirmed, c.confirmed);
        // The mark means that the dialog was shown, so it is set after Cancel as well.
        EXPECT_TRUE(dialog.Activated());
    }
}

} // namespace

// --- the keyboard alone ----------------------------------------------------

namespace {

// Tab until `target` has the focus; every widget passed on the way is kept.
bool TabTo(QWidget* target, QList<QWidget*>* passed)
{
    // The limit of 40 ends the search if Tab goes round without reaching the target. The focus is
    // tested before each key, so a target that already has it returns at once.
    for (int step = 0; step < 40; ++step) {
        if (QApplication::focusWidget() == target)
            return true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Recorded after the key press, so the list holds where the focus arrived, the target
        // included, but not where it started.
        passed->append(QApplication::focusWidget());
    }
    return QApplication::focusWidget() == target;
}

// Down in the open menu until the choice captioned `text` is active.
bool ChooseInMenu(QMenu* menu, const QString& text)
{
    // The active choice is tested before the first Down, because the menu may open on the wanted
    // entry. The text is compared as the menu holds it.
    for (int step = 0; step < 20; ++step) {
        if (menu->activeAction() && menu->activeAction()->text() == text) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
        QTest::keyClick(menu, Qt::Key_Down);
    }
    return false;
}

} // namespace

TEST_F(DialogSetupTableTest, EveryRoleIsConnectedWithTheKeyboardAlone)
{
    // Key input follows the focus only in an active window, and a test window is not necessarily
    // made active by showing it.
    QApplication::setActiveWindow(&dialog);
    dialog.ListView1->setFocus(Qt::OtherFocusReason);
    // Focus changes can take effect later, and TabTo reads the focus widget at once, so it is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.ListView1; }, orvtest::HangCeiling));

    // Tab reaches every label of the picture, in the order it is seen.
    QList<QWidget*> passed;
    // Goes from the list to the OK button, which must come after the picture in the tab order for
    // the labels to be passed on the way.
    ASSERT_TRUE(TabTo(dialog.Button5, &passed));
    QList<QWidget*> labels;
    for (QWidget* widget : passed) {
        if (dynamic_cast<TRoleLabel*>(widget))
            labels.append(widget);
    }
    // The fifteen labels in expected tab order: the three at the top, the nine text slots line by
    // line, then length, start and end.
    const QList<QWidget*> seen{dialog.LabelPosition,     dialog.LabelTermin,      dialog.LabelColor,
                               dialog.LabelTopLeft,      dialog.LabelTopMiddle,   dialog.LabelTopRight,
                               dialog.LabelCenterLeft,   dialog.LabelCenterMiddle, dialog.LabelCenterRight,
                               dialog.LabelBottomLeft,   dialog.LabelBottomMiddle, dialog.LabelBottomRight,
                               dialog.LabelDauer,        dialog.LabelStart,       dialog.LabelEnde};
    // Comparing whole lists catches a label that is skipped, visited twice or out of order.
    EXPECT_EQ(labels, seen);

    // Space offers the columns the label accepts; arrows and Enter choose.
    ASSERT_TRUE(TabTo(dialog.LabelStart, &passed));
    QTest::keyClick(dialog.LabelStart, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.LabelPopupMenu->isVisible(); }, orvtest::HangCeiling));
    ASSERT_NE(dialog.LabelPopupMenu->activeAction(), nullptr);
    // The menu opens on the column the label is connected to, so the user starts from the present
    // choice.
    EXPECT_EQ(dialog.LabelPopupMenu->activeAction()->text(), QStringLiteral("Start"));
    ASSERT_TRUE(ChooseInMenu(dialog.LabelPopupMenu, QStringLiteral("Deadline")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.LabelPopupMenu->isVisible(); }, orvtest::HangCeiling));
    EXPECT_EQ(dialog.LabelStart->text(), QStringLiteral("Deadline"));
    // Closing the menu must give the focus back to the label, since the next keys are meant for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.LabelStart; }, orvtest::HangCeiling));

    // Delete disconnects; the required label turns red and OK would refuse.
    QTest::keyClick(dialog.LabelStart, Qt::Key_Delete);
    EXPECT_EQ(dialog.LabelStart->text(), QString());
    EXPECT_EQ(TSetupTableDialog::LabelColorOf(dialog.LabelStart), MissingColor);
    // OK would now show the message about red fields, because the start role is required.
    EXPECT_FALSE(dialog.ConfigurationValid());

    // Enter opens the menu too and does not confirm the dialog.
    QTest::keyClick(dialog.LabelStart, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.LabelPopupMenu->isVisible(); }, orvtest::HangCeiling));
    ASSERT_TRUE(ChooseInMenu(dialog.LabelPopupMenu, QStringLiteral("Start")));
    // The label was empty, so the menu had no present choice to start from. ChooseInMenu walks
    // down until it finds the column.
    EXPECT_EQ(dialog.LabelStart->text(), QStringLiteral("Start"));
    // Return usually presses a dialog's default button. The label has to consume the key, or the
    // dialog would have closed here.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.ConfigurationValid());

    // A text slot takes any column, through the menu key.
    ASSERT_TRUE(TabTo(dialog.LabelTopRight, &passed));
    // The third key that opens the menu, beside Space and Return.
    QTest::keyClick(dialog.LabelTopRight, Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.LabelPopupMenu->isVisible(); }, orvtest::HangCeiling));
    ASSERT_TRUE(ChooseInMenu(dialog.LabelPopupMenu, QStringLiteral("Order")));
    EXPECT_EQ(dialog.LabelTopRight->text(), QStringLiteral("Order"));
    // The keyboard path must end in the same stored role entry as a drop.
    EXPECT_EQ(dialog.Values().Labels[static_cast<std::size_t>(TColumnRole::TextRightTop)].Caption,
              QStringLiteral("Order"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.LabelTopRight; }, orvtest::HangCeiling));
    orvtest::SaveImage(dialog.grab().toImage(), QStringLiteral("setup-table-dialog-keyboard.png"));
}

TEST_F(DialogSetupTableTest, AReaderHearsEachRoleAndItsColumn)
{
    const struct
    {
        // A label, the name a screen reader announces for its role, and the column announced as
        // its description.
        TRoleLabel* label;
        const char* name;
        const char* column;
    } cases[] = {
        {dialog.LabelPosition, "Resource", "Position"},
        {dialog.LabelTermin, "Deadline", "Deadline"},
        {dialog.LabelColor, "Colour", "State"},
        {dialog.LabelCenterMiddle, "Text middle centre", "Order"},
        {dialog.LabelBottomRight, "Text bottom right", "not connected"},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.label);
        // The interface is dereferenced in the next lines, so a null result has to end the test.
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(c.name));
        // A label without a column says "not connected" instead of having an empty description. A
        // reader could not tell an empty one from a missing one.
        EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromLatin1(c.column));
        EXPECT_TRUE(accessible->state().focusable) << c.name;
    }
    // The title's letter takes the keyboard to the picture.
    EXPECT_EQ(dialog.TitleLabel->buddy(), dialog.LabelPosition);
    // The buddy link works only through a letter marked in the title's text, so without a mnemonic
    // the focus could not be moved there.
    EXPECT_FALSE(MnemonicOf(dialog.TitleLabel->text()).isNull());
}
