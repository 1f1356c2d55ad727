#pragma once
// What assistive technology learns of a tree: the tree itself and one item
// per shown row, with the row's text, its state (selected, focused,
// expanded, checked) and its place. Rows are addressed by their position
// among the shown rows and looked up at each question, so an item never
// holds on to a node that is gone.
#include <QAccessibleWidget>
#include <QPointer>

#include <unordered_map>

class TBaseGridTree;
struct TGridNode;

class TGridTreeAccessible : public QAccessibleWidget
{
public:
    explicit TGridTreeAccessible(TBaseGridTree* tree);
    ~TGridTreeAccessible() override;

    TBaseGridTree* Tree() const;

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The shown row of a node (-1 when it is not shown) and the node of a row.
    int RowOfNode(TGridNode* node) const;
    TGridNode* NodeOfRow(int row) const;

private:
    // The tree's address, kept for after the tree is gone.
    const TBaseGridTree* FTreeAddress;
    // One item per row asked for, kept as the toolkit keeps interfaces.
    mutable std::unordered_map<int, QAccessible::Id> FItems;
};

class TGridTreeItemAccessible : public QAccessibleInterface
{
public:
    TGridTreeItemAccessible(TBaseGridTree* tree, int row);

    int Row() const { return FRow; }
    TGridNode* Node() const;

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;

private:
    QPointer<TBaseGridTree> FTree;
    int FRow;
};

// The interface of a tree: a provider's when one is registered, else the tree's own.
QAccessibleInterface* CreateGridTreeAccessible(TBaseGridTree* tree);
// Whether assistive technology asked for the tree's own interface: only then
// do the tree's notices name the row they are about, which takes a walk.
bool GridTreeAccessibleInUse(const TBaseGridTree* tree);
