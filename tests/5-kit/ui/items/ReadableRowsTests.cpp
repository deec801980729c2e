// The rows that cards stack and the benchmark result show their longest texts whole at the widths the default
// window gives them: values never end in an ellipsis, descenders of "_" and "g" are not cut, and a value that
// arrives after an empty one gets its width.
#include "TextFit.h"

#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/ListItems.h"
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

// A group row in the narrowest uninstaller list with a scroll bar (340 points less the list's insets of 70 and a
// scroll bar): a long count beside a size of hundreds of gigabytes shows both whole, the size under the count where
// the two cannot share a line; a wide row keeps them on one line. A row fitted for its list's widest texts is laid
// out as the widest row is.
TEST(ReadableRows, AGroupRowsCountAndSizeShowWholeInTheNarrowestList)
{
    struct Case {
        const char* count;
        const char* size;
    };
    const Case cases[] = {{"1 items + package", "100 GB"},
                          {"12 items + package", "999.99 GB"},
                          {"123 items + package", "888.88 GB"},
                          {"4321 items + package", "987.65 TB"}};
    const Case widest = cases[std::size(cases) - 1];
    auto rowAt = [](int width, const Case& c, const Case* fit) {
        auto row = std::make_unique<GroupResultViewItem>();
        row->setAttribute(Qt::WA_DontShowOnScreen);
        row->resize(width, int(GroupResultViewItem::height));
        row->show();
        row->setup({QStringLiteral("Scientific Calculator"), QString::fromUtf8(c.count), QString::fromUtf8(c.size), nullptr, Qt::Checked});
        if (fit)
            row->setSecondLineFit(QString::fromUtf8(fit->count), QString::fromUtf8(fit->size));
        return row;
    };
    const int narrowest = 256, wide = 480;
    for (const Case& c : cases)
        for (const Case* fit : {static_cast<const Case*>(nullptr), &widest}) {
            SCOPED_TRACE(std::string(c.count) + " / " + c.size + (fit ? " fitted for the widest" : ""));
            const auto row = rowAt(narrowest, c, fit);
            const QStringList cut = mavrel::testing::cutTexts(row.get());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            const QRect count = row->subtitleLabel->geometry(), size = row->valueLabel->geometry();
            EXPECT_FALSE(count.intersects(size));
            EXPECT_FALSE(count.intersects(row->titleLabel->geometry()));
            EXPECT_FALSE(size.intersects(row->titleLabel->geometry()));
            EXPECT_TRUE(row->rect().contains(count) && row->rect().contains(size));
            if (fit) {
                const auto widestRow = rowAt(narrowest, widest, nullptr);
                EXPECT_EQ(size.top(), widestRow->valueLabel->geometry().top());
                EXPECT_EQ(row->valueLabel->font().pointSizeF(), widestRow->valueLabel->font().pointSizeF());
            }
            const auto wideRow = rowAt(wide, c, fit);
            EXPECT_EQ(wideRow->subtitleLabel->geometry().top(), wideRow->valueLabel->geometry().top());
            EXPECT_TRUE(mavrel::testing::cutTexts(wideRow.get()).isEmpty());
        }
    // The widest cannot share the narrowest row's line.
    const auto row = rowAt(narrowest, widest, nullptr);
    EXPECT_GT(row->valueLabel->geometry().top(), row->subtitleLabel->geometry().top());
}
