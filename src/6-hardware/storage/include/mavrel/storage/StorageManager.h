#pragma once
// The one owner of the storage model: records disk events per kernel name, runs a processing pass after a
// quiet second, and publishes the drives, the map of all disks and the visible tree.
//
// The model the passes work on is private to the manager's queue. Each pass publishes copies of the disks
// (immutable from then on), so readers on other threads never see a disk change under them.
#include "mavrel/storage/DiskClasses.h"

#include "tolvane/Dispatch.h"
#include "tolvane/Reactive.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mavrel {

class StorageManager {
public:
    // Prefix of the manager's log lines.
    static constexpr const char* emoji = "💽";
    enum class DiskOperation { appear, disappear, changed };
    static QString rawValue(DiskOperation op);

    struct Options {
        double debounceSeconds = 1.0;
        // Runs a block after a delay; by default on the manager's queue. Tests pass their own.
        std::function<void(double seconds, std::function<void()> block)> schedule;
        // Publishes on the main thread (the application); off, publishes on the manager's queue.
        bool publishOnMain = true;
        // Prefix for the file tests of the visibility rules ("" on the machine, a temporary folder in tests).
        QString fileRoot;
        // Names a drive's PCI vendor number when nothing else names its maker (virtual and NVMe disks).
        std::function<std::optional<QString>(const QString& pciVendorId)> pciVendorName;

        // For reading the disks on the caller's demand (tools, tests, benchmarks): no quiet-second timer,
        // publishing on the manager's queue.
        static Options onDemand(QString fileRoot = {})
        {
            Options o;
            o.publishOnMain = false;
            o.fileRoot = std::move(fileRoot);
            o.schedule = [](double, std::function<void()>) {};
            return o;
        }
    };

    struct DiskAttributes {
        DiskRole role;
        DiskType type;
        bool network;
    };

    StorageManager(std::shared_ptr<platform::DiskManagement> dm, std::shared_ptr<platform::DiskEventSource> events);
    StorageManager(std::shared_ptr<platform::DiskManagement> dm, std::shared_ptr<platform::DiskEventSource> events, Options options);
    ~StorageManager();
    StorageManager(const StorageManager&) = delete;
    StorageManager& operator=(const StorageManager&) = delete;

    // A manager over this machine's disks (udev, /sys/class/block, mountinfo).
    static std::unique_ptr<StorageManager> machine();
    static std::unique_ptr<StorageManager> machine(Options options);

    // Published state. Assign drives through setDrives (which rebuilds allDisks first). drives.publications()
    // tells the disks not read yet (nothing heard) from none found (an empty list) by the first pass.
    tolvane::Published<std::vector<std::shared_ptr<Drive>>> drives;
    tolvane::Published<std::map<QString, DiskPtr>> allDisks;
    tolvane::Published<std::vector<DiskNode>> visibleDiskTree;
    void setDrives(std::vector<std::shared_ptr<Drive>> list);

    QString internalCapacityDescription() const;
    const std::map<QString, std::vector<Filesystem>>& filesystems() const { return context_.filesystems; }
    std::shared_ptr<const platform::DiskManagement> diskManagement() const { return dm_; }
    const tolvane::SerialQueue& queue() const { return queue_; }

    // The name under which a disk's events are recorded: its kernel name only. Events without one are
    // dropped rather than filed under a made-up name that could belong to another disk.
    static std::optional<QString> bsdNamev2(const platform::DiskRef& disk);

    // Visibility (runs on the manager's queue inside a pass; public for tests).
    std::optional<DiskAttributes> diskAttributes(const platform::DiskRef& disk) const;
    // The role and type a disk with a file system of that personality takes (none for one this tree does not know).
    std::optional<DiskAttributes> fileSystemAttributes(const platform::DiskRef& disk, const QString& personality,
                                                       const tolvane::Json& description,
                                                       const std::optional<QString>& mountPoint) const;

    // Test and tool support.
    void waitUntilIdle() const; // returns when the queue has run what was queued before
    std::map<QString, DiskOperation> recordedOperations() const;
    int processingPassCount() const { return passes_.load(); }
    void processRecordedNow(); // hands the recorded events to processing at once (on the queue)
    // Lets the initial enumeration's events arrive, then processes them at once.
    void processInitialDisks()
    {
        waitUntilIdle();
        waitUntilIdle();
        processRecordedNow();
    }

private:
    struct Recorded {
        DiskOperation operation;
        platform::DiskRef disk;
    };
    using Operations = std::map<QString, Recorded>;

    void beginObservation();
    void handle(DiskOperation op, const platform::DiskRef& disk);
    void scheduleProcessing();
    void handOff();
    void processDiskOperations(Operations ops);
    void processPendingDisks(const std::set<QString>& names);
    DiskPtr makeDisk(const platform::DiskRef& disk, const QString& bsdName, DiskRole role, DiskType type) const;
    void rebuildDiskTree();
    void publish();
    bool fileExists(const QString& mountPoint, const QString& relative) const;

    std::shared_ptr<platform::DiskManagement> dm_;
    std::shared_ptr<platform::DiskEventSource> events_;
    Options options_;
    DiskContext context_;
    mutable tolvane::SerialQueue queue_;
    // Touched only on queue_.
    Operations diskOperations_;
    std::map<QString, platform::DiskRef> pendingDisks_;
    std::map<QString, DiskPtr> model_;
    std::vector<std::shared_ptr<Drive>> allDrives_;
    uint64_t generation_ = 0;
    std::atomic<int> passes_{0};
    std::shared_ptr<std::atomic<bool>> alive_;
};

} // namespace mavrel
