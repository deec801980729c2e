#include "mavrel/pages/Sections.h"

#include "PageSupport.h"

#include "mavrel/Helpers.h"
#include "mavrel/NumberFormatting.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Assets.h"
#include "mavrel/ui/collection/SectionLayouts.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace mavrel::pages {

using namespace mavrel::ui;

namespace {

QString unknownText() { return Localized::generalUnknown(); }
// A fact the firmware leaves blank reads as unknown, like one it does not give.
QString factText(const std::optional<QString>& v) { return v && !v->trimmed().isEmpty() ? *v : unknownText(); }
QString factText(const QString& v) { return factText(std::optional<QString>(v)); }

// The five rows of the compact table (18 each) begin 82 points down, under the title and system lines, and end
// at 172: a header 166 high would cut the last row in half.
constexpr double dashboardHeaderHeight = 186;

unsigned dashPercent(double fraction) { return checkedIntegral<unsigned>(finiteOrZero(fraction) * 100); }

} // namespace

unsigned roundedPercent(double fraction)
{
    return checkedIntegral<unsigned>(std::round(std::max(0.0, finiteOrZero(fraction)) * 100));
}

namespace {

QString memoryBytes(uint64_t bytes)
{
    return byteString(bytes, tolvane::ByteCountFormatter::useAll, tolvane::ByteCountFormatter::CountStyle::memory, false);
}

ColorRef blendedBlue()
{
    const QColor blue = ColorRef::named(ColorRef::Role::systemBlue).resolved();
    const QColor teal(48, 176, 199);
    return ColorRef::fixedColor(QColor::fromRgbF(blue.redF() * 0.8 + teal.redF() * 0.2, blue.greenF() * 0.8 + teal.greenF() * 0.2,
                                                 blue.blueF() * 0.8 + teal.blueF() * 0.2));
}
ColorRef systemPink() { return ColorRef::fixedColor(QColor(255, 45, 85)); }

ColorRef ramColor(RAMUsageSample::UsageType t)
{
    using T = RAMUsageSample::UsageType;
    switch (t) {
    case T::wired: return blendedBlue();
    case T::active: return systemPink();
    case T::compressed: return ColorRef::fixedColor(QColor(255, 149, 0));
    case T::available: return ColorRef::named(ColorRef::Role::barBackground);
    default: return ColorRef::fixedColor(QColor(142, 142, 147));
    }
}

// Line drawings: in the text colour, like the other cards' pictures, so that they read in dark as in light.
ImageRef commandToolIcon() { return assetImage(Asset::Icons::commandToolIcon, QSize(18, 18), QGuiApplication::palette().color(QPalette::WindowText)); }

// A process of a desktop application shows that application's icon from the theme, in its own colours; any other
// process, or one whose icon the theme lacks, the command-line tool's. Drawn once per theme and name, so that a
// row built again each beat keeps its picture and is not repainted. A name the theme lacks is kept as none: the
// tool's picture follows the text colour, and assetImage keeps it per colour already.
ImageRef processIcon(const TaskInfo& info)
{
    if (info.icon.isEmpty() || info.icon.contains(QLatin1Char('/')))
        return commandToolIcon();
    static std::map<std::pair<QString, QString>, ImageRef> drawn;
    const auto key = std::make_pair(QIcon::themeName(), info.icon);
    if (auto it = drawn.find(key); it != drawn.end())
        return it->second ? it->second : commandToolIcon();
    ImageRef image;
    const QIcon icon = QIcon::fromTheme(info.icon);
    if (!icon.isNull()) {
        const QSize size(18, 18);
        QImage drawing(size * 2, QImage::Format_ARGB32_Premultiplied);
        drawing.setDevicePixelRatio(2);
        drawing.fill(Qt::transparent);
        QPainter p(&drawing);
        icon.paint(&p, QRect(QPoint(0, 0), size));
        p.end();
        image = makeImage(std::move(drawing));
    }
    // Applications come and go over a long session; a bound keeps their pictures from piling up.
    if (drawn.size() >= 256)
        drawn.clear();
    drawn.emplace(key, image);
    return image ? image : commandToolIcon();
}

std::optional<double> groupReading(const MachineState& s, SensorGroup g)
{
    const auto& readings = s.histories->sensorReportsCollector->groupTemperatureReadings;
    const auto it = readings.find(g);
    return it == readings.end() ? std::nullopt : it->second.last();
}

using GPUCollection = GPUReportCollector::GPUReportCollection;

GPUOverviewViewItem::Statistic gpuStatistic(const MachineState& s, GPUPerformanceStatisticType type, const GPUCollection* collection,
                                            const GPUDevice& gpu)
{
    using Stat = GPUOverviewViewItem::Statistic;
    std::optional<int64_t> v;
    if (collection)
        if (auto it = collection->statistics.find(type); it != collection->statistics.end())
            v = it->second.last();
    if (type == GPUPerformanceStatisticType::temperature && (!v || *v == 0))
        if (const auto t = gpuFallbackTemperature(s, gpu)) {
            const int64_t rounded = checkedIntegral<int64_t>(std::round(*t));
            return Stat{gpuPerformanceStatisticType::localizedTitle(type), rounded, *t / 100, gpuStatisticText(type, rounded, s.temperatureUnit)};
        }
    if (!v)
        return Stat{unknownText(), 0, std::nullopt, QStringLiteral("0") + percentSuffix};
    return Stat{gpuPerformanceStatisticType::localizedTitle(type), *v, double(*v) / 100, gpuStatisticText(type, *v, s.temperatureUnit)};
}

} // namespace

QString gpuStatisticText(GPUPerformanceStatisticType type, int64_t value, TemperatureUnitFormat unit)
{
    using T = GPUPerformanceStatisticType;
    switch (type) {
    case T::deviceUtilization: return QString::number(value) + percentSuffix;
    case T::coreClockMHz:
    case T::memoryClockMHz: return QString::number(value) + QStringLiteral(" MHz");
    case T::totalPower: return QString::number(value) + QStringLiteral(" W");
    case T::temperature: return TemperatureFormatter::string(double(value), TemperatureUnit::celsius, 0, unit);
    default: return QString::number(value);
    }
}

std::optional<QString> chargeTimeText(const Battery::Charge& charge)
{
    if (charge.fullyCharged)
        return QStringLiteral("Fully Charged");
    const std::optional<double> seconds = charge.isCharging ? charge.timeToFullSeconds : charge.timeToEmptySeconds;
    if (!seconds)
        return std::nullopt;
    // The system reports -1 (and other negatives) while it has no estimate yet: never a time.
    if (*seconds < 0 || !std::isfinite(*seconds))
        return QStringLiteral("Calculating...");
    const auto time = formatters::hourMinutesAbbreviated().string(*seconds);
    if (!time)
        return std::nullopt;
    return *time + (charge.isCharging ? QStringLiteral(" until fully charged") : QStringLiteral(" remaining"));
}

bool isDashboardService(const std::set<int>& services)
{
    using D = DaemonService;
    return containsAny(services, {D::battery, D::gpuUsage, D::ram, D::cpu, D::processCPUUsage, D::processRAMUsage, D::storageUsage});
}

InfoTableView::Model dashboardInfoTable(const MachineState& s)
{
    const auto& id = s.identity;
    InfoTableView::Model m;
    m.style = InfoTableView::Style::compact;
    m.columns.push_back({{{Localized::dashboardInfoModel(), factText(id.model)},
                          {Localized::dashboardInfoSerial(), factText(id.serialNumber)},
                          {Localized::dashboardInfoReleaseDate(), factText(id.releaseDate)},
                          {Localized::dashboardInfoManufactureDate(), factText(id.manufactureDate)},
                          {Localized::dashboardInfoOrigin(), factText(id.manufactureOrigin)}}});
    m.columns.push_back({{{Localized::dashboardInfoIdentifier(), factText(id.modelIdentifier)},
                          {Localized::dashboardInfoProcessor(), factText(id.cpuName)},
                          {Localized::dashboardInfoGraphics(), factText(s.primaryGPUName)},
                          {Localized::dashboardInfoMemory(), factText(id.ramSizeString)},
                          {Localized::dashboardInfoStorage(), s.internalStorageDescription}}});
    return m;
}

LargeEntityHeaderViewItem::Model dashboardHeader(const MachineState& s)
{
    LargeEntityHeaderViewItem::Model m;
    m.title = s.identity.modelName;
    m.subtitle = s.identity.osVersion;
    m.image = computerImage(s);
    m.sizeTitle = s.identity.manufactureTimeDescription;
    m.accessoryViews.push_back(DataSetupableViewModel::make<InfoTableView>(QStringLiteral("info table"), dashboardInfoTable(s)));
    return m;
}

std::optional<BatteryOverviewViewItem::Model> batteryCard(const MachineState& s)
{
    if (!s.battery)
        return std::nullopt;
    const Battery& b = *s.battery;
    BatteryOverviewViewItem::Model m;
    m.title = Localized::batteryTitle();
    m.chargePercentage = checkedIntegral<int>(double(b.charge.percentage.value_or(0.f) * 100.f));
    m.healthPercentage = checkedIntegral<uint8_t>(double(b.capacity.health.value_or(0.f) * 100.f));
    m.remaining = chargeTimeText(b.charge);
    m.isCharging = b.charge.isCharging;
    return m;
}

std::optional<StorageOverviewViewItem::Model> storageCard(const MachineState& s)
{
    StorageOverviewViewItem::Model m;
    const auto& reports = s.histories->storageReportsCollector->reports;
    for (const auto& d : s.drives) {
        const auto it = reports.find(d->id());
        if (it == reports.end())
            continue;
        const auto space = it->second.usageReports.last();
        if (!space)
            continue;
        // Used and its share as df counts them over the drive's file systems: blocks kept for root are neither used
        // nor available, so the row names used out of used + available, the whole its percentage and bar are of.
        // The row cuts the share to a whole percent, so a drive with one byte free never reads full.
        m.entries.push_back({d->name.value_or(unknownText()), driveImage(*d, QSize(40, 40)), space->used, space->usableTotal()});
    }
    if (m.entries.empty())
        return std::nullopt;
    return m;
}

std::optional<CPUOverviewViewItem::Model> cpuCard(const MachineState& s)
{
    const auto& h = *s.histories;
    const auto newestReport = h.cpuReports.last();
    if (!newestReport)
        return std::nullopt;
    const CPUUsageSample& total = (*newestReport)->total;
    CPUOverviewViewItem::Model m;
    m.title = s.identity.cpuName;
    m.icon = assetImage(Asset::Icons::processor, QSize(40, 40), QGuiApplication::palette().color(QPalette::WindowText));
    m.lastUsagePercent = dashPercent(total.usageFraction);
    // The load counts niced time (a niced build keeps the processor busy) and the card has two rows: nice goes
    // with User, as top's us + ni, and User is the rest of the load, so the rows add up to the figure in the ring.
    const unsigned system = std::min(m.lastUsagePercent, dashPercent(total.systemFraction));
    m.chartEntries = {{Localized::dashboardCpuSystem(), system, systemPink()},
                      {Localized::dashboardCpuUser(), m.lastUsagePercent - system, blendedBlue()}};
    m.usageHistory.reserve(h.cpuReports.elements.size());
    for (const auto& r : h.cpuReports.elements)
        m.usageHistory.push_back(checkedIntegral<int64_t>(finiteOrZero(r->total.usageFraction) * 100));
    if (const auto p = h.processCPUReports.last())
        for (size_t i = 0; i < (*p)->topTasks.size() && i < 5; ++i) {
            const auto& t = (*p)->topTasks[i];
            m.appEntries.push_back({t.info.name, processIcon(t.info), fractionPercentageString(t.usageFraction)});
        }
    m.temperature = groupReading(s, SensorGroup::cpu);
    if (!m.temperature)
        m.temperature = groupReading(s, SensorGroup::soc);
    m.formattedTemperature = m.temperature ? TemperatureFormatter::string(*m.temperature, TemperatureUnit::celsius, 0, s.temperatureUnit)
                                           : QStringLiteral("-");
    return m;
}

std::optional<RAMOverviewViewItem::Model> ramCard(const MachineState& s)
{
    const auto& h = *s.histories;
    const auto newestReport = h.ramReports.last();
    if (!newestReport)
        return std::nullopt;
    const RAMUsageReport& r = **newestReport;
    const ColorRef black = ColorRef::fixedColor(Qt::black);
    RAMOverviewViewItem::Model m;
    const unsigned pressure = roundedPercent(r.ramUsage.pressureFraction);
    m.barEntries = {{Localized::dashboardMemoryPressure(), pressure, percentageString(pressure), black}};
    // A machine without swap gets no swap bar, rather than one reading "Zero KB".
    if (r.swapUsage.total > 0)
        m.barEntries.push_back({Localized::dashboardMemorySwapFile(), dashPercent(r.swapUsage.fractionUsed), r.swapUsage.formattedValue, black});
    const auto values = r.ramUsage.allValues();
    using T = RAMUsageSample::UsageType;
    auto entry = [&](T t, unsigned percent) {
        const auto it = values.find(t);
        const uint64_t bytes = it == values.end() ? 0 : it->second.first;
        return RAMOverviewViewItem::ValueEntry{ramUsageType::localizedName(t), percent, memoryBytes(bytes), ramColor(t)};
    };
    auto fractionOf = [&](T t) {
        const auto it = values.find(t);
        return it == values.end() ? 0.0 : it->second.second;
    };
    for (T t : {T::wired, T::active, T::compressed})
        // Where nothing compresses memory the row is left out rather than shown as zero.
        if (t != T::compressed || r.ramUsage.compressedKnown)
            m.usageEntries.push_back(entry(t, dashPercent(fractionOf(t))));
    m.freeEntry = entry(T::available, dashPercent(fractionOf(T::available)));
    if (const auto p = h.processRAMReports.last())
        for (size_t i = 0; i < (*p)->memoryUsages.size() && i < 5; ++i) {
            const auto& u = (*p)->memoryUsages[i];
            m.appEntries.push_back({u.info.name, processIcon(u.info), memoryBytes(u.usageBytes)});
        }
    return m;
}

std::optional<double> gpuFallbackTemperature(const MachineState& s, const GPUDevice& gpu)
{
    std::optional<SensorSubgroup> subgroup;
    if (gpu.isLowPower)
        subgroup = SensorSubgroup::integratedGpu;
    else if (!gpu.isRemovable)
        subgroup = SensorSubgroup::gpuOne;
    if (subgroup)
        for (const auto& [group, subgroups] : s.sensors->subGroupedTemperatureSensors) {
            if (group != SensorGroup::gpu)
                continue;
            const auto it = subgroups.find(*subgroup);
            if (it != subgroups.end() && !it->second.empty()) {
                const auto& readings = s.histories->sensorReportsCollector->temperatureReadings;
                if (auto r = readings.find(it->second.front()); r != readings.end())
                    if (auto t = r->second.last())
                        return t;
            }
            break;
        }
    if (auto t = groupReading(s, SensorGroup::gpu))
        return t;
    if (s.identity.isAppleCPU)
        return groupReading(s, SensorGroup::cpu);
    return std::nullopt;
}

GPUOverviewViewItem::Model gpuCard(const MachineState& s, const GPUDevice& gpu)
{
    using T = GPUPerformanceStatisticType;
    const auto& reports = s.histories->gpuReportsCollector->reports;
    const auto it = reports.find(gpu.mtlDeviceID);
    const GPUCollection* c = it == reports.end() ? nullptr : &it->second;
    GPUOverviewViewItem::Model m;
    m.title = gpu.name;
    m.icon = gpuImage(gpu, QSize(40, 40));
    m.usageStat = gpuStatistic(s, T::deviceUtilization, c, gpu);
    const auto temperature = gpuStatistic(s, T::temperature, c, gpu);
    m.temperatureStat = {Localized::dashboardTemperature(), temperature.value, temperature.fraction,
                         temperature.value != 0 ? temperature.formattedValue : unknownText()};
    double memory = 0;
    if (c)
        if (auto u = c->usages.last())
            memory = finiteOrZero(u->memoryUsedFraction.value_or(0));
    m.memoryStat = {Localized::dashboardMemory(), 0, memory, percentageString(checkedIntegral<int64_t>(std::ceil(memory * 100)))};
    if (c)
        for (const auto& u : c->usages.elements)
            m.usageHistory.push_back(checkedIntegral<int64_t>(finiteOrZero(u.usageFraction) * 100));
    m.bottomStats = {gpuStatistic(s, T::coreClockMHz, c, gpu), gpuStatistic(s, T::memoryClockMHz, c, gpu)};
    return m;
}

QString dashboardHeaderIdentifier(const MachineState& s)
{
    // The collection keeps a cell whose identifier it has seen without setting it up again: the identifier carries
    // what the header shows, so a fact read later (the drives' total once they are read) replaces the cell.
    QStringList parts{QStringLiteral("header"), s.identity.modelName.value_or(QString()), s.identity.osVersion};
    for (const auto& column : dashboardInfoTable(s).columns)
        for (const auto& entry : column.entries)
            parts << entry.value;
    return QString::number(qHash(parts.join(QChar(0x1f))), 16).prepend(QStringLiteral("header-"));
}

QString batteryCardIdentifier(const BatteryOverviewViewItem::Model& m)
{
    return QStringLiteral("battery-%1-%2-%3-%4")
        .arg(m.chargePercentage.value_or(-1))
        .arg(m.healthPercentage ? int(*m.healthPercentage) : -1)
        .arg(m.isCharging ? int(*m.isCharging) : -1)
        .arg(m.remaining.value_or(QString()));
}


namespace {

// The processor and memory cards wait in the large form, with their bottom entries.
CellModelPtr placeholderDeviceCell(const QString& identifier)
{
    return CollectionViewCellModel::make<PlaceholderDeviceOverviewViewItem>({PlaceholderDeviceOverviewViewItem::PlaceholderStyle::large},
                                                                           {.identifier = identifier});
}

} // namespace

// Every card keeps one identifier from reading to reading, so that the screen configures the card it shows
// in place instead of making a new one each second.
std::vector<SectionPtr> dashboardSections(const MachineState& s)
{
    std::vector<CellModelPtr> header{
        CollectionViewCellModel::make<LargeEntityHeaderViewItem>(dashboardHeader(s), {.identifier = dashboardHeaderIdentifier(s)})};
    std::vector<CellModelPtr> cards;
    if (auto b = batteryCard(s))
        cards.push_back(CollectionViewCellModel::make<BatteryOverviewViewItem>(*b, {.identifier = batteryCardIdentifier(*b)}));
    if (auto m = storageCard(s))
        cards.push_back(CollectionViewCellModel::make<StorageOverviewViewItem>(*m, {.identifier = QStringLiteral("storage")}));
    else
        cards.push_back(CollectionViewCellModel::make<PlaceholderStorageOverviewViewItem>({}, {.identifier = QStringLiteral("storage placeholder")}));
    if (auto m = cpuCard(s))
        cards.push_back(CollectionViewCellModel::make<CPUOverviewViewItem>(*m, {.identifier = QStringLiteral("cpu")}));
    else
        cards.push_back(placeholderDeviceCell(QStringLiteral("cpu placeholder")));
    if (auto m = ramCard(s))
        cards.push_back(CollectionViewCellModel::make<RAMOverviewViewItem>(*m, {.identifier = QStringLiteral("ram")}));
    else
        cards.push_back(placeholderDeviceCell(QStringLiteral("ram placeholder")));
    for (const auto& g : s.gpus)
        if (g)
            cards.push_back(CollectionViewCellModel::make<GPUOverviewViewItem>(
                gpuCard(s, *g), {.identifier = QStringLiteral("gpu ") + QString::number(g->mtlDeviceID)}));
    return {std::make_shared<CollectionViewSection>(QStringLiteral("header"), std::move(header),
                                                    std::make_shared<FullWidthLayout>(dashboardHeaderHeight, false)),
            std::make_shared<CollectionViewSection>(QStringLiteral("dashboard"), std::move(cards), std::make_shared<DashboardLayout>(false))};
}

} // namespace mavrel::pages
