// The screen-edge docker's rule: where a dragged window goes near the
// screen's edges, the offsets it keeps while snapped, and where a docker
// may be placed.
#include "components/ScreenDocker.h"

#include "platform/Exceptions.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Tries the snapping rule at three levels. SnapToEdges is first called directly with a table of
// positions, then the docker's constructor is given owners it must refuse, and last a docker on a
// real form gets its moves through WMMoving. The offsets tie one move to the next: they hold how
// far a snapped window sits from where the mouse would have put it, and without them a slow drag
// could not pull the window off an edge.
TEST(ScreenDockerTest, TheSnappingRule)
{
    const QRect screen(0, 0, 1000, 800);
    const QRect workArea(0, 30, 1000, 770);
    const QSize form(300, 200);
    struct Case
    {
        const char* name;
        QRect area;
        QSize size;
        TDockRule rule;
        QPoint proposed;
        // Offsets left by the previous move, added back to the proposed position to find the
        // unsnapped one: proposed 3 with offset 5 means 8, still within 10, while 3 with offset 8
        // means 11 and frees the window.
        TDockOffsets before;
        QPoint expected;
        TDockOffsets after;
        std::vector<TScreenEdge> docked;
        bool snapped;
    };
    const TDockRule all{true, AllEdges, 10};
    // The right edge is measured on the rectangle as the left edge already moved it. In the case
    // 1010 wide, 3 snaps to 0, which puts the right side at 1010, 10 past the area's 1000, so it
    // snaps again to -10 and the offset becomes 10. Measured from the unsnapped 3 it would be 13
    // away.
    const Case cases[] = {
        {"near the left edge", screen, form, all, {5, 100}, {}, {0, 100}, {5, 0}, {seLeft}, true},
        {"exactly the distance away", screen, form, all, {-10, 100}, {}, {0, 100}, {-10, 0}, {seLeft}, true},
        {"one more is free", screen, form, all, {11, 100}, {}, {11, 100}, {}, {}, false},
        {"snapped, the mouse moves on a little", screen, form, all, {3, 100}, {5, 0}, {0, 100}, {8, 0}, {seLeft}, true},
        {"snapped, the mouse leaves the range", screen, form, all, {3, 100}, {8, 0}, {11, 100}, {}, {}, false},
        {"a corner snaps both ways", screen, form, all, {4, -6}, {}, {0, 0}, {4, -6}, {seLeft, seTop}, true},
        {"right edge", screen, form, all, {695, 100}, {}, {700, 100}, {-5, 0}, {seRight}, true},
        {"bottom edge", screen, form, all, {100, 607}, {}, {100, 600}, {0, 7}, {seBottom}, true},
        {"the work area's top", workArea, form, all, {100, 36}, {}, {100, 30}, {0, 6}, {seTop}, true},
        {"wider than the area: left, then right",
         screen,
         {1010, 200},
         all,
         {3, 300},
         {},
         {-10, 300},
         {10, 0},
         {seLeft, seRight},
         true},
        {"only the top is dockable",
         screen,
         form,
         {true, EdgeBit(seTop), 10},
         {5, 5},
         {},
         {5, 0},
         {0, 5},
         {seTop},
         true},
        {"inactive: free, offsets dropped", screen, form, {false, AllEdges, 10}, {5, 5}, {5, 5}, {5, 5}, {}, {}, false},
        {"a larger distance", screen, form, {true, AllEdges, 20}, {18, 400}, {}, {0, 400}, {18, 0}, {seLeft}, true},
    };
    for (const Case& c : cases) {
        QRect rect(c.proposed, c.size);
        TDockOffsets offsets = c.before;
        std::vector<TScreenEdge> docked;
        const bool snapped =
            SnapToEdges(rect, c.area, c.size, c.rule, offsets, [&](TScreenEdge edge) { docked.push_back(edge); });
        EXPECT_EQ(snapped, c.snapped) << c.name;
        EXPECT_EQ(rect.topLeft(), c.expected) << c.name;
        // A snap moves the whole rectangle; setting a single edge of a QRect would change its size
        // instead.
        EXPECT_EQ(rect.size(), c.size) << c.name;
        EXPECT_EQ(offsets.Horizontal, c.after.Horizontal) << c.name;
        EXPECT_EQ(offsets.Vertical, c.after.Vertical) << c.name;
        EXPECT_EQ(docked, c.docked) << c.name;
    }
}

TEST(ScreenDockerTest, OnlyOneDockerOnAFormAndNoneOnAnythingElse)
{
    QWidget form;
    auto* docker = new TScreenDocker(&form);
    EXPECT_TRUE(docker->Active());
    EXPECT_EQ(docker->DockableTo(), AllEdges);
    EXPECT_EQ(docker->DockArea(), daWorkArea);
    EXPECT_EQ(docker->DockDistance(), 10);
    try {
        TScreenDocker second(&form);
        ADD_FAILURE() << "a second docker was made";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Only one instance of TScreenDocker is allowed per form."));
    }
    // The failed one left the form as it was: one docker.
    int dockers = 0;
    // When a constructor throws, its QObject base is destroyed and leaves the parent's child list,
    // so only the first docker may be counted.
    for (QObject* child : form.children())
        dockers += dynamic_cast<TScreenDocker*>(child) ? 1 : 0;
    EXPECT_EQ(dockers, 1);

    auto* panel = new QWidget(&form);
    QObject plain;
    for (QObject* owner : {static_cast<QObject*>(panel), &plain, static_cast<QObject*>(nullptr)}) {
        try {
            TScreenDocker misplaced(owner);
            ADD_FAILURE() << "a docker was placed on something that is not a form";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("TScreenDocker can only be placed on a TForm."));
        }
    }
}

TEST(ScreenDockerTest, AMoveOfTheFormIsSnappedWithinTheDockDistanceAndReportedEachTime)
{
    QWidget form;
    form.resize(300, 200);
    // Declared after the form, so it is destroyed first and the form never tries to delete a child
    // that lives on the stack.
    TScreenDocker docker(&form);
    docker.SetDockArea(daScreen);
    docker.SetDockDistance(20);
    std::vector<TScreenEdge> docked;
    docker.OnDocked = [&](TScreenDocker*, TScreenEdge edge) { docked.push_back(edge); };
    const QRect screen = form.screen()->geometry();
    // 15 pixels lie outside the default distance of 10 but inside the 20 set above, so the snap
    // also shows that the setting is used.
    QRect rect(screen.left() + 15, screen.top() + 200, form.frameGeometry().width(), form.frameGeometry().height());
    EXPECT_TRUE(docker.WMMoving(rect));
    EXPECT_EQ(rect.left(), screen.left());
    // The drag goes on from the snapped place: 2 plus the 15 kept from the first move makes 17,
    // still within 20, so the left edge is reported again.
    QRect again(screen.left() + 2, screen.top() + 200, rect.width(), rect.height());
    EXPECT_TRUE(docker.WMMoving(again));
    EXPECT_EQ(docked, (std::vector<TScreenEdge>{seLeft, seLeft}));
    docker.SetActive(false);
    QRect free(screen.left() + 2, screen.top() + 200, rect.width(), rect.height());
    EXPECT_FALSE(docker.WMMoving(free));
    EXPECT_EQ(free.left(), screen.left() + 2);
}
