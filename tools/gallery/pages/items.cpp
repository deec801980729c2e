// The collection items and drawn views: overview cards with typical, empty and long values, the simple items,
// bars, rings, block charts, info tables, the fan, the storage rows and the empty state.
#include "Gallery.h"

#include "mavrel/support/Assets.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/OverviewItems.h"
#include "mavrel/ui/items/RowItems.h"
#include "mavrel/ui/views/Speedometer.h"
#include "mavrel/ui/items/SimpleItems.h"
#include "mavrel/ui/views/Bars.h"
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/InfoTable.h"

#include <QLabel>
#include <QPointer>

#include <cmath>
#include <limits>

namespace gallery_items {

using namespace mavrel;
using namespace mavrel::ui;

// The markup is part of the test: a view that treats its text as rich text would show bold letters
// and lose the tags. The length also forces wrapping or eliding wherever it is used.
const QString longName = QStringLiteral("<b>Very long process name</b> with markup that must show as plain text, com.example.helper");
// NaN is unequal to everything, itself included, so code here has to test for it with
// std::isnan(). Within this namespace the name hides the library function nan().
const double nan = std::numeric_limits<double>::quiet_NaN();

// A page: cells placed in columns of the given width, each as tall as its estimate.
class ItemsPage : public QWidget {
public:
    // The number of columns must be from 1 to 4: place() divides by it, and y_ has four entries.
    // Widths are in pixels and leave out the margins of 16.
    explicit ItemsPage(int columns, int columnWidth) : columns_(columns), width_(columnWidth)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }
    // Creates an item, gives it the height estimated for this column width and only then fills it
    // with the model. Since the estimate decides the cell, a content that needs more than its
    // estimate shows up as clipped or crowded on the page.
    template <class Item>
    void addItem(const typename Item::Model& model)
    {
        auto* item = new Item(this);
        const double h = estimatedHeightOf<Item>(width_, &model);
        // Rounds to the nearest pixel instead of cutting off, so an estimate of 63.6 gives a cell
        // of 64.
        place(item, int(std::lround(h)));
        item->setup(model);
    }
    // For views that are not collection items and so have no estimate; the caller states the
    // height. Setting the parent hands the widget over to the page, which deletes it along with
    // itself.
    void addWidget(QWidget* w, int h)
    {
        w->setParent(this);
        place(w, h);
    }

private:
    // Cells go round the columns in the order they are added, whatever the heights. With three
    // columns of 380, cells 0 to 3 land at x = 16, 412, 808 and 16 again; if the first was 100
    // high, the fourth starts at y = 16 + 100 + 16 = 132. Adding a cell in the middle therefore
    // shifts all later ones to another column.
    void place(QWidget* w, int h)
    {
        const int column = count_++ % columns_;
        w->setGeometry(16 + column * (width_ + 16), y_[column], width_, h);
        y_[column] += h + 16;
    }
    int columns_, width_, count_ = 0;
    // The next free y of each column, starting below the top margin. The size of this array is
    // what limits the number of columns.
    int y_[4] = {16, 16, 16, 16};
};

// Makes a series that looks irregular but is the same on each run, so pictures can be compared.
// With seed 1 it begins 11, 48, 85, 21: the fourth is (3 * 37 + 11) % 101 = 122 % 101. For the
// non-negative seeds used here all values lie between 0 and 100. A count of 0 gives an empty
// series.
std::vector<int64_t> history(int n, int seed)
{
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back((i * 37 + seed * 11) % 101);
    return out;
}

ImageRef appIcon()
{
    return assetImage(Asset::Icons::processor, QSize(16, 16), QColor(120, 120, 128));
}

CPUOverviewViewItem::Model cpuSample(bool empty, bool longTexts)
{
    CPUOverviewViewItem::Model m;
    m.title = longTexts ? longName : QStringLiteral("Processor");
    m.icon = assetImage(Asset::Icons::processor, QSize(22, 22), colors::controlAccentColor());
    // The empty variant keeps its title and icon and leaves every other field at its default. It
    // is decided first, so with both flags set only the title is long.
    if (empty)
        return m;
    // The total is the sum of the two chart entries below, 30 and 12; change them together.
    m.lastUsagePercent = 42;
    m.chartEntries = {{QStringLiteral("System"), 30, ColorRef::fixedColor(QColor(255, 159, 10))},
                      {longTexts ? longName : QStringLiteral("User"), 12, ColorRef::accent()}};
    m.usageHistory = history(120, 1);
    m.temperature = longTexts ? 120 : 55;
    m.formattedTemperature = longTexts ? QStringLiteral("120 °C") : QStringLiteral("55 °C");
    // Five rows with falling shares, 9 down to 5 percent. Only the first takes the long name, so
    // one row shows the overflow and its neighbours show whether they keep their places.
    for (int i = 0; i < 5; ++i)
        m.appEntries.push_back({i == 0 && longTexts ? longName : QStringLiteral("process %1").arg(i + 1), appIcon(),
                                QStringLiteral("%1\u2008%").arg(9 - i)});
    return m;
}

GPUOverviewViewItem::Model gpuSample(bool empty, bool longTexts)
{
    GPUOverviewViewItem::Model m;
    m.title = longTexts ? longName : QStringLiteral("Integrated graphics");
    m.icon = assetImage(Asset::Icons::graphics, QSize(22, 22), colors::controlAccentColor());
    // Unlike the processor sample, this one has no early return: the three statistics are filled
    // in either way, and the empty variant differs in their values. The load is given as a whole
    // number with no fraction, the other two as a fraction with 0 in the number's place.
    m.usageStat = {QStringLiteral("Load"), empty ? 0 : 63, std::nullopt, empty ? QStringLiteral("0\u2008%") : QStringLiteral("63\u2008%")};
    m.temperatureStat = {QStringLiteral("Temperature"), 0, empty ? std::nullopt : std::optional<double>(0.61),
                         empty ? QStringLiteral("Unknown") : QStringLiteral("61 °C")};
    // When empty, the memory text is an empty string, whereas the temperature says "Unknown", so
    // both ways of having no value are seen on one card.
    m.memoryStat = {QStringLiteral("VRAM"), 0, empty ? std::nullopt : std::optional<double>(0.3), empty ? QString() : QStringLiteral("1.2 GB")};
    if (!empty)
        m.usageHistory = history(250, 3);
    return m;
}

RAMOverviewViewItem::Model ramSample(bool empty)
{
    RAMOverviewViewItem::Model m;
    // Set before the early return, so an empty card still has its free entry, with a share of 0
    // and no text. When filled, 37 completes the entries below to 100: 35 + 20 + 8 + 37. The sizes
    // agree too: 5.6 + 3.2 + 1.3 + 5.9 is 16 GB.
    m.freeEntry = {QStringLiteral("Free"), empty ? 0u : 37u, empty ? QString() : QStringLiteral("5.9 GB"), ColorRef::named(ColorRef::Role::barBackground)};
    if (empty)
        return m;
    m.barEntries = {{QStringLiteral("Pressure"), 28, QStringLiteral("28\u2008%"), ColorRef::accent()},
                    {QStringLiteral("Swap"), 5, QStringLiteral("412 MB"), ColorRef::accent()}};
    m.usageEntries = {{QStringLiteral("App"), 35, QStringLiteral("5.6 GB"), ColorRef::fixedColor(QColor(191, 90, 242))},
                      {QStringLiteral("Wired"), 20, QStringLiteral("3.2 GB"), ColorRef::fixedColor(QColor(100, 210, 255))},
                      {QStringLiteral("Compressed"), 8, QStringLiteral("1.3 GB"), ColorRef::fixedColor(QColor(255, 214, 10))}};
    m.appEntries = {{QStringLiteral("browser"), appIcon(), QStringLiteral("1.9 GB")}, {QStringLiteral("editor"), appIcon(), QStringLiteral("640 MB")}};
    return m;
}

StorageOverviewViewItem::Model storageSample(bool longTexts)
{
    const ImageRef drive = assetImage(Asset::Icons::diskImageIcon, QSize(32, 32), QColor(140, 140, 150));
    // Three cases in one card: ordinary amounts, a drive with no icon and both amounts 0, where a
    // ratio of the two has no value, and one whose first amount is larger than its second, 33
    // against 32 billion, so that a ratio goes past 1.
    return {{{longTexts ? longName : QStringLiteral("Samsung SSD 980 PRO 1TB"), drive, 612'000'000'000ull, 1'000'204'886'016ull},
             {QStringLiteral("Backup"), nullptr, 0, 0},
             {QStringLiteral("Full stick"), drive, 33'000'000'000ull, 32'000'000'000ull}}};
}

QWidget* overviewPage(bool empty, bool longTexts)
{
    // Three columns of 380 with four margins of 16 take 1204 pixels, which fits the 1220 given at
    // registration.
    auto* page = new ItemsPage(3, 380);
    page->addItem<CPUOverviewViewItem>(cpuSample(empty, longTexts));
    page->addItem<GPUOverviewViewItem>(gpuSample(empty, longTexts));
    page->addItem<RAMOverviewViewItem>(ramSample(empty));
    page->addItem<BatteryOverviewViewItem>(empty ? BatteryOverviewViewItem::Model{QStringLiteral("Battery"), {}, {}, {}, {}}
                                                 : BatteryOverviewViewItem::Model{longTexts ? longName : QStringLiteral("Battery"), 87, true, 92,
                                                                                  longTexts ? longName : QStringLiteral("1h 35m until fully charged")});
    page->addItem<StorageOverviewViewItem>(empty ? StorageOverviewViewItem::Model{} : storageSample(longTexts));
    // This card gets a default model in all variants, so its look does not depend on the two
    // flags.
    page->addItem<DeviceOverviewViewItem>(DeviceOverviewView::Model{});
    // The six cards above fill two rounds of the three columns, so these three placeholders come
    // last, one at the foot of each column.
    if (empty) {
        page->addItem<PlaceholderDeviceOverviewViewItem>({PlaceholderDeviceOverviewViewItem::PlaceholderStyle::large});
        page->addItem<PlaceholderDeviceOverviewViewItem>({PlaceholderDeviceOverviewViewItem::PlaceholderStyle::standard});
        page->addItem<PlaceholderStorageOverviewViewItem>({});
    }
    return page;
}

QWidget* barsPage()
{
    auto* page = new ItemsPage(2, 420);
    // The ends of the range, a value between them, one beyond the full bar and one that is not a
    // number.
    const double fractions[] = {0, 0.45, 1, 1.35, nan};
    for (double f : fractions) {
        auto* bar = new BarView;
        // Converting NaN to int is undefined in C++, so the label falls back to 0; 1.35 is
        // labelled 135. The comparison with 0.45 is exact, which holds because both sides come
        // from the same literal, and it gives the icon to that one bar.
        bar->setup({QStringLiteral("%1\u2008%").arg(std::isnan(f) ? 0 : int(f * 100)), f == 0.45 ? assetImage(Asset::Icons::tinySharpBolt, {12, 16}, Qt::black) : nullptr,
                    f, ColorRef::named(ColorRef::Role::systemGreen), std::nullopt});
        page->addWidget(bar, 20);
        // The same fraction again without label or icon. As each pass adds two cells to a page of
        // two columns, labelled bars stay on the left and plain ones on the right.
        auto* plain = new BarView;
        plain->setup({std::nullopt, nullptr, f, ColorRef::accent(), std::nullopt});
        page->addWidget(plain, 10);
    }
    auto ring = [&](std::vector<NSCircularBar::BarEntry> entries, std::optional<QString> value) {
        auto* bar = new NSCircularBar;
        bar->setup({QStringLiteral("CPU"), value, std::move(entries)});
        page->addWidget(bar, 120);
    };
    // The parts add up to the 75 percent written in the middle.
    ring({{0.25, ColorRef::named(ColorRef::Role::systemBlue)}, {0.5, ColorRef::named(ColorRef::Role::systemGreen)}}, QStringLiteral("75\u2008%"));
    // These parts already make 1.3 rounds before the last one, which is NaN, and there is no value
    // text. The drawing has to cope with both in the same ring.
    ring({{0.8, ColorRef::accent()}, {0.5, ColorRef::named(ColorRef::Role::systemGreen)}, {nan, ColorRef::accent()}}, std::nullopt);
    // No data, a short series and a long one. The percentage is kept in range by the remainder, so
    // 300 is shown as 98; a count of 0 also empties the title and the value, and only the longest
    // chart has the extra long text.
    for (int n : {0, 60, 300}) {
        auto* chart = new BlockChartWidgetView;
        chart->setup({n ? QStringLiteral("Load") : QString(), n ? QStringLiteral("%1\u2008%").arg(n % 101) : QString(),
                      n == 300 ? std::optional<QString>(longName) : std::nullopt, {history(n, n), ColorRef::accent()}});
        page->addWidget(chart, 63);
    }
    auto* huge = new NSBlockChartView;
    // The distance between the largest and the smallest 64-bit value does not fit in an int64_t,
    // so scaling by a plain subtraction would overflow here. The other entries add a negative
    // value and one above 100.
    huge->setup({{INT64_MAX, INT64_MIN, 120, -5, 55}, ColorRef::named(ColorRef::Role::systemGreen)});
    page->addWidget(huge, 29);
    return page;
}

QWidget* tablesPage()
{
    auto* page = new ItemsPage(2, 440);
    using T = InfoTableView;
    // Two groups of unequal length, five rows and two, with one value too long for its place and
    // one empty.
    const T::Model compact{{{{{QStringLiteral("Model"), QStringLiteral("Desktop 21,1")},
                              {QStringLiteral("Processor"), longName},
                              {QStringLiteral("Memory"), QStringLiteral("32 GB")},
                              {QStringLiteral("Serial"), QString()},
                              {QStringLiteral("Uptime"), QStringLiteral("1d 4h")}}},
                            {{{QStringLiteral("System"), QStringLiteral("Debian 12")}, {QStringLiteral("Kernel"), QStringLiteral("6.1.0")}}}},
                           T::Style::compact};
    // Only the style differs from the compact model, and the two tables are added one after the
    // other, so they stand side by side with the same content.
    T::Model standard = compact;
    standard.style = T::Style::standard;
    for (const T::Model& m : {compact, standard, T::Model{}}) {
        auto* table = new InfoTableView;
        table->setup(m);
        // The estimate is made for 440, which has to match the column width passed to the page
        // above. It is dereferenced unchecked, so it must have a value for all three models, the
        // empty one included. The lower bound of 20 keeps the empty table from getting a cell of
        // no height.
        page->addWidget(table, std::max(20, int(*T::estimatedHeight(440, m))));
    }
    auto* empty = new EmptyStateView;
    empty->setup({});
    page->addWidget(empty, 200);
    auto* emptyImage = new EmptyStateView;
    emptyImage->setup({QStringLiteral("No S.M.A.R.T data found"), longName, assetImage(Asset::Icons::healthBadgeIcon, {72, 72}, QColor(140, 140, 150))});
    page->addWidget(emptyImage, 240);
    for (int rpm : {0, 2400}) {
        auto* holder = new QWidget;
        // The fan is a child of a plain holder, and it is the holder that the page takes over and
        // places. Standstill and a running fan are both shown.
        auto* fan = new FanView(holder);
        fan->setup({rpm});
        page->addWidget(holder, 90);
    }
    return page;
}

QWidget* simplePage()
{
    // The cells use default models next to overlong ones, so each simple item is seen with too
    // little and too much to show.
    auto* page = new ItemsPage(2, 420);
    page->addItem<CollectionEntityViewItem>({QStringLiteral("Entity"), longName});
    page->addItem<CollectionEntityViewItem>({});
    page->addItem<ArticleViewItem>({QStringLiteral("Article"), longName + QStringLiteral(" ") + longName});
    page->addItem<SpacerViewItem>({24, true});
    using A = ActionViewItem::Action;
    // Two buttons in one item, the first with a style of its own and the second with the default;
    // the next item has a single one whose title is too long. The last field of each action is
    // left empty.
    page->addItem<ActionViewItem>({{A{QStringLiteral("Export firmware"), MavrelButtonView::Style::primary, {}}, A{QStringLiteral("Statistics"), {}, {}}}});
    page->addItem<ActionViewItem>({{A{longName, MavrelButtonView::Style::destructive, {}}}});
    page->addItem<GenericViewItem>({DataSetupableViewModel::make<InfoTableView>(
        QStringLiteral("info table"),
        InfoTableView::Model{{{{{QStringLiteral("Vendor"), QStringLiteral("0x8086")}}}, {{{QStringLiteral("Device"), QStringLiteral("0x9a49")}}}},
                             InfoTableView::Style::standard})});
    // A view the page keeps, shown by the embedding item and set up from the item's model; and one with no view.
    auto* embedded = new InfoTableView(page);
    page->addItem<ViewEmbeddingViewItem>(
        {embedded, DataSetupableViewModel::make<InfoTableView>(
                       QStringLiteral("embedded table"),
                       InfoTableView::Model{{{{{QStringLiteral("Embedded"), longName}}}}, InfoTableView::Style::standard})});
    page->addItem<ViewEmbeddingViewItem>({nullptr, DataSetupableViewModel::make<InfoTableView>(QStringLiteral("empty table"), InfoTableView::Model{})});
    return page;
}


QWidget* hardwarePage(bool empty)
{
    auto* page = new ItemsPage(2, 440);
    // A QPointer turns null by itself when the fan is deleted with its page, so no stale address
    // is kept between calls. Being static, it always refers to the fan of the page built last.
    static QPointer<FanView> fan;   // the page keeps one drawing per fan across models
    auto* fanOwner = new QWidget(page);
    // Children of a hidden widget are not shown, so the fan does not appear at the page's corner
    // on account of this owner.
    fanOwner->hide();
    fan = new FanView(fanOwner);
    BlockChartWidgetView::Model chart{QStringLiteral("Speed"), empty ? QString() : QStringLiteral("2400 RPM"),
                                      empty ? std::nullopt : std::optional<QString>(QStringLiteral("Max 5200 RPM")), {history(empty ? 0 : 90, 5), ColorRef::accent()}};
    page->addItem<FanViewItem>({fan, empty ? longName : QStringLiteral("Exhaust"), empty ? std::nullopt : std::optional<int64_t>(2400), chart});
    std::vector<DataSetupableViewModel> sensors;
    // The empty variant makes no passes and hands over an empty list. Otherwise the temperatures
    // are 40, 47, 54, 61 and 68, and each index serves as the seed, so no two charts look alike.
    for (int i = 0; i < (empty ? 0 : 5); ++i)
        sensors.push_back(DataSetupableViewModel::make<BlockChartWidgetView>(
            QStringLiteral("s%1").arg(i),
            BlockChartWidgetView::Model{i == 0 ? longName : QStringLiteral("Core %1").arg(i), QStringLiteral("%1 °C").arg(40 + i * 7), std::nullopt,
                                        {history(80, i), ColorRef::named(ColorRef::Role::systemGreen)}}));
    page->addItem<ModularBlockChartViewItem>({empty ? std::nullopt : std::optional<QString>(QStringLiteral("Processor")),
                                              empty ? nullptr : assetImage(Asset::Icons::processor, {22, 22}, colors::controlAccentColor()), sensors,
                                              empty ? std::nullopt : std::optional<QString>(QStringLiteral("52 °C"))});
    std::vector<double> values;
    // A smooth wave between 10 and 90. Dividing by 6.0 matters: with whole numbers the curve would
    // turn into steps six samples wide.
    for (int i = 0; i < (empty ? 0 : 60); ++i)
        values.push_back(std::sin(i / 6.0) * 40 + 50);
    page->addItem<LargeLineChartViewItem>({values, empty ? std::nullopt : std::optional<QString>(QStringLiteral("Operations (Read)")),
                                           empty ? std::nullopt : std::optional<QString>(longName), true, 100});
    // The longest title a statistic has: two lines beside the chart.
    page->addItem<LargeLineChartViewItem>({values, empty ? longName : QStringLiteral("Device Utilization At Current Power State"),
                                           empty ? QString() : QStringLiteral("The device's utilization at its current power state"), false, {}});
    const ImageRef drive = assetImage(Asset::Icons::storage, {144, 120}, QColor(140, 140, 150));
    auto* cards = new QWidget;
    auto* card = new CardViewItem(cards);
    // Two cards are set by hand in one holder: 212 + 16 + 212 is exactly the column width of 440.
    // A change of the page's width needs these positions changed as well.
    card->setGeometry(0, 0, 212, 230);
    card->setup({empty ? std::nullopt : std::optional<QString>(longName), QStringLiteral("1 TB"), empty ? nullptr : drive,
                 empty ? std::nullopt : std::optional<QString>(QStringLiteral("Benchmarking\u2026"))});
    auto* card2 = new CardViewItem(cards);
    card2->setGeometry(228, 0, 212, 230);
    // The roles are swapped against the first card: the long text is in the second line. The last
    // text is present but empty here, where the first card's empty variant has none at all, and
    // both should leave no gap or badge behind.
    card2->setup({QStringLiteral("Display"), empty ? std::nullopt : std::optional<QString>(longName), drive, QString()});
    page->addWidget(cards, 230);
    page->addItem<BadgeCardViewItem>({empty ? std::nullopt : std::optional<QString>(QStringLiteral("Health")), empty ? std::nullopt : std::optional<QString>(longName),
                                      {assetImage(Asset::Icons::healthBadgeIcon, {64, 64}, Qt::white), ColorRef::named(ColorRef::Role::systemGreen),
                                       ColorRef::fixedColor(QColor(20, 140, 60))}});
    auto* thumbs = new QWidget;
    auto* thumb = new LargeThumbnailViewItem(thumbs);
    // The two items differ in height, 180 and 260, so the holder below takes the larger one.
    thumb->setGeometry(0, 0, 212, 180);
    thumb->setup({empty ? std::nullopt : std::optional<QString>(QStringLiteral("Benchmark")), empty ? std::nullopt : std::optional<QString>(longName),
                  empty ? nullptr : assetImage(ImageAsset{"benchmark-thumbnail"}, {188, 112}, QColor(120, 120, 130))});
    auto* hero = new HeroViewItem(thumbs);
    hero->setGeometry(228, 0, 212, 260);
    hero->setup({empty ? std::nullopt : std::optional<QString>(longName), QStringLiteral("ARTICLE"), QStringLiteral("Description"),
                 assetImage(ImageAsset{"health-thumbnail"}, {212, 108}, QColor(52, 199, 89))});
    page->addWidget(thumbs, 260);
    // Both speeds are above the range of a signed 32-bit number but within an unsigned one, hence
    // the u suffix. The last field is left without a value in both variants.
    page->addItem<DiskBenchmarkResultViewItem>({empty ? QString() : longName, empty ? nullptr : drive,
                                                empty ? std::nullopt : std::optional<QString>(QStringLiteral("2026-12-16 14:03")),
                                                empty ? 0u : 3'210'000'000u, empty ? 0u : 2'450'000'000u, std::nullopt});
    return page;
}

QWidget* headerPage(bool empty)
{
    auto* page = new ItemsPage(1, 900);
    using T = InfoTableView;
    // With the empty flag the list stays empty, so the header is laid out without any table beside
    // it.
    std::vector<DataSetupableViewModel> accessories;
    if (!empty)
        accessories.push_back(DataSetupableViewModel::make<InfoTableView>(
            QStringLiteral("info table"),
            T::Model{{{{{QStringLiteral("Model"), QStringLiteral("Desktop 21,1")}, {QStringLiteral("Memory"), QStringLiteral("32 GB")}}},
                      {{{QStringLiteral("Serial"), QStringLiteral("-")}, {QStringLiteral("Kernel"), longName}}}},
                     T::Style::compact}));
    LargeEntityHeaderViewItem::Model m{empty ? std::nullopt : std::optional<QString>(longName),
                                       empty ? std::nullopt : std::optional<QString>(QStringLiteral("Desktop computer")),
                                       empty ? std::nullopt : std::optional<QString>(QStringLiteral("Debian 12")),
                                       empty ? nullptr : assetImage(Asset::Icons::monitor, {128, 128}, QColor(120, 120, 130)),
                                       empty ? std::nullopt : std::optional<QString>(QStringLiteral("8 GB")),
                                       empty ? std::nullopt : std::optional<QString>(QStringLiteral("VRAM")), accessories};
    auto* header = new LargeEntityHeaderViewItem;
    // The height is fixed at 170 and not estimated, so the long title has to manage within it. As
    // in addItem(), the widget gets its size before its content.
    page->addWidget(header, 170);
    header->setup(m);
    return page;
}

QWidget* rowsPage(bool empty)
{
    auto* page = new ItemsPage(1, 900);
    const ImageRef drive = empty ? nullptr : assetImage(Asset::Icons::storage, {32, 32}, QColor(120, 120, 130));
    // Each nesting level also carries a case of its own: level 0 has the sharing note, level 1 the
    // red colour, level 2 the long name. These three stay in the empty variant, which drops the
    // icon, the file system and the size.
    for (int level = 0; level < 3; ++level)
        page->addItem<DiskChildViewItem>({level == 2 ? longName : QStringLiteral("nvme0n1p%1").arg(level + 1), drive,
                                          empty ? std::nullopt : std::optional<QString>(QStringLiteral("ext4")), level,
                                          ColorRef::fixedColor(level == 1 ? QColor(255, 69, 58) : QColor(10, 132, 255)),
                                          empty ? std::nullopt : std::optional<QString>(QStringLiteral("512 GB")),
                                          level == 0 ? std::optional<QString>(QStringLiteral("SHARED WITH 2 VOLUMES")) : std::nullopt});
    using S = SmartValueViewItem::Model::Style;
    // One style per row, read with the same index as the loop below, so the array and the loop's
    // count of 4 have to change together. The first and last rows end the group, the two between
    // them join up.
    const S styles[] = {S::top, S::middle, S::middle, S::bottom};
    // The exceptions fall on different rows: row 1 has the long name, row 2 is grey instead of
    // green, and the flag before the style is set on the odd rows. The values run from 38 to 41.
    for (int i = 0; i < 4; ++i)
        page->addItem<SmartValueViewItem>({i == 1 ? longName : QStringLiteral("Temperature"), empty ? QString() : QStringLiteral("Composite sensor"),
                                           empty ? QString() : QStringLiteral("%1 °C").arg(38 + i), assetImage(Asset::Icons::healthBadgeIcon, {22, 22}),
                                           assetImage(Asset::Icons::checkmarkCircle, {20, 20}),
                                           ColorRef::named(i == 2 ? ColorRef::Role::systemGray : ColorRef::Role::systemGreen), i % 2 == 1, styles[i]});
    auto* battery = new BatteryBarView;
    // The last number follows from the first two: 3650 of 4520 is 80.75 percent, rounded to 81.
    battery->setup(empty ? BatteryBarView::Model{} : BatteryBarView::Model{3650, 4520, 5000, true, 81});
    page->addWidget(battery, int(BatteryBarView::height));
    return page;
}

QWidget* gaugesPage(bool finalValues)
{
    // Three gauges of 290 and four margins of 16 take 934 pixels, just within the registered width
    // of 940.
    auto* page = new ItemsPage(3, 290);
    const double values[] = {0, 1500, 5000};
    for (double v : values) {
        auto* gauge = new Speedometer;
        // A different heading for each gauge: none at 0, "Read" at 1500 and "Write" at 5000.
        gauge->setTitle(v == 0 ? std::nullopt : std::optional<QString>(v > 4000 ? QStringLiteral("Write") : QStringLiteral("Read")));
        // The same values go in by two routes, so the two registered pages can be compared: they
        // should end up with the same readings.
        if (finalValues) {
            gauge->setValue(v);
        } else {
            gauge->updateValue(v);
        }
        // Called after the value has been given, so that the picture shows the gauge at rest and
        // not on its way.
        gauge->finishAnimations();
        page->addWidget(gauge, 290);
    }
    return page;
}

// Runs during static initialisation, before a QApplication can be counted on, so the widgets and
// images are made inside the lambdas and not here.
const bool itemsRegistered = [] {
    const QString area = QStringLiteral("items");
    // The sizes are fixed by hand and must cover what the page lays out, as ItemsPage does not
    // resize itself to its cells. The widths follow from columns and margins, for example 2 * 440
    // + 48 = 928 within 940; a page that gains cells may need a larger height here.
    gallery::add({area, QStringLiteral("items-overview-cards"), QSize(1220, 900), [] { return overviewPage(false, false); }});
    gallery::add({area, QStringLiteral("items-overview-empty"), QSize(1220, 760), [] { return overviewPage(true, false); }});
    gallery::add({area, QStringLiteral("items-overview-long"), QSize(1220, 900), [] { return overviewPage(false, true); }});
    gallery::add({area, QStringLiteral("items-simple"), QSize(900, 520), [] { return simplePage(); }});
    gallery::add({area, QStringLiteral("views-bars-rings-charts"), QSize(900, 560), [] { return barsPage(); }});
    gallery::add({area, QStringLiteral("views-tables-empty-fan"), QSize(940, 720), [] { return tablesPage(); }});
    gallery::add({area, QStringLiteral("items-hardware-cards"), QSize(940, 1020), [] { return hardwarePage(false); }});
    gallery::add({area, QStringLiteral("items-hardware-empty"), QSize(940, 1020), [] { return hardwarePage(true); }});
    gallery::add({area, QStringLiteral("items-header"), QSize(940, 210), [] { return headerPage(false); }});
    gallery::add({area, QStringLiteral("items-header-empty"), QSize(940, 210), [] { return headerPage(true); }});
    gallery::add({area, QStringLiteral("items-disk-rows"), QSize(940, 620), [] { return rowsPage(false); }});
    gallery::add({area, QStringLiteral("items-disk-rows-empty"), QSize(940, 620), [] { return rowsPage(true); }});
    gallery::add({area, QStringLiteral("views-speedometers"), QSize(940, 330), [] { return gaugesPage(false); }});
    gallery::add({area, QStringLiteral("views-speedometers-final"), QSize(940, 330), [] { return gaugesPage(true); }});
    return true;
}();

} // namespace gallery_items
