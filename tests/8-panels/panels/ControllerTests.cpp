/*
 * Drives a MonitorController against a fake status bar and checks three things: which items it
 * shows for the stored model, when it opens and closes the panel, and when it draws and hands over
 * item pictures. A test edits its own model and writes it to the store, and the controller reacts
 * to the store's change. Statistics reach the pictures through shared data entries, which a beat
 * updates before running the event loop. Whatever the controller reads while being built, such as
 * the host's wish for pictures, has to be set before that.
 */
#include "mavrel/monitor/panels/MonitorController.h"

#include "mavrel/support/ViewScheme.h"

#include "LogCapture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Each test builds its own controller as a local, so it is gone before the store, host and clock
// it was given. Those are members here and outlive it.
class Controller : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        // Set before the first call of hardware(), so that the default panels come from this fixed
        // machine and not from the one running the tests.
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        model = std::make_shared<MonitorSettings>(store->hardware());
        // The store must hold a model before a controller is built on it, since the tests expect
        // the items right after construction.
        monitorKeys::writeModel(*store, *model);
    }
    std::vector<QString> names() const
    {
        std::vector<QString> n;
        for (const auto& [id, p] : host.shown)
            n.push_back(p->name());
        return n;
    }
    // Edits to the model stay in the test until this call; the controller learns of them through
    // the store.
    void write() { monitorKeys::writeModel(*store, *model); }

    // Declared before the store, so the directory is removed only after the store that uses it is
    // destroyed.
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    std::shared_ptr<MonitorSettings> model;
    FakeStatusBarHost host;
    // Its time moves only when a test advances it, so no delay runs out by itself during a test.
    tolvane::ManualScheduler clock;
    kittest::ScopedLog log;
};

} // namespace

TEST_F(Controller, ItemsFollowTheStoredModelKeyedByPanelId)
{
    MonitorController c(*store, host, nullptr, nullptr, clock);
    EXPECT_EQ(names(), std::vector<QString>{"Combined"});

    // Combined mode off: one item per enabled panel with status statistics, in list order.
    const auto panels = model->panelStore()->panels()->items();
    // Taking out panels[0], the combined panel, leaves the six themed ones, which is why the log
    // counts 1 item removed and 6 added in a single update.
    auto ids = model->panelStore()->enabledIds();
    ids.erase(panels[0]->id());
    model->panelStore()->setEnabledIds(ids);
    write();
    EXPECT_EQ(names(), (std::vector<QString>{"CPU & GPU", "Memory", "Storage", "Sensors", "Network", "Power"}));
    EXPECT_EQ(log.capture->count("Removed 1 items, added 6 items, updated 0 items."), 1);

    // Editing one panel updates exactly its item; the others are updated in place, never re-added.
    host.operations.clear();
    // The operations were cleared just before, so the count below covers this write alone.
    panels[2]->setCustomName("ignored for themed panels");
    write();
    EXPECT_EQ(std::count_if(host.operations.begin(), host.operations.end(), [](const QString& o) { return o.startsWith("add") || o.startsWith("remove"); }), 0);

    // Reordering the list keeps the items where they are.
    auto reordered = model->panelStore()->panels()->items();
    // Swaps CPU & GPU with Memory in a copy. The names expected below keep the old order, so shown
    // items are matched by id and not by position.
    std::swap(reordered[1], reordered[2]);
    model->panelStore()->panels()->setItems(reordered);
    host.operations.clear();
    write();
    EXPECT_EQ(names(), (std::vector<QString>{"CPU & GPU", "Memory", "Storage", "Sensors", "Network", "Power"}));
    EXPECT_EQ(std::count_if(host.operations.begin(), host.operations.end(), [](const QString& o) { return o.startsWith("add"); }), 0);

    // Removing a panel's status widgets drops its item; disabling one removes exactly it.
    panels[3]->widgetStore()->statusWidgets()->setItems({});
    // The local panels list still has the order from before the swap: panels[3] is Storage and
    // panels[5] is Network. Those two go, and four of the six items remain.
    ids.erase(panels[5]->id());
    model->panelStore()->setEnabledIds(ids);
    write();
    EXPECT_EQ(names(), (std::vector<QString>{"CPU & GPU", "Memory", "Sensors", "Power"}));
}

TEST_F(Controller, DisablingClearsEverythingAndEnablingBringsBackTheItems)
{
    MonitorController c(*store, host, nullptr, nullptr, clock);
    // The host is checked with no turn of the event loop in between, so the controller has to
    // react within setBool.
    store->setBool(monitorKeys::enableMonitor, false);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(log.capture->count("Monitor disabled. Cleared all status items."), 1);
    store->setBool(monitorKeys::enableMonitor, true);
    EXPECT_EQ(names(), std::vector<QString>{"Combined"});
}

TEST_F(Controller, AStartWithAPanelWithoutStatusStatisticsNeverShowsItsItem)
{
    auto custom = panelDefaults::defaultItem(PanelItemKind::custom, store->hardware());
    model->panelStore()->panels()->append(custom);
    auto ids = model->panelStore()->enabledIds();
    ids.erase(model->panelStore()->combinedPanel()->id());
    ids.insert(custom->id());
    model->panelStore()->setEnabledIds(ids);
    write();
    MonitorController c(*store, host, nullptr, nullptr, clock);
    // The operations are checked as well as the items, because an item added and then taken away
    // again would leave the final count right.
    EXPECT_EQ(std::count_if(host.operations.begin(), host.operations.end(), [](const QString& o) { return o == "add "; }), 0);
    EXPECT_EQ(host.shown.size(), 6u);
}

TEST_F(Controller, ClickOpensThePanelAndASecondClickOnTheSameScreenClosesIt)
{
    MonitorController c(*store, host, nullptr, nullptr, clock);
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
    // The same click as the one before it, with the opposite result: the move to screen B made B
    // the open panel's screen, so this one counts as a second click there.
    c.handleClick(combined, false, QString("B"));
    EXPECT_FALSE(c.isPanelVisible());
    EXPECT_FALSE(c.panelModel()->panel());
}

namespace {

// Draws and describes a widget by the value of the first entry of its statistics: a grey level and its text.
class ValueFactory : public WidgetViewFactory {
public:
    // Gives no value in three cases: no data provider, no entry for the widget, or an entry of
    // another type, for which the cast yields null.
    static std::optional<double> valueOf(const WidgetPtr& w, const WidgetDataProvider* data)
    {
        if (!data)
            return std::nullopt;
        auto entry = std::dynamic_pointer_cast<WidgetValueData>(data->firstDataItem(*w));
        return entry ? entry->value() : std::nullopt;
    }
    QWidget* make(const WidgetPtr& w, WidgetContext, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>& data, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        v->setFixedSize(20, 18);
        v->setAutoFillBackground(true);
        QPalette pal = v->palette();
        // The value becomes the opacity of black, so 0.25 draws a quarter black. It is clamped
        // because fromRgbF accepts only 0 to 1, and a missing value draws like 0.
        pal.setColor(QPalette::Window, QColor::fromRgbF(0, 0, 0, float(std::clamp(valueOf(w, data.get()).value_or(0), 0.0, 1.0))));
        v->setPalette(pal);
        return v;
    }
    QString displayKey(const WidgetPtr& w, WidgetContext, const WidgetDataProvider* data, ColorScheme) override
    {
        // Counted so that a test can tell a picture skipped after comparing texts from one that
        // was not looked at.
        ++keys;
        // A missing value gives -1, which keeps its text apart from that of a real 0 although both
        // draw the same.
        return QString::number(valueOf(w, data).value_or(-1));
    }
    int keys = 0;
};

// Adds pictures to the base fixture: a host that wants them, a factory that draws values, and data
// that the tests change by beats.
class StatusImages : public Controller {
protected:
    void SetUp() override
    {
        // Comes first, because the loop below walks the model that the base creates.
        Controller::SetUp();
        factory = std::make_shared<ValueFactory>();
        host.wantsImages = true;
        // One entry for every statistic the combined panel's status widgets track.
        data = std::make_shared<WidgetDataProvider>();
        WidgetDataProvider::Data table;
        for (const auto& w : model->panelStore()->combinedPanel()->widgetStore()->statusWidgets()->items())
            for (const auto& [statistic, indexes] : w->statistics().entries) {
                auto entry = WidgetValueData::create(statistic, std::nullopt, {WidgetValueReading(0.25, 0.25f, std::nullopt, 0)});
                // A statistic tracked by two widgets keeps only the later entry in the table. The
                // earlier one stays in the list and is updated without effect.
                table[statistic] = {{0, entry}};
                entries.push_back(entry);
            }
        data->setData(table);
    }
    // One beat: every entry takes a reading, then the event loop runs.
    void beat(double value)
    {
        for (const auto& e : entries)
            e->update(WidgetValueReading(value, float(value), std::nullopt, 1));
        // Two passes, so that work queued while the first one runs is done as well before the test
        // looks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ValueFactory> factory;
    std::shared_ptr<WidgetDataProvider> data;
    std::vector<std::shared_ptr<WidgetValueData>> entries;
};

} // namespace

TEST_F(StatusImages, ABeatThatChangesNothingShownNeitherRendersNorUpdatesTheIcon)
{
    MonitorController c(*store, host, data, factory, clock);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c.statusImages());
    ASSERT_EQ(host.images.size(), 1u); // the combined panel's first image
    // Taken as a baseline after the first drawing, so the checks below count only what the beats
    // cause.
    const int renders = c.statusImages()->renderCount();

    beat(0.25); // same values as displayed
    // Shows that the beat did reach the controller: the texts were asked for, and only the drawing
    // was left out.
    EXPECT_GT(factory->keys, 0);
    EXPECT_EQ(c.statusImages()->renderCount(), renders);
    EXPECT_EQ(host.images.size(), 1u);

    beat(0.75); // new values: drawn again and handed over
    EXPECT_EQ(c.statusImages()->renderCount(), renders + 1);
    ASSERT_EQ(host.images.size(), 2u);
    EXPECT_NE(host.images[0].second, host.images[1].second);

    beat(0.75);
    EXPECT_EQ(c.statusImages()->renderCount(), renders + 1);
    EXPECT_EQ(host.images.size(), 2u);
}

TEST_F(StatusImages, AnImageDrawnAgainButUnchangedIsNotHandedOver)
{
    MonitorController c(*store, host, data, factory, clock);
    QCoreApplication::processEvents();
    const int renders = c.statusImages()->renderCount();
    // 0.7501 and 0.75 give different texts but (after rounding to a grey level) the same picture.
    beat(0.75);
    // The texts 0.75 and 0.7501 differ, so both beats draw. In 8 bits the opacities are 191.25 and
    // 191.28, both 191, so the second picture equals the first and the host holds two: the initial
    // one and this.
    beat(0.7501);
    EXPECT_EQ(c.statusImages()->renderCount(), renders + 2);
    EXPECT_EQ(host.images.size(), 2u);
}

TEST_F(StatusImages, HostsWithoutPicturesAndRemovedItemsGetNoImages)
{
    host.wantsImages = false;
    {
        // The inner scope destroys this controller before the next one is built on the same store
        // and host.
        MonitorController c(*store, host, data, factory, clock);
        EXPECT_FALSE(c.statusImages());
        beat(0.5);
        EXPECT_TRUE(host.images.empty());
    }
    host.wantsImages = true;
    host.shown.clear();
    MonitorController c(*store, host, data, factory, clock);
    store->setBool(monitorKeys::enableMonitor, false);
    // Counted after the items were cleared, so the beat that follows has no item to draw for.
    const size_t before = host.images.size();
    beat(0.9);
    EXPECT_EQ(host.images.size(), before);
    // Back on: the item is new again and gets its picture at once.
    store->setBool(monitorKeys::enableMonitor, true);
    EXPECT_EQ(host.images.size(), before + 1);
}

TEST_F(Controller, CloseAllPanelsClosesTheOpenPanelAndResetsItsState)
{
    MonitorController c(*store, host, nullptr, nullptr, clock);
    const QUuid combined = model->panelStore()->combinedPanel()->id();
    c.closeAllPanels(); // nothing open: nothing happens
    EXPECT_FALSE(c.isPanelVisible());
    c.handleClick(combined, false, QString("A"));
    ASSERT_TRUE(c.isPanelVisible());
    // The highlight is a set of panel ids on the host; it must hold exactly the open panel's and
    // be empty again after closing.
    EXPECT_EQ(host.highlighted, std::set<QUuid>{combined}) << "its item, while it is open";
    c.closeAllPanels();
    EXPECT_FALSE(c.isPanelVisible());
    EXPECT_TRUE(host.highlighted.empty());
    EXPECT_FALSE(c.panelModel()->panel());
    EXPECT_EQ(c.hover().state(), DetailHover::State::notShowing);
    // The next click opens it again (the closing forgot the open item).
    c.handleClick(combined, false, QString("A"));
    EXPECT_TRUE(c.isPanelVisible());
}

TEST_F(Controller, ThePanelsShowingAndHidingAreToldHoweverTheyCameAbout)
{
    MonitorController c(*store, host, nullptr, nullptr, clock);
    std::vector<bool> told;
    c.onPanelShown = [&told](bool shown) { told.push_back(shown); };
    const QUuid combined = model->panelStore()->combinedPanel()->id();
    c.handleClick(combined, false, QString("A"));
    c.handleClick(combined, false, QString("A")); // a click closes it
    c.handleClick(combined, false, QString("A"));
    c.closeAllPanels();
    c.handleClick(combined, false, QString("A"));
    // Hides the window directly, so the last false can come only from following the window itself
    // and not from the controller's own closing calls.
    c.mainWindow()->hide(); // not through the controller
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(Controller, AnotherApplicationBecomingActiveClosesThePanelOnTheNextTurn)
{
    MonitorController c(*store, host, nullptr, nullptr, clock);
    const QUuid combined = model->panelStore()->combinedPanel()->id();
    c.handleClick(combined, false, QString("A"));
    ASSERT_TRUE(c.isPanelVisible());
    // The application's signal is emitted by hand, so the test needs no second application and no
    // window manager.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.isPanelVisible()); // our own activation keeps it
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // Checked before events are processed: the signal only queues the closing, and the next turn
    // carries it out.
    EXPECT_TRUE(c.isPanelVisible()); // not at once
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.isPanelVisible());
}

TEST_F(StatusImages, TrayIconsAreSentAgainOnlyWhenTheirImageChanged)
{
    // Used in place of the fixture's host and declared before the controller, so that it outlives
    // it.
    TrayStatusBarHost tray(data, model->panelStyle());
    MonitorController c(*store, tray, data, factory, clock);
    QCoreApplication::processEvents();
    ASSERT_EQ(tray.items().size(), 1u);
    EXPECT_EQ(tray.iconUpdates(), 1);
    // Ticks and beats with the same readings, and an update that changes nothing visible, send nothing.
    tray.refresh();
    tray.refresh();
    beat(0.25);
    // Stores the same model again: the controller runs an update, but the icon's picture stays
    // equal and is not sent.
    write();
    EXPECT_EQ(tray.iconUpdates(), 1);
    beat(0.8);
    EXPECT_EQ(tray.iconUpdates(), 2);
    tray.refresh();
    EXPECT_EQ(tray.iconUpdates(), 2);
}

TEST_F(Controller, PanelsMadeBeforeTheSchemeChangesOpenInTheNewOne)
{
    // The palette belongs to the whole application, so it is put back at the end; otherwise later
    // tests would start in the last scheme tried.
    const QPalette before = QApplication::palette();
    // Both directions are tried, so the test cannot pass just because the windows happen to start
    // in the expected scheme.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const ColorScheme other = scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        QApplication::setPalette(palette(other, before));
        MonitorController c(*store, host, nullptr, nullptr, clock);
        // Never shown yet as the application turns.
        QApplication::setPalette(palette(scheme, before));
        c.handleClick(model->panelStore()->combinedPanel()->id(), false, QString("A"));
        // The detail is shown directly, without hovering a widget, so that its window also has to
        // pick up the new scheme.
        c.detailWindow()->present();
        QApplication::processEvents();
        for (QWidget* window : {static_cast<QWidget*>(c.mainWindow()), static_cast<QWidget*>(c.detailWindow())}) {
            EXPECT_EQ(PanelRenderEnv::of(window).material.colorScheme, scheme) << (window == c.mainWindow() ? "panel" : "detail");
            for (QWidget* view : window->findChildren<PanelView*>())
                EXPECT_EQ(PanelRenderEnv::of(view).material.colorScheme, scheme) << "its view";
        }
    }
    QApplication::setPalette(before);
}
