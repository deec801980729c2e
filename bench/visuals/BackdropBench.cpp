// The cost of one backdrop frame at a page's size: the GL layers drawn and read back, then composited onto the page
// as the widget paints it. Run under a display (the software rasteriser under xvfb gives the worst case).
#include "mavrel/visuals/Pipelines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

namespace {

QApplication& backdropBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_visuals";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// Arguments: the layers (0 prism, 1 prism and blocks), the scale drawn at in percent.
void BM_BackdropFrame(benchmark::State& state)
{
    backdropBenchApp();
    using namespace mavrel::visuals;
    auto device = GLDevice::createDefault();
    if (!device) {
        state.SkipWithError("no GL: run under a display");
        return;
    }
    GLVisualView view(device);
    view.resize(900, 600);
    view.setRenderScale(double(state.range(1)) / 100.0);
    std::vector<std::shared_ptr<GLPipeline>> layers{PrismPipeline::make(device, {Qt::red, Qt::green, Qt::blue}, PrismStyle::center)};
    if (state.range(0) == 1)
        layers.push_back(std::make_shared<BlocksPipeline>(device));
    view.setup(layers);
    QImage page(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render();
        page.fill(Qt::lightGray);
        view.QWidget::render(&page, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_BackdropFrame)->Args({0, 100})->Args({1, 100})->Args({0, 50})->Args({1, 50})->Unit(benchmark::kMillisecond);

} // namespace
