/*
 * Produces the statistics, usage and S.M.A.R.T. reports of the storage monitor from the drive list
 * in the shared properties cache. Statistics are rates between two counter readings, so one run
 * depends on what the run before it stored. Usage is measured on a queue of its own, because
 * asking a mount can hang: a run starts a pass and reports whatever earlier passes have stored.
 * S.M.A.R.T. data is read directly during the run, and a drive that fails is left out without
 * spoiling the rest.
 */
#include "mavrel/storage/StorageServices.h"

#include "mavrel/support/Statics.h"

#include "mavrel/storage/StorageManager.h"

#include "tolvane/Log.h"

#include <sys/statvfs.h>

#include <cmath>
#include <future>

using tolvane::Json;

namespace mavrel {

// ---------------- Statistics ----------------

std::optional<DiskCounters> IOServiceDiskStatistics(const platform::DiskManagement& dm, uint32_t service)
{
    // The counters are taken from the parent of the given entry, not from the entry itself;
    // without a parent there is nothing to read.
    const uint32_t parent = dm.parentEntry(service);
    if (!parent)
        return std::nullopt;
    const auto statistics = dm.entryStatistics(parent);
    if (!statistics || !statistics->is_object())
        return std::nullopt;
    DiskCounters out;
    for (auto s = statistics->begin(); s != statistics->end(); ++s) {
        // One negative, fractional or non-numeric value rejects the whole dictionary, even under a
        // key that is not a known statistic. Unknown keys with valid values are merely skipped.
        if (!s.value().is_number_unsigned() && !(s.value().is_number_integer() && s.value().get<int64_t>() >= 0))
            return std::nullopt; // not a dictionary of unsigned counters
        if (auto type = diskStatisticsType::fromRawValue(QString::fromStdString(s.key())))
            out[*type] = s.value().get<uint64_t>();
    }
    return out;
}

namespace {
// A steady clock, so that setting the system time cannot stretch or reverse the interval the rates
// are divided by.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The reader shares ownership of the disk management object and so keeps it alive. With a null one
// each read gives nothing, and the reports come out without those drives.
StorageStatisticsManager::StorageStatisticsManager(std::shared_ptr<const platform::DiskManagement> dm)
    : StorageStatisticsManager(
          [dm = std::move(dm)](uint32_t service) -> std::optional<DiskCounters> {
              if (!dm)
                  return std::nullopt;
              return IOServiceDiskStatistics(*dm, service);
          },
          monotonicSeconds)
{
}

StorageStatisticsManager::StorageStatisticsManager(CounterReader reader, Clock clock)
    : reader_(std::move(reader)), clock_(std::move(clock))
{
}

// Compares the counters of this run with those of the last one. The first run can only store its
// reading, so its drives appear with no rates. A counter going from 1,000,000 to 5,000,000 over 2
// seconds gives a rate of 2,000,000 per second.
std::optional<StorageStatisticsReport> StorageStatisticsManager::getUpdate(MonitorServicePropertiesCache& cache)
{
    auto previous = std::move(lastMeasurement_);
    std::map<QString, DiskCounters> current;
    for (const auto& drive : cache.drives.value()) {
        if (!drive)
            continue;
        const QString id = drive->id();
        // Counters already in the cache are reused, and fresh ones are put there, so a drive is
        // read once for all users of this cache.
        if (auto it = cache.storageStatistics.find(id); it != cache.storageStatistics.end()) {
            current[id] = it->second;
            continue;
        }
        if (drive->service == 0)
            continue;
        if (auto counters = reader_(drive->service)) {
            current[id] = *counters;
            cache.storageStatistics[id] = *counters;
        }
    }
    // One time stands for all drives of the run; it is taken after the reads and becomes the start
    // of the next interval.
    const double now = clock_();
    lastMeasurement_ = std::make_pair(current, now);

    StorageStatisticsReport report;
    for (const auto& [id, counters] : current) {
        // Indexing creates the entry, so a drive that was read is listed even if no rate can be
        // worked out for it yet.
        auto& rates = report.samples[id];
        if (!previous)
            continue;
        auto prevDrive = previous->first.find(id);
        if (prevDrive == previous->first.end())
            continue;
        const double interval = now - previous->second;
        if (!(interval > 0) || !std::isfinite(interval))
            continue; // no rate for a zero or backwards interval
        for (const auto& [type, value] : counters) {
            auto prev = prevDrive->second.find(type);
            // The values are unsigned: without this test, a counter falling from 500 to 20 would
            // wrap round to an enormous difference.
            if (prev == prevDrive->second.end() || value < prev->second)
                continue; // unknown before, or the counter restarted
            const double rate = static_cast<double>(value - prev->second) / interval;
            if (std::isfinite(rate))
                rates[type] = rate;
        }
    }
    return report;
}

// ---------------- Usage ----------------

std::optional<VolumeFigures> StorageUsageManager::measureVolume(const QString& mountPoint)
{
    struct statvfs st {};
    // The block counts are in units of f_frsize, so a zero there would turn each figure into zero;
    // it is treated as a failed measurement.
    if (::statvfs(mountPoint.toLocal8Bit().constData(), &st) != 0 || st.f_frsize == 0)
        return std::nullopt;
    auto bytes = [&](uint64_t blocks) -> int64_t {
        // The product is formed in floating point because blocks times size could overflow an
        // integer; results beyond INT64_MAX are capped. With 1000 blocks of 4096 bytes the result
        // is 4,096,000.
        const long double v = static_cast<long double>(blocks) * st.f_frsize;
        return v > static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
    };
    VolumeFigures f;
    f.total = bytes(st.f_blocks);
    f.freeBlocks = bytes(st.f_bfree);
    // f_bavail leaves out blocks reserved for privileged users, so it can be smaller than f_bfree;
    // both are kept because used space is worked out from the free blocks.
    f.available = bytes(st.f_bavail);
    f.purgeable = 0; // Linux file systems keep no purgeable space
    return f;
}

StorageUsageManager::StorageUsageManager() : StorageUsageManager(measureVolume, tolvane::Date::now) {}

StorageUsageManager::StorageUsageManager(VolumeMeasurer measurer, Now now)
    : measurer_(std::move(measurer)), now_(std::move(now)), alive_(std::make_shared<std::atomic<bool>>(true)),
      queue_(statics::storageUsageQueue.label, statics::storageUsageQueue.qos)
{
}

StorageUsageManager::~StorageUsageManager()
{
    // The order matters. Dropping the observer stops new passes from the drive list, clearing the
    // flag makes queued passes return at once, and the empty sync waits behind a pass that is
    // still running. The blocks capture this, so none may run on after the members are gone.
    drivesObserver_.reset();
    alive_->store(false);
    queue_.sync([] {});
}

// Starts a pass and then reports the stored readings, which may come from earlier passes. The
// first call subscribes to the drive list and leaves the pass to the sink; later calls queue one
// themselves.
std::optional<StorageUsageReport> StorageUsageManager::getUpdate(MonitorServicePropertiesCache& cache)
{
    const auto drives = cache.drives.value();
    if (!drivesObserver_) {
        auto alive = alive_;
        drivesObserver_ = cache.drives.publisher().sink([this, alive](const std::vector<std::shared_ptr<Drive>>& list) {
            if (*alive)
                updateReports(list);
        });
    } else {
        updateReports(drives);
    }
    // The next run is many beats away: the first run with drives gives their first pass a moment, so that its
    // report already holds the volumes rather than leaving the storage widgets blank until then. Once only: a
    // hanging mount delays one run, never every run.
    if (!drives.empty() && !waitedForFirstPass_ && firstPassWait > 0) {
        waitedForFirstPass_ = true;
        // The promise is shared with the queued block: if the wait times out, the block can still
        // fulfil it later. The block is queued behind the pass, so its turn marks the end of that
        // pass.
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        queue_.async([done] { done->set_value(); });
        finished.wait_for(std::chrono::duration<double>(firstPassWait));
    }
    // Readings of disks that left the tree are dropped.
    std::set<QString> present;
    for (const auto& d : drives)
        if (d) {
            present.insert(d->id());
            for (const auto& c : d->recursiveChildren())
                present.insert(c->id());
        }
    // After 50 ms without the lock the run gives no report rather than holding up the caller. The
    // lock is released by hand below, once the readings are copied.
    if (!semaphore_.try_lock_for(std::chrono::milliseconds(50)))
        return std::nullopt;
    StorageUsageReport report;
    for (auto it = reports_.begin(); it != reports_.end();) {
        if (!present.count(it->first)) {
            it = reports_.erase(it);
            continue;
        }
        report.diskSpaceReadings[it->first] = it->second.usage;
        ++it;
    }
    semaphore_.unlock();
    report.timestamp = tolvane::Date::now().timeIntervalSince1970();
    return report;
}

void StorageUsageManager::updateReports(std::vector<std::shared_ptr<Drive>> drives)
{
    auto alive = alive_;
    // The block owns its copy of the list, which keeps the drives alive until the pass is over.
    // The flag is captured separately so that it can be tested without touching this.
    queue_.async([this, alive, drives = std::move(drives)] {
        if (!*alive)
            return;
        for (const auto& drive : drives) {
            if (!drive || reportsInProgress_.count(drive->id()))
                continue;
            reportsInProgress_.insert(drive->id());
            updateReport(drive);
            reportsInProgress_.erase(drive->id());
        }
    });
}

void StorageUsageManager::updateReport(const std::shared_ptr<Drive>& drive)
{
    // Measuring happens before the lock is taken, so a slow mount does not block a run that wants
    // to read the stored figures.
    auto results = getDiskSpace(drive);
    const auto now = now_();
    std::lock_guard lock(semaphore_);
    // One time for the whole pass lets a disk and its children go stale together. A child still
    // fresh when its parent is not would be missing from the parent's sum.
    for (auto& [id, space] : results)
        reports_[id] = Stored{space, now};
}

// Walks the disk tree depth first and returns new readings for the disk and what lies below it. An
// empty map means that the stored reading is younger than refreshInterval, or that a disk without
// children has nothing to measure.
std::map<QString, DiskSpace> StorageUsageManager::getDiskSpace(const DiskPtr& disk)
{
    std::optional<tolvane::Date> last;
    {
        std::lock_guard lock(semaphore_);
        if (auto it = reports_.find(disk->id()); it != reports_.end())
            last = it->second.timestamp;
    }
    if (last && now_().timeIntervalSince(*last) < refreshInterval)
        return {};
    std::map<QString, DiskSpace> result;
    if (disk->children.empty()) {
        switch (disk->role) {
        case DiskRole::virtualMemory:
        case DiskRole::booter:
        case DiskRole::recovery:
        case DiskRole::installer:
        case DiskRole::snapshot:
            // Disks with these roles get no reading of their own and so add nothing to their
            // parent's sum.
            break;
        default:
            if (auto space = getVolumeSpace(disk))
                result[disk->id()] = *space;
        }
        return result;
    }
    for (const auto& child : disk->children)
        for (auto& [id, space] : getDiskSpace(child))
            result[id] = space;
    // Only direct children are summed. Their own readings already include what lies below them, so
    // adding grandchildren as well would count space twice.
    std::vector<DiskSpace> parts;
    for (const auto& child : disk->children)
        if (auto it = result.find(child->id()); it != result.end())
            parts.push_back(it->second);
    result[disk->id()] = DiskSpace::summarizing(parts);
    return result;
}

std::optional<DiskSpace> StorageUsageManager::getVolumeSpace(const DiskPtr& disk)
{
    if (!disk->mountPoint)
        return std::nullopt;
    auto f = measurer_(*disk->mountPoint);
    if (!f)
        return std::nullopt;
    const auto space = volumeSpace(*f);
    // The warning covers a total or used figure below 1; figures refused only for a negative free
    // or available value are dropped silently.
    if (!space && (f->total < 1 || f->total - f->freeBlocks < 1))
        logWarn(QStringLiteral("Missing disk space info for %1: total %2, used: %3").arg(disk->id()).arg(f->total).arg(f->total - f->freeBlocks));
    return space;
}

// Used space is the total minus all free blocks, not minus the available ones: total 1000, free
// 400 and available 350 mean 600 used. A volume with nothing used gives no reading. The checks
// also make the casts to unsigned below lossless.
std::optional<DiskSpace> StorageUsageManager::volumeSpace(const VolumeFigures& f)
{
    const int64_t total = f.total;
    const int64_t used = total - f.freeBlocks;
    if (total < 1 || used < 1 || f.available < 0 || f.freeBlocks < 0)
        return std::nullopt;
    return DiskSpace::ofVolume(static_cast<uint64_t>(total), static_cast<uint64_t>(f.freeBlocks),
                               static_cast<uint64_t>(f.available), f.purgeable);
}

// ---------------- S.M.A.R.T. ----------------

StorageSmartManager::StorageSmartManager(std::shared_ptr<const platform::DiskManagement> dm, std::shared_ptr<StorageSmartReader> reader)
    : dm_(std::move(dm)), reader_(std::move(reader))
{
}

// Climbs from the drive's entry to the nearest ancestor that carries the capability property as a
// boolean true, and hands that ancestor to the reader. Reaching entry 0 means that none was found
// and ends in notSmartCapable.
Json StorageSmartManager::getSmartData(const Drive& drive, const platform::DiskManagement& dm, StorageSmartReader& reader)
{
    if (!drive.smartCapability)
        throw StorageSmartError(StorageSmartErrorCode::notSmartCapable);
    const char* property = *drive.smartCapability == Drive::SmartCapability::nvme ? "NVMe SMART Capable" : "SMART Capable";
    uint32_t current = drive.service;
    // Only the ancestors of the media entry are asked, never the entry itself.
    while (current != 0) {
        current = dm.parentEntry(current);
        if (current == 0)
            break;
        auto props = dm.entryProperties(current);
        if (props && props->is_object()) {
            auto it = props->find(property);
            if (it != props->end() && it->is_boolean() && it->get<bool>())
                break;
        }
    }
    if (current == 0)
        throw StorageSmartError(StorageSmartErrorCode::notSmartCapable);
    return reader.readReport(drive, current, *drive.smartCapability);
}

std::optional<StorageSmartReport> StorageSmartManager::getUpdate(MonitorServicePropertiesCache& cache)
{
    StorageSmartReport report;
    // Each id is read at most once per run.
    std::map<QString, std::optional<Json>> seen;
    for (const auto& drive : cache.drives.value()) {
        if (!drive)
            continue;
        const QString id = drive->id();
        if (auto it = seen.find(id); it != seen.end()) {
            if (it->second)
                report.reports[id] = *it->second;
            continue;
        }
        std::optional<Json> result;
        try {
            // A drive without SMART is left out before asking: not an exception on every beat.
            if (dm_ && reader_ && drive->smartCapability)
                result = getSmartData(*drive, *dm_, *reader_);
        } catch (...) {
            // A failed read is remembered as an empty result, so a second drive with the same id
            // does not trigger another attempt in this run.
            result.reset();
        }
        seen[id] = result;
        if (result)
            report.reports[id] = *result;
    }
    return report;
}

} // namespace mavrel
