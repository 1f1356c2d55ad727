// The in-place editor of multi-line nodes: a plain text editor in which Enter
// breaks the line and Ctrl+Enter ends the edit; Escape cancels, and leaving
// it commits or cancels as the single-line editor does.
#include "components/GridTrees/GridStringEditLink.h"

#include "components/GridTrees/GridStringTree.h"

#include <QKeyEvent>

TVTMemoEdit::TVTMemoEdit(TStringEditLink* link) : QPlainTextEdit(nullptr), FLink(link)
{
    hide();
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

TVTMemoEdit::~TVTMemoEdit()
{
    TStringEditLink* link = FLink;
    FLink = nullptr;
    if (!link)
        return;
    link->FMemo = nullptr;
    // Gone while the edit still ran: a changed text is kept when leaving commits.
    if (!link->FStopped && link->FTree && IsModified() &&
        (link->FTree->StringTreeOptions().StringOptions() & toAutoAcceptEditChange)) {
        try {
            link->FTree->SetText(link->FNode, link->FColumn, toPlainText());
        } catch (...) {
            // A destructor cannot report it; the text is lost with the editor.
        }
    }
    FRefLink.reset();
}

bool TVTMemoEdit::event(QEvent* event)
{
    return TStringEditLink::TakeEditorKey(event) || QPlainTextEdit::event(event);
}

void TVTMemoEdit::keyPressEvent(QKeyEvent* event)
{
    TCustomGridStringTree* tree = FLink && !FLink->Stopped() ? FLink->Tree() : nullptr;
    if (!tree) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ControlModifier) {
            tree->InvalidateNode(FLink->Node());
            // The link may be gone afterwards; only the tree is used from here on.
            tree->DoEndEdit();
            tree->setFocus();
            return;
        }
        // A plain line break, whatever else is held.
        insertPlainText(QStringLiteral("\n"));
        return;
    case Qt::Key_Escape:
        tree->DoCancelEdit();
        tree->setFocus();
        return;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TVTMemoEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (FLink)
        FLink->EditorLostFocus(event);
}
