// One beat of redrawing: a status strip of ten widgets rendered into its image at 2× and a full panel of every
// kind painted offscreen, from typical data. At one beat per second, the time per iteration divided by one
// second is the fraction of one core the redraw costs.
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace mavrel;

namespace {

std::vector<WidgetPtr> widgetsOf(std::initializer_list<WidgetKind> kinds, WidgetContext context)
{
    std::vector<WidgetPtr> out;
    for (WidgetKind k : kinds) {
        auto w = MonitorWidget::makeDefault(k);
        w->apply(context);
        out.push_back(w);
    }
    return out;
}

// The status strip of the figure: ten widgets of ten kinds.
std::vector<WidgetPtr> tenStatusWidgets()
{
    return widgetsOf({WidgetKind::cpuUsage, WidgetKind::cpuCores, WidgetKind::ramUsage, WidgetKind::gpuUsage, WidgetKind::processUsage,
                      WidgetKind::storageUsage, WidgetKind::temperatureSensor, WidgetKind::fanSensor, WidgetKind::batteryUsage,
                      WidgetKind::networkService},
                     WidgetContext::status);
}


void BM_StatusStripAndFullPanel(benchmark::State& state)
{
    registerWidgetKindModels();
    const auto data = makeSampleWidgetData(WidgetSample::typical);
    const auto status = tenStatusWidgets();
    std::vector<WidgetPtr> panel;
    for (WidgetKind k : widgetKind::allCases())
        panel.push_back(MonitorWidget::makeDefault(k));
    WidgetPaintStyle style;
    QWidget panelWindow;
    panelWindow.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&panelWindow);
    std::vector<WidgetView*> views;
    for (const auto& w : panel) {
        views.push_back(new WidgetView(w, data, style));
        layout->addWidget(views.back());
    }
    panelWindow.adjustSize();
    QImage backing(panelWindow.size() * 2, QImage::Format_ARGB32_Premultiplied);
    backing.setDevicePixelRatio(2);
    for (auto _ : state) {
        QImage strip = renderStatusStrip(status, *data, style, 2.0);
        benchmark::DoNotOptimize(strip.constBits());
        // A beat rebuilds every panel widget from the data and repaints the window.
        for (auto* v : views)
            v->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        backing.fill(Qt::transparent);
        panelWindow.render(&backing);
    }
    state.counters["coreFractionAt1Hz"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StatusStripAndFullPanel)->Unit(benchmark::kMillisecond);

// What a beat costs a tray item whose values did not change: the display keys of a ten-widget strip, compared
// instead of drawing the strip again.
void BM_UnchangedStatusBeat(benchmark::State& state)
{
    installWidgetKinds();
    const auto data = makeSampleWidgetData(WidgetSample::typical);
    const auto status = tenStatusWidgets();
    const auto views = makeWidgetKindViews();
    auto& factory = *views;
    QString last;
    for (auto _ : state) {
        QString key;
        for (const auto& w : status)
            key += factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::light);
        benchmark::DoNotOptimize(key == last);
        last = std::move(key);
    }
    state.counters["coreFractionAt1Hz"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnchangedStatusBeat)->Unit(benchmark::kMicrosecond);

} // namespace
