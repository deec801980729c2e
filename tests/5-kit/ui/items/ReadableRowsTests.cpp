// The rows that cards stack and the benchmark result show their longest texts whole at the widths the default
// window gives them, in each desktop's sans font at each of its usual sizes: values never end in an ellipsis,
// descenders of "_" and "g" are not cut, and a value that arrives after an empty one gets its width. A row is as
// tall as it asks to be in the font (as the cards and lists give it), and short texts keep the sizes the rows
// were drawn for: a taller font makes the row taller, never its text smaller.
#include "DesktopFonts.h"
#include "TextFit.h"

#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/items/RowItems.h"
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/DeviceViews.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace mavrel::ui;
using mavrel::testing::DesktopFont;

namespace {

struct RowCase {
    const char* name;
    int width;
    // Makes the row at the width and the height it asks for, then applies its models in order (as a list reuses
    // a laid-out row).
    std::function<QWidget*(int)> make;
    // The labels whose texts fit across, with the sizes the row draws them at.
    std::vector<std::pair<std::function<QLabel*(QWidget*)>, double>> sized = {};
};

template <class View>
std::function<QWidget*(int)> rowWith(std::vector<typename View::Model> models)
{
    return [models](int width) {
        auto* v = new View;
        v->setAttribute(Qt::WA_DontShowOnScreen);
        v->resize(width, int(estimatedHeightOf<View>(width, &models.back())));
        v->show();
        for (const auto& m : models)
            v->setup(m);
        return static_cast<QWidget*>(v);
    };
}

template <class View>
std::function<QLabel*(QWidget*)> label(QLabel* View::*member)
{
    return [member](QWidget* w) { return static_cast<View*>(w)->*member; };
}

class ReadableRows : public ::testing::TestWithParam<DesktopFont> {};

} // namespace

TEST_P(ReadableRows, LongestValuesAreShownWhole)
{
    // The processor card's column beside its ring (a 360-point card) and its rows under it; the benchmark list's
    // rows in the default window (780 points less the list's insets); the disk pages' rows.
    const int column = 192, bottom = 328, benchmarkRow = 700, diskRow = 700;
    const RowCase cases[] = {
        {"load after no reading", column,
         rowWith<BlockChartWidgetView>({{QStringLiteral("Load"), QString(), std::nullopt, {}},
                                        {QStringLiteral("Load"), QStringLiteral("100\u2008%"), QStringLiteral("Package"), {}}}),
         {{label(&BlockChartWidgetView::titleLabel), 12}, {label(&BlockChartWidgetView::valueLabel), 12}}},
        {"long sensor name", column,
         rowWith<BlockChartWidgetView>({{QStringLiteral("Integrated GPU"), QStringLiteral("100\u2008°C"), QStringLiteral("Package"), {}}})},
        {"memory pressure", column,
         rowWith<DeviceBarWidgetView>({{QStringLiteral("Memory Pressure"), QStringLiteral("100\u2008%"), 1}})},
        {"swap", column, rowWith<DeviceBarWidgetView>({{QStringLiteral("Swap"), QStringLiteral("8 GB"), 0.2}}),
         {{label(&DeviceBarWidgetView::titleLabel), 12}, {label(&DeviceBarWidgetView::valueLabel), 12}}},
        {"swap of memory", column,
         rowWith<DeviceBarWidgetView>({{QStringLiteral("Swap"), QStringLiteral("819.2 MB of 4 GB"), 0.2}})},
        {"process with underscores", bottom,
         rowWith<DeviceBottomEntryView>({{QStringLiteral("gvfs_udisks2_vo"), QStringLiteral("999.9 MB"), nullptr}}),
         {{label(&DeviceBottomEntryView::leftLabel), 11}, {label(&DeviceBottomEntryView::rightLabel), 11}}},
        {"legend row", column,
         rowWith<ChartEntriesEntryView>({{QStringLiteral("Compressed"), QStringLiteral("819.2 MB"), ColorRef::accent()}}),
         {{label(&ChartEntriesEntryView::titleLabel), 11}, {label(&ChartEntriesEntryView::valueLabel), 11}}},
        {"nearly full volume", bottom,
         rowWith<StorageOverviewEntryView>({{QStringLiteral("Samsung SSD 990 PRO 4TB"), nullptr, 888'880'000'000ull, 999'990'000'000ull}}),
         {{label(&StorageOverviewEntryView::titleLabel), 13}}},
        {"benchmark result", benchmarkRow,
         rowWith<DiskBenchmarkResultViewItem>({{QStringLiteral("Samsung SSD 990 PRO 4TB"), nullptr, QStringLiteral("NVMe Internal"),
                                                7'450'000'000ull, 999'900'000ull, std::nullopt}})},
        {"partition", diskRow,
         rowWith<DiskChildViewItem>({{QStringLiteral("EFI System"), nullptr, QStringLiteral("Third party filesystem \u2022 nvme0n1p3"), 1,
                                      ColorRef::accent(), QStringLiteral("536.9 MB"), QStringLiteral("SHARED WITH 2 VOLUMES")}})},
        {"health value", diskRow,
         rowWith<SmartValueViewItem>({{QStringLiteral("Media and Data Integrity Errors"), QStringLiteral("Old age indicator"), QStringLiteral("0"),
                                       nullptr, nullptr, ColorRef::accent(), false, SmartValueViewItem::Model::Style::middle}})},
    };
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        for (const RowCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(points)) + " points");
            std::unique_ptr<QWidget> row(c.make(c.width));
            (void)row->grab();
            const QStringList cut = mavrel::testing::cutTexts(row.get());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            for (const auto& [labelOf, size] : c.sized)
                EXPECT_EQ(labelOf(row.get())->font().pointSizeF(), size) << labelOf(row.get())->text().toStdString();
        }
    }
}

TEST_P(ReadableRows, AGroupRowsCountAndSizeShowWholeInTheNarrowestList)
{
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        SCOPED_TRACE(std::to_string(int(points)) + " points");
        struct Case {
            const char* count;
            const char* size;
        };
        const Case cases[] = {{"1 items + package", "100 GB"},
                              {"12 items + package", "999.99 GB"},
                              {"123 items + package", "888.88 GB"},
                              {"4321 items + package", "987.65 TB"}};
        // The widest count and the widest size in this font, as the list finds them.
        std::vector<GroupResultViewItem::Model> models;
        for (const Case& c : cases)
            models.push_back({QString(), QString::fromUtf8(c.count), QString::fromUtf8(c.size), nullptr, Qt::Checked});
        std::vector<const GroupResultViewItem::Model*> listed;
        for (const auto& m : models)
            listed.push_back(&m);
        const auto [widestCount, widestSize] = GroupResultViewItem::widestSecondLine(listed);
        const QByteArray count = widestCount.toUtf8(), size = widestSize.toUtf8();
        const Case widest{count.constData(), size.constData()};
        auto rowAt = [](int width, const Case& c, const Case* fit) {
            auto row = std::make_unique<GroupResultViewItem>();
            row->setAttribute(Qt::WA_DontShowOnScreen);
            row->resize(width, int(GroupResultViewItem::fittedHeight()));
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
        // The widest cannot share the narrowest row's line in the widest of the faces (the narrower ones fit it).
        if (GetParam().family == QLatin1String("DejaVu Sans")) {
            const auto row = rowAt(narrowest, widest, nullptr);
            EXPECT_GT(row->valueLabel->geometry().top(), row->subtitleLabel->geometry().top());
        }
    }
}

// The hero card at the size a page gives it (the gallery's 212 × 260): under a title of two lines the detail and the
// description are whole, their descenders included; the picture gives up the height they need.
TEST_P(ReadableRows, TheHeroCardsLinesAreWholeUnderATwoLineTitle)
{
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        SCOPED_TRACE(std::to_string(int(points)) + " points");
        HeroViewItem hero;
        hero.setAttribute(Qt::WA_DontShowOnScreen);
        hero.resize(212, 260);
        hero.show();
        hero.setup({QStringLiteral("Understanding Drive Health"), QStringLiteral("ARTICLE"), QStringLiteral("Description, typography and spacing"), nullptr});
        (void)hero.grab();
        const QStringList cut = mavrel::testing::cutTexts(&hero);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(hero.titleLabel->heightForWidth(hero.width()), hero.titleLabel->height());
        EXPECT_LE(hero.descriptionLabel->geometry().bottom(), hero.rect().bottom());
        EXPECT_GT(hero.descriptionLabel->height(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, ReadableRows, ::testing::ValuesIn(mavrel::testing::desktopFonts()),
                         [](const ::testing::TestParamInfo<DesktopFont>& info) { return info.param.tag(); });
