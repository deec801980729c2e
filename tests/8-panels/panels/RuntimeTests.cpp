#include "mavrel/monitor/panels/MonitorRuntime.h"

#include <gtest/gtest.h>

#include <array>

using namespace mavrel;

namespace {

struct Runtime : ::testing::Test {
    // The machine the default panels are fitted to.
    const panelDefaults::MachineHardware hardware{false, true, true};
};

std::set<QUuid> idsOf(const std::vector<PanelPtr>& panels)
{
    std::set<QUuid> s;
    for (const auto& p : panels)
        s.insert(p->id());
    return s;
}

} // namespace

TEST_F(Runtime, StatusItemPlanFollowsTheEnabledPanelsAndSkipsPanelsWithoutStatusStatistics)
{
    MonitorSettings m(hardware);
    auto& store = *m.panelStore();
    const auto panels = store.panels()->items();
    const QUuid combined = panels[0]->id();

    // Combined mode from nothing: one item, the combined panel's.
    auto plan = planStatusItems(store, {});
    ASSERT_EQ(plan.add.size(), 1u);
    EXPECT_EQ(plan.add[0]->id(), combined);

    // Combined off: the themed panels get items in list order, the combined one goes.
    auto ids = store.enabledIds();
    ids.erase(combined);
    store.setEnabledIds(ids);
    plan = planStatusItems(store, {combined});
    EXPECT_TRUE(plan.drop.count(combined));
    EXPECT_EQ(plan.add.size(), 6u);
    EXPECT_EQ(plan.add[0]->kind(), PanelItemKind::cpuGpu);
    EXPECT_TRUE(plan.update.empty());

    // A panel whose status widgets track nothing loses its item; the others are updated in place.
    const auto existing = idsOf({panels.begin() + 1, panels.end()});
    panels[3]->widgetStore()->statusWidgets()->setItems({});
    plan = planStatusItems(store, existing);
    EXPECT_TRUE(plan.add.empty());
    EXPECT_TRUE(plan.drop.count(panels[3]->id()));
    EXPECT_EQ(plan.update.size(), 5u);
    EXPECT_EQ(plan.droppedIds, 1u);

    // Disabling one panel removes exactly its item; an enabled id without a panel adds nothing.
    ids.erase(panels[2]->id());
    ids.insert(QUuid::createUuid());
    store.setEnabledIds(ids);
    plan = planStatusItems(store, existing);
    EXPECT_TRUE(plan.drop.count(panels[2]->id()));
    EXPECT_TRUE(plan.add.empty());
    EXPECT_EQ(plan.update.size(), 4u);
}

TEST(Placement, PanelStaysOnTheVisibleScreenOnEveryEdgeAndScreen)
{
    const QSizeF panel(274, 300);
    const QRectF left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        QRectF anchor;
        std::vector<QRectF> screens;
        QPointF expected;
    };
    const std::vector<Case> cases{
        {"centred under the item", QRectF(1200, 0, 40, 24), {left}, QPointF(1083, 30)},
        {"right edge", QRectF(1900, 0, 20, 24), {left}, QPointF(1920 - 274, 30)},
        {"left edge", QRectF(0, 0, 20, 24), {left}, QPointF(0, 30)},
        {"bottom edge (item at the bottom)", QRectF(800, 1060, 40, 20), {left}, QPointF(683, 1080 - 300)},
        {"top edge above the screen", QRectF(800, -100, 40, 20), {left}, QPointF(683, 0)},
        {"second screen, its right edge", QRectF(3180, 0, 20, 24), {left, right}, QPointF(3200 - 274, 30)},
        {"second screen, its left edge", QRectF(1925, 0, 20, 24), {left, right}, QPointF(1920, 30)},
        {"no screen", QRectF(1200, 0, 40, 24), {}, QPointF(1083, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelOrigin(c.anchor, panel, c.screens), c.expected) << c.name;
}

TEST(Placement, DetailGoesRightWhenThereIsRoomElseLeftAndStaysBetweenMainTopAndScreenBottom)
{
    const QRectF main(1000, 100, 274, 400);
    const QSizeF detail(274, 200);
    const QRectF widget(10, 100, 254, 80);
    // Screen ending at x 1549 (right edge 1548 + 1): no room, goes left.
    EXPECT_EQ(detailOrigin(main, detail, widget, 10, QRectF(0, 0, 1549, 1000)), QPointF(725, 190));
    EXPECT_EQ(detailOrigin(main, detail, widget, 10, QRectF(0, 0, 1550, 1000)), QPointF(1275, 190));
    // Near the bottom: moved up to keep its bottom on the screen, never above the main window's top.
    EXPECT_EQ(detailOrigin(main, detail, QRectF(10, 380, 254, 20), 10, QRectF(0, 0, 2000, 600)).y(), 400);
    EXPECT_EQ(detailOrigin(main, QSizeF(274, 900), widget, 10, QRectF(0, 0, 2000, 600)).y(), 100);
    EXPECT_EQ(detailOrigin(main, detail, widget, 10, std::nullopt), QPointF(1275, 190));
}

TEST(Activation, AnotherApplicationsWindowOrThisOnesAfterAnothersClosesThePanel)
{
    using O = ActiveWindowOwner;
    // Rows: the window active before; columns: the window active now (none, other, panel, application).
    const std::vector<std::pair<O, std::array<bool, 4>>> table{
        {O::none, {false, true, false, false}},
        {O::otherApplication, {false, true, false, true}},
        {O::panel, {false, true, false, false}},
        {O::application, {false, true, false, false}},
    };
    const std::array<O, 4> now{O::none, O::otherApplication, O::panel, O::application};
    for (const auto& [before, closes] : table)
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(activationClosesPanel(before, now[i]), closes[i]) << "from " << int(before) << " to " << int(now[i]);
}

TEST_F(Runtime, DetailHoverStateMachine)
{
    MonitorSettings settings(hardware);
    auto model = std::make_shared<MonitorSettings>(hardware);
    const auto combined = model->panelStore()->panels()->items()[0];
    const auto& widgets = combined->widgetStore()->panelWidgets()->items();
    std::map<QUuid, QRectF> frames;
    for (size_t i = 0; i < widgets.size(); ++i)
        frames[widgets[i]->id()] = QRectF(10, 10 + 60 * double(i), 254, 50);

    tolvane::ManualScheduler clock;
    QStringList log;
    DetailHover::Effects effects;
    effects.highlight = [&](std::optional<QUuid> id, bool) { log << (id ? "highlight" : "clear"); };
    effects.showDetail = [&](const PanelPtr& p) { log << "show " + p->name(); };
    effects.hideDetail = [&] { log << "hide"; };
    DetailHover hover(effects, clock);
    hover.setModel(model);
    hover.setWidgetFrames(frames);
    ASSERT_EQ(hover.sortedOrigins().front().first, widgets.back()->id());

    hover.hover(QPointF(50, 5)); // above every widget
    EXPECT_TRUE(log.empty());
    hover.hover(QPointF(50, 20)); // the CPU widget, linked to CPU & GPU
    EXPECT_EQ(hover.state(), DetailHover::State::showing);
    EXPECT_EQ(log, (QStringList{"highlight", "show CPU & GPU"}));
    hover.hover(QPointF(60, 30)); // same widget: nothing
    EXPECT_EQ(log.size(), 2);

    // Leaving and entering the detail within the grace period keeps it.
    hover.hoverEnded();
    EXPECT_EQ(hover.state(), DetailHover::State::dismissing);
    hover.detailEntered();
    clock.advance(0.02);
    EXPECT_EQ(hover.state(), DetailHover::State::showing);
    EXPECT_EQ(log.size(), 2);

    // Leaving anywhere else closes it after 0.01 s; the state stays dismissing.
    hover.hoverEnded();
    clock.advance(0.005);
    EXPECT_EQ(log.size(), 2);
    clock.advance(0.01);
    EXPECT_EQ(log.back(), "hide");
    EXPECT_EQ(hover.state(), DetailHover::State::dismissing);

    // The shortcut widget (last, below everything) links nowhere: no detail; below the last counts as the last.
    hover.hover(QPointF(50, 5000));
    EXPECT_EQ(hover.state(), DetailHover::State::notShowing);

    // A link to a panel that is switched off shows nothing.
    auto ids = model->panelStore()->enabledIds();
    ids.erase(model->panelStore()->panels()->items()[1]->id());
    model->panelStore()->setEnabledIds(ids);
    hover.hover(QPointF(50, 20));
    EXPECT_EQ(hover.state(), DetailHover::State::notShowing);

    hover.reset();
    EXPECT_FALSE(hover.lastHover());
    EXPECT_FALSE(hover.highlighted());
}
