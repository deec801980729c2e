#pragma once
// The small enumerations every widget and entry shares: value formats, widget kinds, data shapes and the place
// a widget lives in. Kinds and contexts persist as their case names.
#include "tolvane/Json.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace mavrel {

// How a numeric value becomes text (see WidgetDataFormat.h for the operation).
enum class WidgetDataFormat : uint8_t {
    percent,
    roundedPercent,
    integer,
    temperature,
    watt,
    hertz,
    memoryBytes,
    storageBytes,
    rpm,
    time,
    mbps,
    decibel,
    decibelMilliWatt,
};

// The shape of a widget's data and which entry stands for it.
enum class WidgetDataKind : uint8_t { list, singleGrouped, multipleGrouped, storage, networkService, networkInterface, none };

enum class WidgetKind : uint8_t {
    cpuUsage,
    cpuCores,
    ramUsage,
    storageUsage,
    gpuUsage,
    processUsage,
    batteryUsage,
    temperatureSensor,
    fanSensor,
    shortcuts,
    uptime,
    networkService,
    networkInterface,
};

namespace widgetKind {
const std::array<WidgetKind, 13>& allCases();
QString rawValue(WidgetKind k);
std::optional<WidgetKind> fromRawValue(const QString& raw); // exact, case-sensitive
QString title(WidgetKind k);
QString symbol(WidgetKind k);
WidgetDataKind dataKind(WidgetKind k);
} // namespace widgetKind

void to_json(tolvane::Json& j, WidgetKind k);
void from_json(const tolvane::Json& j, WidgetKind& k); // CodingError dataCorrupted for an unknown name

// Where a widget lives.
enum class WidgetContext : uint8_t { status, panel };

namespace widgetContext {
QString rawValue(WidgetContext c);
std::optional<WidgetContext> fromRawValue(const QString& raw);
} // namespace widgetContext

void to_json(tolvane::Json& j, WidgetContext c);
void from_json(const tolvane::Json& j, WidgetContext& c);

} // namespace mavrel
