// The collection items by their designed numbers: how the processor, graphics and memory cards map onto the
// device card, the heights of every card, and the simple items' rules for rows, hosts and buttons.
#include "mavrel/ui/items/OverviewItems.h"
#include "mavrel/ui/items/SimpleItems.h"
#include "mavrel/ui/views/ColoredViews.h"
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/Shimmer.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace mavrel::ui;

namespace {

// The percent sign follows a punctuation space, U+2008. Expected texts must use this constant,
// since an ordinary space looks much the same but would not compare equal.
const QString pct = QStringLiteral("\u2008%");

// Reads the boxed model back with its type. V has to be the view class the widget model was made
// for; most callers use the result without a null check.
template <class V>
const typename V::Model* dataOf(const DataSetupableViewModel& m)
{
    return unboxed<typename V::Model>(m.data);
}

// Builds a processor model of a chosen size. The first chart entry is 30 and the others 12, so an
// expected value shows which entry it came from. The temperature stays unset on purpose.
CPUOverviewViewItem::Model cpuModel(int chartEntries, int apps)
{
    CPUOverviewViewItem::Model m;
    m.title = "Processor";
    m.lastUsagePercent = 42;
    for (int i = 0; i < chartEntries; ++i)
        m.chartEntries.push_back({QString("E%1").arg(i), unsigned(i == 0 ? 30 : 12), ColorRef::accent()});
    for (int i = 0; i < apps; ++i)
        m.appEntries.push_back({QString("App %1").arg(i), nullptr, "3 %"});
    m.usageHistory = {10, 20, 30};
    return m;
}

} // namespace

TEST(CPUCard, MapsRingWidgetsAndBottomEntries)
{
    auto m = cpuModel(2, 0);
    const auto d = CPUOverviewViewItem::deviceModel(m);
    // The ring has the fixed title "CPU", not the model's title, "Processor".
    EXPECT_EQ(d.circularBarData.title, QString("CPU"));
    EXPECT_EQ(d.circularBarData.value, "42" + pct);
    ASSERT_EQ(d.circularBarData.entries.size(), 2u);
    // Chart entries are whole percentages and the ring wants fractions, so 30 becomes 0.3.
    EXPECT_DOUBLE_EQ(d.circularBarData.entries[0].fraction, 0.3);
    EXPECT_DOUBLE_EQ(d.circularBarData.entries[1].fraction, 0.12);
    ASSERT_EQ(d.widgetViewModels.size(), 3u);
    // Later checks reach the widgets by index, so their order is part of what is tested: usage,
    // temperature, then the legend.
    EXPECT_EQ(d.widgetViewModels[0].identifier, "usage");
    EXPECT_EQ(dataOf<BlockChartWidgetView>(d.widgetViewModels[0])->value, "42" + pct);
    EXPECT_EQ(d.widgetViewModels[1].identifier, "temperature");
    const auto* temp = dataOf<DeviceBarWidgetView>(d.widgetViewModels[1]);
    // A missing temperature keeps its row, with a text and an empty bar, so the card does not
    // change height when a reading comes or goes.
    EXPECT_EQ(temp->value, QString("Unknown"));
    EXPECT_EQ(temp->fraction, 0);
    const auto* legend = dataOf<ChartEntriesWidgetView>(d.widgetViewModels[2]);
    ASSERT_EQ(legend->entries.size(), 2u);
    EXPECT_EQ(dataOf<ChartEntriesEntryView>(legend->entries[1])->value, "12" + pct);
    EXPECT_TRUE(d.bottomWidgetModels.empty());
    m.temperature = 55;
    m.formattedTemperature = "55 °C";
    // Degrees are divided by 100, so 55 gives 0.55. The pointer is used in the same expression
    // that builds the model, so nothing has to outlive the statement.
    EXPECT_DOUBLE_EQ(dataOf<DeviceBarWidgetView>(CPUOverviewViewItem::deviceModel(m).widgetViewModels[1])->fraction, 0.55);
    m.temperature = 120;
    // The mapping does not clamp: 120 degrees gives 1.2, and whatever draws the bar receives a
    // fraction above 1.
    EXPECT_DOUBLE_EQ(dataOf<DeviceBarWidgetView>(CPUOverviewViewItem::deviceModel(m).widgetViewModels[1])->fraction, 1.2);
}

TEST(CPUCard, HeightFollowsLegendRowsAndApplications)
{
    // 332 and 192 with lines of 22 (title), 19, 22 and 16 (rows); a taller font's lines add to the column beside
    // the ring (where it is taller than the ring's 120) and to each application's row.
    const double title = DeviceOverviewView::titleLine() - DeviceOverviewView::titleArea;
    const double load = BlockChartWidgetView::fittedHeight(), temperature = DeviceBarWidgetView::fittedHeight();
    const double legendRow = ChartEntriesEntryView::fittedHeight(), app = DeviceBottomEntryView::fittedHeight();
    // The rows beside the ring without a legend: load and temperature, with one spacing for each.
    const double column = load + temperature + 2 * DeviceOverviewView::widgetSpacing;
    // The ring is 120 high, so the column counts just for what it has beyond that: a column of 130
    // would add 10, one of 110 nothing.
    EXPECT_EQ(*CPUOverviewViewItem::estimatedHeight(400, cpuModel(0, 0)), 192 + title + (std::max(120.0, column) - 120));
    // 332 already contains a column of 154, two legend rows and five applications. If the column
    // came to 160, the card would grow by 6, and application rows one point taller would add 5
    // more.
    EXPECT_EQ(*CPUOverviewViewItem::estimatedHeight(400, cpuModel(2, 5)),
              332 + title + (std::max(120.0, column + 2 * legendRow + 2) - 154) + 5 * (app - DeviceBottomEntryView::height));
}

TEST(CPUCard, TheSameModelKeepsTheCardsRowViews)
{
    CPUOverviewViewItem item;
    item.resize(400, 332);
    item.setup(cpuModel(2, 5));
    // The lists of views are taken before the second setup, so comparing them afterwards shows
    // whether the same widgets are still in place and in the same order.
    const auto widgets = item.deviceView->widgetViews();
    const auto bottoms = item.deviceView->bottomViews();
    item.setup(cpuModel(2, 5));
    EXPECT_EQ(item.deviceView->widgetViews(), widgets);
    EXPECT_EQ(item.deviceView->bottomViews(), bottoms);
    // Fewer applications must remove the surplus rows, not leave two old ones below.
    item.setup(cpuModel(2, 3));
    EXPECT_EQ(item.deviceView->bottomViews().size(), 3u);
}

TEST(GPUCard, ShowsTheLastHundredLoadsUnclamped)
{
    GPUOverviewViewItem::Model m;
    m.title = "GPU";
    m.usageStat = {"Load", 150, std::nullopt, "150" + pct};
    m.temperatureStat = {"Temperature", 60, std::nullopt, "60 °C"};
    m.memoryStat = {"VRAM", 1, 0.25, "1 GB"};
    // The history is 0 to 249, so each value equals its position. The last hundred start at 150,
    // which is what front() has to return.
    for (int i = 0; i < 250; ++i)
        m.usageHistory.push_back(i);
    const auto d = GPUOverviewViewItem::deviceModel(m);
    EXPECT_EQ(d.circularBarData.title, QString("Load"));
    EXPECT_DOUBLE_EQ(d.circularBarData.entries.at(0).fraction, 1.5);
    // The temperature stat has a value of 60 but no fraction, so its bar stays empty; nothing is
    // worked out from the value. The memory stat brings its own 0.25.
    EXPECT_EQ(dataOf<DeviceBarWidgetView>(d.widgetViewModels[0])->fraction, 0);
    EXPECT_EQ(dataOf<DeviceBarWidgetView>(d.widgetViewModels[1])->fraction, 0.25);
    const auto* chart = dataOf<BlockChartWidgetView>(d.widgetViewModels[2]);
    EXPECT_EQ(chart->title, QString("Processor"));
    ASSERT_EQ(chart->chartModel.values.size(), 100u);
    EXPECT_EQ(chart->chartModel.values.front(), 150);
    EXPECT_TRUE(d.bottomWidgetModels.empty());
    auto withStats = m;
    withStats.bottomStats.push_back({"Clock", 1, std::nullopt, "1 MHz"});
    // The bottom stats count in equality although the card does not show them, so a change in them
    // makes a different model with the same picture.
    EXPECT_NE(withStats, m);
    EXPECT_TRUE(GPUOverviewViewItem::deviceModel(withStats).bottomWidgetModels.empty());
    // The card has no height rule of its own here: it must agree with the device view's estimate
    // for the mapped model.
    EXPECT_EQ(*GPUOverviewViewItem::estimatedHeight(300, m), *DeviceOverviewView::estimatedHeight(300, d));
}

TEST(RAMCard, RingSumsTheUsedPartsAndTheFreePartEndsTheLegend)
{
    RAMOverviewViewItem::Model m;
    m.usageEntries = {{"App", 20, "2 GB", ColorRef::accent()}, {"Wired", 35, "3 GB", ColorRef::accent()}, {"Compressed", 8, "1 GB", ColorRef::accent()}};
    m.freeEntry = {"Free", 37, "3 GB", ColorRef::named(ColorRef::Role::systemGray)};
    auto d = RAMOverviewViewItem::deviceModel(m);
    EXPECT_EQ(d.title, QString("RAM"));
    // 20 + 35 + 8 = 63. The free 37 is left out of the sum and of the ring's three entries, but it
    // does get a legend row.
    EXPECT_EQ(d.circularBarData.value, "63" + pct);
    EXPECT_EQ(d.circularBarData.entries.size(), 3u);
    ASSERT_EQ(d.widgetViewModels.size(), 1u);
    const auto* legend = dataOf<ChartEntriesWidgetView>(d.widgetViewModels[0]);
    ASSERT_EQ(legend->entries.size(), 4u);
    EXPECT_EQ(dataOf<ChartEntriesEntryView>(legend->entries[3])->title, QString("Free"));
    // Bar entries come before the legend and use their title as identifier, so two bars and the
    // legend make three widgets.
    m.barEntries = {{"Pressure", 40, "40 %", ColorRef::accent()}, {"Swap", 10, "1 GB", ColorRef::accent()}};
    m.usageEntries.clear();
    d = RAMOverviewViewItem::deviceModel(m);
    // Without used parts the sum is 0 and the ring still shows a number.
    EXPECT_EQ(d.circularBarData.value, "0" + pct);
    ASSERT_EQ(d.widgetViewModels.size(), 3u);
    EXPECT_EQ(d.widgetViewModels[0].identifier, QString("Pressure"));
    EXPECT_DOUBLE_EQ(dataOf<DeviceBarWidgetView>(d.widgetViewModels[0])->fraction, 0.4);
}

TEST(BatteryCard, ChargeBarHealthAndRemaining)
{
    BatteryOverviewViewItem item;
    item.setup({"Battery", 87, true, 92, std::nullopt});
    // `auto` copies the model out of the bar view, so these checks read a fixed state and the copy
    // is taken again after the next setup.
    auto bar = *item.barView->model();
    EXPECT_EQ(bar.title, "87" + pct);
    EXPECT_DOUBLE_EQ(bar.fraction, 0.87);
    EXPECT_TRUE(bar.icon);
    EXPECT_EQ(bar.color, ColorRef::named(ColorRef::Role::systemGreen));
    EXPECT_EQ(item.healthLabel->text(), "92" + pct);
    // The same item is set up with no readings. The bar falls back to 0 and loses its icon, health
    // becomes a dash, and the remaining time becomes empty, so nothing of the first setup is left.
    item.setup({"Battery", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    bar = *item.barView->model();
    EXPECT_EQ(bar.title, "0" + pct);
    EXPECT_EQ(bar.fraction, 0);
    EXPECT_FALSE(bar.icon);
    EXPECT_EQ(item.healthLabel->text(), QString("-"));
    EXPECT_EQ(item.remainingLabel->text(), QString());
    // 109 with a title line of 22 and a last line of 18, more where the font needs it.
    EXPECT_EQ(estimatedHeightOf<BatteryOverviewViewItem>(10, nullptr),
              109 + (BatteryOverviewViewItem::titleLineHeight() - 22) + (BatteryOverviewViewItem::lastLineHeight() - 18));
}

TEST(StorageCard, HeightAndRowsFollowTheEntries)
{
    // Builds n disks whose names and first number follow their position, so an entry that is out
    // of place can be recognised.
    auto entries = [](int n) {
        StorageOverviewViewItem::Model m;
        for (int i = 0; i < n; ++i)
            m.entries.push_back({QString("Disk %1").arg(i), nullptr, uint64_t(i), 100});
        return m;
    };
    // For rows of 63; each row grows where the font needs it.
    const std::pair<int, double> cases[] = {{0, 18}, {1, 99}, {2, 180}, {3, 261}};
    for (auto [n, h] : cases)
        EXPECT_EQ(*StorageOverviewViewItem::estimatedHeight(999, entries(n)), h + n * (StorageOverviewEntryView::fittedHeight() - 63)) << n;
    StorageOverviewViewItem item;
    item.setup(entries(5));
    // Going from five entries to three drops the last two rows, and the third must show "Disk 2"
    // from the new model.
    item.setup(entries(3));
    ASSERT_EQ(item.rows().size(), 3u);
    EXPECT_EQ(item.rows()[2]->titleLabel->text(), QString("Disk 2"));
    auto reversed = entries(2);
    std::swap(reversed.entries[0], reversed.entries[1]);
    // The entries are the same in another order. Order is visible on the card, so it has to make
    // the models unequal.
    EXPECT_NE(reversed, entries(2));
}

TEST(ActionItem, ButtonsFollowTheActionsAndEqualityTakesTitlesOnly)
{
    using A = ActionViewItem::Action;
    // Titles match while the first action's style and callback differ. Since the models still
    // compare equal, a comparison alone cannot tell that a button now does something else.
    const ActionViewItem::Model one{{A{"Export", MavrelButtonView::Style::primary, [] {}}, A{"Stats"}}};
    const ActionViewItem::Model two{{A{"Export", MavrelButtonView::Style::destructive, {}}, A{"Stats"}}};
    EXPECT_EQ(one, two);
    EXPECT_EQ(qHash(one, 5), qHash(two, 5));
    EXPECT_EQ(ActionViewItem::buttonFrame({200, 32}, 32).width(), 160);
    // Wide items stop at a button of 300 and centre it: (800 - 300) / 2 = 250. At a width of 200
    // the button is 160.
    EXPECT_EQ(ActionViewItem::buttonFrame({800, 32}, 32), QRectF(250, 0, 300, 32));
    ActionViewItem item;
    item.setup(one);
    // Each setup replaces the buttons, first from two to one and then to none.
    item.setup({{A{"Only"}}});
    ASSERT_EQ(item.buttons().size(), 1u);
    item.setup({});
    EXPECT_TRUE(item.buttons().empty());
}

TEST(SimpleItems, HeightsAndHiddenLabels)
{
    EXPECT_EQ(*ArticleViewItem::estimatedHeight(10, {}), 200);
    // A height of zero is kept even when a separator is wanted; the separator adds no height of
    // its own.
    EXPECT_EQ(*SpacerViewItem::estimatedHeight(10, {0, true}), 0);
    EXPECT_EQ(*SpacerViewItem::estimatedHeight(10, {24, false}), 24);
    ArticleViewItem article;
    // One text is absent and the other empty, and both hide their label. A single space, used
    // below, already counts as text.
    article.setup({std::nullopt, QString()});
    EXPECT_TRUE(article.titleLabel->isHidden());
    EXPECT_TRUE(article.contentLabel->isHidden());
    article.setup({QString(" "), std::nullopt});
    EXPECT_FALSE(article.titleLabel->isHidden());
    SpacerViewItem spacer;
    spacer.setup({10, false});
    EXPECT_FALSE(spacer.separatorShown());
    spacer.setup({10, true});
    EXPECT_TRUE(spacer.separatorShown());
    CollectionEntityViewItem entity;
    entity.setup({});
    EXPECT_EQ(entity.titleLabel->text(), QString());
}

TEST(GenericItem, KeepsTheHostedViewWhileTheIdentifierStays)
{
    GenericViewItem item;
    // Counts how often the hosted view is configured, which separates "same view, updated" from
    // "new view".
    int configured = 0;
    auto model = [&](QString id, double fraction) {
        return GenericViewItem::Model{DataSetupableViewModel::make<DeviceBarWidgetView>(
            std::move(id), DeviceBarWidgetView::Model{"T", "V", fraction}, [&](DeviceBarWidgetView&) { ++configured; })};
    };
    item.setup(model("table", 0.1));
    QWidget* first = item.hostedView();
    const QPointer<QWidget> firstAlive(first);
    item.setup(model("table", 0.2));
    EXPECT_EQ(item.hostedView(), first);
    // Keeping the view does not skip its configuration: the new fraction has to get there, so the
    // callback runs for both setups.
    EXPECT_EQ(configured, 2);
    EXPECT_EQ(static_cast<DeviceBarWidgetView*>(first)->barView->model()->fraction, 0.2);
    item.setup(model("other", 0.3));
    // A new identifier gets a new view; the old one may be gone and its address taken again.
    EXPECT_TRUE(firstAlive.isNull() || firstAlive.data() != item.hostedView());
    // Equality leaves the identifier out and compares the hosted data, so equal models may still
    // ask for different views.
    EXPECT_EQ(model("a", 0.5), model("b", 0.5));
}

TEST(EmbeddingItem, AViewWithoutIdentifierIsEmbeddedAnewAndStaysTheOnlyChild)
{
    ViewEmbeddingViewItem item;
    auto* view = new DeviceBarWidgetView;
    const auto vm = DataSetupableViewModel::make<DeviceBarWidgetView>("x", DeviceBarWidgetView::Model{"T", "V", 0.5});
    item.setup({view, vm});
    // The same view is handed over twice, so the second setup meets a view that is already
    // embedded and must not wrap or add it again.
    item.setup({view, vm});
    EXPECT_EQ(item.hostedView(), view);
    // The search stays at the direct children, because the hosted view has child widgets of its
    // own that would be counted too.
    EXPECT_EQ(item.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(view->barView->model()->fraction, 0.5);
}

TEST(PlaceholderCards, HeightsEqualityAndTheSeparatorFollowTheStyle)
{
    using P = PlaceholderDeviceOverviewViewItem;
    // The extreme widths show that the height depends on the style alone; even a width of 0 does
    // not disturb it.
    for (double width : {0.0, 320.0, 1e6}) {
        EXPECT_EQ(*P::estimatedHeight(width, {P::PlaceholderStyle::large}), 284);
        EXPECT_EQ(*P::estimatedHeight(width, {P::PlaceholderStyle::standard}), 200);
    }
    EXPECT_EQ(estimatedHeightOf<PlaceholderStorageOverviewViewItem>(10, nullptr), 100);
    // The storage placeholder's model carries nothing, so two of them are equal and must hash
    // alike.
    EXPECT_EQ(PlaceholderStorageOverviewViewItem::Model{}, PlaceholderStorageOverviewViewItem::Model{});
    EXPECT_EQ(qHash(PlaceholderStorageOverviewViewItem::Model{}, 5), qHash(PlaceholderStorageOverviewViewItem::Model{}, 5));
    const P::Model large{P::PlaceholderStyle::large}, standard{P::PlaceholderStyle::standard};
    EXPECT_NE(large, standard);
    EXPECT_EQ(large, P::Model{P::PlaceholderStyle::large});
    // Unequal models may share a hash in general; this pins that the style does go into it.
    EXPECT_NE(qHash(large, 0), qHash(standard, 0));
    // The stored names: each style reads back from its own, nothing else is a style.
    for (auto [style, raw] : {std::pair{P::PlaceholderStyle::large, "large"}, {P::PlaceholderStyle::standard, "standard"}}) {
        EXPECT_EQ(P::rawValue(style), QString(raw));
        EXPECT_EQ(P::styleFromRaw(raw), style);
    }
    // Names are matched exactly: capitals, a trailing space and the empty text are all refused,
    // with no fallback to a default style.
    for (const char* unknown : {"", "Large", "small", "large "})
        EXPECT_FALSE(P::styleFromRaw(unknown)) << unknown;

    P item;
    item.setup(large);
    // A second setup with the same style must change nothing; the count of bars further down would
    // reveal blocks added twice.
    item.setup(large);
    EXPECT_TRUE(item.separatorShown());
    item.setup(standard);
    EXPECT_FALSE(item.separatorShown());
    item.setup(large);
    EXPECT_TRUE(item.separatorShown());
    // The widget rows are the kit's placeholder bars, two in either style and never more; the storage card has
    // none. Both shimmer from the start.
    EXPECT_EQ(item.findChildren<PlaceholderWidgetBarView*>().size(), 2);
    item.setup(standard);
    EXPECT_EQ(item.findChildren<PlaceholderWidgetBarView*>().size(), 2);
    // Neither card has been shown at this point, so shimmering does not wait for the widget to
    // appear.
    EXPECT_TRUE(item.shimmerView()->isShimmering());
    PlaceholderStorageOverviewViewItem storage;
    EXPECT_EQ(storage.findChildren<PlaceholderWidgetBarView*>().size(), 0);
    EXPECT_TRUE(storage.shimmerView()->isShimmering());
}

// The placeholders' blocks are the kit's coloured views: text blocks in the shimmer colour, bars in the bar
// colour, all rounded 4; a large device card has two more blocks (its bottom entries) than a standard one.
TEST(PlaceholderCards, BlocksAreColouredViews)
{
    using Role = ColorRef::Role;
    PlaceholderWidgetBarView bar;
    // The blocks are checked for a real size, so the bar needs a size of its own and has to be
    // laid out first.
    bar.resize(200, 36);
    bar.show();
    for (auto [view, role] : {std::pair{bar.titleView, Role::secondaryShimmer}, {bar.valueView, Role::secondaryShimmer}, {bar.barView, Role::barBackground}}) {
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->parentWidget(), &bar);
        EXPECT_EQ(view->backgroundColor(), std::optional(ColorRef::named(role)));
        EXPECT_EQ(view->cornerRadius(), 4);
        EXPECT_FALSE(view->geometry().isEmpty());
    }
    EXPECT_EQ(bar.barView->width(), 200);

    // Counts a card's visible blocks by colour role. It asks isHidden() and not isVisible(),
    // because these cards are never shown and isVisible() would be false for each child. Views
    // without a background are skipped, which also keeps the optional from being read when empty.
    auto shownBlocks = [](QWidget& card) {
        std::map<int, int> byRole;   // colour role → shown blocks
        for (auto* v : card.findChildren<ColoredView*>())
            if (!v->isHidden() && v->backgroundColor()) {
                EXPECT_EQ(v->cornerRadius(), 4);
                ++byRole[int(v->backgroundColor()->role)];
            }
        return byRole;
    };
    using P = PlaceholderDeviceOverviewViewItem;
    P device;
    device.resize(320, 284);
    device.setup({P::PlaceholderStyle::standard});
    // The map is not const, so that operator[] can be used: a missing role then reads as 0 and
    // fails the count with a plain number.
    auto standard = shownBlocks(device);
    // The same card is switched from standard to large, so the two additional blocks have to
    // appear on a card that is already built.
    device.setup({P::PlaceholderStyle::large});
    auto large = shownBlocks(device);
    // Title and two widget rows' title and value; two rows' bars.
    EXPECT_EQ(standard[int(Role::secondaryShimmer)], 5);
    EXPECT_EQ(standard[int(Role::barBackground)], 2);
    EXPECT_EQ(large[int(Role::secondaryShimmer)], 7);
    PlaceholderStorageOverviewViewItem storage;
    storage.resize(320, 100);
    auto blocks = shownBlocks(storage);
    // The storage card has a bar block of its own, although it contains no
    // PlaceholderWidgetBarView.
    EXPECT_EQ(blocks[int(Role::secondaryShimmer)], 3);
    EXPECT_EQ(blocks[int(Role::barBackground)], 1);
}
