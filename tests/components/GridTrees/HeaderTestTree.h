#pragma once
// A tree for the header and column tests: it opens what the tests need to set
// or see, and answers the width of a node's content from a test function.
#include "TestTree.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class HeaderTestTree : public TestTree
{
public:
    using TestTree::TestTree;

    // Width of a node's content in a column, as the string tree would measure it.
    std::function<int(PGridNode, TColumnIndex)> NodeWidth;

    using TBaseGridTree::MainColumn;
    void SetEditColumn(TColumnIndex column) { FEditColumn = column; }
    bool HeaderTimerActive() const { return FTimers.IsActive(HeaderTimer); }

protected:
    int DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas) override
    {
        return NodeWidth ? NodeWidth(node, column) : TestTree::DoGetNodeWidth(node, column, canvas);
    }
};

namespace orvtest {

// Appends columns with the given captions and widths.
inline void AddColumns(TBaseGridTree& tree, const std::vector<std::pair<QString, int>>& columns)
{
    for (const auto& [text, width] : columns) {
        TGridTreeColumn* column = tree.Header()->Columns().Add();
        column->SetText(text);
        column->SetWidth(width);
    }
}

} // namespace orvtest
