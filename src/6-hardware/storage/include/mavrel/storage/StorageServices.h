#pragma once
// The three storage measurement services of the measuring loop.
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/storage/StorageReports.h"

#include "tolvane/Dispatch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace mavrel {

// ---- Statistics ----

using DiskCounters = std::map<DiskStatisticsType, uint64_t>;

// Counters of the block driver above a whole-disk media entry (its parent's "Statistics"); none when they
// can't be read.
std::optional<DiskCounters> IOServiceDiskStatistics(const platform::DiskManagement& dm, uint32_t service);

class StorageStatisticsManager : public MonitorService<StorageStatisticsReport> {
public:
    using CounterReader = std::function<std::optional<DiskCounters>(uint32_t service)>;
    using Clock = std::function<double()>; // seconds, monotonic

    // Over the disks of `dm` and the monotonic clock.
    explicit StorageStatisticsManager(std::shared_ptr<const platform::DiskManagement> dm);
    StorageStatisticsManager(CounterReader reader, Clock clock);

    std::optional<StorageStatisticsReport> getUpdate(MonitorServicePropertiesCache& cache) override;

private:
    CounterReader reader_;
    Clock clock_;
    std::optional<std::pair<std::map<QString, DiskCounters>, double>> lastMeasurement_;
};

// ---- Usage ----

// What the file system says of one mounted volume.
struct VolumeFigures {
    int64_t total = 0;
    int64_t freeBlocks = 0; // free blocks, those reserved for root included
    int64_t available = 0;  // what an ordinary user may still write
    uint64_t purgeable = 0;
};

class StorageUsageManager : public MonitorService<StorageUsageReport> {
public:
    using VolumeMeasurer = std::function<std::optional<VolumeFigures>(const QString& mountPoint)>;
    using Now = std::function<tolvane::Date()>;

    StorageUsageManager();
    StorageUsageManager(VolumeMeasurer measurer, Now now);
    ~StorageUsageManager() override;

    std::optional<StorageUsageReport> getUpdate(MonitorServicePropertiesCache& cache) override;

    void updateReports(std::vector<std::shared_ptr<Drive>> drives);
    std::map<QString, DiskSpace> getDiskSpace(const DiskPtr& disk);
    void updateReport(const std::shared_ptr<Drive>& drive);
    std::optional<DiskSpace> getVolumeSpace(const DiskPtr& disk);
    // statvfs figures of the volume at the path; none when it can't be read.
    static std::optional<VolumeFigures> measureVolume(const QString& mountPoint);
    // The volume's space as df reads it; none for figures that can't be a mounted file system's.
    static std::optional<DiskSpace> volumeSpace(const VolumeFigures& figures);

    double refreshInterval = 30.0;
    // How long the first run waits for the first measuring pass, in seconds.
    double firstPassWait = 0.5;
    // Test support: runs what was queued on the measuring queue.
    void waitUntilIdle() { queue_.sync([] {}); }

private:
    struct Stored {
        DiskSpace usage;
        tolvane::Date timestamp;
    };

    VolumeMeasurer measurer_;
    Now now_;
    std::map<QString, Stored> reports_;     // guarded by semaphore_
    std::set<QString> reportsInProgress_;   // measuring queue only
    std::timed_mutex semaphore_;
    std::optional<tolvane::Cancellable> drivesObserver_;
    bool waitedForFirstPass_ = false;
    std::shared_ptr<std::atomic<bool>> alive_;
    tolvane::SerialQueue queue_;
};

// ---- S.M.A.R.T. ----

enum class StorageSmartErrorCode {
    notSmartCapable, pluginInterfaceAccess, pluginInterfaceQuery, smartInterfaceAccess, smartInterfaceQuery,
    unableToEnableOperations, unableToDisableOperations, unableToEnableAutosave, unableToDisableAutosave,
    unableToReadSmartData, invalidSmartData, unableToReadThresholds, invalidThresholds, noDaDisk,
};

class StorageSmartError : public std::runtime_error {
public:
    explicit StorageSmartError(StorageSmartErrorCode code) : std::runtime_error("S.M.A.R.T. error"), code_(code) {}
    StorageSmartErrorCode code() const noexcept { return code_; }

private:
    StorageSmartErrorCode code_;
};

// Creates the S.M.A.R.T. plug-in for a registry entry and hands it to the ATA or NVMe reader; throws
// StorageSmartError (pluginInterfaceAccess when the plug-in can't be created, else the reader's error).
class StorageSmartReader {
public:
    virtual ~StorageSmartReader() = default;
    virtual tolvane::Json readReport(const Drive& drive, uint32_t entry, Drive::SmartCapability capability) = 0;
};

class StorageSmartManager : public MonitorService<StorageSmartReport> {
public:
    StorageSmartManager(std::shared_ptr<const platform::DiskManagement> dm, std::shared_ptr<StorageSmartReader> reader);

    std::optional<StorageSmartReport> getUpdate(MonitorServicePropertiesCache& cache) override;
    // The report of one drive, or StorageSmartError.
    static tolvane::Json getSmartData(const Drive& drive, const platform::DiskManagement& dm, StorageSmartReader& reader);

private:
    std::shared_ptr<const platform::DiskManagement> dm_;
    std::shared_ptr<StorageSmartReader> reader_;
};

} // namespace mavrel
