/*
 * Fills a disk's fields from the platform, walks and adds up the tree of its children, and turns
 * that tree into JSON and back. updateBase asks the disk management object about one disk and
 * keeps the answers as plain fields, which the space, tree and coding methods then read. It
 * records children by name only, not as objects. In JSON a child travels with its kind, so
 * from_json can choose the class to build. A decoded disk has no platform reference, so a later
 * update leaves it as it was read.
 */
#include "mavrel/storage/Disk.h"

#include "mavrel/storage/DiskClasses.h"

#include "DiskCoding.h"

#include <QHashFunctions>

#include <algorithm>
#include <set>

using tolvane::CodingError;
using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

QString DiskNode::id() const { return disk ? disk->id() : QString(); }

bool DiskNode::operator==(const DiskNode& o) const
{
    // With at least one side empty the disks can't be compared by value; the pointers are equal
    // here only when both are null.
    if (!disk || !o.disk)
        return disk == o.disk && children == o.children;
    return *disk == *o.disk && children == o.children;
}

Disk::Disk(platform::DiskRef d, QString name) : bsdName(std::move(name)), daDisk(std::move(d)) {}

// Equality and qHash both rest on id() and must stay in step, or equal disks would land in
// different hash buckets. Ordering uses bsdName instead.
bool operator==(const Disk& a, const Disk& b) { return a.id() == b.id(); }
bool operator<(const Disk& a, const Disk& b) { return a.bsdName < b.bsdName; }
size_t qHash(const Disk& d, size_t seed) { return qHash(d.id(), seed); }

void sortDisks(std::vector<DiskPtr>& disks)
{
    // Names compare as text, not by number, so sda10 comes before sda2. Entries must not be null,
    // since the comparison dereferences them.
    std::stable_sort(disks.begin(), disks.end(), [](const DiskPtr& a, const DiskPtr& b) { return *a < *b; });
}

QString Disk::iconName() const
{
    if (!isInternal)
        return QStringLiteral("drive-harddisk-usb");
    return isRemovable ? QStringLiteral("drive-removable-media") : QStringLiteral("drive-harddisk");
}

// Collects the descendants at every depth without the disk itself. A disk below two parents
// appears twice, so callers that add things up must drop repeats. The links must not form a cycle,
// or the recursion would not end.
std::vector<DiskPtr> Disk::recursiveChildren() const
{
    std::vector<DiskPtr> out(children.begin(), children.end());
    for (const auto& c : children) {
        auto sub = c->recursiveChildren();
        out.insert(out.end(), sub.begin(), sub.end());
    }
    sortDisks(out);
    return out;
}

DiskNode Disk::visibleDiskTree() const
{
    // The starting disk is included whatever its role. A hidden child is dropped with its whole
    // subtree, even if visible disks lie below it. shared_from_this needs the disk to be owned by
    // a shared_ptr already.
    DiskNode node;
    node.disk = std::const_pointer_cast<Disk>(shared_from_this());
    for (const auto& c : children)
        if (diskRole::isVisible(c->role))
            node.children.push_back(c->visibleDiskTree());
    return node;
}

std::optional<DiskSpace> Disk::volumeSpace() const
{
    // Requires a mounted volume with known figures; free space above the total is rejected, as
    // used space would come out negative. With no separate figure for ordinary users, free space
    // stands in: total 100 and free 20 give ofVolume(100, 20, 20).
    if (!mountPoint || !volumeTotalSize || !freeSpace || *freeSpace > *volumeTotalSize)
        return std::nullopt;
    return DiskSpace::ofVolume(*volumeTotalSize, *freeSpace, availableSpace.value_or(*freeSpace));
}

std::optional<DiskSpace> Disk::spaceOfVolumes() const
{
    return spaceOfVolumes([](const Disk& d) { return d.volumeSpace(); });
}

std::optional<DiskSpace> Disk::spaceOfVolumes(const std::function<std::optional<DiskSpace>(const Disk&)>& measure) const
{
    // A drive's raw size holds partition tables, swap and unallocated space that df never counts; only the
    // mounted file systems do. Volumes shared below several parents (LVM, md) count once.
    std::vector<DiskSpace> spaces;
    // Repeats are recognised by address, which works because parents that share a volume point to
    // the same object.
    std::set<const Disk*> seen;
    auto add = [&](const Disk& d) {
        if (!seen.insert(&d).second)
            return;
        if (auto s = measure(d))
            spaces.push_back(*s);
    };
    add(*this);
    for (const auto& c : recursiveChildren())
        if (c)
            add(*c);
    // No measurable volume gives none rather than a total of zero, so callers can tell unknown
    // from empty.
    if (spaces.empty())
        return std::nullopt;
    return DiskSpace::summarizing(spaces);
}

QString Disk::description() const
{
    QStringList parts;
    for (const auto& c : children)
        parts << c->description();
    return QStringLiteral("=== Disk ===\n") + QLatin1Char('\n') + QStringLiteral("\nChildren:\n") +
           parts.join(QStringLiteral("\n––––––––\n"));
}

void Disk::update(const DiskContext& context) { updateBase(context); }

// Returns false, with the fields untouched, when there is no platform reference or disk
// management. Derived updates call this first and stop on false; on true they replace the fields
// they know better, so their own assignments must come after it.
bool Disk::updateBase(const DiskContext& ctx)
{
    if (!daDisk || !ctx.dm)
        return false;
    const auto& dm = *ctx.dm;
    const auto& d = daDisk;
    // 1. File system: the first plain record of the personality, with this disk's journaling.
    if (auto fs = dm.filesystemForDisk(d))
        if (auto personality = fs->filesystemPersonality())
            if (auto it = ctx.filesystems.find(*personality); it != ctx.filesystems.end()) {
                auto rec = std::find_if(it->second.begin(), it->second.end(), [](const Filesystem& f) { return !f.isEncrypted; });
                if (rec != it->second.end()) {
                    // The records in the context are shared by the disks, so the journaling flags
                    // of this disk go into a copy.
                    Filesystem copy = *rec;
                    copy.supportsJournaling = fs->supportsJournaling();
                    copy.isJournaled = dm.isJournaledDisk(d);
                    filesystem = copy;
                }
            }
    name = dm.volumeNameForDisk(d);
    freeSpace = dm.volumeFreeSpaceForDisk(d);
    availableSpace = dm.volumeAvailableSpaceForDisk(d);
    size = dm.volumeTotalSizeForDisk(d);
    // Kept before the fallbacks below, which may put the size of the raw device into size.
    // volumeSpace relies on this field holding a file system's total or nothing.
    volumeTotalSize = size;
    isInternal = dm.isInternalDisk(d);
    isRemovable = dm.isRemovableMediaOrExternalDeviceDisk(d);
    if (!size)
        size = dm.totalSizeForDisk(d);
    if (!size)
        size = dm.ioKitSizeForDisk(d);
    if (freeSpace && size && *freeSpace < *size)
        usedSpace = DiskSpace::ofVolume(*size, *freeSpace, *freeSpace).used;
    mountPoint = dm.mountPointForDisk(d);
    isApfsConvertible = dm.isDiskSuitableForConversionFromHFS(d) != 0;
    isWritable = mountPoint ? dm.isWritableVolume(d) : false;
    isBootable = dm.checkBootability(d) != 0;
    // Children by partition start; names missing are left out.
    childrenIds.clear();
    if (auto kids = dm.directChildrenForDisk(d)) {
        std::vector<std::pair<uint64_t, platform::DiskRef>> ordered;
        // A child with no known start counts as 0 and so comes first: starts 2048, unknown, 1024
        // are ordered unknown, 1024, 2048. The stable sort keeps the platform's order among equal
        // starts.
        for (const auto& k : *kids)
            ordered.emplace_back(dm.getPartitionStartLocationForDisk(k).value_or(0), k);
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [start, k] : ordered)
            if (k && k->bsdName)
                childrenIds << *k->bsdName;
    }
    if (dm.isWholeDisk(d)) {
        // A missing scheme becomes -1, which matches no case and reaches the default. There, a
        // disk with a file system directly on it keeps the type it already had.
        switch (dm.partitionMapSchemeForDisk(d).value_or(-1)) {
        case 0: type = DiskType::apmWholeDisk; break;
        case 1: type = DiskType::mbrWholeDisk; break;
        case 2: type = DiskType::gptWholeDisk; break;
        case 3: type = DiskType::isoOpticalWholeDisk; break;
        case 256: type = DiskType::apfsContainer; break;
        default:
            // Without a partition map a whole disk is uninitialised only when it holds no file system either.
            if (!dm.filesystemForDisk(d))
                type = DiskType::uninitialized;
            break;
        }
    }
    return true;
}

// The result is a plain Disk, without the fields of a derived type.
DiskPtr Disk::clone() const { return std::shared_ptr<Disk>(new Disk(*this)); }

void Disk::encode(Json& j) const { encodeBase(j); }

void Disk::encodeBase(Json& j) const
{
    // Discards whatever j held, so a caller with keys of its own must pass a separate object, as
    // encodeSuper does.
    j = Json::object();
    coding::encodeOrNull(j, "name", name);
    coding::encodeOrNull(j, "size", size);
    coding::encodeOrNull(j, "freeSpace", freeSpace);
    coding::encodeOrNull(j, "usedSpace", usedSpace);
    coding::encodeOrNull(j, "volumeTotalSize", volumeTotalSize);
    coding::encodeOrNull(j, "availableSpace", availableSpace);
    j["role"] = role;
    coding::encodeOrNull(j, "type", type);
    coding::encodeOrNull(j, "filesystem", filesystem);
    j["isInternal"] = isInternal;
    j["isApfsConvertible"] = isApfsConvertible;
    j["isRemovable"] = isRemovable;
    j["isWritable"] = isWritable;
    j["isBootable"] = isBootable;
    coding::encodeOrNull(j, "mountPoint", mountPoint);
    j["childrenIds"] = childrenIds;
    Json list = Json::array();
    for (const auto& c : children) {
        Json cj;
        // AnyDisk adds the kind and recurses through the child's own encode. A child below two
        // parents is written twice and decodes into two objects.
        to_json(cj, AnyDisk{c});
        list.push_back(std::move(cj));
    }
    j["children"] = std::move(list);
    j["bsdName"] = bsdName;
}

using storagedetail::requiredNonNull;

void Disk::decodeBase(const Json& j)
{
    coding::decodeIfPresent(j, "name", name);
    coding::decodeIfPresent(j, "size", size);
    coding::decodeIfPresent(j, "freeSpace", freeSpace);
    coding::decodeIfPresent(j, "usedSpace", usedSpace);
    coding::decodeIfPresent(j, "volumeTotalSize", volumeTotalSize);
    coding::decodeIfPresent(j, "availableSpace", availableSpace);
    requiredNonNull(j, "role", role);
    coding::decodeIfPresent(j, "type", type);
    coding::decodeIfPresent(j, "filesystem", filesystem);
    requiredNonNull(j, "isInternal", isInternal);
    requiredNonNull(j, "isApfsConvertible", isApfsConvertible);
    requiredNonNull(j, "isRemovable", isRemovable);
    requiredNonNull(j, "isWritable", isWritable);
    requiredNonNull(j, "isBootable", isBootable);
    coding::decodeIfPresent(j, "mountPoint", mountPoint);
    requiredNonNull(j, "childrenIds", childrenIds);
    const Json& kids = coding::require(j, "children");
    if (!kids.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"children\"");
    // Emptied first so that decoding replaces the list instead of adding to it.
    children.clear();
    for (const auto& k : kids)
        children.push_back(k.get<AnyDisk>().disk);
    requiredNonNull(j, "bsdName", bsdName);
    // The reference belongs to a live platform object and is not part of the JSON. Null makes
    // updateBase return early and keep the decoded values.
    daDisk = nullptr;
}

void Disk::encodeSuper(Json& j) const
{
    Json base;
    encodeBase(base);
    j["super"] = std::move(base);
}

void Disk::decodeSuper(const Json& j) { decodeBase(coding::require(j, "super")); }

DiskPtr Disk::decode(const Json& j)
{
    std::shared_ptr<Disk> d(new Disk());
    d->decodeBase(j);
    return d;
}

void to_json(Json& j, const AnyDisk& a)
{
    j = Json::object();
    j["kind"] = a.disk->kind();
    Json inner;
    a.disk->encode(inner);
    j["disk"] = std::move(inner);
}

void from_json(const Json& j, AnyDisk& a)
{
    DiskKind kind;
    coding::decode(j, "kind", kind);
    // The kind has to be read first, because it decides how the inner object is decoded.
    a.disk = decodeDisk(kind, coding::require(j, "disk"));
}

} // namespace mavrel
