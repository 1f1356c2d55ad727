#include "components/GridTrees/GridStringEditLink.h"

#include "components/GridTrees/GridStringTree.h"
#include "components/GridTrees/GridTreePaintSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>

using namespace gridpaint;

namespace {

bool IsMultiline(const TStringEditLink* link)
{
    return link && link->Node() && link->Node()->Has(vsMultiline);
}

// Extra room the line edit needs around its text: its frame and its own
// horizontal margins.
int EditorChrome(const QLineEdit& edit)
{
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    const QMargins margins = edit.textMargins();
    return 2 * frame + 4 + margins.left() + margins.right();
}

} // namespace

// --- Editor ------------------------------------------------------------------------------------------------

TVTEdit::TVTEdit(TStringEditLink* link) : QLineEdit(nullptr), FLink(link)
{
    hide();
    setFrame(true);
    setToolTip(QString());
    // Typing resizes the editor to its text; text set by the link does not.
    connect(this, &QLineEdit::textEdited, this, [this]() {
        if (!FLink || !FLink->Tree() || IsMultiline(FLink))
            return;
        if (FLink->Tree()->TreeOptions().MiscOptions() & toGridExtensions)
            return;
        AutoAdjustSize();
    });
}

TVTEdit::~TVTEdit()
{
    TStringEditLink* link = FLink;
    FLink = nullptr;
    if (!link)
        return;
    link->FEdit = nullptr;
    // Gone while the edit still ran: a changed text is kept when leaving commits.
    if (!link->FStopped && link->FTree && isModified() &&
        (link->FTree->StringTreeOptions().StringOptions() & toAutoAcceptEditChange)) {
        try {
            link->FTree->SetText(link->FNode, link->FColumn, text());
        } catch (...) {
            // A destructor cannot report it; the text is lost with the editor.
        }
    }
    FRefLink.reset();
}

void TVTEdit::DropLink()
{
    FLink = nullptr;
    FRefLink.reset();
}

void TVTEdit::Release()
{
    deleteLater();
}

void TVTEdit::AutoAdjustSize()
{
    if (!FLink || FLink->Stopped() || !FLink->Tree() || !FLink->Node() || IsMultiline(FLink))
        return;
    TCustomGridStringTree* tree = FLink->Tree();
    setUpdatesEnabled(false);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int width = std::max(textWidth + 2 * tree->TextMargin(), textWidth + EditorChrome(*this) + 1);
    QRect r = geometry();
    if (r.width() > width)
        tree->InvalidateNode(FLink->Node()); // the part the editor uncovers
    if (FLink->Alignment() == taRightJustify)
        SetLeft(r, Right(r) - width);
    else
        r.setWidth(width);
    FLink->SetBounds(r);
    setUpdatesEnabled(true);
}

bool TStringEditLink::TakeEditorKey(QEvent* event)
{
    // Enter, Escape and Tab belong to the editor, not to shortcuts or focus chains.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool own = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
                         key == Qt::Key_Backtab;
        if (own && event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept(); // swallowed: no focus move, no tab inserted
            return true;
        }
    }
    return false;
}

void TStringEditLink::EditorLostFocus(const QFocusEvent* event)
{
    // The editor's own context menu or another window taking the focus leaves the edit open.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    TCustomGridStringTree* tree = !FStopped ? FTree : nullptr;
    if (!tree)
        return;
    if (tree->StringTreeOptions().StringOptions() & toAutoAcceptEditChange)
        tree->DoEndEdit();
    else
        tree->DoCancelEdit();
}

bool TVTEdit::event(QEvent* event)
{
    return TStringEditLink::TakeEditorKey(event) || QLineEdit::event(event);
}

void TVTEdit::keyPressEvent(QKeyEvent* event)
{
    TCustomGridStringTree* tree = FLink && !FLink->Stopped() ? FLink->Tree() : nullptr;
    if (!tree) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool multiline = IsMultiline(FLink);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!multiline || (event->modifiers() & Qt::ControlModifier)) {
            tree->InvalidateNode(FLink->Node());
            // The link may be gone afterwards; only the tree is used from here on.
            tree->DoEndEdit();
            tree->setFocus();
        }
        // A plain Enter in a multi-line node would break the line, which a
        // single-line editor cannot hold: it is ignored.
        return;
    case Qt::Key_Escape:
        tree->DoCancelEdit();
        tree->setFocus();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!multiline) {
            // Up and down move the caret, not the tree's focus.
            QKeyEvent moved(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                            event->modifiers());
            QLineEdit::keyPressEvent(&moved);
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void TVTEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (FLink)
        FLink->EditorLostFocus(event);
}

// --- Link ----------------------------------------------------------------------------------------------------

TStringEditLink::TStringEditLink() : FEdit(new TVTEdit(this)) {}

TStringEditLink::~TStringEditLink()
{
    if (FEdit) {
        FEdit->FLink = nullptr;
        FEdit->Release();
    }
    if (FMemo) {
        FMemo->FLink = nullptr;
        FMemo->deleteLater();
    }
}

QWidget* TStringEditLink::Editor() const
{
    if (FMultiline)
        return FMemo;
    return FEdit;
}

void TStringEditLink::DropMemoLink()
{
    if (FMemo) {
        FMemo->FLink = nullptr;
        FMemo->FRefLink.reset();
    }
}

bool TStringEditLink::PrepareEdit(TBaseGridTree* tree, PGridNode node, TColumnIndex column)
{
    auto* stringTree = dynamic_cast<TCustomGridStringTree*>(tree);
    if (!stringTree || !FEdit || FStopped)
        return false;
    FTree = stringTree;
    FNode = node;
    FColumn = column;
    QFont font = FEdit->font();
    QString text;
    FTree->GetTextInfo(node, column, font, FTextBounds, text);
    FEdit->setFont(font);
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Text, ColorToQColor(clWindowText));
    FEdit->setPalette(palette);
    FEdit->setParent(FTree->viewport());
    FEdit->hide();
    FEdit->setText(text);

    bool rightToLeft = FTree->UseRightToLeftAlignment();
    FAlignment = FTree->Alignment();
    if (const TGridTreeColumn* item = FTree->Header()->Columns().Find(column)) {
        FAlignment = item->Alignment();
        rightToLeft = item->UseRightToLeftReading();
    }
    if (rightToLeft && FAlignment != taCenter)
        FAlignment = FAlignment == taLeftJustify ? taRightJustify : taLeftJustify;
    FEdit->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const Qt::Alignment horizontal = FAlignment == taRightJustify ? Qt::AlignRight
                                     : FAlignment == taCenter     ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
    FEdit->setAlignment(horizontal | Qt::AlignAbsolute | Qt::AlignVCenter);
    FEdit->FLink = this;
    FEdit->FRefLink = weak_from_this().lock();
    FMultiline = node && node->Has(vsMultiline);
    if (FMultiline) {
        // A line edit cannot hold line breaks: the memo edits this node.
        if (!FMemo)
            FMemo = new TVTMemoEdit(this);
        FMemo->setFont(font);
        FMemo->setPalette(palette);
        FMemo->setParent(FTree->viewport());
        FMemo->hide();
        FMemo->setPlainText(text);
        FMemo->document()->setModified(false);
        FMemo->setLayoutDirection(FEdit->layoutDirection());
        QTextOption option = FMemo->document()->defaultTextOption();
        option.setAlignment(horizontal | Qt::AlignAbsolute);
        FMemo->document()->setDefaultTextOption(option);
        FMemo->FLink = this;
        FMemo->FRefLink = weak_from_this().lock();
        // The line edit has no part in this edit.
        FEdit->DropLink();
    }
    return true;
}

void TStringEditLink::SetBounds(const QRect& r)
{
    if (FStopped || !FEdit || !FTree)
        return;
    QRect bounds = r;
    if (bounds.left() < 0)
        SetLeft(bounds, 0);
    if (bounds.width() < MinimumEditorWidth) {
        if (FAlignment == taRightJustify)
            SetLeft(bounds, Right(bounds) - MinimumEditorWidth);
        else
            bounds.setWidth(MinimumEditorWidth);
    }
    if (Right(bounds) > FTree->ClientWidth())
        SetRight(bounds, FTree->ClientWidth());
    if (FMultiline) {
        if (FMemo)
            FMemo->setGeometry(bounds);
        return;
    }
    FEdit->setGeometry(bounds);
    // The text starts where the painted text started: the frame and the
    // editor's own margin take part of the tree's text margin.
    const int frame = FEdit->hasFrame() ? FEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, FEdit) : 0;
    const int side = std::max(FTree->TextMargin() - frame - 2, 0);
    FEdit->setTextMargins(side, 0, side, 0);
}

bool TStringEditLink::BeginEdit()
{
    if (FStopped || !FEdit)
        return false;
    if (FMultiline) {
        if (!FMemo)
            return false;
        FMemo->show();
        FMemo->selectAll();
        FMemo->setFocus(Qt::OtherFocusReason);
        return true;
    }
    FEdit->show();
    FEdit->selectAll();
    FEdit->setFocus(Qt::OtherFocusReason);
    return true;
}

QRect TStringEditLink::GetBounds() const
{
    const QWidget* editor = Editor();
    return editor ? editor->geometry() : QRect();
}

void TStringEditLink::ProcessMessage(QEvent* event)
{
    if (QWidget* editor = Editor(); editor && event)
        QCoreApplication::sendEvent(editor, event);
}

bool TStringEditLink::EndEdit()
{
    if (FStopped)
        return false;
    // Alive to the end of this call, whoever lets go of the link meanwhile.
    const std::shared_ptr<TStringEditLink> self = weak_from_this().lock();
    FStopped = true;
    const bool modified = FMultiline ? FMemo && FMemo->IsModified() : FEdit && FEdit->isModified();
    if (FTree && modified) {
        try {
            FTree->SetText(FNode, FColumn, FMultiline ? FMemo->toPlainText() : FEdit->text());
        } catch (...) {
            FStopped = false; // the edit stays open
            throw;
        }
    }
    if (FMultiline && FMemo) {
        FMemo->hide();
        DropMemoLink();
    }
    if (FEdit) {
        FEdit->hide();
        FEdit->DropLink();
    }
    return true;
}

bool TStringEditLink::CancelEdit()
{
    if (FStopped)
        return false;
    const std::shared_ptr<TStringEditLink> self = weak_from_this().lock();
    FStopped = true;
    if (FEdit)
        FEdit->hide();
    if (FMemo)
        FMemo->hide();
    if (FTree)
        FTree->CancelEditNode(); // reaches this link again, which refuses
    if (FEdit)
        FEdit->DropLink();
    DropMemoLink();
    return true;
}
