// One frame of a status bar holding every status component once, and one frame of a panel of charts fed
// 100-reading histories, each painted offscreen into an image.
#include "mavrel/monitor/components/Components.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace mavrel;
using namespace mavrel::components;

namespace {

// Reading i carries 0.5 + 0.45 sin(i / 7 + phase), so values stay within 0.05 to 0.95 and a wave
// takes about 44 readings: 100 of them show a little over two waves. The last field is the index i
// itself.
std::vector<Reading> history(int n, double phase)
{
    std::vector<Reading> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(std::nullopt, std::optional<float>(float(0.5 + 0.45 * std::sin(i / 7.0 + phase))), std::nullopt, double(i));
    return out;
}

// The phase shifts the curve, so entries made with different phases give their charts different
// shapes to draw.
std::shared_ptr<WidgetValueData> data(double phase)
{
    return WidgetValueData::create(WidgetStatistic::cpuUsage, QStringLiteral("CPU"), history(100, phase));
}

// Sizing and the image's allocation come before the loop, so an iteration times only clearing and
// painting. The host must have its whole layout by then.
void renderFrames(benchmark::State& state, QWidget& host)
{
    host.adjustSize();
    // adjustSize() may hold a top-level widget to a part of the screen; this asks for the full
    // size hint, still within any fixed width or height the caller set.
    host.resize(host.sizeHint());
    QImage frame(host.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Without this, translucent painting would build up over the frame before. The clearing is
        // part of the measured time.
        frame.fill(Qt::transparent);
        host.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_StatusBarFrame(benchmark::State& state)
{
    // The bar owns the layout and, through it, each added view, so all are freed when it leaves
    // scope.
    QWidget bar;
    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    for (auto style : allCases<StatusIndicatorStyle>())
        row->addWidget(new StatusIndicatorView(0.62f, QStringLiteral("62%"), style));
    row->addWidget(new StatusTitleLabel(QStringLiteral("RAM")));
    row->addWidget(new StatusValueLabel(QStringLiteral("12.5G")));
    row->addWidget(new StatusChartView(data(0)));
    for (auto style : allCases<StatusBarChartStyle>()) {
        // Eight entries with phases 0 to 7, made anew for each chart style.
        std::vector<std::shared_ptr<WidgetValueData>> cores;
        for (int i = 0; i < 8; ++i)
            cores.push_back(data(i));
        row->addWidget(new StatusBarChartView(TimestampedObservableArray<WidgetValueData>::create(cores), style));
    }
    bar.setFixedHeight(18);
    renderFrames(state, bar);
}
BENCHMARK(BM_StatusBarFrame)->Unit(benchmark::kMicrosecond);

void BM_PanelOfChartsFrame(benchmark::State& state)
{
    QWidget panel;
    // Less the margins of 10 on either side, this leaves 246 for each row.
    panel.setFixedWidth(266);
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    const auto readings = history(100, 0);
    column->addWidget(new PanelTitleHeaderView(QStringLiteral("CPU"), QStringLiteral("cpu"), PanelTitleAlignment::leading));
    column->addWidget(new PanelBarChart(readings));
    column->addWidget(new BlockChartInfoView(QStringLiteral("CPU Usage"), readings, QStringLiteral("62%")));
    for (int i = 0; i < 4; ++i)
        column->addWidget(new PanelBarIndicator(QStringLiteral("Core %1").arg(i + 1), std::nullopt, 0.2f * float(i + 1),
                                                QStringLiteral("%1%").arg(20 * (i + 1)), true));
    column->addWidget(new PanelContinuousGradientBarIndicator(QStringLiteral("CPU Die"), 54.0, QStringLiteral("54 °C"), true,
                                                              {Qt::blue, Qt::cyan, Qt::green, Qt::yellow, Qt::red}));
    column->addWidget(new PanelCircularBarChart(0.62, QStringLiteral("62%"), 40, 5, 1));
    renderFrames(state, panel);
}
BENCHMARK(BM_PanelOfChartsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
