#pragma once
// The string tree's own in-place editor: a line edit placed over the edited
// cell's text (TVTEdit) and the link that drives it for one edit
// (TStringEditLink). Every string tree uses it unless OnCreateEditor supplies
// another link.
#include "components/GridTrees/GridColumns.h"
#include "components/GridTrees/GridEditLink.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

class TCustomGridStringTree;
class TStringEditLink;

class TVTEdit : public QLineEdit
{
public:
    // Hidden and without a parent until the link prepares an edit.
    explicit TVTEdit(TStringEditLink* link);
    ~TVTEdit() override;

    // The link that drives this editor; nullptr once the edit has stopped.
    TStringEditLink* Link() const { return FLink; }
    // Fits the width to the text (both text margins added), keeping the
    // edge the text is aligned to; the link enforces its limits.
    virtual void AutoAdjustSize();
    // Frees the editor once control returns to the event loop.
    virtual void Release();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TStringEditLink;

    // Forgets the link; it is dropped when no one else holds it.
    void DropLink();

    // Keeps the link alive while the editor works for it.
    std::shared_ptr<IVTEditLink> FRefLink;
    TStringEditLink* FLink;
};

// The editor of a multi-line node: Enter breaks the line, Ctrl+Enter ends
// the edit (GridStringMemoEdit.cpp).
class TVTMemoEdit : public QPlainTextEdit
{
public:
    explicit TVTMemoEdit(TStringEditLink* link);
    ~TVTMemoEdit() override;

    TStringEditLink* Link() const { return FLink; }
    bool IsModified() const { return document()->isModified(); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TStringEditLink;

    std::shared_ptr<IVTEditLink> FRefLink;
    TStringEditLink* FLink;
};

class TStringEditLink : public IVTEditLink, public std::enable_shared_from_this<TStringEditLink>
{
public:
    // Make it with std::make_shared: the editor holds on to the link through it.
    TStringEditLink();
    ~TStringEditLink() override;
    TStringEditLink(const TStringEditLink&) = delete;
    TStringEditLink& operator=(const TStringEditLink&) = delete;

    bool BeginEdit() override;
    bool CancelEdit() override;
    bool EndEdit() override;
    QRect GetBounds() const override;
    // Refuses trees other than string trees.
    bool PrepareEdit(TBaseGridTree* tree, PGridNode node, TColumnIndex column) override;
    void ProcessMessage(QEvent* event) override;
    // Editors are at least 30 pixels wide (growing left in a right-aligned
    // cell) and never reach past the tree's client width.
    void SetBounds(const QRect& r) override;

    TVTEdit* Edit() const { return FEdit; }
    // The editor of a multi-line node, made for the first such edit.
    TVTMemoEdit* MemoEdit() const { return FMemo; }
    // The editor this edit shows: the memo for a multi-line node.
    QWidget* Editor() const;
    TCustomGridStringTree* Tree() const { return FTree; }
    PGridNode Node() const { return FNode; }
    TColumnIndex Column() const { return FColumn; }
    TAlignment Alignment() const { return FAlignment; }
    QRect TextBounds() const { return FTextBounds; }
    // Set once the edit has ended or been cancelled; every later call is refused.
    bool Stopped() const { return FStopped; }

    static constexpr int MinimumEditorWidth = 30;

    // What both editors do with a key event before their own handling: Enter,
    // Escape and Tab are theirs, Tab is swallowed. True when it was taken.
    static bool TakeEditorKey(QEvent* event);
    // An editor lost the focus: the running edit ends or is cancelled by the
    // tree's options, unless a popup or another window took the focus.
    void EditorLostFocus(const QFocusEvent* event);

private:
    friend class TVTEdit;
    friend class TVTMemoEdit;

    // Lets the memo of a multi-line edit go (it stays made for the next).
    void DropMemoLink();

    QPointer<TVTEdit> FEdit;
    QPointer<TVTMemoEdit> FMemo;
    bool FMultiline = false;
    TCustomGridStringTree* FTree = nullptr;
    PGridNode FNode = nullptr;
    TColumnIndex FColumn = NoColumn;
    TAlignment FAlignment = taLeftJustify;
    QRect FTextBounds;
    bool FStopped = false;
};
