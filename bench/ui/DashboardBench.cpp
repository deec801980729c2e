// One dashboard frame: new readings into a grid of overview cards (processor, two graphics processors, memory,
// battery, storage, a header table), laid out and painted into a window-sized image, on one core.
#include "mavrel/ui/items/OverviewItems.h"
#include "mavrel/ui/views/InfoTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

using namespace mavrel::ui;

namespace {

// Fills a window of cards with synthetic readings that depend on the frame number, places them by
// hand and renders the window into an image. Dashboard::frame does the update; the benchmarks then
// deliver posted events before any painting, so that pending layout work is finished first. One
// benchmark times update and painting together, the others time each half alone.
std::vector<int64_t> loads(int frame, int n)
{
    std::vector<int64_t> out;
    // Values stay within 0 to 100: i = 3 in frame 1 gives (111 + 11) % 101 = 21. A new frame
    // shifts the whole series, so the history differs from the previous one.
    for (int i = 0; i < n; ++i)
        out.push_back((i * 37 + frame * 11) % 101);
    return out;
}

struct Dashboard {
    // Declared before the pointers because members are initialised in declaration order and each
    // card takes the window as its parent. The window owns the cards and deletes them with itself,
    // so the struct needs no destructor.
    QWidget window;
    InfoTableView* header;
    CPUOverviewViewItem* cpu;
    GPUOverviewViewItem* gpus[2];
    RAMOverviewViewItem* ram;
    BatteryOverviewViewItem* battery;
    StorageOverviewViewItem* storage;

    Dashboard()
        : header(new InfoTableView(&window)), cpu(new CPUOverviewViewItem(&window)),
          gpus{new GPUOverviewViewItem(&window), new GPUOverviewViewItem(&window)}, ram(new RAMOverviewViewItem(&window)),
          battery(new BatteryOverviewViewItem(&window)), storage(new StorageOverviewViewItem(&window))
    {
        window.resize(1200, 900);
    }

    void frame(int f)
    {
        const QString p = QStringLiteral("\u2008%");
        header->setup({{{{{"Model", "Desktop"}, {"Processor", "8 cores"}, {"Memory", "32 GB"}, {"Serial", "-"}, {"Uptime", QString::number(f)}}},
                        {{{"System", "Debian 12"}, {"Kernel", "6.1"}}}},
                       InfoTableView::Style::compact});
        // This model is kept in a variable because the card's height is estimated from it again
        // further down.
        CPUOverviewViewItem::Model c{"Processor", nullptr, unsigned(f % 100), {{"System", 20, ColorRef::accent()}, {"User", unsigned(f % 60), ColorRef::accent()}},
                                     loads(f, 100), {}, 50.0 + f % 10, QString::number(50 + f % 10) + " °C"};
        for (int i = 0; i < 5; ++i)
            c.appEntries.push_back({QString("process %1").arg(i), nullptr, QString::number(9 - i) + p});
        cpu->setup(c);
        for (GPUOverviewViewItem* g : gpus)
            g->setup({"GPU", nullptr, {"Temperature", 60, 0.6, "60 °C"}, {"VRAM", 1, 0.3, "1 GB"}, {"Load", f % 100, {}, QString::number(f % 100) + p},
                      loads(f, 150), {}});
        ram->setup({{{"Pressure", unsigned(f % 50), "20" + p, ColorRef::accent()}, {"Swap", 5, "1 GB", ColorRef::accent()}},
                    {"Free", 30, "6 GB", ColorRef::accent()},
                    {{"App", 40, "6 GB", ColorRef::accent()}, {"Wired", 20, "3 GB", ColorRef::accent()}, {"Compressed", 10, "1 GB", ColorRef::accent()}},
                    {{"browser", nullptr, "2 GB"}, {"editor", nullptr, "1 GB"}}});
        battery->setup({"Battery", 80 + f % 20, true, 92, QString("1h %1m").arg(f % 60)});
        storage->setup({{{"System", nullptr, 400'000'000'000ull + uint64_t(f), 1'000'000'000'000ull}, {"Data", nullptr, 1, 2}}});
        // Grid: header across, then three columns of cards as tall as their estimates.
        const int colW = 376;
        header->setGeometry(16, 16, 1168, int(*InfoTableView::estimatedHeight(1168, {})) + 90);
        // Holds the next free top edge of each column. A card moves its column down by its height
        // plus a gap of 16, so the order of the place calls decides the stacking: the first
        // graphics card sits at 130, the second at 130 + 248 + 16 = 394.
        int y[3] = {130, 130, 130};
        auto place = [&](QWidget* w, int column, double h) {
            // Column 2 starts at 16 + 2 * 392 = 800 and ends at 1176, within the window's width of
            // 1200.
            w->setGeometry(16 + column * (colW + 16), y[column], colW, int(h));
            y[column] += int(h) + 16;
        };
        place(cpu, 0, *CPUOverviewViewItem::estimatedHeight(colW, c));
        place(gpus[0], 1, 248);
        place(gpus[1], 1, 248);
        place(ram, 2, 300);
        place(battery, 0, BatteryOverviewViewItem::height);
        place(storage, 2, *StorageOverviewViewItem::estimatedHeight(colW, {{{}, {}}}));
    }
};

void BM_DashboardFrame(benchmark::State& state)
{
    Dashboard d;
    QImage target(1200, 900, QImage::Format_ARGB32_Premultiplied);
    int f = 0;
    for (auto _ : state) {
        d.frame(++f);
        // No event loop runs here, so posted events have to be delivered explicitly before
        // rendering.
        QApplication::sendPostedEvents();   // pending layout requests
        d.window.render(&target);
        // constBits reads the pixels without detaching, so no copy of the image is added to the
        // measurement.
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DashboardFrame)->Unit(benchmark::kMillisecond);

// The two halves apart: new models and layout, then painting the unchanged cards.
void BM_DashboardUpdate(benchmark::State& state)
{
    Dashboard d;
    int f = 0;
    for (auto _ : state) {
        d.frame(++f);
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_DashboardUpdate)->Unit(benchmark::kMillisecond);

void BM_DashboardPaint(benchmark::State& state)
{
    Dashboard d;
    // A single update with its layout happens before timing, so the loop repaints cards whose
    // content no longer changes.
    d.frame(1);
    QApplication::sendPostedEvents();
    QImage target(1200, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        d.window.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DashboardPaint)->Unit(benchmark::kMillisecond);

} // namespace
