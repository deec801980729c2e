/*
 * Turns the raw driver properties of each GPU into typed statistics, usage samples and capped
 * histories, and gives those types their JSON form. A fixed table ties each statistic to its
 * driver key and display texts, and both parsing and coding go through it. The two monitors walk
 * the GPU table in a shared cache and fetch properties and parsed statistics through helpers that
 * fill that cache on first use, so whichever monitor runs first pays for the lookup and the other
 * sees the same snapshot. Their reports can then be appended to the collector, which keeps
 * separate series per registry id.
 */
#include "mavrel/graphics/GPUStatistics.h"

#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/strings/Localized.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <limits>

namespace mavrel {

using tolvane::Json;

namespace {

// One statistic's texts. Either title or fixedTitle is set, never both; raw is the exact key the
// driver uses, and description may be null.
struct StatisticRow {
    const char16_t* raw;
    QString (*title)();       // catalogue accessor, or
    const char16_t* fixedTitle; // a fixed English title
    const char16_t* description;
};

// Indexed by the numeric value of GPUPerformanceStatisticType, so the row order must follow the
// enum. Moving a row without its enumerator attaches the wrong key and title to a statistic. The
// raw texts must also stay distinct, since the reverse lookup keeps one entry per text.
const StatisticRow rows[97] = {
    {u"tiledSceneBytes", nullptr, u"Tiled Scene Bytes", nullptr},
    {u"Alloc system memory", nullptr, u"Allocated System Memory", nullptr},
    {u"Tiler Utilization %", nullptr, u"Tiler Utilization %", nullptr},
    {u"Renderer Utilization %", nullptr, u"Renderer Utilization %", nullptr},
    {u"splitSceneCount", nullptr, u"Split Scene Count", nullptr},
    {u"Allocated PB Size", nullptr, u"Allocated PB Size", nullptr},
    {u"In use system memory", nullptr, u"In Use System Memory", nullptr},
    {u"Device Utilization %", &Localized::gpuDeviceUtilization, nullptr, nullptr},
    {u"Core Clock(MHz)", &Localized::gpuCoreClockMHz, nullptr, u"The clock speed of the GPU core (MHz)."},
    {u"Memory Clock(MHz)", &Localized::gpuMemoryClockMHz, nullptr, nullptr},
    {u"Total Power(W)", &Localized::gpuTotalPower, nullptr, u"The total amount of power used by the GPU (W)."},
    {u"Temperature(C)", &Localized::smartTemperature, nullptr, nullptr},
    {u"Fan Speed(%)", &Localized::gpuFanSpeedPercent, nullptr, nullptr},
    {u"Fan Speed(RPM)", &Localized::gpuFanSpeedRPM, nullptr, nullptr},
    {u"vramFreeBytes", &Localized::gpuVramFreeBytes, nullptr, nullptr},
    {u"vramUsedBytes", &Localized::gpuVramUsedBytes, nullptr, nullptr},
    {u"orphanedReusableVidMemoryHitRate", &Localized::gpuOrphanedReusableVidMemoryHitRate, nullptr, nullptr},
    {u"texturePageOutBytes", &Localized::gpuTexturePageOutBytes, nullptr, nullptr},
    {u"swapCompleteVideoWaitTime", &Localized::gpuSwapCompleteVideoWaitTime, nullptr, nullptr},
    {u"orphanedReusableSysMemoryHitRate", &Localized::gpuOrphanedReusableSysMemoryHitRate, nullptr, nullptr},
    {u"dataBufferCount", &Localized::gpuDataBufferCount, nullptr, nullptr},
    {u"oolTexturePageInBytes", &Localized::gpuOolTexturePageInBytes, nullptr, nullptr},
    {u"Device Utilization % at cur p-state", &Localized::gpuDeviceUtilizationAtCurrentPowerState, nullptr, nullptr},
    {u"iosurfaceTextureCreationCount", &Localized::gpuIosurfaceTextureCreationCount, nullptr, nullptr},
    {u"textureCount", &Localized::gpuTextureCount, nullptr, nullptr},
    {u"freeDataBufferWaitTime", &Localized::gpuFreeDataBufferWaitTime, nullptr, nullptr},
    {u"surfaceReadLockIdleWaitTime", &Localized::gpuSurfaceReadLockIdleWaitTime, nullptr, u"The amount of time, in nanoseconds, that the CPU waits for the GPU to become idle so that the CPU may read from a surface. (CPU Wait to perform Surface Read)"},
    {u"orphanedReusableSysMemoryBytes", &Localized::gpuOrphanedReusableSysMemoryBytes, nullptr, nullptr},
    {u"ioSurfaceReadOutBytes", &Localized::gpuIoSurfaceReadOutBytes, nullptr, nullptr},
    {u"agprefTextureCreationCount", &Localized::gpuAgprefTextureCreationCount, nullptr, nullptr},
    {u"orphanedReusableSysMemoryCount", &Localized::gpuOrphanedReusableSysMemoryCount, nullptr, nullptr},
    {u"finishAll2DWaitTime", &Localized::gpuFinishAll2DWaitTime, nullptr, nullptr},
    {u"orphanedNonReusableSysMemoryCount", &Localized::gpuOrphanedNonReusableSysMemoryCount, nullptr, nullptr},
    {u"surfaceTextureCreationCount", &Localized::gpuSurfaceTextureCreationCount, nullptr, nullptr},
    {u"ioSurfacePageOutBytes", &Localized::gpuIoSurfacePageOutBytes, nullptr, u"The number of bytes transferred due to surface page-off operations. (Surface Page Off Data (Non-AGP))"},
    {u"surfaceBufferReadOutBytes", &Localized::gpuSurfaceBufferReadOutBytes, nullptr, nullptr},
    {u"textureReadOutBytes", &Localized::gpuTextureReadOutBytes, nullptr, nullptr},
    {u"gartMapInBytesPerSample", &Localized::gpuGartMapInBytesPerSample, nullptr, nullptr},
    {u"dataBytesPerSample", &Localized::gpuDataBytesPerSample, nullptr, nullptr},
    {u"swapBytesPerSample", &Localized::gpuSwapBytesPerSample, nullptr, nullptr},
    {u"surfaceCount", &Localized::gpuSurfaceCount, nullptr, u"The total number of surfaces allocated by the GPU."},
    {u"Device Unit 0 Utilization %", &Localized::gpuDeviceUnitZeroUtilization, nullptr, nullptr},
    {u"Device Unit 1 Utilization %", &Localized::gpuDeviceUnitOneUtilization, nullptr, nullptr},
    {u"Device Unit 2 Utilization %", &Localized::gpuDeviceUnitTwoUtilization, nullptr, nullptr},
    {u"Device Unit 3 Utilization %", &Localized::gpuDeviceUnitThreeUtilization, nullptr, nullptr},
    {u"Device Unit 4 Utilization %", &Localized::gpuDeviceUnitFourUtilization, nullptr, nullptr},
    {u"clientGLWaitTime", &Localized::gpuClientGLWaitTime, nullptr, u"The amount of time, in nanoseconds, that the CPU waits while the client (user-level) OpenGL driver waits for a hardware time stamp to arrive (usually for making texture modifications or waiting for a fence to complete). (CPU Wait in User Code)"},
    {u"surfaceCopyInWaitTime", &Localized::gpuSurfaceCopyInWaitTime, nullptr, u"The amount of time, in nanoseconds, that the CPU waits for the GPU to become idle so that the CPU can page a surface in to VRAM. (CPU Wait to perform VRAM Surface Page-on)"},
    {u"surfaceCopyOutWaitTime", &Localized::gpuSurfaceCopyOutWaitTime, nullptr, u"The amount of time, in nanoseconds, that the CPU waits for the GPU to become idle so that the CPU can page a surface out of VRAM. (CPU Wait to perform VRAM Surface Page-off)"},
    {u"gartMapOutBytesPerSample", &Localized::gpuGartMapOutBytesPerSample, nullptr, nullptr},
    {u"ioSurfacePageInBytes", &Localized::gpuIoSurfacePageInBytes, nullptr, u"The number of bytes transferred due to surface page-on operations. (Surface Page On Data (Non-AGP))"},
    {u"gartCacheBytes", &Localized::gpuGartCacheBytes, nullptr, nullptr},
    {u"volatileSurfaceCount", &Localized::gpuVolatileSurfaceCount, nullptr, nullptr},
    {u"vramEvictionWaitTime", &Localized::gpuVramEvictionWaitTime, nullptr, nullptr},
    {u"oolTextureCreationBytes", &Localized::gpuOolTextureCreationBytes, nullptr, nullptr},
    {u"freeToAllocGPUAddressWaitTime", &Localized::gpuFreeToAllocGPUAddressWaitTime, nullptr, nullptr},
    {u"oolTextureCreationCount", &Localized::gpuOolTextureCreationCount, nullptr, nullptr},
    {u"orphanedReusableVidMemoryCount", &Localized::gpuOrphanedReusableVidMemoryCount, nullptr, nullptr},
    {u"orphanedReusableVidMemoryBytes", &Localized::gpuOrphanedReusableVidMemoryBytes, nullptr, nullptr},
    {u"context2DCount", &Localized::gpuContext2DCount, nullptr, u"The total number of 2D contexts in use on the GPU. (2D Contexts)"},
    {u"inUseSysMemoryBytes", &Localized::gpuInUseSysMemoryBytes, nullptr, nullptr},
    {u"bufferSwapCount", &Localized::gpuBufferSwapCount, nullptr, u"The total number of buffer swaps (or blits) that the GPU perform. (Buffer Swaps)"},
    {u"orphanedNonReusableVidMemoryBytes", &Localized::gpuOrphanedNonReusableVidMemoryBytes, nullptr, nullptr},
    {u"contextGLCount", &Localized::gpuContextGLCount, nullptr, u"The total number of OpenGL contexts in use on the GPU. (OpenGL Contexts)"},
    {u"finish2DWaitTime", &Localized::gpuFinish2DWaitTime, nullptr, nullptr},
    {u"gartSizeBytes", &Localized::gpuGartSizeBytes, nullptr, nullptr},
    {u"recoveryCount", &Localized::gpuRecoveryCount, nullptr, nullptr},
    {u"stdTexturePageInBytes", &Localized::gpuStdTexturePageInBytes, nullptr, nullptr},
    {u"agprefTextureCreationBytes", &Localized::gpuAgprefTextureCreationBytes, nullptr, nullptr},
    {u"gartUsedBytes", &Localized::gpuGartUsedBytes, nullptr, nullptr},
    {u"surfaceWriteLockIdleWaitTime", &Localized::gpuSurfaceWriteLockIdleWaitTime, nullptr, nullptr},
    {u"finishGLWaitTime", &Localized::gpuFinishGLWaitTime, nullptr, nullptr},
    {u"surfaceBufferPageInBytes", &Localized::gpuSurfaceBufferPageInBytes, nullptr, nullptr},
    {u"iosurfaceTextureCreationBytes", &Localized::gpuIosurfaceTextureCreationBytes, nullptr, nullptr},
    {u"finishCLWaitTime", &Localized::gpuFinishCLWaitTime, nullptr, nullptr},
    {u"finishVideoWaitTime", &Localized::gpuFinishVideoWaitTime, nullptr, nullptr},
    {u"contextCLCount", &Localized::gpuContextCLCount, nullptr, u"The total number of OpenCL contexts in use on the GPU. (OpenCL Contexts)"},
    {u"freeSurfaceBackingWaitTime", &Localized::gpuFreeSurfaceBackingWaitTime, nullptr, nullptr},
    {u"swapCompleteGLWaitTime", &Localized::gpuSwapCompleteGLWaitTime, nullptr, u"The amount of time, in nanoseconds, that the CPU waits for a previously issued OpenGL buffer swap to complete."},
    {u"orphanedNonReusableSysMemoryBytes", &Localized::gpuOrphanedNonReusableSysMemoryBytes, nullptr, nullptr},
    {u"inUseVidMemoryBytes", &Localized::gpuInUseVidMemoryBytes, nullptr, nullptr},
    {u"agpTextureCreationBytes", &Localized::gpuAgpTextureCreationBytes, nullptr, nullptr},
    {u"stdTextureCreationBytes", &Localized::gpuStdTextureCreationBytes, nullptr, nullptr},
    {u"agpTextureCreationCount", &Localized::gpuAgpTextureCreationCount, nullptr, nullptr},
    {u"stdTextureCreationCount", &Localized::gpuStdTextureCreationCount, nullptr, nullptr},
    {u"surfaceSetShapeIdleWaitTime", &Localized::gpuSurfaceSetShapeIdleWaitTime, nullptr, nullptr},
    {u"gartFreeBytes", &Localized::gpuGartFreeBytes, nullptr, nullptr},
    {u"hardwareSubmitWaitTime", &Localized::gpuHardwareSubmitWaitTime, nullptr, nullptr},
    {u"bufferFlipCount", &Localized::gpuBufferFlipCount, nullptr, nullptr},
    {u"textureVolunteerUnloadBytes", &Localized::gpuTextureVolunteerUnloadBytes, nullptr, nullptr},
    {u"surfaceBufferTextureCreationCount", &Localized::gpuSurfaceBufferTextureCreationCount, nullptr, nullptr},
    {u"surfaceBufferPageOutBytes", &Localized::gpuSurfaceBufferPageOutBytes, nullptr, nullptr},
    {u"hardwareWaitTime", &Localized::gpuHardwareWaitTime, nullptr, nullptr},
    {u"contextVideoCount", &Localized::gpuContextVideoCount, nullptr, nullptr},
    {u"freeSurfaceSwapBufferWaitTime", &Localized::gpuFreeSurfaceSwapBufferWaitTime, nullptr, nullptr},
    {u"swapComplete2DWaitTime", &Localized::gpuSwapComplete2DWaitTime, nullptr, nullptr},
    {u"orphanedNonReusableVidMemoryCount", &Localized::gpuOrphanedNonReusableVidMemoryCount, nullptr, nullptr},
};

// There is no bounds check: the value must be one of the 97 cases, numbered from 0 to 96.
const StatisticRow& row(GPUPerformanceStatisticType t) { return rows[int(t)]; }

} // namespace

namespace gpuPerformanceStatisticType {

// Built once, on first use, by casting 0 to 96; this relies on the enumerators being numbered
// without gaps, in table order.
const std::array<GPUPerformanceStatisticType, 97>& allCases()
{
    static const auto all = [] {
        std::array<GPUPerformanceStatisticType, 97> a{};
        for (int i = 0; i < 97; ++i)
            a[size_t(i)] = GPUPerformanceStatisticType(i);
        return a;
    }();
    return all;
}

std::optional<GPUPerformanceStatisticType> fromRawValue(const QString& raw)
{
    // The reverse index is built once from the table and then shared by later calls. Lookup is
    // exact, so a key that differs in case or spacing is unknown.
    static const auto byRaw = [] {
        QHash<QString, GPUPerformanceStatisticType> m;
        for (int i = 0; i < 97; ++i)
            m.insert(QString::fromUtf16(rows[i].raw), GPUPerformanceStatisticType(i));
        return m;
    }();
    auto it = byRaw.constFind(raw);
    if (it == byRaw.constEnd())
        return std::nullopt;
    return *it;
}

QString rawValue(GPUPerformanceStatisticType type) { return QString::fromUtf16(row(type).raw); }

QString localizedTitle(GPUPerformanceStatisticType type)
{
    // The accessor is called each time rather than its text being stored, so the result is
    // whatever the catalogue returns at that moment. Rows without an accessor fall back to their
    // fixed English title.
    const StatisticRow& r = row(type);
    return r.title ? r.title() : QString::fromUtf16(r.fixedTitle);
}

QString localizedDescription(GPUPerformanceStatisticType type)
{
    const StatisticRow& r = row(type);
    // A statistic without a description gives a null QString, which callers can tell apart by
    // isNull() or isEmpty().
    return r.description ? QString::fromUtf16(r.description) : QString();
}

QString localizedValueType(GPUPerformanceStatisticType) { return QStringLiteral("%"); }

} // namespace gpuPerformanceStatisticType

void to_json(Json& j, GPUPerformanceStatisticType type) { j = gpuPerformanceStatisticType::rawValue(type).toStdString(); }

// Stricter than reading driver properties: there an unknown key is skipped, here it throws. type
// is assigned only after the checks pass, so a failed decode leaves it unchanged.
void from_json(const Json& j, GPUPerformanceStatisticType& type)
{
    if (!j.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a text for GPUPerformanceStatisticType");
    auto t = gpuPerformanceStatisticType::fromRawValue(QString::fromStdString(j.get<std::string>()));
    if (!t)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted,
                                   "Cannot initialize GPUPerformanceStatisticType from invalid String value " + j.get<std::string>());
    type = *t;
}

// ---------------------------------------------------------------------------------------------------------
// Coding

void to_json(Json& j, const GPUStatisticsSample& v) { j = Json{{"values", tolvane::coding::encodeMap(v.values)}}; }

void from_json(const Json& j, GPUStatisticsSample& v)
{
    tolvane::coding::decodeMap(tolvane::coding::require(j, "values"), v.values);
}

namespace {
// Maps keyed by registry id code as a flat list alternating id and value.
template <class V>
Json encodeById(const std::map<uint64_t, V>& map)
{
    // JSON object keys can only be text, so a list keeps the ids as numbers. Ids 5 and 9 with
    // values a and b become [5, a, 9, b], in ascending order because std::map iterates that way.
    Json out = Json::array();
    for (const auto& [id, value] : map) {
        out.push_back(id);
        out.push_back(value);
    }
    return out;
}

// Reverses encodeById. The output is cleared before anything is checked, so after an exception it
// is empty or holds only the pairs decoded up to that point.
template <class V>
void decodeById(const Json& j, std::map<uint64_t, V>& out)
{
    out.clear();
    if (!j.is_array())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected to decode an alternating list of keys and values");
    if (j.size() % 2 != 0)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Expected an even number of elements (key, value pairs)");
    for (size_t i = 0; i < j.size(); i += 2) {
        // A non-negative id may be stored as an unsigned or a signed integer, depending on how the
        // JSON value was made, so both are accepted. Negative numbers, fractions and texts are
        // rejected before the conversion to uint64_t could distort them.
        if (!j[i].is_number_unsigned() && !(j[i].is_number_integer() && j[i].get<int64_t>() >= 0))
            throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a registry id");
        // emplace does not overwrite, so if an id occurs twice the first value stays.
        out.emplace(j[i].get<uint64_t>(), j[i + 1].get<V>());
    }
}
} // namespace

void to_json(Json& j, const GPUStatisticsReport& v) { j = Json{{"samples", encodeById(v.samples)}}; }
void from_json(const Json& j, GPUStatisticsReport& v) { decodeById(tolvane::coding::require(j, "samples"), v.samples); }

void to_json(Json& j, const GPUUsageSample& v)
{
    // Optional figures are written only when known, which keeps "not reported" distinct from a
    // real 0. The usage and clock fractions are plain numbers and are written in every case.
    j = Json::object();
    j["usageFraction"] = v.usageFraction;
    tolvane::coding::encodeIfPresent(j, "memoryUsedFraction", v.memoryUsedFraction);
    tolvane::coding::encodeIfPresent(j, "memoryUsed", v.memoryUsed);
    j["coreClockUsedFraction"] = v.coreClockUsedFraction;
    j["memoryClockUsedFraction"] = v.memoryClockUsedFraction;
    tolvane::coding::encodeIfPresent(j, "temperature", v.temperature);
}

void from_json(const Json& j, GPUUsageSample& v)
{
    // The three fractions written unconditionally are read with decode, the optional ones with
    // decodeIfPresent. The key names must match those in to_json above.
    tolvane::coding::decode(j, "usageFraction", v.usageFraction);
    tolvane::coding::decodeIfPresent(j, "memoryUsedFraction", v.memoryUsedFraction);
    tolvane::coding::decodeIfPresent(j, "memoryUsed", v.memoryUsed);
    tolvane::coding::decode(j, "coreClockUsedFraction", v.coreClockUsedFraction);
    tolvane::coding::decode(j, "memoryClockUsedFraction", v.memoryClockUsedFraction);
    tolvane::coding::decodeIfPresent(j, "temperature", v.temperature);
}

void to_json(Json& j, const GPUUsageReport& v) { j = Json{{"samples", encodeById(v.samples)}, {"timestamp", v.timestamp}}; }

void from_json(const Json& j, GPUUsageReport& v)
{
    decodeById(tolvane::coding::require(j, "samples"), v.samples);
    tolvane::coding::decode(j, "timestamp", v.timestamp);
}

// ---------------------------------------------------------------------------------------------------------
// GPU facts and the monitors

namespace {

// "PerformanceStatistics" as a map; empty when missing, not an object, or holding a value that is not a
// 64-bit signed integer.
GPUStatisticsMap statisticsFrom(const Json& properties)
{
    GPUStatisticsMap out;
    if (!properties.is_object())
        return out;
    auto it = properties.find("PerformanceStatistics");
    if (it == properties.end() || !it->is_object())
        return out;
    for (auto s = it->begin(); s != it->end(); ++s) {
        const Json& v = s.value();
        // This check comes before the name lookup, so one unsuitable value discards the whole map
        // even under a key that the table does not know. For example, a temperature of 60 next to
        // an unknown key holding 1.5 yields an empty result.
        if (!v.is_number_integer())
            return {};
        // Unsigned values above 9223372036854775807 do not fit the int64_t read below and would
        // come out as a different number.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            return {};
        // Keys without a table row are skipped, so a driver may report additional integers without
        // affecting the rest.
        if (auto type = gpuPerformanceStatisticType::fromRawValue(QString::fromStdString(s.key())))
            out[*type] = v.get<int64_t>();
    }
    return out;
}

std::optional<int64_t> statistic(const GPUStatisticsMap& s, GPUPerformanceStatisticType t)
{
    auto it = s.find(t);
    return it == s.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

// current ÷ (configured clock in 10-kHz units ÷ 100): both in MHz; 0 without a positive configured clock.
double clockFraction(const Json& configuration, const char* key, std::optional<int64_t> currentMHz)
{
    if (!configuration.is_object())
        return 0;
    auto it = configuration.find(key);
    if (it == configuration.end() || !it->is_number())
        return 0;
    // A configured value of 180000 gives 1800 MHz; with a current clock of 900 MHz the result is
    // 0.5.
    const float configured = float(it->get<double>()) / 100.0f;
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // this also keeps the division below from dividing by zero.
    if (!(configured > 0) || !std::isfinite(configured))
        return 0;
    // A missing current clock counts as 0. The fraction has no upper limit: 1980 MHz against a
    // configured 1800 gives about 1.1.
    const float fraction = float(currentMHz.value_or(0)) / configured;
    return std::isfinite(fraction) ? double(fraction) : 0;
}

} // namespace

// Builds the record the monitors work with. The memory size comes from the first source that has
// one: the accelerator's properties, then the PCI device's, then the GART size from the
// statistics. If none has it, vram stays empty, and memoryUsage then gives no fraction.
GPUDeviceInfo makeGPUDeviceInfo(const GPUDeviceHandle& device, const MachineMemory& machineMemory)
{
    GPUDeviceInfo info;
    info.id = device.registryID;
    info.name = device.name;
    // Takes out the mark only together with its leading space: "Intel (R) Graphics" becomes "Intel
    // Graphics", while "Intel(R) Graphics" stays as it is.
    info.name.remove(QStringLiteral(" (R)"));
    // These GPUs take the machine's memory as their size and skip the property lookup altogether.
    // Without a machineMemory function the size stays unknown.
    if (info.name.toLower().contains(QLatin1String("apple"))) {
        if (machineMemory)
            info.vram = machineMemory();
        return info;
    }
    const GPUPropertyPair pair = IOServiceGPUProperties(device.registryID);
    info.vram = videoMemoryBytes(pair.accelerator);
    if (!info.vram)
        info.vram = videoMemoryBytes(pair.pciDevice);
    if (!info.vram) {
        const auto stats = statisticsFrom(pair.accelerator);
        // The statistic is signed while vram is not, so a negative figure is left out instead of
        // turning into a huge size.
        if (auto gart = statistic(stats, GPUPerformanceStatisticType::gartSizeBytes); gart && *gart >= 0)
            info.vram = uint64_t(*gart);
    }
    return info;
}

// Returns a reference into the cache, valid only as long as the entry for this id remains there.
// The lookup is made on the first request; later calls with the same cache get the stored table.
const Json& acceleratorProperties(const GPUDeviceInfo& gpu, MonitorServicePropertiesCache& cache)
{
    auto it = cache.gpuProperties.find(gpu.id);
    if (it != cache.gpuProperties.end())
        return it->second;
    auto tables = IOServiceProperties(gpu.id);
    // Only the first table is used. When there is none, an empty object is stored, so a GPU
    // without properties is not looked up again while the entry exists.
    Json table = tables.empty() ? Json::object() : std::move(tables.front());
    return cache.gpuProperties.emplace(gpu.id, std::move(table)).first->second;
}

// Parses once per GPU id and returns a reference into the cache. properties is read only on a
// miss, so it has to belong to the same GPU; on a hit it is ignored.
const GPUStatisticsMap& performanceStatistics(const GPUDeviceInfo& gpu, const Json& properties, MonitorServicePropertiesCache& cache)
{
    auto it = cache.gpuStatistics.find(gpu.id);
    if (it != cache.gpuStatistics.end())
        return it->second;
    return cache.gpuStatistics.emplace(gpu.id, statisticsFrom(properties)).first->second;
}

// Returns used bytes first, then their fraction of the size. The source depends on the GPU's name:
// system memory in use for Apple, used GART bytes for Intel, and size minus free bytes for others.
// With 8 GiB of vram and 2 GiB free, that is 6 GiB and 0.75. The last case needs a known size; the
// first two can return bytes without a fraction.
std::pair<std::optional<double>, std::optional<double>> memoryUsage(const GPUDeviceInfo& gpu, const GPUStatisticsMap& s)
{
    const QString name = gpu.name.toLower();
    std::optional<double> used;
    if (name.contains(QLatin1String("apple"))) {
        if (auto v = statistic(s, GPUPerformanceStatisticType::inUseSystemMemory))
            used = double(*v);
    } else if (name.contains(QLatin1String("intel"))) {
        if (auto v = statistic(s, GPUPerformanceStatisticType::gartUsedBytes))
            used = double(*v);
    } else if (auto free = statistic(s, GPUPerformanceStatisticType::vramFreeBytes); free && gpu.vram && *gpu.vram > 0) {
        // Both sides become double before subtracting, so more free bytes than the size gives a
        // negative number, which the clamp below catches, instead of an unsigned wrap-around.
        used = double(*gpu.vram) - double(*free);
    }
    // A negative figure is clamped rather than shown as less than nothing. The bytes above the size stay as the
    // driver gives them (shared memory can outgrow the carve-out), but the fraction never passes a full bar.
    if (used && *used < 0)
        used = 0.0;
    std::optional<double> fraction;
    // A size of 0 is treated like an unknown one, which avoids dividing by zero. With 3 GiB used
    // of a 2 GiB size, the fraction is 1.0 while the bytes still say 3 GiB.
    if (used && gpu.vram && *gpu.vram > 0)
        fraction = std::min(*used / double(*gpu.vram), 1.0);
    return {used, fraction};
}

// A GPU without usable statistics still gets a sample here, with an empty map, whereas
// GPUUsageMonitor leaves out a GPU that has no utilization figure. Only null entries in the table
// are skipped.
GPUStatisticsReport GPUStatisticsMonitor::update(MonitorServicePropertiesCache& cache)
{
    GPUStatisticsReport report;
    for (const auto& [id, info] : cache.gpus) {
        if (!info)
            continue;
        const Json& props = acceleratorProperties(*info, cache);
        // The sample holds its own copy of the cached map, so the report stays valid when the
        // cache changes later.
        report.samples[info->id] = GPUStatisticsSample{performanceStatistics(*info, props, cache)};
    }
    return report;
}

std::optional<GPUStatisticsReport> GPUStatisticsMonitor::getUpdate(MonitorServicePropertiesCache& cache) { return update(cache); }

GPUUsageReport GPUUsageMonitor::update(MonitorServicePropertiesCache& cache)
{
    GPUUsageReport report;
    // Seconds since the Unix epoch, with milliseconds in the decimals. It is taken once before the
    // loop, so all samples in a report share one time.
    report.timestamp = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    for (const auto& [id, info] : cache.gpus) {
        if (!info)
            continue;
        const Json& props = acceleratorProperties(*info, cache);
        const GPUStatisticsMap& stats = performanceStatistics(*info, props, cache);
        // Without a load figure from the driver there is no usage sample: a made-up 0 % would read as idle.
        const auto utilization = statistic(stats, GPUPerformanceStatisticType::deviceUtilization);
        if (!utilization)
            continue;
        GPUUsageSample sample;
        // The driver gives whole percent: 37 becomes 0.37. The value is passed on without
        // clamping.
        sample.usageFraction = double(*utilization) / 100.0;
        // The order must match the pair that memoryUsage returns: bytes first, then the fraction.
        std::tie(sample.memoryUsed, sample.memoryUsedFraction) = memoryUsage(*info, stats);
        // Stays a JSON null when the properties hold no configuration object; clockFraction then
        // returns 0 for both clocks.
        Json configuration;
        if (props.is_object())
            if (auto it = props.find("GPUConfigurationVariable"); it != props.end() && it->is_object())
                configuration = *it;
        sample.coreClockUsedFraction = clockFraction(configuration, "SysClkFreq", statistic(stats, GPUPerformanceStatisticType::coreClockMHz));
        sample.memoryClockUsedFraction = clockFraction(configuration, "MemClkFreq", statistic(stats, GPUPerformanceStatisticType::memoryClockMHz));
        // Remains empty when the driver reports no temperature, unlike the clock fractions, which
        // fall back to 0.
        sample.temperature = statistic(stats, GPUPerformanceStatisticType::temperature);
        report.samples[info->id] = sample;
    }
    return report;
}

std::optional<GPUUsageReport> GPUUsageMonitor::getUpdate(MonitorServicePropertiesCache& cache) { return update(cache); }

// Adds each value to the series of its GPU and statistic. Since the entry is created inside the
// inner loop, a sample with no values creates none. A statistic missing from a report adds nothing
// to its series, so positions in two series need not belong to the same report.
void GPUReportCollector::append(const GPUStatisticsReport& report)
{
    for (const auto& [id, sample] : report.samples)
        for (const auto& [type, value] : sample.values) {
            auto& collection = reports[id];
            auto it = collection.statistics.find(type);
            // The capacity is fixed from maxCount when a series is created, so a later change of
            // maxCount affects only series that start afterwards.
            if (it == collection.statistics.end())
                it = collection.statistics.emplace(type, CappedCollection<int64_t>(maxCount)).first;
            it->second.append(value);
        }
}

// Appends one usage sample per GPU in the report, creating the entry on first sight. Samples are
// stored without the report's timestamp, and a GPU that was left out of the report leaves no gap
// in its history.
void GPUReportCollector::append(const GPUUsageReport& report)
{
    for (const auto& [id, sample] : report.samples)
        reports[id].usages.append(sample);
}

} // namespace mavrel
