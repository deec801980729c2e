#pragma once
// The disk objects of the storage model. The storage manager creates and updates them on its own queue;
// what it publishes are copies that nobody changes afterwards.
#include "mavrel/platform/disks/DiskManagement.h"
#include "mavrel/storage/DiskVocabulary.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {

// What a disk reads while it loads: the disk-management layer and the file-system records by personality.
struct DiskContext {
    std::shared_ptr<const platform::DiskManagement> dm;
    std::map<QString, std::vector<Filesystem>> filesystems;
    // The maker's name of a PCI vendor number ("1af4"); unset or none: the number names no maker.
    std::function<std::optional<QString>(const QString& pciVendorId)> pciVendorName;
};

class Disk;
using DiskPtr = std::shared_ptr<Disk>;

struct DiskNode {
    DiskPtr disk;
    std::vector<DiskNode> children;
    QString id() const;
    bool operator==(const DiskNode& o) const;
};

class Disk : public std::enable_shared_from_this<Disk> {
public:
    Disk(platform::DiskRef daDisk, QString bsdName);
    virtual ~Disk() = default;

    std::optional<QString> name;
    std::optional<uint64_t> size;
    std::optional<uint64_t> freeSpace;
    std::optional<uint64_t> usedSpace;
    // Of a mounted file system, as statvfs gives them: its size (a drive's `size` is the raw device's) and what an
    // ordinary user may still write.
    std::optional<uint64_t> volumeTotalSize;
    std::optional<uint64_t> availableSpace;
    DiskRole role = DiskRole::noRole;
    std::optional<DiskType> type;
    std::optional<Filesystem> filesystem;
    bool isInternal = false;
    bool isApfsConvertible = false;
    bool isRemovable = false;
    bool isWritable = false;
    bool isBootable = false;
    std::optional<QString> mountPoint;
    QString bsdName;
    QStringList childrenIds;
    std::vector<DiskPtr> children;
    platform::DiskRef daDisk;

    bool isMounted() const { return mountPoint.has_value(); }
    QString id() const { return bsdName; }
    // Theme icon name: external, removable or internal drive.
    QString iconName() const;
    std::vector<DiskPtr> recursiveChildren() const;
    std::vector<DiskPtr> volumes() const { return recursiveChildren(); }
    DiskNode visibleDiskTree() const;
    // This disk's own mounted file system as df reads it; none when it is not mounted or was not measured.
    std::optional<DiskSpace> volumeSpace() const;
    // The file systems on this disk and below it, each counted once, as df reads them: used is the sum of their
    // used space, the fraction used ÷ (used + available). None when nothing here is mounted.
    std::optional<DiskSpace> spaceOfVolumes() const;
    // The same with each disk's file system measured by `measure` (a disk it gives nothing for is left out).
    std::optional<DiskSpace> spaceOfVolumes(const std::function<std::optional<DiskSpace>(const Disk&)>& measure) const;
    QString description() const;

    virtual DiskKind kind() const { return DiskKind::disk; }
    // Refreshes the disk from the disk-management layer; a disk without a handle stays as it is.
    virtual void update(const DiskContext& context);
    // Writes this disk's keyed record (for a subclass: its own keys and the base record under "super").
    virtual void encode(tolvane::Json& j) const;
    // A copy of this object with the same class and fields; children are copied as references.
    virtual DiskPtr clone() const;

    // Reads a base record (no handle).
    static DiskPtr decode(const tolvane::Json& j);

protected:
    Disk() = default;
    Disk(const Disk&) = default;
    void encodeBase(tolvane::Json& j) const;
    void decodeBase(const tolvane::Json& j);
    // False, with nothing updated, without a disk or a disk manager: the subclass then updates nothing either.
    bool updateBase(const DiskContext& context);
    // Writes the base record under "super" after the subclass's keys.
    void encodeSuper(tolvane::Json& j) const;
    void decodeSuper(const tolvane::Json& j);
};

bool operator==(const Disk& a, const Disk& b);
bool operator<(const Disk& a, const Disk& b);
size_t qHash(const Disk& d, size_t seed = 0);
// Sorts by BSD name as text (disk10 before disk2).
void sortDisks(std::vector<DiskPtr>& disks);

// A disk of any class, coded with its kind.
struct AnyDisk {
    DiskPtr disk;
};
void to_json(tolvane::Json& j, const AnyDisk& a);
void from_json(const tolvane::Json& j, AnyDisk& a);

} // namespace mavrel
