/*
 * Describes the widget statistics through one constant table and gives them, and the settings
 * built on them, their JSON form. The enum value is the index into the table, so texts, symbols
 * and formats are read straight from a row, while the lookup from a raw string uses a map built
 * once from the same rows. JSON holds the raw strings, for a single statistic and inside a
 * WidgetStatisticsSet alike. The decoders of the set and of the title settings fill a local result
 * and assign it last, so a throw leaves the target as it was.
 */
#include "mavrel/monitor/data/WidgetStatistic.h"

#include "RawValueCoding.h"

#include "mavrel/strings/Localized.h"

#include <algorithm>

namespace mavrel {

namespace {

using Text = QString (*)();
using F = WidgetDataFormat;

// A catalogue text or a fixed one.
struct TextRef {
    Text lookup = nullptr;
    const char* fixed = nullptr;
    // The catalogue function runs at each call, not when the table is built, so the text is the
    // one the catalogue gives at that moment. One of the two pointers must be set; lookup wins if
    // both are.
    QString get() const { return lookup ? lookup() : QString::fromUtf8(fixed); }
};
constexpr TextRef fixed(const char* t) { return TextRef{nullptr, t}; }
constexpr TextRef key(Text t) { return TextRef{t, nullptr}; }

// One statistic's constant data. Raw is the name used in JSON, so changing it makes data encoded
// earlier unreadable under the new name.
struct StatisticRow {
    const char* raw;
    TextRef title;
    TextRef name;
    const char* shortTitle; // null: none
    const char* symbol;     // null: none
    int format;             // -1: none
};

// The format is stored as a plain int so that -1 can stand for no format, which the enum itself
// has no value for.
constexpr int fmt(F f) { return static_cast<int>(f); }

// The lambda captures nothing, so it converts to the plain function pointer that TextRef holds.
#define L(name) key([] { return Localized::name(); })

// Rows must stand in the order of the enum, because row indexes by value. A surplus row does not
// compile, but a missing one does: the last entry is then zero-filled, with a null raw name and
// format 0, which is not the -1 for none. SENSOR joins literals, so "SoC" gives the title "SoC"
// and the name "SoC Sensors"; the single and group rows of a sensor share these texts and differ
// only in raw name.
const StatisticRow rows[widgetStatistic::count] = {
    {"cpuUsage", L(panelStatisticUsage), L(panelStatisticCpuUsage), "CPU", "cpu", fmt(F::roundedPercent)},
    {"cpuSystemUsage", L(panelStatisticSystem), L(panelStatisticCpuSystemUsage), "CPU", "cpu", fmt(F::roundedPercent)},
    {"cpuUserUsage", L(panelStatisticUser), L(panelStatisticCpuUserUsage), "CPU", "cpu", fmt(F::roundedPercent)},
    {"cpuCore", L(panelStatisticCore), L(panelStatisticCore), "CPU", "cpu", fmt(F::roundedPercent)},
    {"memoryPressure", fixed("Pressure"), L(panelStatisticMemoryPressure), "RAM", "memorychip", fmt(F::roundedPercent)},
    {"memorySwapFile", L(panelTitleOptionSwapFile), L(panelTitleOptionSwapFile), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"ramWired", L(panelStatisticWired), L(panelStatisticRamWired), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"ramActive", L(panelStatisticActive), L(panelStatisticRamActive), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"ramCompressed", L(panelStatisticCompressed), L(panelStatisticRamCompressed), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"ramAvailable", L(panelStatisticAvailable), L(panelStatisticRamAvailable), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"processCPUUsage", fixed("CPU Usage"), L(panelStatisticCpuProcessUsage), "CPU", "cpu", fmt(F::percent)},
    {"processRAMUsage", fixed("Memory Usage"), L(panelStatisticRamProcessUsage), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"processRAMRealUsage", fixed("Real Memory Usage"), fixed("Process Real RAM Usage"), "RAM", "memorychip", fmt(F::memoryBytes)},
    {"processEnergyUsage", fixed("Energy Usage"), fixed("Process Energy Usage"), "ENG", "bolt.horizontal", fmt(F::percent)},
    {"gpuUsage", L(panelStatisticUsage), L(panelStatisticGpuUsage), "GPU", "gpu", fmt(F::roundedPercent)},
    {"gpuTemperature", L(panelStatisticTemperature), L(panelStatisticGpuTemperature), "GPUT", "thermometer", fmt(F::temperature)},
    {"gpuMemoryUsage", L(panelStatisticMemory), L(panelStatisticGpuMemory), "GPU", "memorychip", fmt(F::memoryBytes)},
    {"gpuCoreClock", L(panelStatisticCoreClock), L(panelStatisticGpuCoreClock), "GPU", "bolt.horizontal", fmt(F::hertz)},
    {"gpuMemoryClock", L(panelStatisticMemoryClock), L(panelStatisticGpuMemoryClock), "GPU", "bolt.horizontal", fmt(F::hertz)},
    {"gpuPowerUsage", L(panelStatisticPower), L(panelStatisticGpuPowerUsage), "GPU", "bolt", fmt(F::watt)},
    {"storageUsage", fixed("Storage"), fixed("Storage"), "SSD", "externaldrive.fill", fmt(F::storageBytes)},
    {"batteryCharge", L(panelStatisticCharge), L(panelStatisticBatteryCharge), "BAT", "battery.100.bolt", fmt(F::roundedPercent)},
    {"batteryHealth", L(panelStatisticHealth), L(panelStatisticBatteryHealth), "BAT", "bolt.fill.batteryblock", fmt(F::roundedPercent)},
    {"batteryCycles", L(panelStatisticBatteryCycles), L(panelStatisticBatteryCycles), "BAT", "minus.plus.batteryblock", fmt(F::integer)},
    {"uptime", fixed("Last Boot"), fixed("Uptime"), nullptr, nullptr, fmt(F::time)},
    {"sleepTime", fixed("Last Sleep"), fixed("Sleep Time"), nullptr, nullptr, fmt(F::time)},
    {"wakeTime", fixed("Last Wake"), fixed("Wake Time"), nullptr, nullptr, fmt(F::time)},
    {"sleepReason", fixed("Sleep Reason"), fixed("Sleep Reason"), nullptr, nullptr, -1},
    {"wakeReason", fixed("Wake Reason"), fixed("Wake Reason"), nullptr, nullptr, -1},
    {"networkService", fixed("Network Service"), fixed("Network Service"), nullptr, nullptr, -1},
    {"networkInterface", fixed("Network Interface"), fixed("Network Interface"), nullptr, nullptr, -1},
#define SENSOR(raw, title, code) {raw, fixed(title), fixed(title " Sensors"), code, "thermometer", fmt(F::temperature)}
    SENSOR("socTemperatureSensor", "SoC", "SOC"),
    SENSOR("cpuTemperatureSensor", "CPU", "CPU"),
    SENSOR("gpuTemperatureSensor", "GPU", "GPU"),
    SENSOR("logicBoardTemperatureSensor", "Logic Board", "LBD"),
    SENSOR("storageTemperatureSensor", "Storage", "STT"),
    SENSOR("memoryTemperatureSensor", "Memory", "RAM"),
    SENSOR("batteryTemperatureSensor", "Battery", "BAT"),
    SENSOR("palmRestTemperatureSensor", "Palm Rest", "RST"),
    SENSOR("thunderboltTemperatureSensor", "Thunderbolt", "TBT"),
    SENSOR("psuTemperatureSensor", "PSU", "PSU"),
    SENSOR("enclosureTemperatureSensor", "Enclosure", "ENC"),
    SENSOR("ambientTemperatureSensor", "Ambient", "AMB"),
    SENSOR("screenTemperatureSensor", "Screen", "SCR"),
    SENSOR("airportTemperatureSensor", "Wi-Fi", "APT"),
    SENSOR("opticalDriveTemperatureSensor", "Optical Drive", "OPT"),
    SENSOR("socGroupTemperatureSensor", "SoC", "SOC"),
    SENSOR("cpuGroupTemperatureSensor", "CPU", "CPU"),
    SENSOR("gpuGroupTemperatureSensor", "GPU", "GPU"),
    SENSOR("logicBoardGroupTemperatureSensor", "Logic Board", "LBD"),
    SENSOR("storageGroupTemperatureSensor", "Storage", "STT"),
    SENSOR("memoryGroupTemperatureSensor", "Memory", "RAM"),
    SENSOR("batteryGroupTemperatureSensor", "Battery", "BAT"),
    SENSOR("palmRestGroupTemperatureSensor", "Palm Rest", "RST"),
    SENSOR("thunderboltGroupTemperatureSensor", "Thunderbolt", "TBT"),
    SENSOR("psuGroupTemperatureSensor", "PSU", "PSU"),
    SENSOR("enclosureGroupTemperatureSensor", "Enclosure", "ENC"),
    SENSOR("ambientGroupTemperatureSensor", "Ambient", "AMB"),
    SENSOR("screenGroupTemperatureSensor", "Screen", "SCR"),
    SENSOR("airportGroupTemperatureSensor", "Wi-Fi", "APT"),
    SENSOR("opticalDriveGroupTemperatureSensor", "Optical Drive", "OPT"),
#undef SENSOR
    {"fanSpeed", fixed("Fan Speed"), fixed("Fans"), "FAN", "circle.grid.cross.fill", fmt(F::rpm)},
};
#undef L

// Not range-checked: the value must be a real enumerator, so numbers from outside have to pass
// through fromRawValue first.
const StatisticRow& row(WidgetStatistic s) { return rows[static_cast<int>(s)]; }

// Turns the table's null into an empty optional, so callers can tell no text from an empty text.
std::optional<QString> optionalText(const char* t)
{
    if (!t)
        return std::nullopt;
    return QString::fromLatin1(t);
}

} // namespace

namespace widgetStatistic {

bool isProcessList(WidgetStatistic s)
{
    return std::find(processLists.begin(), processLists.end(), s) != processLists.end();
}

const std::array<WidgetStatistic, count>& allCases()
{
    // Filled once, on first use, by casting 0 to count - 1; this holds only while the enumerators
    // are contiguous and start at 0.
    static const std::array<WidgetStatistic, count> all = [] {
        std::array<WidgetStatistic, count> a{};
        for (int i = 0; i < count; ++i)
            a[i] = static_cast<WidgetStatistic>(i);
        return a;
    }();
    return all;
}

QString rawValue(WidgetStatistic s) { return QString::fromLatin1(row(s).raw); }

// The match is exact and case-sensitive: "cpuUsage" is found, "CPUUsage" is not. Raw names must
// stay unique, since emplace keeps the first of two equal keys and the later statistic could then
// no longer be decoded.
std::optional<WidgetStatistic> fromRawValue(const QString& raw)
{
    static const std::map<QString, WidgetStatistic> byName = [] {
        std::map<QString, WidgetStatistic> m;
        for (auto s : allCases())
            m.emplace(rawValue(s), s);
        return m;
    }();
    const auto it = byName.find(raw);
    if (it == byName.end())
        return std::nullopt;
    return it->second;
}

// The title is the short text for use where the subject is already clear, the localized name the
// longer one that can stand alone: "Pressure" is the title of memoryPressure, while its name comes
// from the catalogue. For some rows the two are the same.
QString title(WidgetStatistic s) { return row(s).title.get(); }
QString localizedName(WidgetStatistic s) { return row(s).name.get(); }
std::optional<QString> shortTitle(WidgetStatistic s) { return optionalText(row(s).shortTitle); }
std::optional<QString> symbol(WidgetStatistic s) { return optionalText(row(s).symbol); }

std::optional<WidgetDataFormat> format(WidgetStatistic s)
{
    // Reason and network rows hold -1 and have no format, so callers must handle the empty result.
    if (row(s).format < 0)
        return std::nullopt;
    return static_cast<WidgetDataFormat>(row(s).format);
}

// Titles one entry of a statistic that comes as a list; other statistics give nothing. The index
// counts from 0 and the shown number from 1, so processCPUUsage with index 0 gives "CPU Usage #1".
std::optional<QString> indexedTitle(WidgetStatistic s, int index)
{
    // Widened before adding, because INT_MAX + 1 would overflow an int: index 2147483647 gives
    // 2147483648.
    const QString number = QString::number(static_cast<qint64>(index) + 1);
    switch (s) {
    case WidgetStatistic::cpuCore: return Localized::panelStatisticCore() + QStringLiteral(" #") + number;
    case WidgetStatistic::processCPUUsage: return QStringLiteral("CPU Usage #") + number;
    case WidgetStatistic::processRAMUsage: return QStringLiteral("RAM Usage #") + number;
    case WidgetStatistic::processRAMRealUsage: return QStringLiteral("Real RAM Usage #") + number;
    case WidgetStatistic::processEnergyUsage: return QStringLiteral("Energy Usage #") + number;
    case WidgetStatistic::networkService: return QStringLiteral("Network Service #") + number;
    case WidgetStatistic::networkInterface: return QStringLiteral("Network Interface #") + number;
    default: return std::nullopt;
    }
}

} // namespace widgetStatistic

// Writes the raw name rather than the enum number, so the order of the enum can change without
// altering the meaning of encoded data.
void to_json(tolvane::Json& j, WidgetStatistic s) { j = row(s).raw; }

void from_json(const tolvane::Json& j, WidgetStatistic& s)
{
    s = detail::decodeRawValue<WidgetStatistic>(j, "WidgetStatistic", widgetStatistic::fromRawValue);
}

// The sensor groups and the two statistic blocks list the groups in different orders, so map by name.
WidgetStatistic temperatureStatistic(SensorGroup group)
{
    // There is no default case, so a compiler can warn when a new group is not mapped. The return
    // after the switch serves only values outside the listed groups.
    switch (group) {
    case SensorGroup::cpu: return WidgetStatistic::cpuTemperatureSensor;
    case SensorGroup::gpu: return WidgetStatistic::gpuTemperatureSensor;
    case SensorGroup::soc: return WidgetStatistic::socTemperatureSensor;
    case SensorGroup::logicBoard: return WidgetStatistic::logicBoardTemperatureSensor;
    case SensorGroup::storage: return WidgetStatistic::storageTemperatureSensor;
    case SensorGroup::memory: return WidgetStatistic::memoryTemperatureSensor;
    case SensorGroup::battery: return WidgetStatistic::batteryTemperatureSensor;
    case SensorGroup::palmRest: return WidgetStatistic::palmRestTemperatureSensor;
    case SensorGroup::thunderbolt: return WidgetStatistic::thunderboltTemperatureSensor;
    case SensorGroup::psu: return WidgetStatistic::psuTemperatureSensor;
    case SensorGroup::enclosure: return WidgetStatistic::enclosureTemperatureSensor;
    case SensorGroup::ambient: return WidgetStatistic::ambientTemperatureSensor;
    case SensorGroup::screen: return WidgetStatistic::screenTemperatureSensor;
    case SensorGroup::airport: return WidgetStatistic::airportTemperatureSensor;
    case SensorGroup::opticalDrive: return WidgetStatistic::opticalDriveTemperatureSensor;
    }
    return WidgetStatistic::cpuTemperatureSensor;
}

WidgetStatistic groupTemperatureStatistic(SensorGroup group)
{
    // The group block repeats the sensor block's order, 15 places further on.
    constexpr int offset = static_cast<int>(WidgetStatistic::socGroupTemperatureSensor) - static_cast<int>(WidgetStatistic::socTemperatureSensor);
    // Works only while both blocks keep the same order and length. For battery, the rows stand at
    // 37 and 52 counted from 0, and 37 + 15 = 52; a sensor added to one block alone would shift
    // the results.
    return static_cast<WidgetStatistic>(static_cast<int>(temperatureStatistic(group)) + offset);
}

// ---- WidgetStatisticsSet ----

WidgetStatisticsSet WidgetStatisticsSet::of(std::initializer_list<WidgetStatistic> statistics)
{
    WidgetStatisticsSet s;
    // Indexing the map creates the entry with an empty index set, which selects reads as every
    // index. Naming a statistic twice changes nothing.
    for (auto st : statistics)
        s.entries[st];
    return s;
}

WidgetStatisticsSet WidgetStatisticsSet::of(const std::set<WidgetStatistic>& statistics)
{
    WidgetStatisticsSet s;
    // As in the list overload, each statistic gets an empty index set and so is selected at every
    // index.
    for (auto st : statistics)
        s.entries[st];
    return s;
}

// An absent statistic selects nothing, an empty index set selects every index, and a filled one
// only its members. With cpuCore mapped to {0, 2}, index 2 is selected and index 1 is not; with
// cpuCore mapped to {} both are.
bool WidgetStatisticsSet::selects(WidgetStatistic s, int index) const
{
    const auto it = entries.find(s);
    if (it == entries.end())
        return false;
    return it->second.empty() || it->second.count(index) != 0;
}

void to_json(tolvane::Json& j, const WidgetStatisticsSet& s)
{
    // Statistics and their index lists alternate in one flat array rather than forming an object:
    // cpuCore with {0, 2} and fanSpeed with {} become ["cpuCore", [0, 2], "fanSpeed", []].
    tolvane::Json list = tolvane::Json::array();
    for (const auto& [statistic, indexes] : s.entries) {
        list.push_back(statistic);
        // An empty set is still written, as []; leaving it out would break the pairing that the
        // decoder depends on.
        tolvane::Json ix = tolvane::Json::array();
        for (int i : indexes)
            ix.push_back(i);
        list.push_back(std::move(ix));
    }
    j = tolvane::Json{{"entries", std::move(list)}};
}

void from_json(const tolvane::Json& j, WidgetStatisticsSet& s)
{
    using tolvane::CodingError;
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Dictionary for WidgetStatisticsSet");
    const auto it = j.find("entries");
    if (it == j.end())
        throw CodingError(CodingError::Kind::keyNotFound, "No value associated with key \"entries\"");
    if (!it->is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for \"entries\"");
    // An even length is what makes reading element i + 1 in the loop below stay within the array.
    if (it->size() % 2 != 0)
        throw CodingError(CodingError::Kind::dataCorrupted, "Expected an even number of elements in \"entries\"");
    // Entries are gathered here and moved into s only after every pair has passed, so no
    // half-decoded set is seen.
    WidgetStatisticsSet result;
    for (size_t i = 0; i < it->size(); i += 2) {
        const auto statistic = (*it)[i].get<WidgetStatistic>();
        const auto& ix = (*it)[i + 1];
        if (!ix.is_array())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array of Int in \"entries\"");
        std::set<int> indexes;
        for (const auto& v : ix) {
            // A number with a fraction is rejected rather than rounded.
            if (!v.is_number_integer())
                throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Int in \"entries\"");
            const auto n = v.get<int64_t>();
            // Large unsigned values need their own test, because they can turn negative as
            // int64_t: 18446744073709551615 would become -1 and pass the signed range test below.
            if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
                throw CodingError(CodingError::Kind::dataCorrupted, "Index out of range in \"entries\"");
            if (n < INT32_MIN || n > INT32_MAX)
                throw CodingError(CodingError::Kind::dataCorrupted, "Index out of range in \"entries\"");
            // Repeated indexes within one list collapse into one.
            indexes.insert(static_cast<int>(n));
        }
        result.entries[statistic] = std::move(indexes); // a repeated statistic keeps its last indexes
    }
    s = std::move(result);
}

// ---- WidgetTitleSettings ----

void to_json(tolvane::Json& j, const WidgetTitleSettings& s)
{
    // Starts from the members the decoder did not recognise, so they survive a decode and encode.
    // The three known members are written afterwards and therefore win over any of the same name.
    j = s.unknownMembers.is_object() ? s.unknownMembers : tolvane::Json::object();
    j["showTitle"] = s.showTitle;
    j["customTitle"] = s.customTitle.toStdString();
    j["customOverride"] = s.customOverride();
}

void from_json(const tolvane::Json& j, WidgetTitleSettings& s)
{
    using tolvane::CodingError;
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Dictionary for WidgetTitleSettings");
    // Returns a reference into j, which outlives its uses here, and turns a missing member into an
    // error that names it.
    auto member = [&j](const char* name) -> const tolvane::Json& {
        const auto it = j.find(name);
        if (it == j.end())
            throw CodingError(CodingError::Kind::keyNotFound, std::string("No value associated with key \"") + name + "\"");
        return *it;
    };
    // All three members are fetched before any type is checked, so a missing one is reported
    // first: {"showTitle": 1} fails for the absent customTitle, not for the number.
    const auto& show = member("showTitle");
    const auto& title = member("customTitle");
    const auto& override = member("customOverride");
    if (!show.is_boolean() || !override.is_boolean())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Bool in WidgetTitleSettings");
    if (!title.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode String for \"customTitle\"");
    WidgetTitleSettings result(show.get<bool>(), QString::fromStdString(title.get<std::string>()), override.get<bool>());
    // Copies the whole object and removes the known members, leaving the rest for to_json: an
    // extra "x": 1 remains as {"x": 1}.
    result.unknownMembers = j;
    result.unknownMembers.erase("showTitle");
    result.unknownMembers.erase("customTitle");
    result.unknownMembers.erase("customOverride");
    s = std::move(result);
}

} // namespace mavrel
