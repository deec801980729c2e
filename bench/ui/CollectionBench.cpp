// Applying a snapshot of 10,000 rows (build, diff against the previous one, layout and placing what is visible) and
// scrolling a 10,000-row list by one frame's distance.
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

using namespace mavrel::ui;

namespace {

class Row : public QLabel {
    Q_OBJECT
public:
    struct Data {
        QString text;
        bool operator==(const Data&) const = default;
    };
    void setup(const Data& d) { setText(d.text); }
    static constexpr double height = 30;
};

std::vector<SectionPtr> rows(int count, int offset)
{
    std::vector<CellModelPtr> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(CollectionViewCellModel::make<Row>({QString::number(i + offset)}, {.identifier = QString::number(i + offset)}));
    // Estimated row heights: the layout reads every model's estimate on each pass.
    return {std::make_shared<CollectionViewSection>(QStringLiteral("rows"), std::move(items), std::make_shared<FullWidthLayout>())};
}

void ApplySnapshot10k(benchmark::State& state)
{
    CollectionView view;
    view.resize(800, 600);
    view.show();
    CollectionViewDataSource ds;
    ds.setup(&view);
    // Half the rows change identity between the two alternating updates.
    const auto a = rows(10000, 0);
    const auto b = rows(10000, 5000);
    bool flip = false;
    for (auto _ : state) {
        ds.updateSections(flip ? a : b);
        ds.flushPending();
        flip = !flip;
        benchmark::DoNotOptimize(view.visibleItemCount());
    }
    state.counters["widgets"] = view.itemWidgetCount();
}
BENCHMARK(ApplySnapshot10k)->Unit(benchmark::kMillisecond);

void ScrollFrame10k(benchmark::State& state)
{
    CollectionView view;
    view.resize(800, 600);
    view.show();
    CollectionViewDataSource ds;
    ds.setup(&view);
    ds.updateSections(rows(10000, 0));
    ds.flushPending();
    int y = 0;
    for (auto _ : state) {
        // About one frame of a quick fling.
        y = (y + 37) % (10000 * 30 - 600);
        view.scrollToY(y);
        benchmark::DoNotOptimize(view.visibleItemCount());
    }
    state.counters["widgets"] = view.itemWidgetCount();
}
BENCHMARK(ScrollFrame10k)->Unit(benchmark::kMicrosecond);

} // namespace

#include "CollectionBench.moc"
