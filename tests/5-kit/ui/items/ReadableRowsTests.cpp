// The rows that cards stack and the benchmark result show their longest texts whole at the widths the default
// window gives them: values never end in an ellipsis, descenders of "_" and "g" are not cut, and a value that
// arrives after an empty one gets its width.
#include "TextFit.h"

#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/DeviceViews.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace mavrel::ui;

namespace {

struct RowCase {
    const char* name;
    int width;
    int height;
    // Makes the row at its size, then applies its models in order (as a list reuses a laid-out row).
    std::function<QWidget*(QSize)> make;
};

template <class View>
std::function<QWidget*(QSize)> rowWith(std::vector<typename View::Model> models)
{
    return [models](QSize size) {
        auto* v = new View;
        v->setAttribute(Qt::WA_DontShowOnScreen);
        v->resize(size);
        v->show();
        for (const auto& m : models)
            v->setup(m);
        return static_cast<QWidget*>(v);
    };
}

} // namespace

TEST(ReadableRows, LongestValuesAreShownWhole)
{
    // The processor card's column beside its ring (a 360-point card) and its rows under it; the benchmark list's
    // rows in the default window (780 points less the list's insets).
    const int column = 192, bottom = 328, benchmarkRow = 700;
    const RowCase cases[] = {
        {"load after no reading", column, 63,
         rowWith<BlockChartWidgetView>({{QStringLiteral("Load"), QString(), std::nullopt, {}},
                                        {QStringLiteral("Load"), QStringLiteral("100\u2008%"), std::nullopt, {}}})},
        {"long sensor name", column, 63,
         rowWith<BlockChartWidgetView>({{QStringLiteral("Integrated GPU"), QStringLiteral("100\u2008°C"), QStringLiteral("Package"), {}}})},
        {"memory pressure", column, 41,
         rowWith<DeviceBarWidgetView>({{QStringLiteral("Memory Pressure"), QStringLiteral("100\u2008%"), 1}})},
        {"swap of memory", column, 41,
         rowWith<DeviceBarWidgetView>({{QStringLiteral("Swap"), QStringLiteral("819.2 MB of 4 GB"), 0.2}})},
        {"process with underscores", bottom, 16,
         rowWith<DeviceBottomEntryView>({{QStringLiteral("gvfs_udisks2_vo"), QStringLiteral("999.9 MB"), nullptr}})},
        {"legend row", column, 16,
         rowWith<ChartEntriesEntryView>({{QStringLiteral("Compressed"), QStringLiteral("819.2 MB"), ColorRef::accent()}})},
        {"nearly full volume", bottom, 63,
         rowWith<StorageOverviewEntryView>({{QStringLiteral("Samsung SSD 990 PRO 4TB"), nullptr, 888'880'000'000ull, 999'990'000'000ull}})},
        {"benchmark result", benchmarkRow, 58,
         rowWith<DiskBenchmarkResultViewItem>({{QStringLiteral("Samsung SSD 990 PRO 4TB"), nullptr, QStringLiteral("NVMe Internal"),
                                                7'450'000'000ull, 999'900'000ull, std::nullopt}})},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> row(c.make(QSize(c.width, c.height)));
        (void)row->grab();
        const QStringList cut = mavrel::testing::cutTexts(row.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}
