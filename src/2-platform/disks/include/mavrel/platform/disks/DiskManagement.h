#pragma once
// Disk-management stand-in: the questions the storage model asks about a disk, answered from a disk graph
// (a JSON document). The Linux backend builds the graph from sysfs, the udev database and mountinfo; the
// fixture backend loads it from a file. Every answer is optional: a missing value, or one of another kind
// than asked for, is no answer.
#include "tolvane/Json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace mavrel::platform {

// The handle of one disk as the event source reports it. The name may be missing (such events are dropped).
struct DiskHandle {
    std::optional<QString> bsdName;
};
using DiskRef = std::shared_ptr<const DiskHandle>;
DiskRef makeDiskRef(std::optional<QString> bsdName);

// A query answered through out-values: a status (0 = success) and the value, if any.
template <class T>
struct DMAnswer {
    int status = -1;
    std::optional<T> value;
};

// One file-system personality of the graph's "filesystems" list, as raw JSON; accessors check the kinds.
struct DMFilesystem {
    tolvane::Json raw;
    std::optional<QString> filesystemType() const;
    std::optional<QString> filesystemPersonality() const;
    std::optional<uint64_t> minimumSize() const;
    std::optional<QString> userVisibleName() const;
    bool fileObjectsAreCaseSensitive() const;
    bool canBeFormatted() const;
    bool shouldBeUserFormattable() const;
    bool supportsJournaling() const;
};

// Disk graph layout:
// { "disks": { "<name>": { ...node... } }, "registry": { "<id>": {"class", "parent", "properties", "statFile"} },
//   "registryPaths": { "<path>": id }, "filesystems": [ {personality} ] }
class DiskManagement {
public:
    DiskManagement();
    explicit DiskManagement(tolvane::Json graph);

    // Swaps in a new graph (thread-safe); queries in flight keep the graph they started with.
    void setGraph(tolvane::Json graph);
    std::shared_ptr<const tolvane::Json> graph() const;
    bool hasDisk(const QString& name) const;
    QStringList diskNames() const;

    // DMManager
    std::vector<DMFilesystem> filesystems() const;
    std::optional<DMFilesystem> filesystemForDisk(const DiskRef& d) const;
    bool isJournaledDisk(const DiskRef& d) const;
    std::optional<QString> volumeNameForDisk(const DiskRef& d) const;
    std::optional<uint64_t> volumeFreeSpaceForDisk(const DiskRef& d) const;
    std::optional<uint64_t> volumeTotalSizeForDisk(const DiskRef& d) const;
    // What an ordinary user may still write on the mounted file system (statvfs f_bavail, df's "Avail").
    std::optional<uint64_t> volumeAvailableSpaceForDisk(const DiskRef& d) const;
    std::optional<uint64_t> totalSizeForDisk(const DiskRef& d) const;
    std::optional<uint64_t> ioKitSizeForDisk(const DiskRef& d) const;
    bool isInternalDisk(const DiskRef& d) const;
    bool isRemovableMediaOrExternalDeviceDisk(const DiskRef& d) const;
    std::optional<QString> mountPointForDisk(const DiskRef& d) const;
    bool isWritableVolume(const DiskRef& d) const;
    uint8_t checkBootability(const DiskRef& d) const;
    std::optional<std::vector<DiskRef>> directChildrenForDisk(const DiskRef& d) const;
    bool isWholeDisk(const DiskRef& d) const;
    bool isVirtualWholeDisk(const DiskRef& d) const;
    std::optional<int32_t> partitionMapSchemeForDisk(const DiskRef& d) const;
    DiskRef copyWholeDiskForDisk(const DiskRef& d) const; // null when none
    DiskRef wholeDiskForDisk(const DiskRef& d) const;
    std::optional<QString> ioContentOfDisk(const DiskRef& d) const;
    std::optional<QString> ioContentToHuman(const QString& content) const;
    std::optional<QString> protocolForDisk(const DiskRef& d) const;
    bool isNetworkDisk(const DiskRef& d) const;
    bool isBooterPartitionDisk(const DiskRef& d) const;
    std::optional<QString> deviceNameForDisk(const DiskRef& d) const;
    std::optional<QString> bayNameForDisk(const DiskRef& d) const;
    std::optional<int64_t> blockSizeForDisk(const DiskRef& d) const;
    bool isSolidStateDisk(const DiskRef& d) const;
    std::optional<tolvane::Json> smartStatusForDisk(const DiskRef& d) const;
    std::optional<tolvane::Json> busSpecificKeysForDisk(const DiskRef& d) const;
    // DMPartitionDisk
    std::optional<uint64_t> getPartitionStartLocationForDisk(const DiskRef& d) const;
    // DiskArbitration description (an object), or none.
    std::optional<tolvane::Json> descriptionForDisk(const DiskRef& d) const;
    // DMAPFS
    uint8_t isDiskSuitableForConversionFromHFS(const DiskRef& d) const;
    DMAnswer<QString> physicalStoreUUIDForPhysicalStore(const DiskRef& d) const;
    DMAnswer<QString> containerUUIDForContainer(const DiskRef& d) const;
    DMAnswer<std::vector<DiskRef>> physicalStoresForContainer(const DiskRef& d) const;
    DMAnswer<std::vector<DiskRef>> volumesForContainer(const DiskRef& d) const;
    DMAnswer<QString> volumeUUIDForVolume(const DiskRef& d) const;
    std::optional<uint64_t> capacityCeilingForContainer(const DiskRef& d) const;
    std::optional<uint64_t> capacityFreeForContainer(const DiskRef& d) const;
    uint8_t isFusionContainer(const DiskRef& d) const;
    DiskRef designatedPhysicalStoreForContainer(const DiskRef& d) const;
    DiskRef containerForPhysicalStore(const DiskRef& d) const;
    DiskRef containerForVolume(const DiskRef& d) const;
    std::optional<uint64_t> capacityInUseForVolume(const DiskRef& d) const;
    std::optional<uint64_t> capacityQuotaForVolume(const DiskRef& d) const;
    std::optional<uint64_t> capacityReserveForVolume(const DiskRef& d) const;
    std::optional<QString> roleKeyForVolume(const DiskRef& d) const;
    // The raw snapshot list; none when the answer is not a list of objects.
    std::optional<std::vector<tolvane::Json>> snapshotsForVolume(const DiskRef& d) const;
    uint8_t isEncryptedVolume(const DiskRef& d) const;
    uint8_t isFileVaultEnabled(const DiskRef& d) const;
    uint8_t isEncryptedVolumeLocked(const DiskRef& d) const;
    std::pair<uint8_t, uint8_t> isCryptoMigratingForVolume(const DiskRef& d) const; // (migrating, encrypting)
    // DMAppleRAID
    bool isRAIDMember(const DiskRef& d) const;
    bool isRAIDSet(const DiskRef& d) const;
    // DMCoreStorage: (volume UUID, group UUID)
    DMAnswer<std::pair<std::optional<QString>, std::optional<QString>>> logicalVolumeAndGroupForDisk(const DiskRef& d) const;
    DMAnswer<std::pair<std::optional<QString>, std::optional<QString>>> physicalVolumeAndGroupForDisk(const DiskRef& d) const;
    uint8_t isEncryptedLogicalVolume(const QString& lvUUID) const;

    // Registry stand-in: entries with u32 handles (0 = none).
    uint32_t mediaEntryForDisk(const DiskRef& d) const;
    uint32_t entryFromPath(const QString& path) const;
    uint32_t parentEntry(uint32_t entry) const;
    // The whole property table; "Statistics" is read fresh when the entry names a stat file.
    std::optional<tolvane::Json> entryProperties(uint32_t entry) const;
    // The entry's "Statistics" alone: read from its stat file, which stays open for the next reading (one pread
    // a reading, as the measuring loop asks every few seconds), else from its properties.
    std::optional<tolvane::Json> entryStatistics(uint32_t entry) const;
    bool entryConformsTo(uint32_t entry, const QString& className) const;

private:
    struct KeptStatFiles;
    const tolvane::Json* node(const tolvane::Json& g, const DiskRef& d) const;
    template <class F>
    auto withNode(const DiskRef& d, F f) const;
    DiskRef refFor(const tolvane::Json& v) const;
    const tolvane::Json* entry(const tolvane::Json& g, uint32_t id) const;

    mutable std::mutex mutex_;
    std::shared_ptr<const tolvane::Json> graph_;
    std::shared_ptr<KeptStatFiles> statFiles_;
};

// The text of /sys/block/<name>/stat as the statistics dictionary (keys of the block driver's "Statistics").
// Counters the kernel does not keep are absent.
std::optional<tolvane::Json> parseBlockStat(std::string_view text);

enum class DiskEventKind { appeared, disappeared, changed };
struct DiskEvent {
    DiskEventKind kind;
    DiskRef disk;
    QStringList changedKeys;
};

// A source of disk events. start() delivers the disks already present as appeared events.
class DiskEventSource {
public:
    virtual ~DiskEventSource() = default;
    virtual void start(std::function<void(const DiskEvent&)> sink) = 0;
    virtual void stop() = 0;
};

// Fixture backend: a graph from a JSON file (or value) and events sent by hand.
class FixtureDiskBackend : public DiskEventSource {
public:
    explicit FixtureDiskBackend(tolvane::Json graph);
    static std::shared_ptr<FixtureDiskBackend> fromFile(const QString& path);

    std::shared_ptr<DiskManagement> diskManagement() const { return dm_; }
    void start(std::function<void(const DiskEvent&)> sink) override; // appeared for every disk of the graph
    void stop() override;

    // Replaces the graph and reports the difference: appeared for new names, disappeared for gone ones,
    // changed for the given names that stayed.
    void applyGraph(tolvane::Json graph, const QStringList& changed = {});
    void send(DiskEventKind kind, const std::optional<QString>& name, const QStringList& keys = {});

private:
    std::shared_ptr<DiskManagement> dm_;
    std::mutex mutex_;
    std::function<void(const DiskEvent&)> sink_;
};

// Linux: builds the disk graph from a root ("/" on the machine, a fake tree in tests).
struct LinuxScanOptions {
    QString root = QStringLiteral("/");
    bool measureVolumes = true; // statvfs on mounted volumes
};
tolvane::Json scanLinuxDisks(const LinuxScanOptions& options = {});

// Linux backend: a scan at start and a udev monitor on "block"; each event rescans and reports the
// named disk as appeared, disappeared or changed by whether it is in the graph before and after.
class LinuxDiskBackend : public DiskEventSource {
public:
    explicit LinuxDiskBackend(LinuxScanOptions options = {});
    ~LinuxDiskBackend() override;
    std::shared_ptr<DiskManagement> diskManagement() const { return dm_; }
    void start(std::function<void(const DiskEvent&)> sink) override;
    void stop() override;
    // Rescans and reports a change of the given kernel name (what the monitor does for each udev event).
    void rescan(const QString& name);

private:
    struct Monitor;
    LinuxScanOptions options_;
    std::shared_ptr<DiskManagement> dm_;
    std::mutex mutex_;
    std::function<void(const DiskEvent&)> sink_;
    std::unique_ptr<Monitor> monitor_;
};

} // namespace mavrel::platform
