#pragma once
// Everything a monitor widget can show, with the texts and formats of each statistic, and the two small values
// that widget models persist: which statistics (and indexes) a widget shows, and its title settings.
#include "mavrel/monitor/data/WidgetVocabulary.h"
#include "mavrel/sensors/SensorVocabulary.h"

#include <array>
#include <map>
#include <set>

namespace mavrel {

// 0–30 measured quantities, 31–45 the sensors of each sensor group, 46–60 the group averages, 61 the fans.
enum class WidgetStatistic : uint8_t {
    cpuUsage, cpuSystemUsage, cpuUserUsage, cpuCore,
    memoryPressure, memorySwapFile, ramWired, ramActive, ramCompressed, ramAvailable,
    processCPUUsage, processRAMUsage, processRAMRealUsage, processEnergyUsage,
    gpuUsage, gpuTemperature, gpuMemoryUsage, gpuCoreClock, gpuMemoryClock, gpuPowerUsage,
    storageUsage, batteryCharge, batteryHealth, batteryCycles,
    uptime, sleepTime, wakeTime, sleepReason, wakeReason, networkService, networkInterface,
    socTemperatureSensor, cpuTemperatureSensor, gpuTemperatureSensor, logicBoardTemperatureSensor,
    storageTemperatureSensor, memoryTemperatureSensor, batteryTemperatureSensor, palmRestTemperatureSensor,
    thunderboltTemperatureSensor, psuTemperatureSensor, enclosureTemperatureSensor, ambientTemperatureSensor,
    screenTemperatureSensor, airportTemperatureSensor, opticalDriveTemperatureSensor,
    socGroupTemperatureSensor, cpuGroupTemperatureSensor, gpuGroupTemperatureSensor, logicBoardGroupTemperatureSensor,
    storageGroupTemperatureSensor, memoryGroupTemperatureSensor, batteryGroupTemperatureSensor,
    palmRestGroupTemperatureSensor, thunderboltGroupTemperatureSensor, psuGroupTemperatureSensor,
    enclosureGroupTemperatureSensor, ambientGroupTemperatureSensor, screenGroupTemperatureSensor,
    airportGroupTemperatureSensor, opticalDriveGroupTemperatureSensor,
    fanSpeed,
};

namespace widgetStatistic {
constexpr int count = 62;
const std::array<WidgetStatistic, count>& allCases();
QString rawValue(WidgetStatistic s);
std::optional<WidgetStatistic> fromRawValue(const QString& raw); // exact, case-sensitive
QString title(WidgetStatistic s);          // the label inside a widget of its kind
QString localizedName(WidgetStatistic s);  // the stand-alone name
std::optional<QString> shortTitle(WidgetStatistic s);
std::optional<QString> symbol(WidgetStatistic s);
std::optional<WidgetDataFormat> format(WidgetStatistic s);
// The title of the entry at a zero-based index ("Core #1" for 0), for the statistics that number their entries.
std::optional<QString> indexedTitle(WidgetStatistic s, int index);
// The lists of the busiest processes, one row per process.
constexpr std::array<WidgetStatistic, 4> processLists{WidgetStatistic::processCPUUsage, WidgetStatistic::processRAMUsage,
                                                      WidgetStatistic::processRAMRealUsage, WidgetStatistic::processEnergyUsage};
bool isProcessList(WidgetStatistic s);
} // namespace widgetStatistic

void to_json(tolvane::Json& j, WidgetStatistic s);
void from_json(const tolvane::Json& j, WidgetStatistic& s);

// The statistics of the sensors of a group, and of the group's average.
WidgetStatistic temperatureStatistic(SensorGroup group);
WidgetStatistic groupTemperatureStatistic(SensorGroup group);

// Which statistics a widget shows, each with the indexes of its entries; an empty index set means every entry.
struct WidgetStatisticsSet {
    std::map<WidgetStatistic, std::set<int>> entries;

    WidgetStatisticsSet() = default;
    explicit WidgetStatisticsSet(std::map<WidgetStatistic, std::set<int>> e) : entries(std::move(e)) {}
    // Every statistic with an empty index set.
    static WidgetStatisticsSet of(std::initializer_list<WidgetStatistic> statistics);
    static WidgetStatisticsSet of(const std::set<WidgetStatistic>& statistics);

    bool contains(WidgetStatistic s) const { return entries.count(s) != 0; }
    // Whether the entry at an index of a statistic is selected.
    bool selects(WidgetStatistic s, int index) const;
    bool operator==(const WidgetStatisticsSet&) const = default;
};

// {"entries": [statistic, [indexes], statistic, [indexes], …]}
void to_json(tolvane::Json& j, const WidgetStatisticsSet& s);
void from_json(const tolvane::Json& j, WidgetStatisticsSet& s);

// Whether and how a widget shows its title. Members a later version adds are kept for writing back.
class WidgetTitleSettings {
public:
    bool showTitle = true;
    QString customTitle;

    WidgetTitleSettings() = default;
    WidgetTitleSettings(bool showTitle, QString customTitle = {}, bool customOverride = false)
        : showTitle(showTitle), customTitle(std::move(customTitle)), customOverride_(customOverride)
    {
    }

    bool customOverride() const { return customOverride_; }
    // Turning the override off empties the custom title first.
    void setCustomOverride(bool value)
    {
        if (!value)
            customTitle.clear();
        customOverride_ = value;
    }

    bool operator==(const WidgetTitleSettings& o) const
    {
        return showTitle == o.showTitle && customTitle == o.customTitle && customOverride_ == o.customOverride_;
    }

    tolvane::Json unknownMembers = tolvane::Json::object();

private:
    bool customOverride_ = false;
};

void to_json(tolvane::Json& j, const WidgetTitleSettings& s);
void from_json(const tolvane::Json& j, WidgetTitleSettings& s);

} // namespace mavrel
