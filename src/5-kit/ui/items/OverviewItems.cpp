/*
 * Turns readings of the processor, graphics processor, memory, battery and storage into dashboard
 * cards. For the first three, deviceModel translates the item's own model into the common
 * DeviceOverviewView::Model: a circular gauge, a list of widgets and, for processor and memory,
 * bottom rows, built by the helpers at the top under identifiers that stay the same between
 * readings. Battery and storage instead keep child widgets of their own, fill them in setup and
 * place them in resizeEvent, over a card background they paint themselves. Whole percentages
 * become fractions on the way, 1 being a full bar or ring.
 */
#include "mavrel/ui/items/OverviewItems.h"

#include "mavrel/Helpers.h"
#include "mavrel/NumberFormatting.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Assets.h"
#include "mavrel/support/TextMetrics.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

namespace {

// The fraction is passed on as it comes. Callers that hold whole percentages divide by 100 first,
// so 45 arrives as 0.45.
DataSetupableViewModel overviewBarWidget(QString identifier, QString title, QString value, double fraction)
{
    return DataSetupableViewModel::make<DeviceBarWidgetView>(std::move(identifier),
                                                             DeviceBarWidgetView::Model{std::move(title), std::move(value), fraction});
}

DataSetupableViewModel overviewLegend(std::vector<DataSetupableViewModel> rows)
{
    return DataSetupableViewModel::make<ChartEntriesWidgetView>(QStringLiteral("legend"), ChartEntriesWidgetView::Model{std::move(rows)});
}

// A row is known by its title, like the bar widgets: the legend keeps its row views from reading to reading and
// only sets their figures, where a new identifier each time would make every label anew each second.
DataSetupableViewModel overviewLegendRow(QString title, QString value, ColorRef color)
{
    // Copied before the call: title is moved from in the second argument, and the order in which
    // arguments are evaluated is not fixed, so naming it in both could yield an empty identifier.
    QString identifier = title;
    return DataSetupableViewModel::make<ChartEntriesEntryView>(std::move(identifier),
                                                               ChartEntriesEntryView::Model{std::move(title), std::move(value), color});
}

// Rows are known by their place (a row view is set up with whichever process ranks there): a fresh identifier
// each second would cost a random number per row and say nothing.
DataSetupableViewModel overviewBottomEntry(size_t place, QString left, QString right, ImageRef icon)
{
    return DataSetupableViewModel::make<DeviceBottomEntryView>(QStringLiteral("entry %1").arg(place),
                                                               DeviceBottomEntryView::Model{std::move(left), std::move(right), std::move(icon)});
}

} // namespace

// ----- Device card host -----

DeviceOverviewViewItem::DeviceOverviewViewItem(QWidget* parent) : QWidget(parent), deviceView(new DeviceOverviewView(this)) {}

void DeviceOverviewViewItem::resizeEvent(QResizeEvent*)
{
    deviceView->setGeometry(rect());
}

// ----- Processor -----

size_t qHash(const CPUOverviewViewItem::Model& m, size_t seed)
{
    // The inner call runs first and its result seeds the outer one. The loops below chain in the
    // same way, so the order of the entries counts as well as their content.
    seed = hashImage(m.icon, qHashMulti(seed, m.title, m.lastUsagePercent));
    for (const auto& e : m.chartEntries)
        seed = hashColor(e.color, qHashMulti(seed, e.title, e.percent));
    for (int64_t v : m.usageHistory)
        seed = qHash(v, seed);
    for (const auto& a : m.appEntries)
        seed = hashImage(a.icon, qHashMulti(seed, a.title, a.formattedValue));
    return hashOptional(m.formattedTemperature, hashOptional(m.temperature, seed));
}

// The widgets go in as load chart, temperature bar and legend. A reading of 72 degrees fills the
// bar to 0.72; with no reading the bar is empty and the text says unknown, so a missing sensor
// does not remove the widget.
DeviceOverviewView::Model CPUOverviewViewItem::deviceModel(const Model& m)
{
    DeviceOverviewView::Model out;
    out.title = m.title;
    out.icon = m.icon;
    out.circularBarData.title = QStringLiteral("CPU");
    out.circularBarData.value = percentageString(m.lastUsagePercent);
    // The legend below is built from these same entries, so each ring segment has a row in its
    // colour. An entry of 37 percent covers 0.37 of the ring.
    for (const ChartEntry& e : m.chartEntries)
        out.circularBarData.entries.push_back({double(e.percent) / 100, e.color});
    out.widgetViewModels.push_back(DataSetupableViewModel::make<BlockChartWidgetView>(
        QStringLiteral("usage"), BlockChartWidgetView::Model{Localized::dashboardLoad(), percentageString(m.lastUsagePercent), std::nullopt,
                                                             NSBlockChartView::Model{m.usageHistory, ColorRef::accent()}}));
    // Not clamped: 120 degrees reads as 1.2 and the bar's track cuts it.
    out.widgetViewModels.push_back(overviewBarWidget(QStringLiteral("temperature"), Localized::dashboardTemperature(),
                                                     m.formattedTemperature.value_or(Localized::generalUnknown()),
                                                     m.temperature ? finiteOrZero(*m.temperature) / 100 : 0.0));
    std::vector<DataSetupableViewModel> legend;
    for (const ChartEntry& e : m.chartEntries)
        legend.push_back(overviewLegendRow(e.title, percentageString(e.percent), e.color));
    out.widgetViewModels.push_back(overviewLegend(std::move(legend)));
    // The list's size before the push is the place of the new row, so the rows become "entry 0",
    // "entry 1" and so on.
    for (const AppEntry& a : m.appEntries)
        out.bottomWidgetModels.push_back(overviewBottomEntry(out.bottomWidgetModels.size(), a.title, a.formattedValue, a.icon));
    return out;
}

// ----- Graphics processor -----

size_t qHash(const GPUOverviewViewItem::Model& m, size_t seed)
{
    auto stat = [](const GPUOverviewViewItem::Statistic& s, size_t h) { return hashOptional(s.fraction, qHashMulti(h, s.title, s.value, s.formattedValue)); };
    seed = hashImage(m.icon, qHash(m.title, seed));
    // Read from the inside out: temperature, then memory, then usage, each result seeding the
    // next.
    seed = stat(m.usageStat, stat(m.memoryStat, stat(m.temperatureStat, seed)));
    for (int64_t v : m.usageHistory)
        seed = qHash(v, seed);
    for (const auto& s : m.bottomStats)
        seed = stat(s, seed);
    return seed;
}

DeviceOverviewView::Model GPUOverviewViewItem::deviceModel(const Model& m)
{
    DeviceOverviewView::Model out;
    out.title = m.title;
    out.icon = m.icon;
    out.circularBarData.title = Localized::dashboardLoad();
    out.circularBarData.value = m.usageStat.formattedValue;
    // One segment alone: a usage of 64 fills 0.64 of the ring, and the rest is left to the gauge's
    // track.
    out.circularBarData.entries.push_back({double(m.usageStat.value) / 100, ColorRef::accent()});
    // A statistic without a fraction leaves the bar empty but still shows its formatted text;
    // memory below does the same.
    out.widgetViewModels.push_back(overviewBarWidget(QStringLiteral("temperature"), m.temperatureStat.title, m.temperatureStat.formattedValue,
                                                     m.temperatureStat.fraction.value_or(0)));
    out.widgetViewModels.push_back(
        overviewBarWidget(QStringLiteral("memory"), m.memoryStat.title, m.memoryStat.formattedValue, m.memoryStat.fraction.value_or(0)));
    // A history 15 readings longer than historyShown skips its first 15; a shorter one skips none.
    // The comparison comes first because the unsigned subtraction would wrap to a huge number.
    const size_t skip = m.usageHistory.size() > historyShown ? m.usageHistory.size() - historyShown : 0;
    std::vector<int64_t> shown(m.usageHistory.begin() + std::ptrdiff_t(skip), m.usageHistory.end());
    out.widgetViewModels.push_back(DataSetupableViewModel::make<BlockChartWidgetView>(
        QStringLiteral("chart entries"), BlockChartWidgetView::Model{Localized::dashboardProcessor(), m.usageStat.formattedValue, std::nullopt,
                                                                     NSBlockChartView::Model{std::move(shown), ColorRef::accent()}}));
    return out;
}

// ----- Memory -----

size_t qHash(const RAMOverviewViewItem::Model& m, size_t seed)
{
    auto entry = [](const RAMOverviewViewItem::ValueEntry& e, size_t h) { return hashColor(e.color, qHashMulti(h, e.title, e.percent, e.formattedValue)); };
    for (const auto& e : m.barEntries)
        seed = entry(e, seed);
    // The + 1 marks where the bar entries end, as their number is not hashed.
    seed = entry(m.freeEntry, seed + 1);
    for (const auto& e : m.usageEntries)
        seed = entry(e, seed);
    for (const auto& a : m.appEntries)
        seed = hashImage(a.icon, qHashMulti(seed, a.title, a.formattedValue));
    return seed;
}

DeviceOverviewView::Model RAMOverviewViewItem::deviceModel(const Model& m)
{
    DeviceOverviewView::Model out;
    out.title = QStringLiteral("RAM");
    // The accent colour is resolved here and fixed in the image, so a change of accent shows only
    // once the model is built again.
    out.icon = assetImage(Asset::Icons::ramIcon, QSize(22, 22), ColorRef::accent().resolved());
    // Percentages of parts of one whole: the sum saturates rather than wraps.
    unsigned used = 0;
    // Entries of 45, 30 and 10 give 85, the figure in the middle of the ring. The free entry is
    // left out here and appears only in the legend.
    for (const ValueEntry& e : m.usageEntries)
        used = saturatingAdd(used, e.percent);
    out.circularBarData.title = QStringLiteral("RAM");
    out.circularBarData.value = percentageString(used);
    for (const ValueEntry& e : m.usageEntries)
        out.circularBarData.entries.push_back({double(e.percent) / 100, e.color});
    // The title serves as identifier too, so a bar is recognised from one reading to the next as
    // long as its title stays the same.
    for (const ValueEntry& e : m.barEntries)
        out.widgetViewModels.push_back(overviewBarWidget(e.title, e.title, e.formattedValue, double(e.percent) / 100));
    std::vector<DataSetupableViewModel> legend;
    for (const ValueEntry& e : m.usageEntries)
        legend.push_back(overviewLegendRow(e.title, e.formattedValue, e.color));
    // Added last, so that free memory closes the legend after the used parts.
    legend.push_back(overviewLegendRow(m.freeEntry.title, m.freeEntry.formattedValue, m.freeEntry.color));
    out.widgetViewModels.push_back(overviewLegend(std::move(legend)));
    for (const AppEntry& a : m.appEntries)
        out.bottomWidgetModels.push_back(overviewBottomEntry(out.bottomWidgetModels.size(), a.title, a.formattedValue, a.icon));
    return out;
}

// ----- Battery -----

size_t qHash(const BatteryOverviewViewItem::Model& m, size_t seed)
{
    seed = qHash(m.title, seed);
    seed = hashOptional(m.chargePercentage, seed);
    seed = hashOptional(m.isCharging, seed);
    // Present and missing health take different seeds, which sets a health of 0 apart from no
    // health at all.
    seed = m.healthPercentage ? qHash(*m.healthPercentage, seed + 1) : seed + 2;
    return hashOptional(m.remaining, seed);
}

BatteryOverviewViewItem::BatteryOverviewViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 14, 600, ColorRef::named(ColorRef::Role::label), 1)),
      healthLabel(makePlainLabel(this, 12, 600)),
      remainingLabel(makeLineLimitedLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel), 1)), barView(new BarView(this))
{
    // The battery's own strings can be long: one line each, ended with an ellipsis.
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    remainingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The size before any model is set; the height depends on the fonts and not on the texts.
    resize(300, int(fittedHeight()));
}

// Size and weight repeat those given to titleLabel in the constructor; change them together, or
// the line is measured for another font.
int BatteryOverviewViewItem::titleLineHeight() { return lineHeight(fontAt(14, 600), 22); }
// Measured with the font of healthLabel, the heavier of the two labels that share this line.
int BatteryOverviewViewItem::lastLineHeight() { return lineHeight(fontAt(12, 600), 18); }
// The 40 taken off is the 22 and 18 that the two lines count for in height; their real heights
// take its place. Lines of 25 and 20 make the card 5 taller.
double BatteryOverviewViewItem::fittedHeight() { return height - 40 + titleLineHeight() + lastLineHeight(); }

BarView::Model BatteryOverviewViewItem::barModel(const Model& m)
{
    // An unknown charge is shown as 0 percent with an empty bar.
    const int charge = m.chargePercentage.value_or(0);
    // The bolt needs a definite yes: an unknown charging state counts as not charging.
    ImageRef bolt = m.isCharging.value_or(false) ? assetImage(Asset::Icons::tinySharpBolt, QSize(12, 16), QColor(0, 0, 0)) : nullptr;
    return {percentageString(charge), std::move(bolt), double(charge) / 100, ColorRef::named(ColorRef::Role::systemGreen), std::nullopt};
}

void BatteryOverviewViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    // A dash stands for unknown health, while a health of 0 is still printed as a percentage.
    healthLabel->setText(m.healthPercentage ? percentageString(unsigned(*m.healthPercentage)) : QStringLiteral("-"));
    remainingLabel->setText(textOrEmpty(m.remaining));
    barView->setup(barModel(m));
    // The new health text may be wider or narrower, which moves the start of the remaining time
    // although the card's size is unchanged.
    resizeEvent(nullptr);
}

void BatteryOverviewViewItem::resizeEvent(QResizeEvent*)
{
    // 16 inset; title 22; bar 22 high; health and remaining on the last line.
    const int w = width();
    const int title = titleLineHeight(), lineH = lastLineHeight();
    titleLabel->setGeometry(16, 14, w - 32, title);
    // 8 below the title, which starts at 14. A title of 22 puts the bar at 44 to 66 and the last
    // line at 76.
    barView->setGeometry(16, 22 + title, w - 32, 22);
    const int healthW = healthLabel->sizeHint().width() + 4;
    // The last line as high as its font, so that descenders ("g" of "charged") stay whole.
    healthLabel->setGeometry(36, 54 + title, healthW, lineH);
    // Takes what the health text leaves, up to the right inset of 16. With healthW = 40 and a card
    // 300 wide it starts at 84 and is 200 wide; on a very narrow card the width stops at 0.
    remainingLabel->setGeometry(36 + healthW + 8, 54 + title, std::max(0, w - 16 - (36 + healthW + 8)), lineH);
}

void BatteryOverviewViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The heart sits left of the health text, 16 to 30 against a text start of 36. Its height
    // repeats the 54 + title of resizeEvent, so the two must change together; in a line of 18 it
    // is set 2 lower to be centred.
    p.drawImage(QRectF(16, 54 + titleLineHeight() + (lastLineHeight() - 14) / 2, 14, 14), *assetImage(Asset::Icons::heartIconSmall, QSize(14, 14), ColorRef::accent().resolved()));
}

// ----- Storage -----

size_t qHash(const StorageOverviewViewItem::Model& m, size_t seed)
{
    for (const auto& e : m.entries)
        seed = qHash(e, seed);
    // The count goes in last, so that even an empty list adds something to the seed.
    return qHash(m.entries.size(), seed);
}

StorageOverviewViewItem::StorageOverviewViewItem(QWidget* parent) : QWidget(parent) {}

// Has to agree with resizeEvent: 18 above and below and 18 between rows. Three rows of 50 give 36
// + 36 + 150 = 222. The count is turned into a double first, so that no drives give n - 1 = -1 and
// a height of 18, where an unsigned count would wrap. The width plays no part.
std::optional<double> StorageOverviewViewItem::estimatedHeight(double, const Model& m)
{
    const double n = double(m.entries.size());
    return 36 + 18 * (n - 1) + n * StorageOverviewEntryView::fittedHeight();
}

void StorageOverviewViewItem::setup(const Model& m)
{
    // The rows shown stay and take the new figures; only a change in the number of drives adds or removes one.
    while (rows_.size() > m.entries.size()) {
        // Rows belong to places and not to drives: when the first drive goes, the last row is
        // deleted and the others take over the figures that moved up.
        delete rows_.back();
        rows_.pop_back();
    }
    // Noted before the loop, after which the two sizes are equal.
    const bool added = rows_.size() < m.entries.size();
    while (rows_.size() < m.entries.size()) {
        auto* row = new StorageOverviewEntryView(this);
        // A child made after its parent is on screen stays hidden until it is shown.
        row->show();
        rows_.push_back(row);
    }
    for (size_t i = 0; i < m.entries.size(); ++i)
        rows_[i]->setup(m.entries[i]);
    // Only new rows lack a geometry; after a removal the remaining ones are already in their
    // places.
    if (added)
        resizeEvent(nullptr);
}

void StorageOverviewViewItem::resizeEvent(QResizeEvent*)
{
    int y = 18;
    for (StorageOverviewEntryView* row : rows_) {
        const int h = int(StorageOverviewEntryView::fittedHeight());
        row->setGeometry(16, y, width() - 32, h);
        // The next row starts 18 below this one; rows of 50 stand at 18, 86 and 154.
        y += h + 18;
    }
}

void StorageOverviewViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Just the card behind the rows, which are child widgets and so are drawn on top of it.
    BackgroundView::paintCardLook(p, rect());
}

} // namespace mavrel::ui
