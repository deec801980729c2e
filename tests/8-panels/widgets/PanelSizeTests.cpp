// An open panel of the kinds' own views keeps its size while readings come in: each widget is made again for a
// beat's readings, and the window must not follow the moment between the old content and the new.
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

// Every size the window is given, in order.
struct Sizes : QObject {
    std::vector<QSize> seen;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            seen.push_back(static_cast<QResizeEvent*>(e)->size());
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

TEST_F(PanelSize, AnOpenPanelKeepsItsSizeThroughBeatsOfReadings)
{
    MonitorController controller(*store, host, data, makeWidgetKindViews(), clock);
    controller.handleClick(controller.model()->panelStore()->combinedPanel()->id(), false, QStringLiteral("A"));
    PanelWindow* window = controller.mainWindow();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const QSize open = window->size();

    Sizes sizes;
    window->installEventFilter(&sizes);
    // The views of the widgets that show the readings below.
    std::vector<WidgetView*> views;
    for (auto* w : window->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<WidgetView*>(w); v && v->widget() && !data->dataItems(v->widget()->statistics()).value_or(std::vector<WidgetDataPtr>{}).empty())
            views.push_back(v);
    ASSERT_GE(views.size(), 2u);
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
    EXPECT_TRUE(sizes.seen.empty()) << sizes.seen.size() << " resizes, the first to " << sizes.seen.front().width() << " x "
                                    << sizes.seen.front().height();
    EXPECT_EQ(window->size(), open);
}
