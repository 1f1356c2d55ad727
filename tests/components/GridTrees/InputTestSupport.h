#pragma once
// A shown, active window with a string tree whose texts live in a map, for
// tests that drive the tree with keys, buttons and the wheel as a user does.
#include "StringTestTree.h"

#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

// The tree with its protected input machinery opened to the tests.
class InputTestTree : public StringTestTree
{
public:
    QHash<PGridNode, QString> Texts;

    InputTestTree()
    {
        OnGetText = [this](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType, QString& text) {
            text = column <= 0 ? Texts.value(node) : QString();
        };
        setFrameShape(QFrame::NoFrame);
    }

    // Runs what a timer does when it fires, as the event loop would.
    void Fire(TTimerId id)
    {
        if (id == EditTimer)
            DoEdit();
        else
            HandleInputTimer(id);
    }

    using StringTestTree::DoGetImageText;

    PGridNode Add(const QString& text, PGridNode parent = nullptr)
    {
        PGridNode node = AddChild(parent);
        Texts.insert(node, text);
        return node;
    }

    // The middle of a node's text, in viewport coordinates.
    QPoint LabelPoint(PGridNode node, TColumnIndex column = NoColumn)
    {
        return GetDisplayRect(node, column, true).center();
    }
    // A point in a node's row at x.
    QPoint RowPoint(PGridNode node, int x) { return QPoint(x, GetDisplayRect(node, NoColumn, false).center().y()); }
    // Two columns, "Task" and "Note", under a shown header.
    void ShowTaskAndNoteColumns()
    {
        Header()->Columns().Add()->SetText(QStringLiteral("Task"));
        Header()->Columns().Add()->SetText(QStringLiteral("Note"));
        Header()->SetOptions(Header()->Options() | hoVisible);
    }
};

class InputWindow : public QWidget
{
public:
    InputTestTree* Tree;
    QLineEdit* Other;

    // With `tree`, a tree of the test's own kind takes the place of the plain one.
    explicit InputWindow(InputTestTree* tree = nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Tree = tree ? tree : new InputTestTree;
        Other = new QLineEdit;
        layout->addWidget(Tree);
        layout->addWidget(Other);
    }

    // Shows the window with the tree's viewport `viewportHeight` high and the tree focused.
    bool ShowActive(int width = 320, int viewportHeight = 180)
    {
        resize(width, viewportHeight + Other->sizeHint().height() + layout()->spacing());
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        activateWindow();
        if (!QTest::qWaitForWindowActive(this))
            return false;
        Tree->setFocus();
        return Tree->hasFocus();
    }

    QWidget* Viewport() const { return Tree->viewport(); }

    // The mouse moves to pos and rests there: the application asks for a tooltip.
    void RestAt(QPoint pos)
    {
        QTest::mouseMove(Viewport(), pos);
        QHelpEvent help(QEvent::ToolTip, pos, Viewport()->mapToGlobal(pos));
        QApplication::sendEvent(Viewport(), &help);
    }
};

// The top-level nodes' indexes that are selected, in tree order.
inline std::vector<int> SelectedRows(TBaseGridTree& tree, const std::vector<PGridNode>& rows)
{
    std::vector<int> result;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (tree.Selected(rows[i]))
            result.push_back(int(i));
    }
    return result;
}

inline int RowOf(PGridNode node, const std::vector<PGridNode>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == node)
            return int(i);
    }
    return -1;
}
