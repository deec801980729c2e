/*
 * Drives a WidgetBuilder the way a canvas would: it reports widget frames, sends pointer positions
 * in canvas coordinates, and checks the returned operation, the drag state and the panel's widget
 * lists. A drag runs from beginDrag through updates, enters and exits to endDrag; position changes
 * become events that applyPending carries out. The builder edits the fixture's panel in place, so
 * the tests read the outcome from that panel's store. The last tests need no builder and cover the
 * selection and interaction states and the widget library.
 */
#include "mavrel/monitor/editor/WidgetBuilder.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace mavrel;
using Op = WidgetBuilder::Operation;
using DS = WidgetBuilder::DragState;

namespace {

// Gives a test a custom panel with three widgets and an empty status list, plus a builder over it.
// With the box set below, y under 34 is the strip, y 34 up to 234 is the panel, and y 250 or 300
// is neither.
class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the first makeWidget in each test here. It runs again with every SetUp, so
        // repeated calls have to be harmless.
        installWidgetKinds();
        std::vector<WidgetPtr> panelWidgets{widgetLibrary::makeWidget(WidgetLibraryItem::cpuUsage), widgetLibrary::makeWidget(WidgetLibraryItem::ramUsage),
                                            widgetLibrary::makeWidget(WidgetLibraryItem::gpuUsage)};
        // Widgets put into a list by hand get their context by hand; one that arrives through a
        // drag gets it from the builder.
        for (auto& w : panelWidgets)
            w->apply(WidgetContext::panel);
        panel = std::make_shared<PanelItem>(QUuid::createUuid(), panelWidgets, std::vector<WidgetPtr>{}, PanelItemKind::custom, "Work");
        builder = std::make_unique<WidgetBuilder>(panel);
        builder->setEventDelay(0);
        builder->setPanelBuilderFrame({0, 34, 274, 200});
        layout();
    }
    // The frames the canvas would report: 40 high, 10 apart, from y 44.
    void layout()
    {
        editor::FrameList frames;
        double y = 44;
        for (const auto& w : list(WidgetContext::panel)) {
            frames.push_back({w->id(), QRectF(10, y, 254, 40)});
            y += 50;
        }
        builder->setFrames(WidgetContext::panel, frames);
        // Status widgets are 40 wide and 2 apart from x 100, at y 6 to 28 and so inside the strip.
        // The row is reported even when it is empty.
        editor::FrameList row;
        double x = 100;
        for (const auto& w : list(WidgetContext::status)) {
            row.push_back({w->id(), QRectF(x, 6, 40, 22)});
            x += 42;
        }
        builder->setFrames(WidgetContext::status, row);
    }
    // Returns a copy of the list, so a "before" taken from it keeps its order while the store
    // changes. The widgets themselves are shared.
    std::vector<WidgetPtr> list(WidgetContext c) const { return panel->widgetStore()->widgets(c)->items(); }
    // The builder knows positions only from the frames last reported, so they are reported again
    // once the pending event has changed the lists.
    void settle()
    {
        builder->applyPending();
        layout();
    }

    PanelPtr panel;
    std::unique_ptr<WidgetBuilder> builder;
};

} // namespace

TEST_F(Builder, MovingWithinThePanel)
{
    const auto before = list(WidgetContext::panel);
    ASSERT_TRUE(builder->beginDrag(before[0]));
    EXPECT_EQ(builder->dragState(), DS::moving);
    // Past the middle of the widget at 1 (y 94-134): after it.
    EXPECT_EQ(builder->draggingUpdated({50, 120}), Op::move);
    EXPECT_EQ(builder->draggingUpdated({50, 120}), Op::none); // same place: nothing
    settle();
    const auto after = list(WidgetContext::panel);
    // The drop slot lies between widgets 1 and 2. Taking widget 0 out shifts that slot down to
    // index 1, so [0, 1, 2] becomes [1, 0, 2].
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[2]);
}

TEST_F(Builder, AddingThenMovingAndCrossingToTheStrip)
{
    auto fresh = widgetLibrary::makeWidget(WidgetLibraryItem::cpuCores);
    ASSERT_TRUE(builder->beginDrag(fresh));
    EXPECT_EQ(builder->dragState(), DS::adding);
    EXPECT_EQ(builder->draggingUpdated({50, 40}), Op::copy); // before the first widget
    // The box ends at y 34 + 200 = 234, so y 250 is in no context. A placed widget gets deleteOp
    // at such a point; a new one has nothing to delete.
    EXPECT_EQ(builder->draggingUpdated({10, 250}), Op::copy); // off the panel while adding: still copy
    EXPECT_EQ(builder->draggingUpdated({50, 41}), Op::copy);
    settle();
    EXPECT_EQ(list(WidgetContext::panel)[0], fresh);
    // Applying the add is what turns the new widget into a placed one, and the updates that follow
    // answer move instead of copy.
    EXPECT_FALSE(builder->isAdding());
    // Now it moves like any placed widget; onto the strip it crosses contexts.
    std::optional<WidgetContext> refreshed;
    builder->onPreviewRefresh = [&](WidgetContext c) { refreshed = c; };
    EXPECT_EQ(builder->draggingUpdated({120, 10}), Op::move);
    settle();
    EXPECT_EQ(list(WidgetContext::status).size(), 1u);
    EXPECT_EQ(fresh->context(), WidgetContext::status);
    // The widget's own context is status by now. Several calls may have refreshed the preview
    // since the callback was set; the last one must have named the status context.
    builder->draggingUpdated({121, 10});
    EXPECT_EQ(refreshed, WidgetContext::status);
}

// A network interface widget is not allowed in the strip. The refusal has to show in the
// operation, the state and the cursor alike, and must leave no event that could be applied later.
TEST_F(Builder, ForbiddenContextSendsNothing)
{
    auto iface = widgetLibrary::makeWidget(WidgetLibraryItem::networkInterface);
    builder->beginDrag(iface);
    EXPECT_EQ(builder->draggingUpdated({100, 10}), Op::none);
    EXPECT_EQ(builder->dragState(), DS::forbidden);
    EXPECT_EQ(builder->cursor(), WidgetBuilder::Cursor::forbidden);
    EXPECT_FALSE(builder->hasPendingEvent());
}

TEST_F(Builder, DraggingOffTheCanvasRemovesUnlessCancelled)
{
    const auto before = list(WidgetContext::panel);
    builder->selectWidget({50, 50});
    ASSERT_EQ(builder->selectionState().widget(), before[0]);

    builder->beginDrag(before[1]);
    builder->draggingEntered();
    builder->draggingExited();
    builder->endDrag(true); // Escape
    EXPECT_EQ(list(WidgetContext::panel).size(), 3u);

    builder->beginDrag(before[1]);
    builder->draggingEntered();
    // The point is on the canvas but outside strip and box, and this update already answers
    // deleteOp. That is why the release below removes the widget without a draggingSourceMoved.
    EXPECT_EQ(builder->draggingUpdated({5, 300}), Op::deleteOp);
    builder->draggingExited();
    builder->endDrag(false);
    // Read without settle(): endDrag carries out the removal itself and does not leave it waiting
    // like a move.
    EXPECT_EQ(list(WidgetContext::panel).size(), 2u);
    EXPECT_EQ(builder->selectionState().widget(), before[0]); // another widget: selection kept

    builder->beginDrag(before[0]);
    builder->draggingExited();
    builder->draggingSourceMoved(); // the pointer moves on outside the canvas
    builder->endDrag(false);
    EXPECT_FALSE(builder->selectionState().widget()); // the selected one: selection cleared
    EXPECT_EQ(builder->dragState(), DS::none);
    EXPECT_FALSE(builder->interactionState().draggedWidget());
}

// Only a move made outside the canvas marks a widget for removal: the leave that ends a refused drop (a
// release where the kind is not allowed) or that Escape brings removes nothing.
TEST_F(Builder, OnlyAMoveOutsideTheCanvasMarksTheWidgetForRemoval)
{
    struct Row {
        const char* name;
        bool placed;         // a widget of the working copy, else a new one from the library
        bool movedOutside;   // the pointer moved on after the drag left the canvas
        bool escaped;
        // Read just before endDrag, which resets the state.
        DS stateAtEnd;
        size_t panelWidgets; // after the drag
    };
    // Panels start with 4 widgets when the dragged one is placed and with 3 when it is new. Only
    // the placed widget taken outside and released without Escape is lost, 4 to 3. A new widget
    // stays forbidden outside, as the panel holds nothing to remove.
    const Row rows[] = {
        {"a placed widget let go over the strip", true, false, false, DS::forbidden, 4},
        {"a placed widget, Escape over the strip", true, false, true, DS::forbidden, 4},
        {"a new widget let go over the strip", false, false, false, DS::forbidden, 3},
        {"a placed widget taken out of the canvas", true, true, false, DS::removing, 3},
        {"a placed widget taken out, then Escape", true, true, true, DS::removing, 4},
        {"a new widget taken out of the canvas", false, true, false, DS::forbidden, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh panel and builder, because a removal or a leftover state from the
        // row before would spoil the counts.
        SetUp();
        auto iface = widgetLibrary::makeWidget(WidgetLibraryItem::networkInterface);
        if (row.placed) {
            auto items = list(WidgetContext::panel);
            iface->apply(WidgetContext::panel);
            items.push_back(iface);
            panel->widgetStore()->panelWidgets()->setItems(items);
            // Reports the fourth widget too: its frame runs from y 44 + 3 * 50 = 194 to 234, which
            // just fits the panel box.
            layout();
        }
        const size_t before = row.placed ? 4 : 3;
        ASSERT_EQ(list(WidgetContext::panel).size(), before);
        ASSERT_TRUE(builder->beginDrag(iface));
        builder->draggingEntered();
        EXPECT_EQ(builder->draggingUpdated({120, 10}), Op::none);
        EXPECT_EQ(builder->dragState(), DS::forbidden);
        builder->draggingExited();
        EXPECT_EQ(builder->dragState(), DS::forbidden) << "a leave alone changes no state";
        if (row.movedOutside)
            builder->draggingSourceMoved();
        EXPECT_EQ(builder->dragState(), row.stateAtEnd);
        builder->endDrag(row.escaped);
        // Applies whatever might still wait, so that a late removal would show up in the count as
        // well.
        settle();
        EXPECT_EQ(list(WidgetContext::panel).size(), row.panelWidgets);
        EXPECT_FALSE(builder->hasPendingEvent());
    }
}

// Taken out of the canvas and brought back before the release: nothing goes.
TEST_F(Builder, ComingBackBeforeTheReleaseKeepsTheWidget)
{
    const auto before = list(WidgetContext::panel);
    builder->beginDrag(before[1]);
    builder->draggingEntered();
    builder->draggingExited();
    builder->draggingSourceMoved();
    EXPECT_EQ(builder->dragState(), DS::removing);
    EXPECT_EQ(builder->cursor(), WidgetBuilder::Cursor::disappearing);
    builder->draggingEntered();
    // The same call marked the widget for removal a moment ago. The draggingEntered before it
    // makes the difference: the source reports moves inside the canvas too, and those must not
    // mark anything.
    builder->draggingSourceMoved();
    EXPECT_EQ(builder->dragState(), DS::moving);
    builder->endDrag(false);
    EXPECT_EQ(list(WidgetContext::panel), before);
}

// Events carry a widget id and the indices known when they were made: first the source context and
// index, then the target. When one is applied the list may have changed, so the id decides which
// widget is meant.
TEST_F(Builder, StaleEventsRefindTheirWidgetOrAreDropped)
{
    const auto before = list(WidgetContext::panel);
    // A move computed for widget 2, applied after widget 0 left: it still moves widget 2, within bounds.
    builder->apply({WidgetBuilder::Event::Type::move, nullptr, before[2]->id(), WidgetContext::panel, 2, WidgetContext::panel, 0});
    EXPECT_EQ(list(WidgetContext::panel)[0], before[2]);
    // Index 7 does not exist in this list; the id finds the widget. The list goes from [2, 0, 1]
    // to [2, 1].
    builder->apply({WidgetBuilder::Event::Type::remove, nullptr, before[0]->id(), WidgetContext::panel, 7, WidgetContext::panel, 7});
    EXPECT_EQ(list(WidgetContext::panel).size(), 2u);
    // A move of a widget that is gone is dropped; an index past the end is clamped.
    builder->apply({WidgetBuilder::Event::Type::move, nullptr, before[0]->id(), WidgetContext::panel, 0, WidgetContext::panel, 1});
    // Widget 2 leaves index 0, and target 99 is cut to the end of what remains, which gives [1,
    // 2].
    builder->apply({WidgetBuilder::Event::Type::move, nullptr, before[2]->id(), WidgetContext::panel, 0, WidgetContext::panel, 99});
    EXPECT_EQ(list(WidgetContext::panel), (std::vector<WidgetPtr>{before[1], before[2]}));
    // A delete at the end of a drag runs before a pending move of the same widget: the move is dropped.
    builder->setEventDelay(1000);
    builder->beginDrag(before[1]);
    builder->draggingUpdated({50, 120});
    // The long delay keeps the move waiting, so that the delete made by endDrag can overtake it.
    EXPECT_TRUE(builder->hasPendingEvent());
    builder->draggingExited();
    builder->draggingSourceMoved();
    builder->endDrag(false);
    builder->applyPending();
    EXPECT_EQ(list(WidgetContext::panel), (std::vector<WidgetPtr>{before[2]}));
}

TEST_F(Builder, ADragWithoutAWidgetResetsTheDrag)
{
    builder->beginDrag(list(WidgetContext::panel)[0]);
    // The id belongs to no widget; it is only a value whose clearing can be seen below.
    builder->interactionState().setHoveredWidget(QUuid::createUuid());
    EXPECT_FALSE(builder->beginDrag(nullptr));
    EXPECT_EQ(builder->dragState(), DS::none);
    EXPECT_FALSE(builder->interactionState().draggedWidget());
    EXPECT_FALSE(builder->interactionState().hoveredWidget());
}

TEST_F(Builder, SelectionAndHover)
{
    int announced = 0;
    auto sub = builder->selectionState().objectWillChange().sink([&](const tolvane::Unit&) { ++announced; });
    builder->selectWidget({5, 300}); // empty canvas, nothing selected: nothing
    EXPECT_EQ(announced, 0);
    builder->selectWidget({50, 50});
    builder->selectWidget({60, 60}); // the selected one again: kept
    // Both points lie in the first frame, y 44 to 84, so the second click selects the same widget
    // and announces nothing.
    EXPECT_EQ(announced, 1);
    builder->selectWidget({5, 300});
    EXPECT_FALSE(builder->selectionState().widget());

    builder->hover({137, 64}); // the centre of the first frame
    EXPECT_EQ(builder->interactionState().hoverPoint(), QPointF(0, 0));
    // The top-left corner: x is (10 - 137) / 254 = -0.5, and y counts upward from the centre, (64
    // - 44) / 40 = 0.5.
    builder->hover({10, 44});
    EXPECT_EQ(builder->interactionState().hoverPoint(), QPointF(-0.5, 0.5));
    builder->hover({5, 300});
    EXPECT_FALSE(builder->interactionState().hoveredWidget());
    // The reset point equals that of a pointer at the exact centre, so only hoveredWidget tells
    // whether anything is hovered.
    EXPECT_EQ(builder->interactionState().hoverPoint(), QPointF());
}

TEST(PointerStates, AnnounceOnlyRealChangesButDraggedAlways)
{
    installWidgetKinds();
    WidgetInteractionState s;
    int n = 0;
    auto sub = s.objectWillChange().sink([&](const tolvane::Unit&) { ++n; });
    s.setHoverPoint({});
    s.setHoveredWidget(std::nullopt);
    EXPECT_EQ(n, 0);
    // Null replaces null here and is still announced, unlike the two setters above, which stay
    // silent when the value does not change.
    s.setDraggedWidget(nullptr);
    EXPECT_EQ(n, 1);

    WidgetSelectionState sel;
    auto a = widgetLibrary::makeWidget(WidgetLibraryItem::cpuUsage);
    // A separate object that compares equal to the first. The checks below compare pointers and so
    // show which of the two is held.
    auto twin = a->copy(false);
    sel.setWidget(a);
    sel.setWidget(twin); // equal: the first object stays
    EXPECT_EQ(sel.widget(), a);
    // A changed title setting ends the equality, so the selection takes the new object.
    twin->setTitleSettings(WidgetTitleSettings(false));
    sel.setWidget(twin);
    EXPECT_EQ(sel.widget(), twin);
}

TEST(WidgetLibraryCatalogue, GroupsItemsAndNewWidgets)
{
    installWidgetKinds();
    size_t portable = 0, desktop = 0;
    for (auto g : widgetLibrary::groups()) {
        portable += widgetLibrary::items(g, true).size();
        desktop += widgetLibrary::items(g, false).size();
    }
    // The flag adds one item to the catalogue. Both totals have to follow whenever a library item
    // is added or dropped.
    EXPECT_EQ(portable, 15u);
    EXPECT_EQ(desktop, 14u);
    for (auto g : widgetLibrary::groups())
        for (auto i : widgetLibrary::items(g, true)) {
            const auto w = widgetLibrary::makeWidget(i);
            ASSERT_TRUE(w);
            // The factory and the kind lookup are asked separately and must agree for each item.
            EXPECT_EQ(w->kind(), widgetLibrary::kind(i)) << widgetLibrary::title(i).toStdString();
        }
    // Two widgets of one item need different ids, since frames and events refer to widgets by id
    // alone.
    EXPECT_NE(widgetLibrary::makeWidget(WidgetLibraryItem::uptime)->id(), widgetLibrary::makeWidget(WidgetLibraryItem::uptime)->id());
    EXPECT_FALSE(widgetLibrary::makeWidget(WidgetLibraryItem::shortcut)->titleSettings().showTitle);

    WidgetLibraryCoordinator c;
    c.itemFrames = {{WidgetLibraryItem::cpuUsage, QRectF(0, 0, 100, 80)}, {WidgetLibraryItem::fanSensor, QRectF(110, 0, 100, 80)}};
    EXPECT_EQ(c.item({110, 0}), WidgetLibraryItem::fanSensor);
    // Frames include their left and top edges but not the right ones: x 110 hits the second item,
    // while x 100 falls into the gap.
    EXPECT_FALSE(c.item({100, 10}));
    c.hover({50, 40});
    EXPECT_EQ(c.hoveredItem(), WidgetLibraryItem::cpuUsage);
    EXPECT_EQ(c.hoverPoint(), QPointF(0, 0));
}
