#pragma once
// Memory by kind, memory pressure and swap, read from /proc/meminfo (kept open) at every due beat.
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/platform/KeptFile.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/system/MemoryUse.h"
#include "tolvane/Json.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mavrel {

struct RAMUsageSample {
    enum class UsageType { wired, active, appMemory, compressed, available, used, pressure };

    uint64_t wired = 0;
    uint64_t active = 0;
    uint64_t appMemory = 0;
    uint64_t compressed = 0;
    uint64_t available = 0;
    uint64_t used = 0;
    double wiredFraction = 0;
    double activeFraction = 0;
    double appMemoryFraction = 0;
    double compressedFraction = 0;
    double availableFraction = 0;
    double usedFraction = 0;
    double pressureFraction = 0;
    bool compressedKnown = true; // false where nothing compresses memory (no zswap): no row then, never "Zero KB"

    RAMUsageSample() = default;
    // Page counts (the first seven) and the installed memory in bytes; inactive and speculative are not used.
    RAMUsageSample(uint64_t wired, uint64_t active, uint64_t inactive, uint64_t appMemory, uint64_t compressed,
                   uint64_t available, uint64_t speculative, uint64_t total, uint64_t pageSize);

    // Linux's own reading of /proc/meminfo (kB), by the rule the system report shares (MemoryUse.h): available is
    // the kernel's MemAvailable; used is what is not available, and the pressure is its share of MemTotal —
    // (MemTotal − MemAvailable) ÷ MemTotal, as `free` counts "used"; wired + active + compressed = used.
    using Meminfo = memoryuse::Counters;
    static RAMUsageSample fromMeminfo(const Meminfo& m);

    // The six byte kinds (all but pressure) with (bytes, fraction).
    std::map<UsageType, std::pair<uint64_t, double>> allValues() const;
    bool operator==(const RAMUsageSample&) const = default;
};

namespace ramUsageType {
QString rawValue(RAMUsageSample::UsageType t);
std::optional<RAMUsageSample::UsageType> fromRawValue(const QString& raw);
QString localizedName(RAMUsageSample::UsageType t);
} // namespace ramUsageType

struct SwapUsageSample {
    uint64_t total = 0;
    uint64_t used = 0;
    uint64_t free = 0;
    double fractionUsed = 0;
    QString formattedValue;

    SwapUsageSample() = default;
    SwapUsageSample(uint64_t total, uint64_t available, uint64_t used);
    bool operator==(const SwapUsageSample&) const = default;
};

struct RAMUsageReport {
    SwapUsageSample swapUsage;
    RAMUsageSample ramUsage;
    double timestamp = 0;
    bool operator==(const RAMUsageReport&) const = default;
};

void to_json(tolvane::Json& j, RAMUsageSample::UsageType t);
void from_json(const tolvane::Json& j, RAMUsageSample::UsageType& t);
void to_json(tolvane::Json& j, const RAMUsageSample& s);
void from_json(const tolvane::Json& j, RAMUsageSample& s);
void to_json(tolvane::Json& j, const SwapUsageSample& s);
void from_json(const tolvane::Json& j, SwapUsageSample& s);
void to_json(tolvane::Json& j, const RAMUsageReport& r);
void from_json(const tolvane::Json& j, RAMUsageReport& r);

// The 64-bit virtual-memory statistics record as 38 32-bit words, read with the fixed (name, width) table:
// width-1 counters take their word, width-2 counters are recorded as 0. Fewer words give nothing.
std::optional<std::map<std::string, uint64_t>> decodeVMStatistics64(const std::vector<int32_t>& words);

// The values of /proc/meminfo in kB for the keys asked, in their order (other lines skipped); a key without a
// line keeps meminfoMissing. Returns how many keys were found.
inline constexpr uint64_t meminfoMissing = ~uint64_t(0);
int parseMeminfo(std::string_view text, const std::vector<std::string_view>& keys, std::vector<uint64_t>& valuesKb);

class RAMManager : public MonitorService<RAMUsageReport> {
public:
    using Now = std::function<double()>; // seconds since 1970

    // `installedMemory` (bytes) stands in for a /proc/meminfo without MemTotal.
    explicit RAMManager(platform::SystemRoot root = platform::SystemRoot::current(), std::optional<uint64_t> installedMemory = std::nullopt,
                        Now now = {});

    // A report, or nothing when memory can't be read (never a report of zeros).
    std::optional<RAMUsageReport> getUpdate(MonitorServicePropertiesCache& cache) override;
    std::optional<RAMUsageSample> getRAMUsage();
    std::optional<SwapUsageSample> getSwapUsage();
    // The virtual-memory statistics as the kernel's 32-bit words (flavour 4, 160 bytes), built from
    // /proc/meminfo; nothing when it can't be read.
    std::optional<std::vector<int32_t>> hostStatistics(int flavor, int size);

    static constexpr int HOST_VM_INFO64 = 4;
    uint64_t pageSize() const { return pageSize_; }

private:
    bool readMeminfo();

    platform::SystemRoot root_;
    platform::KeptFile meminfo_;
    std::string buffer_;
    std::vector<uint64_t> values_; // kB, in the order of the reader's keys
    std::optional<uint64_t> installedMemory_;
    uint64_t pageSize_ = 4096;
    bool zswapEnabled_ = false;
    std::optional<SwapUsageSample> lastSwap_;
    Now now_;
};

} // namespace mavrel
