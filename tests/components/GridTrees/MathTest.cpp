#include "TestTree.h"
#include "components/GridTrees/GridTreeMath.h"

#include <gtest/gtest.h>

#include <climits>

TEST(GridTreeMath, MulDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int A, B, C, Expected;
    };
    const Case cases[] = {
        {33, 3, 2, 50},   // 49.5
        {-33, 3, 2, -50}, // -49.5
        {33, -3, 2, -50},
        {33, 3, -2, -50},
        {-33, -3, -2, -50},
        {11, 3, 2, 17}, // 16.5: not the even neighbour 16
        {10, 1, 4, 3},  // 2.5
        {10, 1, 3, 3},  // 3.33
        {20, 1, 3, 7},  // 6.67
        {7, 0, 5, 0},
        {7, 5, 0, 0},                         // no divisor
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product exceeds 32 bits
        {INT_MAX, 2, 1, INT_MAX},             // the result is kept in range
        {INT_MIN, 2, 1, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.A << " * " << c.B << " / " << c.C);
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected);
    }
}

TEST(GridTreeMath, BoundLetsTheUpperLimitWinWhenTheLimitsCross)
{
    EXPECT_EQ(Bound(5, 0, 10), 5);
    EXPECT_EQ(Bound(-5, 0, 10), 0);
    EXPECT_EQ(Bound(50, 0, 10), 10);
    EXPECT_EQ(Bound(5, 20, 10), 10);
}

// The header scales its font with the same rounding as the rest of the tree,
// and a scale without a divisor leaves it alone.
TEST(GridTreeMath, HeaderScaleRoundsLikeTheTree)
{
    struct Case
    {
        int Size, M, D, Expected;
    };
    const Case cases[] = {
        {11, 3, 2, 17}, {9, 3, 2, 14}, {10, 5, 4, 13}, {12, 1, 1, 12}, {11, 3, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << " * " << c.M << " / " << c.D);
        TestTree tree;
        tree.Header()->Font().SetSize(c.Size);
        tree.Header()->ChangeScale(c.M, c.D);
        EXPECT_EQ(tree.Header()->Font().Size(), c.Expected);
    }
}
