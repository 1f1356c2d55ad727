#pragma once
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QTest>

#include <gtest/gtest.h>

namespace orvview {

// A new plan's views shown at 700 x 400 with thirty resources, enough for
// the chart to scroll vertically.
inline void ShowWithThirtyResources(TMainFormViews& views)
{
    views.ActionNewExecute(nullptr);
    views.resize(700, 400);
    views.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&views, orvtest::HangCeiling));
    TStringList& positions = views.GetColumnItems(tbTable, views.ColumnOfRole(tbTable, TColumnRole::Position));
    for (int i = 4; i <= 30; ++i)
        positions.Add(QStringLiteral("\"\"\"Position %1\"\"\"").arg(i));
    views.TabControl1Change(nullptr);
}

} // namespace orvview
