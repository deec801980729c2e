// An open panel of the kinds' own views keeps its size while readings come in: each widget is made again for a
// beat's readings, and the window must not follow the moment between the old content and the new.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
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

WidgetPtr panelWidget(WidgetKind kind)
{
    auto w = MonitorWidget::makeDefault(kind);
    w->apply(WidgetContext::panel);
    return w;
}

class PanelSize : public ::testing::Test {
protected:
    void SetUp() override { installWidgetKinds(); }
    void TearDown() override { widgetModelRegistry::reset(); }
};

} // namespace

TEST_F(PanelSize, AnOpenPanelKeepsItsSizeThroughBeatsOfReadings)
{
    auto reading = [](double v, double t) { return WidgetValueReading(v, float(v), std::nullopt, t); };
    auto user = WidgetValueData::create(S::cpuUserUsage, std::nullopt, {reading(0.1, 1)});
    auto system = WidgetValueData::create(S::cpuSystemUsage, std::nullopt, {reading(0.1, 1)});
    auto ram = WidgetValueData::create(S::memoryPressure, std::nullopt, {reading(0.25, 1)});
    auto data = std::make_shared<WidgetDataProvider>();
    data->setData({{S::cpuUserUsage, {{0, user}}}, {S::cpuSystemUsage, {{0, system}}}, {S::memoryPressure, {{0, ram}}}});

    auto panel = panelDefaults::defaultItem(PanelItemKind::custom, {});
    panel->widgetStore()->panelWidgets()->setItems({panelWidget(WidgetKind::cpuUsage), panelWidget(WidgetKind::ramUsage)});
    auto model = std::make_shared<PanelViewModel>(panel, std::make_shared<PanelStyle>(), data, makeWidgetKindViews());
    PanelWindow window(false);
    window.layout()->addWidget(new PanelView(model));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QSize open = window.size();
    ASSERT_GT(open.height(), 100) << "both widgets show";

    Sizes sizes;
    window.installEventFilter(&sizes);
    std::vector<WidgetView*> views;
    for (auto* w : window.findChildren<QWidget*>())
        if (auto* v = dynamic_cast<WidgetView*>(w))
            views.push_back(v);
    ASSERT_EQ(views.size(), 2u);
    for (int beat = 2; beat < 5; ++beat) {
        std::vector<const QWidget*> before;
        for (auto* v : views)
            before.push_back(v->content());
        user->update(reading(0.1 * beat, beat));
        system->update(reading(0.05 * beat, beat));
        ram->update(reading(0.25 + 0.01 * beat, beat));
        // Each widget made again for the beat, then everything it queued run.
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
    EXPECT_EQ(window.size(), open);
}
