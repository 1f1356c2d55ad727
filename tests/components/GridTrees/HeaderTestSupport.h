#pragma once
// Helpers for the header and column tests and the header stream fuzz target:
// a full text dump of a header's layout and a recheck of the column invariants.
#include "components/GridTrees/BaseGridTree.h"

#include <sstream>
#include <string>
#include <vector>

namespace orvtest {

// Every setting of the header and of each column that a header stream can
// change, plus the derived geometry (positions and left edges).
inline std::string DumpHeader(const TVTHeader& header)
{
    std::ostringstream out;
    const TVTFixedAreaConstraints& limits = header.FixedAreaConstraints();
    out << "height " << header.Height() << " min " << header.MinHeight() << " max " << header.MaxHeight() << " default "
        << header.DefaultHeight() << " options " << header.Options() << " style " << int(header.Style())
        << " background " << header.Background() << " autosize " << header.AutoSizeIndex() << " main "
        << header.MainColumn() << " sort " << header.SortColumn() << " dir " << int(header.SortDirection())
        << " states " << header.States() << " font " << header.Font().Name().toStdString() << '/'
        << header.Font().Height() << '/' << header.Font().Color << '/' << header.Font().Style() << '/'
        << int(header.FontPitch()) << " parentfont " << header.ParentFont() << " percents " << limits.MaxHeightPercent()
        << ',' << limits.MaxWidthPercent() << ',' << limits.MinHeightPercent() << ',' << limits.MinWidthPercent()
        << " defaultwidth " << header.Columns().DefaultWidth() << '\n';
    const TGridTreeColumns& columns = header.Columns();
    out << "order";
    for (TColumnIndex index : columns.PositionToIndex())
        out << ' ' << index;
    out << '\n';
    for (TColumnIndex i = 0; i < columns.Count(); ++i) {
        const TGridTreeColumn& c = columns.Items(i);
        out << i << ": text " << c.Text().toStdString() << " hint " << c.Hint().toStdString() << " width " << c.Width()
            << " min " << c.MinWidth() << " max " << c.MaxWidth() << " pos " << c.Position() << " left " << c.Left()
            << " style " << int(c.Style()) << " image " << c.ImageIndex() << " layout " << int(c.Layout()) << " margin "
            << c.Margin() << " spacing " << c.Spacing() << " bidi " << int(c.BiDiMode()) << " options " << c.Options()
            << " tag " << c.Tag() << " align " << int(c.Alignment()) << " caption " << int(c.CaptionAlignment())
            << " color " << c.Color() << '\n';
    }
    return out.str();
}

// Empty when the position map is a permutation, every column's Position is
// its place in it and every Left is the sum of the visible widths before it.
inline std::string CheckColumnInvariants(const TGridTreeColumns& columns)
{
    const std::vector<TColumnIndex>& order = columns.PositionToIndex();
    if (static_cast<int>(order.size()) != columns.Count())
        return "position map has " + std::to_string(order.size()) + " entries for " + std::to_string(columns.Count()) +
               " columns";
    std::vector<bool> seen(order.size(), false);
    int left = 0;
    for (size_t p = 0; p < order.size(); ++p) {
        const TColumnIndex index = order[p];
        if (index < 0 || index >= columns.Count() || seen[static_cast<size_t>(index)])
            return "position map is not a permutation at " + std::to_string(p);
        seen[static_cast<size_t>(index)] = true;
        const TGridTreeColumn& column = columns.Items(index);
        if (column.Position() != static_cast<int>(p))
            return "column " + std::to_string(index) + " has position " + std::to_string(column.Position()) +
                   ", expected " + std::to_string(p);
        if (column.Left() != left)
            return "column " + std::to_string(index) + " has left " + std::to_string(column.Left()) + ", expected " +
                   std::to_string(left);
        if (column.Options() & coVisible)
            left += column.Width();
    }
    return {};
}

} // namespace orvtest
