/*
 * Checks how the document derives and limits its view values: row height, day width, zoom, hours
 * mode, row sets, chart settings and the version text. Values are set through the setters and read
 * back, with tables of cases for the limits. TRecordingDocument stands in where log lines or
 * caption updates have to be counted, and the plain document is used elsewhere.
 */
#include "DocumentTestSupport.h"

#include "document/Version.h"

#include <gtest/gtest.h>

using namespace orvdoc;

namespace {

TEST(DocumentValuesTest, RowHeightIsFourFontLinesScaledByTheRowSetAndRoundedUpToThirds)
{
    const struct
    {
        int zoom;
        int fontSize;
        // Added to the zoom in percentage points: 150 with -50 gives the same 54 as 100 with 0.
        int zoomOffset;
        TRowSet rowSet;
        // The four lines are raised to the next higher multiple of 3, so that the three rows are
        // equally high: 52 becomes 54, or 18 a row, and rsTopMiddle takes two of them, 36. At 150
        // % the 15 points make lines of 20 pixels, and 80 becomes 81. With -300 the size is -20
        // points, taken as 20: lines of 26 pixels, 104, then 105.
        int height;
    } cases[] = {
        // 100 % of 10 points: lines of 13 pixels, 52 for four.
        {100, 10, 0, rsTopMiddleBottom, 54},
        {100, 10, 0, rsTopMiddle, 36},
        {100, 10, 0, rsTop, 18},
        // 48 is a multiple of 3 and still gains 3.
        {100, 9, 0, rsTopMiddleBottom, 51},
        {150, 10, 0, rsTopMiddleBottom, 81},
        {150, 10, -50, rsTopMiddleBottom, 54},
        // Nothing left of the font: the least height.
        {100, 10, -100, rsTopMiddleBottom, 3},
        {100, 0, 0, rsTop, 3},
        // The size counts without its sign.
        {100, 10, -300, rsTopMiddleBottom, 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << "% " << c.fontSize << "pt " << c.zoomOffset << " set "
                                        << int(c.rowSet));
        TMainFormDocument document;
        document.SetZoom(c.zoom);
        document.SetFontSize(c.fontSize);
        document.SetRowSet(c.rowSet);
        EXPECT_EQ(document.RowHeight(c.zoomOffset), c.height);
    }
    // The largest font size and zoom together exceed the int range by far. Only the sign is
    // checked, because an overflow could show as a height of zero or less.
    TMainFormDocument huge;
    huge.SetFontSize(std::numeric_limits<int>::max());
    huge.SetZoom(std::numeric_limits<int>::max());
    EXPECT_GT(huge.RowHeight(0), 0);
}

TEST(DocumentValuesTest, DayWidthAndZoom)
{
    // The width is the column width times the zoom, at least 1: 8 at 50 % is 4, and 1 at 50 %
    // would be 0 but gives 1. A zoom of 0 is not taken, so 3 stays 3 at the default 100 %. A
    // million at a million percent would be 10,000,000,000 and is held at the int maximum.
    const struct
    {
        int colWidth;
        int zoom;
        int dayWidth;
    } cases[] = {{8, 100, 8}, {8, 50, 4},   {8, 250, 20}, {1, 50, 1},
                 {0, 100, 1}, {-5, 100, 1}, {3, 0, 3},    {1000000, 1000000, std::numeric_limits<int>::max()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colWidth << " at " << c.zoom << "%");
        TMainFormDocument document;
        document.SetColumnWidth(c.colWidth);
        document.SetZoom(c.zoom);
        EXPECT_EQ(document.GetDayWidth(), c.dayWidth);
        EXPECT_GE(document.GetZoom(), 1);
    }
}

// Only 0 and 1 are accepted. Other values leave the mode as it was and write one log line each.
TEST(DocumentValuesTest, MinUnitBeyondHoursIsOnlyLogged)
{
    TRecordingDocument document;
    document.SetMinUnit(1);
    EXPECT_TRUE(document.HoursMode());
    document.SetMinUnit(2);
    document.SetMinUnit(-1);
    EXPECT_TRUE(document.HoursMode());
    EXPECT_EQ(document.LogLines, (QStringList{"tried to set minunit to 2", "tried to set minunit to -1"}));
    document.SetMinUnit(0);
    EXPECT_FALSE(document.HoursMode());
}

TEST(DocumentValuesTest, RowSetsAreKeptPerGroupTab)
{
    TMainFormDocument document;
    document.AddResourceGroup(QStringLiteral("one"), QString());
    document.AddResourceGroup(QStringLiteral("two"), QString());
    // Index 0 is the tab before the groups, so two groups make three row sets and index 2 is the
    // group "two". Setting a row set changes that of the current tab alone.
    document.SetGroupTabIndex(2);
    document.SetRowSet(rsTop);
    EXPECT_EQ(document.RowSets(), (std::vector<TRowSet>{rsTopMiddleBottom, rsTopMiddleBottom, rsTop}));
    document.SetGroupTabIndex(0);
    document.SetRowSet(rsTopMiddle);
    EXPECT_EQ(document.RowSets(), (std::vector<TRowSet>{rsTopMiddle, rsTopMiddleBottom, rsTop}));
    EXPECT_EQ(document.GetRowSet(), rsTopMiddle);
}

TEST(DocumentValuesTest, StoredViewValues)
{
    TRecordingDocument document;
    // Heights are held within 1 to 8.
    const struct
    {
        int value;
        int stored;
    } heights[] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {-3, 1}};
    for (const auto& c : heights) {
        SCOPED_TRACE(c.value);
        document.SetSmallTimeChartRowHeight(c.value);
        EXPECT_EQ(document.SmallTimeChartRowHeight(), c.stored);
    }
    document.SetZoom(0);
    EXPECT_EQ(document.GetZoom(), 100);
    document.SetChartAnchorDate(45000.75);
    EXPECT_EQ(document.AnchorDate(), 45000);
    EXPECT_TRUE(document.DateRangeDirty());
    // The time of day is cut towards zero: -1.5 becomes -1, where rounding down would give -2.
    document.SetChartAnchorDate(-1.5);
    EXPECT_EQ(document.AnchorDate(), -1);
    document.SetDocumentFileName(QStringLiteral("/tmp/plan.orv"));
    EXPECT_EQ(document.DocumentFileName(), QStringLiteral("/tmp/plan.orv"));
    // The file name alone updates the caption; none of the setters called before it does.
    EXPECT_EQ(document.CaptionUpdates, 1);
}

} // namespace

TEST(VersionTest, ProgramWordsAndText)
{
    const TVersionWords version = ProgramVersion();
    // Documents of this program must read back without a "newer version" question.
    EXPECT_EQ(version.Major, 2);
    EXPECT_EQ(version.Minor, 3);
    EXPECT_EQ(GetVersionString(), QStringLiteral("2.3.23"));
    // The first three words make the text, the fourth is left out, and the flag adds the suffix.
    EXPECT_EQ(FormatVersionString(TVersionWords{2, 2, 7, 0, VersionFlagPreRelease}),
              QStringLiteral("2.2.7 prerelease"));
}
