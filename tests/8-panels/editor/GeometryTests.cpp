#include "mavrel/monitor/editor/EditorGeometry.h"

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::editor;

TEST(EditorGeometry, ContextFollowsTheStripAndThePanelBox)
{
    const QRectF panel(22, 56, 274, 300);
    struct Case { QPointF p; std::optional<WidgetContext> expected; };
    const Case cases[] = {
        {{5000, 33.9}, WidgetContext::status}, // the strip at any x
        {{22, 34}, std::nullopt},              // below the strip, above the panel box
        {{22, 56}, WidgetContext::panel},      // the top-left edge belongs to the box
        {{296, 100}, std::nullopt},            // the right edge does not
        {{100, 356}, std::nullopt},            // nor the bottom edge
        {{295.9, 355.9}, WidgetContext::panel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contextAt(c.p, panel), c.expected) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(contextAt({30, 34}, QRectF(0, 34, 274, 100)), WidgetContext::panel);
}

TEST(EditorGeometry, HitTestsAreHalfOpen)
{
    const QUuid a = QUuid::createUuid();
    const FrameList frames{{a, QRectF(10, 100, 100, 40)}};
    EXPECT_TRUE(frameAt(frames, {10, 100}));
    EXPECT_FALSE(frameAt(frames, {110, 120}));
    EXPECT_FALSE(frameAt(frames, {50, 140}));
}

TEST(EditorGeometry, InsertionIndexTakesTheNearestFrameAndItsMiddle)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), stranger = QUuid::createUuid();
    const FrameList frames{{a, QRectF(0, 100, 100, 40)}, {b, QRectF(0, 150, 100, 40)}};
    const std::vector<QUuid> list{a, b};
    struct Case { QPointF p; int expected; };
    const Case cases[] = {
        {{50, 170}, 1}, // the middle of B goes before B
        {{50, 171}, 2},
        {{50, 101}, 0},
        {{50, 139}, 1},
        {{50, 145}, 1}, // as near to A as to B: after A is before B
        {{50, 400}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(insertionIndex(WidgetContext::panel, frames, list, c.p), c.expected) << c.p.y();
    EXPECT_EQ(insertionIndex(WidgetContext::panel, {}, list, {50, 170}), 0);
    EXPECT_EQ(insertionIndex(WidgetContext::panel, {{stranger, QRectF(0, 0, 10, 10)}}, list, {5, 2}), 0);
    // The status row runs along x.
    const FrameList row{{a, QRectF(100, 6, 40, 22)}, {b, QRectF(142, 6, 40, 22)}};
    EXPECT_EQ(insertionIndex(WidgetContext::status, row, list, {125, 10}), 1);
    EXPECT_EQ(insertionIndex(WidgetContext::status, row, list, {150, 10}), 1);
    EXPECT_EQ(insertionIndex(WidgetContext::status, row, list, {170, 10}), 2);
}

TEST(EditorGeometry, HoverPointIsRelativeToTheCentreWithUpPositive)
{
    const QRectF f(10, 20, 100, 40);
    EXPECT_EQ(hoverPoint(f, {60, 40}), QPointF(0, 0));
    EXPECT_EQ(hoverPoint(f, {10, 20}), QPointF(-0.5, 0.5));
}

TEST(EditorGeometry, ColumnLayoutUsesTheThemesPaddingAndSpacing)
{
    // The standard theme: 274 wide, padding 10, spacing 10; widgets 254 wide.
    const ColumnLayout standard = layoutColumn({274, {10, 10, 10, 10}, 10}, {22, 56}, {40, 60});
    ASSERT_EQ(standard.widgets.size(), 2u);
    EXPECT_EQ(standard.widgets[0], QRectF(32, 66, 254, 40));
    EXPECT_EQ(standard.widgets[1], QRectF(32, 116, 254, 60));
    EXPECT_EQ(standard.panelFrame, QRectF(22, 56, 274, 130));
    // The minimal theme: 266 wide, 8 at top and bottom, none at the sides, spacing 6.
    const ColumnLayout minimal = layoutColumn({266, {0, 8, 0, 8}, 6}, {0, 0}, {40, 60});
    EXPECT_EQ(minimal.widgets[1], QRectF(0, 54, 266, 60));
    EXPECT_EQ(minimal.panelFrame.height(), 122);
    // Empty: room for "No widgets" with 12 above and below, inside the padding.
    EXPECT_EQ(layoutColumn({274, {10, 10, 10, 10}, 10}, {0, 0}, {}, 16).panelFrame, QRectF(0, 0, 274, 60));
}

TEST(EditorGeometry, StatusRowIsCentredTwoPointsApart)
{
    const auto row = layoutStatusRow(400, {{50, 22}, {46, 22}});
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], QRectF(151, 6, 50, 22));
    EXPECT_EQ(row[1], QRectF(203, 6, 46, 22));
}

TEST(EditorGeometry, DragPreviewRect)
{
    // A panel widget is exactly the widget width; a status widget its own size plus 4 on each side.
    EXPECT_EQ(dragPreviewRect(WidgetContext::panel, {120, 80}, 254, true, {5, 6}, std::nullopt), QRectF(5, 6, 254, 80));
    EXPECT_EQ(dragPreviewRect(WidgetContext::panel, {300, 80}, 266, false, {5, 6}, QRectF(30, 40, 266, 80)), QRectF(30, 40, 266, 80));
    EXPECT_EQ(dragPreviewRect(WidgetContext::status, {40, 22}, 254, false, {5, 6}, std::nullopt), QRectF(0, 0, 48, 30));
}

TEST(EditorGeometry, StripSchemeFollowsLuminance)
{
    EXPECT_TRUE(isDarkStrip(0, 0, 0));
    EXPECT_FALSE(isDarkStrip(1, 1, 1));
    EXPECT_FALSE(isDarkStrip(0.366, 0.366, 0.366)); // exactly the threshold is light
    EXPECT_TRUE(isDarkStrip(0.365, 0.365, 0.365));
}
