// In-place editing of a multi-line node: Enter breaks the line, Ctrl+Enter
// ends the edit; single-line nodes keep ending on Enter.
#include "StringTestTree.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "components/GridTrees/GridStringEditLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <vector>

namespace {

// The tree's handlers write here by reference, so a record has to be declared before its tree and
// outlive it.
struct MemoRecord
{
    std::vector<QString> NewTexts;
    int Edited = 0;
    int Cancelled = 0;
};

// A shown string tree of two nodes: the first multi-line, the second not.
class MemoTree : public StringTestTree
{
public:
    PGridNode Multi = nullptr;
    PGridNode Single = nullptr;

    explicit MemoTree(MemoRecord& record)
    {
        // Or-ing toEditable in keeps the other misc options; the edits below depend on it.
        TreeOptions().SetMiscOptions(TreeOptions().MiscOptions() | toEditable);
        Header()->Columns().Add()->SetWidth(200);
        OnGetText = [](TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& text) {
            text = QStringLiteral("Line one");
        };
        // The flag is added to the states handed in, and the choice goes by index: node 0 becomes
        // multi-line, node 1 does not.
        OnInitNode = [](TBaseGridTree*, PGridNode, PGridNode node, TGridNodeInitStates& states) {
            if (node->Index == 0)
                states |= ivsMultiline;
        };
        OnNewText = [&record](TBaseGridTree*, PGridNode, TColumnIndex, const QString& text) {
            record.NewTexts.push_back(text);
        };
        OnEdited = [&record](TBaseGridTree*, PGridNode, TColumnIndex) { ++record.Edited; };
        OnEditCancelled = [&record](TBaseGridTree*, TColumnIndex) { ++record.Cancelled; };
        // Nodes are added after the handlers are in place, and initialised by hand so that
        // vsMultiline is settled before a test looks at it or opens an editor.
        Multi = AddChild(nullptr);
        InitNode(Multi);
        SetNodeHeight(Multi, 60);
        Single = AddChild(nullptr);
        InitNode(Single);
        resize(300, 200);
    }

    // Yields null when the current link is missing or of another type, so check it before use.
    TStringEditLink* Link() const { return dynamic_cast<TStringEditLink*>(EditLink()); }
};

} // namespace

TEST(MultilineEditing, EnterBreaksTheLineAndCtrlEnterEndsTheEdit)
{
    MemoRecord record;
    MemoTree tree(record);
    ASSERT_TRUE(tree.Multi->Has(vsMultiline));
    ASSERT_FALSE(tree.Single->Has(vsMultiline));
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
    tree.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree, orvtest::HangCeiling));

    ASSERT_TRUE(tree.EditNode(tree.Multi, 0));
    ASSERT_NE(tree.Link(), nullptr);
    // A guarded pointer, because the last check needs to see it turn null once the widget is
    // destroyed.
    QPointer<QWidget> editor = tree.Link()->Editor();
    ASSERT_TRUE(editor);
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(editor.data()), nullptr) << "a multi-line node gets a multi-line editor";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_FALSE(tree.Link()->Edit()->isVisible());

    // Moves the caret behind "Line one", so the typing that follows appends to the text.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("Line two"));
    // Return above and the keypad's Enter here are different key codes; both have to break the
    // line.
    QTest::keyClick(editor, Qt::Key_Enter);
    QTest::keyClicks(editor, QStringLiteral("Line three"));
    EXPECT_TRUE(tree.IsEditing()) << "a plain Enter keeps editing";
    orvtest::SaveImage(tree.grab().toImage(), QStringLiteral("GridTreeMultilineEdit.png"));
    // Two line breaks in, no text may have been handed over yet: OnNewText belongs to the end of
    // the edit.
    EXPECT_TRUE(record.NewTexts.empty());

    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(record.Edited, 1);
    EXPECT_EQ(record.NewTexts, std::vector<QString>{QStringLiteral("Line one\nLine two\nLine three")});
    EXPECT_TRUE(tree.hasFocus());
    // Deferred deletions wait for an event loop, which the test does not run, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor) << "the editor goes with its link";
}

// Two mirrored cases: Return on the single-line node gives one edit, one text and no cancel;
// Escape on the multi-line node gives one cancel and drops the typed "New".
TEST(MultilineEditing, EnterEndsASingleLineEditAndEscapeCancelsAMultiLineOne)
{
    struct Case
    {
        bool Multiline;
        Qt::Key Key;
        bool Edited;
    };
    for (const Case c : {Case{false, Qt::Key_Return, true}, Case{true, Qt::Key_Escape, false}}) {
        SCOPED_TRACE(c.Multiline ? "multi-line" : "single line");
        MemoRecord record;
        MemoTree tree(record);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
        tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tree, orvtest::HangCeiling));
        ASSERT_TRUE(tree.EditNode(c.Multiline ? tree.Multi : tree.Single, 0));
        QWidget* editor = tree.Link()->Editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(editor) != nullptr, c.Multiline);
        QTest::keyClicks(editor, QStringLiteral("New"));
        QTest::keyClick(editor, c.Key);
        EXPECT_FALSE(tree.IsEditing());
        EXPECT_EQ(record.Edited, c.Edited ? 1 : 0);
        EXPECT_EQ(record.Cancelled, c.Edited ? 0 : 1);
        EXPECT_EQ(record.NewTexts.size(), c.Edited ? 1u : 0u);
        // Flushes deferred deletions while this round's tree is still alive, so none is left over
        // for the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
