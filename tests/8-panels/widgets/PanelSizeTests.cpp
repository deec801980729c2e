// An open panel of the kinds' own views and its detail keep their size and place while readings come in: each
// widget is made again for a beat's readings, and the windows must not follow the moment between the old content
// and the new.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mavrel;
using S = WidgetStatistic;

namespace {

// Every size and place a window is given, in order.
struct Changes : QObject {
    std::vector<QRect> seen;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move)
            seen.push_back(static_cast<QWidget*>(watched)->geometry());
        return false;
    }
};

class PanelSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        installWidgetKinds();
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        data->setData({{S::cpuUserUsage, {{0, user}}}, {S::cpuSystemUsage, {{0, system}}}, {S::memoryPressure, {{0, ram}}}});
    }
    void TearDown() override { widgetModelRegistry::reset(); }
    static WidgetValueReading reading(double v, double t) { return WidgetValueReading(v, float(v), std::nullopt, t); }

    std::shared_ptr<WidgetValueData> user = WidgetValueData::create(S::cpuUserUsage, std::nullopt, {reading(0.1, 1)});
    std::shared_ptr<WidgetValueData> system = WidgetValueData::create(S::cpuSystemUsage, std::nullopt, {reading(0.1, 1)});
    std::shared_ptr<WidgetValueData> ram = WidgetValueData::create(S::memoryPressure, std::nullopt, {reading(0.25, 1)});
    std::shared_ptr<WidgetDataProvider> data = std::make_shared<WidgetDataProvider>();
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
};

} // namespace

TEST_F(PanelSize, AnOpenPanelAndItsDetailKeepTheirSizeAndPlaceThroughBeatsOfReadings)
{
    MonitorController controller(*store, host, data, makeWidgetKindViews(), clock);
    const auto& panels = *controller.model()->panelStore();
    controller.handleClick(panels.combinedPanel()->id(), false, QStringLiteral("A"));
    PanelWindow* main = controller.mainWindow();
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QCoreApplication::processEvents();
    // The detail of the first widget, whose panel shows the same readings.
    PanelView* view = nullptr;
    for (auto* w : main->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<PanelView*>(w))
            view = v;
    ASSERT_TRUE(view);
    const QUuid first = panels.combinedPanel()->widgetStore()->panelWidgets()->items().front()->id();
    ASSERT_TRUE(panels.linkedPanel(first));
    controller.hover().hover(view->widgetFrames().at(first).center());
    PanelWindow* detail = controller.detailWindow();
    ASSERT_TRUE(detail->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    QCoreApplication::processEvents();
    const QRect mainFrame = main->geometry(), detailFrame = detail->geometry();

    Changes mainChanges, detailChanges;
    main->installEventFilter(&mainChanges);
    detail->installEventFilter(&detailChanges);
    // The views of the widgets that show the readings below, in both windows.
    std::vector<WidgetView*> views;
    for (PanelWindow* window : {main, detail})
        for (auto* w : window->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<WidgetView*>(w); v && v->widget() && !data->dataItems(v->widget()->statistics()).value_or(std::vector<WidgetDataPtr>{}).empty())
                views.push_back(v);
    ASSERT_GE(views.size(), 3u);
    for (int beat = 2; beat < 5; ++beat) {
        std::vector<const QWidget*> before;
        for (auto* v : views)
            before.push_back(v->content());
        user->update(reading(0.1 * beat, beat));
        system->update(reading(0.05 * beat, beat));
        ram->update(reading(0.25 + 0.01 * beat, beat));
        // Each of them made again for the beat, then everything that queued run.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (size_t k = 0; k < views.size(); ++k)
                if (views[k]->content() == before[k])
                    return false;
            return true;
        }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    for (const auto& [changes, name] : {std::pair{&mainChanges, "main"}, std::pair{&detailChanges, "detail"}})
        EXPECT_TRUE(changes->seen.empty()) << name << ": " << changes->seen.size() << " changes, the first to " << changes->seen.front().width()
                                           << " x " << changes->seen.front().height() << " at " << changes->seen.front().y();
    EXPECT_EQ(main->geometry(), mainFrame);
    EXPECT_EQ(detail->geometry(), detailFrame);
}
