/*
 * Maps widget kinds and contexts to their raw names, and kinds also to titles, symbols and data
 * kinds. Kinds are read from a constant table indexed by the enum value, while the two contexts
 * are spelled out in code. JSON holds the raw names, and decoding goes back through the
 * fromRawValue functions.
 */
#include "mavrel/monitor/data/WidgetVocabulary.h"

#include "RawValueCoding.h"

#include "mavrel/strings/Localized.h"

namespace mavrel {

namespace {

struct KindRow {
    const char* raw;
    const char* title; // null: looked up in the catalogue
    const char* symbol;
    WidgetDataKind dataKind;
};

// Rows must follow the order of the enum, because row indexes by value without a check. The array
// takes its length from the rows, so a missing one is not caught here; the 13 in allCases must be
// kept in step.
constexpr KindRow kindRows[] = {
    {"cpuUsage", "CPU", "squareshape.dashed.squareshape", WidgetDataKind::singleGrouped},
    {"cpuCores", "CPU Cores", "squareshape.squareshape.dashed", WidgetDataKind::list},
    {"ramUsage", "RAM", "memorychip", WidgetDataKind::singleGrouped},
    {"storageUsage", "Storage", "internaldrive", WidgetDataKind::storage},
    {"gpuUsage", "GPU", "esim", WidgetDataKind::multipleGrouped},
    {"processUsage", "Process Usage", "app", WidgetDataKind::list},
    {"batteryUsage", nullptr, "bolt.fill.batteryblock", WidgetDataKind::singleGrouped},
    {"temperatureSensor", "Sensors", "thermometer", WidgetDataKind::list},
    {"fanSensor", "Fans", "line.3.crossed.swirl.circle", WidgetDataKind::list},
    {"shortcuts", "Shortcuts", "arrow.up.forward.app", WidgetDataKind::none},
    {"uptime", "Uptime", "moon", WidgetDataKind::singleGrouped},
    {"networkService", "Network Services", "network", WidgetDataKind::networkService},
    {"networkInterface", "Network Interfaces", "airport.extreme", WidgetDataKind::networkInterface},
};

const KindRow& row(WidgetKind k) { return kindRows[static_cast<int>(k)]; }

} // namespace

namespace widgetKind {

const std::array<WidgetKind, 13>& allCases()
{
    static const std::array<WidgetKind, 13> all = [] {
        std::array<WidgetKind, 13> a{};
        // The cast holds only while the enumerators run from 0 to 12 without gaps.
        for (int i = 0; i < 13; ++i)
            a[i] = static_cast<WidgetKind>(i);
        return a;
    }();
    return all;
}

QString rawValue(WidgetKind k) { return QString::fromLatin1(row(k).raw); }

// A linear search over the 13 rows, exact and case-sensitive. Some names, such as "cpuUsage" and
// "uptime", are also raw names of a WidgetStatistic, so a raw name alone does not tell which type
// it belongs to.
std::optional<WidgetKind> fromRawValue(const QString& raw)
{
    for (auto k : allCases())
        if (raw == QLatin1String(row(k).raw))
            return k;
    return std::nullopt;
}

QString title(WidgetKind k)
{
    // Only batteryUsage has a null title; its text is fetched from the catalogue at each call.
    if (!row(k).title)
        return Localized::panelTitleOptionBattery();
    return QString::fromLatin1(row(k).title);
}

QString symbol(WidgetKind k) { return QString::fromLatin1(row(k).symbol); }

WidgetDataKind dataKind(WidgetKind k) { return row(k).dataKind; }

} // namespace widgetKind

void to_json(tolvane::Json& j, WidgetKind k) { j = row(k).raw; }

void from_json(const tolvane::Json& j, WidgetKind& k)
{
    k = detail::decodeRawValue<WidgetKind>(j, "WidgetKind", widgetKind::fromRawValue);
}

namespace widgetContext {

// Any value other than status is written as "panel".
QString rawValue(WidgetContext c) { return c == WidgetContext::status ? QStringLiteral("status") : QStringLiteral("panel"); }

std::optional<WidgetContext> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("status"))
        return WidgetContext::status;
    if (raw == QLatin1String("panel"))
        return WidgetContext::panel;
    return std::nullopt;
}

} // namespace widgetContext

// The spellings must match those fromRawValue accepts, or encoded contexts could not be decoded
// again.
void to_json(tolvane::Json& j, WidgetContext c) { j = c == WidgetContext::status ? "status" : "panel"; }

void from_json(const tolvane::Json& j, WidgetContext& c)
{
    c = detail::decodeRawValue<WidgetContext>(j, "WidgetContext", widgetContext::fromRawValue);
}

} // namespace mavrel
