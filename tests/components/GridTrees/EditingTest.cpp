// In-place editing of a shown string tree, driven by keys and focus as a
// user drives it.
#include "StringTestTree.h"
#include "components/GridTrees/GridStringEditLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// Everything the handlers record; it outlives the window, whose tree fires
// handlers while it is destroyed.
struct EditRecord
{
    // The index is that of EditWindow::Nodes. OnGetText reads the entry at every request, so a
    // test can change a text after the window is built.
    std::vector<QString> Texts{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
    std::vector<std::pair<PGridNode, QString>> NewTexts;
    int Edited = 0;
    int Cancelled = 0;
    // One entry for each call of OnDrawText, repeats included. A test that asks what a single
    // painting drew has to clear it first.
    std::vector<std::pair<PGridNode, TColumnIndex>> Drawn;
};

// A window with a string tree of three top-level nodes and one child, and a
// line edit that can take the focus away from the tree's editor.
class EditWindow : public QWidget
{
public:
    StringTestTree* Tree;
    QLineEdit* Other;
    PGridNode Nodes[3] = {};
    PGridNode Child = nullptr;

    explicit EditWindow(EditRecord& record)
    {
        auto* layout = new QVBoxLayout(this);
        Tree = new StringTestTree;
        Other = new QLineEdit;
        layout->addWidget(Tree);
        layout->addWidget(Other);
        Tree->TreeOptions().SetMiscOptions(Tree->TreeOptions().MiscOptions() | toEditable);
        Tree->Header()->Columns().Add()->SetWidth(150);
        Tree->Header()->Columns().Add()->SetWidth(100);
        // The child is not among Nodes, so its text stays as the tree passed it in. For the three
        // top-level nodes, column 0 reads the record and the other column is a fixed text.
        Tree->OnGetText = [&record, this](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType,
                                          QString& text) {
            for (int i = 0; i < 3; ++i) {
                if (node == Nodes[i])
                    text = column == 0 ? record.Texts[size_t(i)] : QStringLiteral("other");
            }
        };
        // The new text is recorded but not written back to Texts, so the tree goes on showing the
        // old one after a commit.
        Tree->OnNewText = [&record](TBaseGridTree*, PGridNode node, TColumnIndex, const QString& text) {
            record.NewTexts.emplace_back(node, text);
        };
        Tree->OnEdited = [&record](TBaseGridTree*, PGridNode, TColumnIndex) { ++record.Edited; };
        Tree->OnEditCancelled = [&record](TBaseGridTree*, TColumnIndex) { ++record.Cancelled; };
        Tree->OnDrawText = [&record](TBaseGridTree*, TCanvas&, PGridNode node, TColumnIndex column, const QString&,
                                     const QRect&, bool&) { record.Drawn.emplace_back(node, column); };
        for (PGridNode& node : Nodes)
            node = Tree->AddChild(nullptr);
        Child = Tree->AddChild(Nodes[1]);
        // Expanding the parent puts the child on display, where it can be edited. Deleting the
        // second node takes the child with it, which the deletion test uses.
        Tree->SetExpanded(Nodes[1], true);
        resize(320, 260);
    }

    bool ShowActive()
    {
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

    // The line edit the tree shows for the running edit.
    QLineEdit* Editor() const
    {
        // Without a running edit the link is null, and dynamic_cast passes null through. The
        // result is therefore null both for no edit and for a link of another type.
        auto* link = dynamic_cast<TStringEditLink*>(Tree->EditLink());
        return link ? link->Edit() : nullptr;
    }
};

// Frees the editors the links let go of.
void DeleteReleased()
{
    // Objects released with deleteLater wait for an event loop, and the tests run none of their
    // own. Sending the deferred deletes explicitly frees them here, since processEvents alone can
    // leave them pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

TEST(InPlaceEditing, EditorOpensOverTheCellWithItsText)
{
    EditRecord record;
    EditWindow window(record);
    ASSERT_TRUE(window.ShowActive());
    ASSERT_TRUE(window.Tree->EditNode(window.Nodes[0], 0));
    QLineEdit* editor = window.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), QStringLiteral("First"));
    // The whole text starts out selected, so typing replaces it. The other tests rely on this when
    // they type a word and expect exactly that word, not the old text with the word added.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("First"));
    EXPECT_EQ(editor->parentWidget(), window.Tree->viewport());
    const QRect cell = window.Tree->GetDisplayRect(window.Nodes[0], 0, false);
    EXPECT_TRUE(cell.intersects(editor->geometry()));
    // The last argument narrows the rectangle to the text, so the editor begins where the text was
    // drawn rather than at the cell's edge.
    EXPECT_EQ(editor->geometry().left(), window.Tree->GetDisplayRect(window.Nodes[0], 0, true).left());

    // The edited cell's text is left to the editor; the row's other cell is painted.
    record.Drawn.clear();
    // Rendering directly gives one complete painting while the editor is open. The record was
    // emptied first because painting from before the edit may have listed the cell in column 0.
    window.Tree->Render(window.Tree->viewport()->size());
    const auto drawn = [&](TColumnIndex column) {
        return std::find(record.Drawn.begin(), record.Drawn.end(), std::make_pair(window.Nodes[0], column)) !=
               record.Drawn.end();
    };
    EXPECT_FALSE(drawn(0));
    EXPECT_TRUE(drawn(1));
}

TEST(InPlaceEditing, KeysEndOrCancelTheEdit)
{
    struct Case
    {
        const char* Name;
        const char* Typed; // nullptr: nothing typed
        Qt::Key Key;
        bool Committed; // OnNewText with the typed text
        bool Edited;    // OnEdited, else OnEditCancelled
    };
    // Enter on an unchanged text still counts as an edit that ended normally: OnEdited fires once,
    // but OnNewText does not. Escape drops the typed text and fires OnEditCancelled instead.
    const Case cases[] = {
        {"Enter on unchanged text", nullptr, Qt::Key_Return, false, true},
        {"Enter after typing", "Changed", Qt::Key_Return, true, true},
        {"keypad Enter after typing", "Changed", Qt::Key_Enter, true, true},
        {"Escape after typing", "Changed", Qt::Key_Escape, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new record and window per case start the counters at zero, so the expected values can
        // be exactly 0 or 1.
        EditRecord record;
        EditWindow window(record);
        ASSERT_TRUE(window.ShowActive());
        ASSERT_TRUE(window.Tree->EditNode(window.Nodes[2], 0));
        // A guarded pointer turns null when the editor is destroyed, which lets the end of the
        // case tell a hidden editor from a freed one without touching freed memory.
        QPointer<QLineEdit> editor = window.Editor();
        ASSERT_TRUE(editor);
        if (c.Typed)
            QTest::keyClicks(editor, QString::fromLatin1(c.Typed));
        QTest::keyClick(editor, c.Key);
        EXPECT_FALSE(window.Tree->IsEditing());
        EXPECT_EQ(window.Tree->EditLink(), nullptr);
        EXPECT_EQ(record.Edited, c.Edited ? 1 : 0);
        EXPECT_EQ(record.Cancelled, c.Edited ? 0 : 1);
        if (c.Committed)
            EXPECT_EQ(record.NewTexts,
                      (std::vector<std::pair<PGridNode, QString>>{{window.Nodes[2], QString::fromLatin1(c.Typed)}}));
        else
            EXPECT_TRUE(record.NewTexts.empty());
        EXPECT_TRUE(window.Tree->hasFocus());
        // The editor outlives the key press that ended the edit, because it was still handling
        // that key. It is hidden at once and freed when the deferred deletes run.
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->isVisible());
        DeleteReleased();
        EXPECT_FALSE(editor) << "the released editor is freed";
    }
}

TEST(InPlaceEditing, LeavingTheEditorCommitsOrCancelsByTheOption)
{
    struct Case
    {
        bool AutoAccept;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.AutoAccept);
        EditRecord record;
        EditWindow window(record);
        TCustomStringTreeOptions& options = window.Tree->StringTreeOptions();
        // The flag is set or cleared explicitly in both cases, so neither depends on the tree's
        // default.
        options.SetStringOptions(c.AutoAccept ? options.StringOptions() | toAutoAcceptEditChange
                                              : options.StringOptions() & ~toAutoAcceptEditChange);
        ASSERT_TRUE(window.ShowActive());
        ASSERT_TRUE(window.Tree->EditNode(window.Nodes[0], 0));
        QLineEdit* editor = window.Editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("Typed"));
        // Moving the focus to the sibling line edit is what ends the edit here; no key is pressed.
        // The events are processed next so that reactions posted by the focus change have run
        // before the checks.
        window.Other->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(window.Other->hasFocus());
        EXPECT_FALSE(window.Tree->IsEditing());
        if (c.AutoAccept) {
            EXPECT_EQ(record.NewTexts,
                      (std::vector<std::pair<PGridNode, QString>>{{window.Nodes[0], QStringLiteral("Typed")}}));
            EXPECT_EQ(record.Edited, 1);
            EXPECT_EQ(record.Cancelled, 0);
        } else {
            EXPECT_TRUE(record.NewTexts.empty());
            EXPECT_EQ(record.Edited, 0);
            EXPECT_EQ(record.Cancelled, 1);
        }
    }
}

TEST(InPlaceEditing, DeletingTheEditedNodeCancelsTheEditFirst)
{
    enum Deleted
    {
        TheNode,
        ItsParent,
        AllNodes,
    };
    // The three ways of deletion differ in which node is named, but each of them frees the child
    // under edit.
    for (const Deleted deleted : {TheNode, ItsParent, AllNodes}) {
        SCOPED_TRACE(int(deleted));
        EditRecord record;
        EditWindow window(record);
        ASSERT_TRUE(window.ShowActive());
        ASSERT_TRUE(window.Tree->EditNode(window.Child, 0));
        QPointer<QLineEdit> editor = window.Editor();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QStringLiteral("Lost"));
        // The edit is cancelled while the node is still there to report it.
        bool editingWhenFreed = true;
        // The flag starts as true, so the test also fails if the child is never reported as freed.
        // Deleting the parent or clearing the tree frees other nodes too, and those are ignored.
        window.Tree->OnFreeNode = [&](TBaseGridTree* tree, PGridNode node) {
            if (node == window.Child)
                editingWhenFreed = tree->IsEditing();
        };
        switch (deleted) {
        case TheNode:
            window.Tree->DeleteNode(window.Child);
            break;
        case ItsParent:
            window.Tree->DeleteNode(window.Nodes[1]);
            break;
        case AllNodes:
            window.Tree->Clear();
            break;
        }
        // The handler refers to editingWhenFreed, which is declared after the window and so is
        // destroyed before it. The window's tree frees its remaining nodes later and would call
        // the handler with a dead reference.
        window.Tree->OnFreeNode = nullptr;
        EXPECT_FALSE(editingWhenFreed);
        EXPECT_FALSE(window.Tree->IsEditing());
        EXPECT_EQ(window.Tree->EditLink(), nullptr);
        EXPECT_EQ(record.Cancelled, 1);
        EXPECT_TRUE(record.NewTexts.empty());
        // Neither the old editor nor its focus change reach the freed node.
        window.Other->setFocus(Qt::MouseFocusReason);
        DeleteReleased();
        EXPECT_FALSE(editor);
        // Checked again after the focus change and the deferred deletes, since either could have
        // made a late commit for a node that is gone.
        EXPECT_EQ(record.Edited, 0);
        EXPECT_TRUE(record.NewTexts.empty());
    }
}

TEST(InPlaceEditing, OnlyEditableCellsOpenAnEditor)
{
    struct Case
    {
        const char* Name;
        bool Editable;
        bool Veto;
        bool Opens;
    };
    // Each refusal has a single cause: the second case lacks the option but has no veto, and the
    // third has the option and is vetoed.
    const Case cases[] = {
        {"editable", true, false, true},
        {"not editable", false, false, false},
        {"refused by OnEditing", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EditRecord record;
        EditWindow window(record);
        TCustomGridTreeOptions& options = window.Tree->TreeOptions();
        options.SetMiscOptions(c.Editable ? options.MiscOptions() | toEditable : options.MiscOptions() & ~toEditable);
        window.Tree->OnEditing = [&](TBaseGridTree*, PGridNode, TColumnIndex column, bool& allowed) {
            EXPECT_EQ(column, 1);
            allowed = !c.Veto;
        };
        ASSERT_TRUE(window.ShowActive());
        EXPECT_EQ(window.Tree->EditNode(window.Nodes[0], 1), c.Opens);
        EXPECT_EQ(window.Tree->IsEditing(), c.Opens);
        EXPECT_EQ(window.Editor() != nullptr, c.Opens);
        EXPECT_EQ(window.Tree->FocusedNode(), window.Nodes[0]) << "the node is focused either way";
        // The edit column falls back to NoColumn when nothing opens, although the focus has moved
        // to the node.
        EXPECT_EQ(window.Tree->EditColumn(), c.Opens ? 1 : NoColumn);
    }
}

TEST(InPlaceEditing, EditorBoundsKeepTheirLimits)
{
    // Rectangles as (left, width); cw is the tree's client width.
    struct Case
    {
        const char* Name;
        TAlignment Alignment;
        int GivenLeft, GivenWidth;
        int ExpectedLeft, ExpectedWidth;
        bool FromRight; // lefts counted back from the client width
    };
    // A narrow editor is widened to 30. Left-aligned it keeps its left edge at 40; right-aligned
    // it keeps its right edge at 40 + 10 = 50 and starts at 50 - 30 = 20. A left of -8 with width
    // 60 ends at 52, so clipping to 0 leaves 52. With a client width of 300, left 250 and width 80
    // would end at 330, so the width is cut to 50.
    const Case cases[] = {
        {"narrow grows right", taLeftJustify, 40, 10, 40, 30, false},
        {"narrow right-aligned grows left", taRightJustify, 40, 10, 20, 30, false},
        {"left of the client area", taLeftJustify, -8, 60, 0, 52, false},
        {"past the client width", taLeftJustify, 50, 80, 50, 50, true},
        {"wide enough", taLeftJustify, 10, 90, 10, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EditRecord record;
        EditWindow window(record);
        window.Tree->Header()->Columns().Items(0).SetAlignment(c.Alignment);
        ASSERT_TRUE(window.ShowActive());
        const int cw = window.Tree->ClientWidth();
        // The largest fixed rectangle ends at 10 + 90 = 100, so this width keeps the client edge
        // from clipping any case but the one meant to reach it.
        ASSERT_GT(cw, 150);
        ASSERT_TRUE(window.Tree->EditNode(window.Nodes[0], 0));
        const int givenLeft = c.FromRight ? cw - c.GivenLeft : c.GivenLeft;
        const int expectedLeft = c.FromRight ? cw - c.ExpectedLeft : c.ExpectedLeft;
        // The bounds are given straight to the running link, so the limits are tested apart from
        // the cell's own position and size.
        window.Tree->EditLink()->SetBounds(QRect(givenLeft, 2, c.GivenWidth, 16));
        EXPECT_EQ(window.Tree->EditLink()->GetBounds(), QRect(expectedLeft, 2, c.ExpectedWidth, 16));
    }
}

TEST(InPlaceEditing, TypingWidensTheEditorToItsText)
{
    EditRecord record;
    EditWindow window(record);
    ASSERT_TRUE(window.ShowActive());
    // Changed before the edit starts, because the editor takes its text when it opens. One letter
    // is short enough to leave the editor at its minimum width.
    record.Texts[0] = QStringLiteral("A");
    ASSERT_TRUE(window.Tree->EditNode(window.Nodes[0], 0));
    QLineEdit* editor = window.Editor();
    ASSERT_NE(editor, nullptr);
    const int before = editor->width();
    EXPECT_EQ(before, TStringEditLink::MinimumEditorWidth);
    QTest::keyClicks(editor, QStringLiteral("A much longer text"));
    EXPECT_GT(editor->width(), before);
    // The editor must hold the full text plus the tree's text margin on both sides, so the typed
    // text does not scroll inside it.
    EXPECT_GE(editor->width(), editor->fontMetrics().horizontalAdvance(editor->text()) + 2 * window.Tree->TextMargin());
    // QRect::right() is left + width - 1, so one is added to get the edge that may touch the
    // client width but not pass it.
    EXPECT_LE(editor->geometry().right() + 1, window.Tree->ClientWidth());
}

} // namespace
