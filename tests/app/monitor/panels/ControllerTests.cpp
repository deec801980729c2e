#include "mavrel/monitor/panels/MonitorController.h"

#include "../../kit/LogCapture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

class Controller : public ::testing::Test {
protected:
    void SetUp() override
    {
        panelDefaults::setPortableQuery([] { return false; });
        store = std::make_unique<SettingsStore>(dir.path());
        model = std::make_shared<MonitorSettings>();
        monitorKeys::writeModel(*store, *model);
    }
    void TearDown() override { panelDefaults::setPortableQuery(nullptr); }
    std::vector<QString> names() const
    {
        std::vector<QString> n;
        for (const auto& [id, p] : host.shown)
            n.push_back(p->name());
        return n;
    }
    void write() { monitorKeys::writeModel(*store, *model); }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<MonitorSettings> model;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
    kittest::ScopedLog log;
};

} // namespace

TEST_F(Controller, ItemsFollowTheStoredModelKeyedByPanelId)
{
    MonitorController c(*store, host, nullptr, clock);
    EXPECT_EQ(names(), std::vector<QString>{"Combined"});

    // Combined mode off: one item per enabled panel with status statistics, in list order.
    const auto panels = model->panelStore()->panels()->items();
    auto ids = model->panelStore()->enabledIds();
    ids.erase(panels[0]->id());
    model->panelStore()->setEnabledIds(ids);
    write();
    EXPECT_EQ(names(), (std::vector<QString>{"CPU & GPU", "Memory", "Storage", "Sensors", "Network", "Power"}));
    EXPECT_EQ(log.capture->count("Removed 1 items, added 6 items, updated 0 items."), 1);

    // Editing one panel updates exactly its item; the others are updated in place, never re-added.
    host.operations.clear();
    panels[2]->setCustomName("ignored for themed panels");
    write();
    EXPECT_EQ(std::count_if(host.operations.begin(), host.operations.end(), [](const QString& o) { return o.startsWith("add") || o.startsWith("remove"); }), 0);

    // Reordering the list keeps the items where they are.
    auto reordered = model->panelStore()->panels()->items();
    std::swap(reordered[1], reordered[2]);
    model->panelStore()->panels()->setItems(reordered);
    host.operations.clear();
    write();
    EXPECT_EQ(names(), (std::vector<QString>{"CPU & GPU", "Memory", "Storage", "Sensors", "Network", "Power"}));
    EXPECT_EQ(std::count_if(host.operations.begin(), host.operations.end(), [](const QString& o) { return o.startsWith("add"); }), 0);

    // Removing a panel's status widgets drops its item; disabling one removes exactly it.
    panels[3]->widgetStore()->statusWidgets()->setItems({});
    ids.erase(panels[5]->id());
    model->panelStore()->setEnabledIds(ids);
    write();
    EXPECT_EQ(names(), (std::vector<QString>{"CPU & GPU", "Memory", "Sensors", "Power"}));
}

TEST_F(Controller, DisablingClearsEverythingAndEnablingBringsBackTheItems)
{
    MonitorController c(*store, host, nullptr, clock);
    store->setBool(monitorKeys::enableMonitor, false);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(log.capture->count("Monitor disabled. Cleared all status items."), 1);
    store->setBool(monitorKeys::enableMonitor, true);
    EXPECT_EQ(names(), std::vector<QString>{"Combined"});
}

TEST_F(Controller, AStartWithAPanelWithoutStatusStatisticsNeverShowsItsItem)
{
    auto custom = panelDefaults::defaultItem(PanelItemKind::custom);
    model->panelStore()->panels()->append(custom);
    auto ids = model->panelStore()->enabledIds();
    ids.erase(model->panelStore()->combinedPanel()->id());
    ids.insert(custom->id());
    model->panelStore()->setEnabledIds(ids);
    write();
    MonitorController c(*store, host, nullptr, clock);
    EXPECT_EQ(std::count_if(host.operations.begin(), host.operations.end(), [](const QString& o) { return o == "add "; }), 0);
    EXPECT_EQ(host.shown.size(), 6u);
}

TEST_F(Controller, ClickOpensThePanelAndASecondClickOnTheSameScreenClosesIt)
{
    MonitorController c(*store, host, nullptr, clock);
    const QUuid combined = model->panelStore()->combinedPanel()->id();
    c.handleClick(combined, true, QString("A"));
    EXPECT_FALSE(c.isPanelVisible());
    c.handleClick(combined, false, QString("A"));
    ASSERT_TRUE(c.isPanelVisible());
    EXPECT_EQ(c.panelModel()->panel()->id(), combined);
    EXPECT_TRUE(c.mainWindow()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(c.mainWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    c.handleClick(combined, false, QString("B")); // another screen: placed again, stays open
    EXPECT_TRUE(c.isPanelVisible());
    c.handleClick(combined, false, QString("B"));
    EXPECT_FALSE(c.isPanelVisible());
    EXPECT_FALSE(c.panelModel()->panel());
}

TEST_F(Controller, AnotherApplicationBecomingActiveClosesThePanelOnTheNextTurn)
{
    MonitorController c(*store, host, nullptr, clock);
    const QUuid combined = model->panelStore()->combinedPanel()->id();
    c.handleClick(combined, false, QString("A"));
    ASSERT_TRUE(c.isPanelVisible());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.isPanelVisible()); // our own activation keeps it
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(c.isPanelVisible()); // not at once
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.isPanelVisible());
}

TEST_F(Controller, TrayIconsAreSentAgainOnlyWhenTheirImageChanged)
{
    TrayStatusBarHost tray(nullptr, model->panelStyle());
    const auto panels = model->panelStore()->enabledPanels();
    ASSERT_GE(panels.size(), 2u);
    tray.addItem(panels[0]);
    EXPECT_EQ(tray.iconUpdates(), 1);
    // Beats with the same readings, and an update that changes nothing visible, send nothing.
    tray.refresh();
    tray.refresh();
    tray.updateItem(panels[0]);
    EXPECT_EQ(tray.iconUpdates(), 1);
    tray.addItem(panels[1]);
    EXPECT_EQ(tray.iconUpdates(), 2);
    tray.refresh();
    EXPECT_EQ(tray.iconUpdates(), 2);
}
