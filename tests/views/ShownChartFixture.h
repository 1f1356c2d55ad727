#pragma once
// A shown chart of 900 x 240 pixels over an empty plan, 30 pixels a day from
// two weeks before Origin, with today pinned to a day after it: the start of
// the tests of what the chart draws.
#include "ViewsTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace orvview {

class TShownChartTest : public ::testing::Test
{
protected:
    static constexpr int ChartWidth = 900;
    static constexpr int ChartHeight = 240;
    static constexpr int DayWidth = 30;

    const double Origin = Day(2026, 3, 2);
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TTestViews Views;

    void SetUp() override
    {
        Views.resize(ChartWidth, ChartHeight + 250);
        Views.show();
        QApplication::processEvents();
        Views.TimeChart()->setFixedSize(ChartWidth, ChartHeight);
        QApplication::processEvents();
        NewPlan();
    }

    // An empty plan (a new document's own day is 8 pixels wide).
    virtual void NewPlan()
    {
        Views.ActionNewExecute(nullptr);
        Views.SetColumnWidth(DayWidth);
        Views.SetChartRange(Origin - 14, Origin + 60, Origin);
    }
};

} // namespace orvview
