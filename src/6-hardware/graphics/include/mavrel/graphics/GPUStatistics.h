/*
 * Carries GPU readings from the registry to a short history, as plain types joined by map keys. On
 * a beat, a monitor gets a GPU's properties with acceleratorProperties, hands them to
 * performanceStatistics for the map of figures, and memoryUsage works on that map. Both monitors
 * draw on the MonitorServicePropertiesCache they are passed, so they have to be given the same one
 * within a beat to share its reads. Their reports hold samples under a 64-bit id, the type of
 * GPUDeviceInfo::id, and GPUReportCollector files both kinds of report under one entry for that
 * id.
 */
#pragma once
// The GPU performance statistics: their vocabulary, the two measurement services of the measuring loop that
// read them (statistics and usage), the GPU facts the loop keeps for them, and the reports' histories.
#include "mavrel/CappedCollection.h"
#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/monitor/MonitorService.h"
#include "tolvane/Json.h"

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolvane {
class SerialQueue;
}

namespace mavrel {

// The numbers run without a gap from 0 to 96, which makes the 97 cases that the array type of
// allCases() spells out. A new case needs that size raised too: an array left one entry short of
// its initializers does not compile, and one with too few fills up with value 0, tiledSceneBytes.
// The numbers also set the iteration order of a GPUStatisticsMap, since std::map sorts an enum key
// by its value.
enum class GPUPerformanceStatisticType : int {
    tiledSceneBytes = 0,
    allocSystemMemory = 1,
    tilerUtilization = 2,
    rendererUtilization = 3,
    splitSceneCount = 4,
    allocatedPBSize = 5,
    inUseSystemMemory = 6,
    deviceUtilization = 7,
    coreClockMHz = 8,
    memoryClockMHz = 9,
    totalPower = 10,
    temperature = 11,
    fanSpeedPercent = 12,
    fanSpeedRPM = 13,
    vramFreeBytes = 14,
    vramUsedBytes = 15,
    orphanedReusableVidMemoryHitRate = 16,
    texturePageOutBytes = 17,
    swapCompleteVideoWaitTime = 18,
    orphanedReusableSysMemoryHitRate = 19,
    dataBufferCount = 20,
    oolTexturePageInBytes = 21,
    deviceUtilizationAtCurrentPowerState = 22,
    iosurfaceTextureCreationCount = 23,
    textureCount = 24,
    freeDataBufferWaitTime = 25,
    surfaceReadLockIdleWaitTime = 26,
    orphanedReusableSysMemoryBytes = 27,
    ioSurfaceReadOutBytes = 28,
    agprefTextureCreationCount = 29,
    orphanedReusableSysMemoryCount = 30,
    finishAll2DWaitTime = 31,
    orphanedNonReusableSysMemoryCount = 32,
    surfaceTextureCreationCount = 33,
    ioSurfacePageOutBytes = 34,
    surfaceBufferReadOutBytes = 35,
    textureReadOutBytes = 36,
    gartMapInBytesPerSample = 37,
    dataBytesPerSample = 38,
    swapBytesPerSample = 39,
    surfaceCount = 40,
    deviceUnitZeroUtilization = 41,
    deviceUnitOneUtilization = 42,
    deviceUnitTwoUtilization = 43,
    deviceUnitThreeUtilization = 44,
    deviceUnitFourUtilization = 45,
    clientGLWaitTime = 46,
    surfaceCopyInWaitTime = 47,
    surfaceCopyOutWaitTime = 48,
    gartMapOutBytesPerSample = 49,
    ioSurfacePageInBytes = 50,
    gartCacheBytes = 51,
    volatileSurfaceCount = 52,
    vramEvictionWaitTime = 53,
    oolTextureCreationBytes = 54,
    freeToAllocGPUAddressWaitTime = 55,
    oolTextureCreationCount = 56,
    orphanedReusableVidMemoryCount = 57,
    orphanedReusableVidMemoryBytes = 58,
    context2DCount = 59,
    inUseSysMemoryBytes = 60,
    bufferSwapCount = 61,
    orphanedNonReusableVidMemoryBytes = 62,
    contextGLCount = 63,
    finish2DWaitTime = 64,
    gartSizeBytes = 65,
    recoveryCount = 66,
    stdTexturePageInBytes = 67,
    agprefTextureCreationBytes = 68,
    gartUsedBytes = 69,
    surfaceWriteLockIdleWaitTime = 70,
    finishGLWaitTime = 71,
    surfaceBufferPageInBytes = 72,
    iosurfaceTextureCreationBytes = 73,
    finishCLWaitTime = 74,
    finishVideoWaitTime = 75,
    contextCLCount = 76,
    freeSurfaceBackingWaitTime = 77,
    swapCompleteGLWaitTime = 78,
    orphanedNonReusableSysMemoryBytes = 79,
    inUseVidMemoryBytes = 80,
    agpTextureCreationBytes = 81,
    stdTextureCreationBytes = 82,
    agpTextureCreationCount = 83,
    stdTextureCreationCount = 84,
    surfaceSetShapeIdleWaitTime = 85,
    gartFreeBytes = 86,
    hardwareSubmitWaitTime = 87,
    bufferFlipCount = 88,
    textureVolunteerUnloadBytes = 89,
    surfaceBufferTextureCreationCount = 90,
    surfaceBufferPageOutBytes = 91,
    hardwareWaitTime = 92,
    contextVideoCount = 93,
    freeSurfaceSwapBufferWaitTime = 94,
    swapComplete2DWaitTime = 95,
    orphanedNonReusableVidMemoryCount = 96,
};

namespace gpuPerformanceStatisticType {
const std::array<GPUPerformanceStatisticType, 97>& allCases();
// An unknown text has to come back as an empty optional, because no number is free to mean "none":
// 0 is already tiledSceneBytes.
std::optional<GPUPerformanceStatisticType> fromRawValue(const QString& raw);
QString rawValue(GPUPerformanceStatisticType type);
QString localizedTitle(GPUPerformanceStatisticType type);
QString localizedDescription(GPUPerformanceStatisticType type); // empty for most
QString localizedValueType(GPUPerformanceStatisticType type);   // "%"
} // namespace gpuPerformanceStatisticType

// Both functions stay in the enum's own namespace, where argument-dependent lookup finds them from
// generic conversion code.
void to_json(tolvane::Json& j, GPUPerformanceStatisticType type);
void from_json(const tolvane::Json& j, GPUPerformanceStatisticType& type);

using GPUStatisticsMap = std::map<GPUPerformanceStatisticType, int64_t>;

// What the monitors know of one GPU: registry id, name and video memory in bytes.
struct GPUDeviceInfo {
    uint64_t id = 0;
    QString name;
    // Empty means that the size is not known, which differs from a size of 0; test it before
    // dividing by it.
    std::optional<uint64_t> vram;

    // Compares the name and memory as well as the id, so the same GPU described once with and once
    // without its memory size gives two unequal values.
    bool operator==(const GPUDeviceInfo&) const = default;
};

// The facts of one device: for a name containing "apple" the machine's memory (none without `machineMemory`);
// else the registry's video memory (mebibytes), else the driver's GART size.
GPUDeviceInfo makeGPUDeviceInfo(const GPUDeviceHandle& device, const MachineMemory& machineMemory = {});

struct GPUStatisticsSample {
    // A statistic the GPU does not report can simply be missing. Look it up with find: operator[]
    // on the map would add the key with 0 and turn "not reported" into a reading.
    GPUStatisticsMap values;
    bool operator==(const GPUStatisticsSample&) const = default;
};

struct GPUStatisticsReport {
    std::map<uint64_t, GPUStatisticsSample> samples;
    // There is no time in this report, so two beats with the same figures compare equal.
    // GPUUsageReport also compares its timestamp and is equal only when that matches too.
    bool operator==(const GPUStatisticsReport&) const = default;
};

struct GPUUsageSample {
    double usageFraction = 0;
    // The optional members can say "unknown"; the plain fractions around them cannot, and their
    // default of 0 looks the same as an idle GPU.
    std::optional<double> memoryUsedFraction;
    std::optional<double> memoryUsed;
    double coreClockUsedFraction = 0;
    double memoryClockUsedFraction = 0;
    std::optional<int64_t> temperature;
    bool operator==(const GPUUsageSample&) const = default;
};

struct GPUUsageReport {
    std::map<uint64_t, GPUUsageSample> samples;
    double timestamp = 0; // seconds since 1970
    bool operator==(const GPUUsageReport&) const = default;
};

void to_json(tolvane::Json& j, const GPUStatisticsSample& v);
void from_json(const tolvane::Json& j, GPUStatisticsSample& v);
void to_json(tolvane::Json& j, const GPUStatisticsReport& v);
void from_json(const tolvane::Json& j, GPUStatisticsReport& v);
void to_json(tolvane::Json& j, const GPUUsageSample& v);
void from_json(const tolvane::Json& j, GPUUsageSample& v);
void to_json(tolvane::Json& j, const GPUUsageReport& v);
void from_json(const tolvane::Json& j, GPUUsageReport& v);

// Per-beat reads through the loop's cache: the registry is read once per GPU per beat, whichever monitor
// comes first.
const tolvane::Json& acceleratorProperties(const GPUDeviceInfo& gpu, MonitorServicePropertiesCache& propertiesCache);
// `properties` must belong to the same `gpu`, as the signature cannot check it. The result is a
// reference, so a caller that wants the figures for longer copies the map.
const GPUStatisticsMap& performanceStatistics(const GPUDeviceInfo& gpu, const tolvane::Json& properties,
                                              MonitorServicePropertiesCache& propertiesCache);
// Memory in use (bytes) and its fraction of the GPU's memory; never below zero.
std::pair<std::optional<double>, std::optional<double>> memoryUsage(const GPUDeviceInfo& gpu, const GPUStatisticsMap& statistics);

class GPUStatisticsMonitor : public MonitorService<GPUStatisticsReport> {
public:
    // May answer with nothing, while update() below always yields a report, if need be one with no
    // samples.
    std::optional<GPUStatisticsReport> getUpdate(MonitorServicePropertiesCache& propertiesCache) override;
    GPUStatisticsReport update(MonitorServicePropertiesCache& propertiesCache);
};

class GPUUsageMonitor : public MonitorService<GPUUsageReport> {
public:
    std::optional<GPUUsageReport> getUpdate(MonitorServicePropertiesCache& propertiesCache) override;
    GPUUsageReport update(MonitorServicePropertiesCache& propertiesCache);
};

// The recent history of both reports, per GPU, 200 entries deep.
struct GPUReportCollector {
    static constexpr int maxCount = 200;
    struct GPUReportCollection {
        // Only `usages` gets its cap in this struct. The collections in this map come into being
        // one by one as statistics appear, so their cap is settled where an entry is created.
        std::map<GPUPerformanceStatisticType, CappedCollection<int64_t>> statistics;
        CappedCollection<GPUUsageSample> usages{maxCount};
    };
    // Both append overloads feed this map, and either report may be the first to name a GPU.
    // Readers must therefore expect an entry with usages but no statistics, or the reverse.
    std::map<uint64_t, GPUReportCollection> reports;

    void append(const GPUStatisticsReport& report);
    void append(const GPUUsageReport& report);
};

} // namespace mavrel
