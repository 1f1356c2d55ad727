#pragma once
// The column whose edits change nothing but their own cell: the first text
// column of the table that no role claims or that only a bar's text shows.
#include "document/MainFormDocument.h"

namespace orvtest {

inline int FirstTextColumn(const TMainFormDocument& document, TWhichTable table)
{
    for (int column = 0; column < document.GetColumnCount(table); ++column) {
        const TColumnRole role = document.RoleOfColumn(table, column);
        const bool text =
            role == TColumnRole::None || (role >= TColumnRole::TextLeftTop && role <= TColumnRole::TextRightBottom);
        if (text && document.GetColumnType(table, column) == TColumnType::Text)
            return column;
    }
    return -1;
}

} // namespace orvtest
