/*
 * Answers disk, volume and registry questions by looking up keys in an immutable JSON graph held
 * through a shared pointer. A query takes its own reference to the current graph, finds the disk's
 * node or registry entry in it, and converts the field it wants with helpers that turn a missing
 * or wrong-kind value into no answer, false or 0. The mutex covers just the handing over of the
 * pointer, so lookups run without it and a swap does not disturb them. Block statistics are the
 * exception: they are read live from files kept open under a lock of their own.
 */
#include "mavrel/platform/disks/DiskManagement.h"

#include "mavrel/platform/KeptFile.h"


#include <charconv>
#include <map>

using tolvane::Json;

namespace mavrel::platform {

// The result is never null, even without a name; a null DiskRef and a nameless handle are two
// different things, though node() finds nothing for either.
DiskRef makeDiskRef(std::optional<QString> bsdName) { return std::make_shared<const DiskHandle>(DiskHandle{std::move(bsdName)}); }

namespace {
std::optional<QString> asText(const Json* j)
{
    if (j && j->is_string())
        return QString::fromStdString(j->get<std::string>());
    return std::nullopt;
}
// Negative numbers and fractions are no answer. The unsigned test comes first so that values above
// INT64_MAX come through whole.
std::optional<uint64_t> asU64(const Json* j)
{
    if (!j)
        return std::nullopt;
    if (j->is_number_unsigned())
        return j->get<uint64_t>();
    if (j->is_number_integer() && j->get<int64_t>() >= 0)
        return static_cast<uint64_t>(j->get<int64_t>());
    return std::nullopt;
}
std::optional<int64_t> asI64(const Json* j)
{
    if (j && j->is_number_integer())
        return j->get<int64_t>();
    if (j && j->is_number_unsigned() && j->get<uint64_t>() <= uint64_t(INT64_MAX))
        return static_cast<int64_t>(j->get<uint64_t>());
    return std::nullopt;
}
// A missing field reads as false, and so does a string, even "true"; a number is true when it is
// not 0.
bool asFlag(const Json* j)
{
    if (!j)
        return false;
    if (j->is_boolean())
        return j->get<bool>();
    if (j->is_number())
        return j->get<double>() != 0;
    return false;
}
// Integers keep their low eight bits, so 2 stays 2, -1 becomes 255 and 256 becomes 0. Everything
// else goes through asFlag and gives 1 or 0.
uint8_t asByte(const Json* j)
{
    if (j && j->is_number_integer())
        return static_cast<uint8_t>(j->get<int64_t>() & 0xff);
    return asFlag(j) ? 1 : 0;
}
// Accepts null and non-objects, which lets lookups be chained without checks in between. The
// returned pointer points into the given document and is good only as long as that document is
// kept alive.
const Json* field(const Json* n, const char* key)
{
    if (!n || !n->is_object())
        return nullptr;
    auto it = n->find(key);
    return it == n->end() ? nullptr : &*it;
}
const Json* sub(const Json* n, const char* group, const char* key) { return field(field(n, group), key); }
} // namespace

// The accessors read raw anew at each call; a flag the personality does not carry reads as false.
std::optional<QString> DMFilesystem::filesystemType() const { return asText(field(&raw, "type")); }
std::optional<QString> DMFilesystem::filesystemPersonality() const { return asText(field(&raw, "personality")); }
std::optional<uint64_t> DMFilesystem::minimumSize() const { return asU64(field(&raw, "minimumSize")); }
std::optional<QString> DMFilesystem::userVisibleName() const { return asText(field(&raw, "userVisibleName")); }
bool DMFilesystem::fileObjectsAreCaseSensitive() const { return asFlag(field(&raw, "caseSensitive")); }
bool DMFilesystem::canBeFormatted() const { return asFlag(field(&raw, "canBeFormatted")); }
bool DMFilesystem::shouldBeUserFormattable() const { return asFlag(field(&raw, "shouldBeUserFormattable")); }
bool DMFilesystem::supportsJournaling() const { return asFlag(field(&raw, "supportsJournaling")); }

// The block statistics files read so far, open for the next reading. Disks come and go rarely; a file whose
// reading fails (its disk went away) is closed and opened again next time.
struct DiskManagement::KeptStatFiles {
    // Guards both the map and the buffer. It is separate from the graph's mutex, so a slow file
    // reading does not hold up setGraph or other queries.
    std::mutex mutex;
    std::map<std::string, KeptFile> files;
    // Shared by the readings of all files, which is why entryStatistics keeps the lock until the
    // text has been parsed.
    std::string buffer;
};

// Starts with an empty object rather than a null pointer, because the queries dereference the
// graph without a check.
DiskManagement::DiskManagement()
    : graph_(std::make_shared<const Json>(Json::object()))
    , statFiles_(std::make_shared<KeptStatFiles>())
{
}
DiskManagement::DiskManagement(Json graph)
    : graph_(std::make_shared<const Json>(std::move(graph)))
    , statFiles_(std::make_shared<KeptStatFiles>())
{
}

void DiskManagement::setGraph(Json graph)
{
    // The document is wrapped before the lock is taken, which leaves the pointer swap for the
    // locked part. Holders of the previous pointer keep the previous graph alive.
    auto g = std::make_shared<const Json>(std::move(graph));
    std::lock_guard lock(mutex_);
    graph_ = std::move(g);
}

// The caller must hold on to the returned pointer for as long as it uses anything that field, node
// or entry found in the graph.
std::shared_ptr<const Json> DiskManagement::graph() const
{
    std::lock_guard lock(mutex_);
    return graph_;
}

bool DiskManagement::hasDisk(const QString& name) const
{
    auto g = graph();
    return node(*g, makeDiskRef(name)) != nullptr;
}

// Lists the keys as they stand, so a name whose value is not an object appears here while hasDisk
// denies it.
QStringList DiskManagement::diskNames() const
{
    auto g = graph();
    QStringList names;
    if (auto disks = field(g.get(), "disks"); disks && disks->is_object())
        for (auto it = disks->begin(); it != disks->end(); ++it)
            names << QString::fromStdString(it.key());
    return names;
}

// Null for a null reference, a nameless handle, an unknown name or a node that is not an object. A
// non-null result therefore also proves that d and its name are set.
const Json* DiskManagement::node(const Json& g, const DiskRef& d) const
{
    if (!d || !d->bsdName)
        return nullptr;
    const Json* n = field(field(&g, "disks"), d->bsdName->toStdString().c_str());
    return n && n->is_object() ? n : nullptr;
}

// The local g pins the graph while f runs, so f must return values and not pointers into the
// graph. f is called even when the disk is unknown, with a null node. No lock is held meanwhile,
// so f may call other queries. The return type is deduced, so this definition has to stand above
// its uses.
template <class F>
auto DiskManagement::withNode(const DiskRef& d, F f) const
{
    auto g = graph();
    return f(*g, node(*g, d));
}

// Does not look whether the named disk is in the graph; a value that is not a string gives null.
DiskRef DiskManagement::refFor(const Json& v) const
{
    if (v.is_string())
        return makeDiskRef(QString::fromStdString(v.get<std::string>()));
    return nullptr;
}

// Registry keys are the decimal text of the handle, so handle 7 is found under "7". Handle 0 means
// no entry and is refused even if the graph has a "0" key.
const Json* DiskManagement::entry(const Json& g, uint32_t id) const
{
    if (id == 0)
        return nullptr;
    const Json* e = field(field(&g, "registry"), std::to_string(id).c_str());
    return e && e->is_object() ? e : nullptr;
}

std::vector<DMFilesystem> DiskManagement::filesystems() const
{
    auto g = graph();
    std::vector<DMFilesystem> out;
    if (auto list = field(g.get(), "filesystems"); list && list->is_array())
        for (const auto& f : *list)
            if (f.is_object())
                out.push_back(DMFilesystem{f});
    return out;
}

std::optional<DMFilesystem> DiskManagement::filesystemForDisk(const DiskRef& d) const
{
    return withNode(d, [&](const Json& g, const Json* n) -> std::optional<DMFilesystem> {
        auto personality = asText(field(n, "filesystem"));
        if (!personality)
            return std::nullopt;
        // The first entry with the same personality wins.
        if (auto list = field(&g, "filesystems"); list && list->is_array())
            for (const auto& f : *list)
                if (asText(field(&f, "personality")) == personality)
                    return DMFilesystem{f};
        // A personality the list does not describe still answers with its name.
        return DMFilesystem{Json{{"personality", personality->toStdString()}}};
    });
}

// These macros write one member function each, for a key directly in the node or, in the APFS
// pair, in its "apfs" object. An unknown disk needs no branch: field and sub pass the null node
// on, and the converter gives none, false or 0. The key must be a string literal matching what the
// graph's builder writes, since a misspelt one simply gives no answer.
#define DM_TEXT(fn, key) \
    std::optional<QString> DiskManagement::fn(const DiskRef& d) const \
    { return withNode(d, [](const Json&, const Json* n) { return asText(field(n, key)); }); }
#define DM_U64(fn, key) \
    std::optional<uint64_t> DiskManagement::fn(const DiskRef& d) const \
    { return withNode(d, [](const Json&, const Json* n) { return asU64(field(n, key)); }); }
#define DM_FLAG(fn, key) \
    bool DiskManagement::fn(const DiskRef& d) const \
    { return withNode(d, [](const Json&, const Json* n) { return asFlag(field(n, key)); }); }
// A disk without an "apfs" object answers like one whose key is missing.
#define DM_APFS_U64(fn, key) \
    std::optional<uint64_t> DiskManagement::fn(const DiskRef& d) const \
    { return withNode(d, [](const Json&, const Json* n) { return asU64(sub(n, "apfs", key)); }); }
#define DM_APFS_BYTE(fn, key) \
    uint8_t DiskManagement::fn(const DiskRef& d) const \
    { return withNode(d, [](const Json&, const Json* n) { return asByte(sub(n, "apfs", key)); }); }

// The three sizes of a mounted volume have separate keys, and none is computed from another; a
// missing one is none, not 0.
DM_FLAG(isJournaledDisk, "journaled")
DM_TEXT(volumeNameForDisk, "volumeName")
DM_U64(volumeFreeSpaceForDisk, "freeSpace")
DM_U64(volumeTotalSizeForDisk, "volumeTotalSize")
DM_U64(volumeAvailableSpaceForDisk, "availableSpace")
DM_U64(totalSizeForDisk, "totalSize")
DM_U64(ioKitSizeForDisk, "ioKitSize")
DM_FLAG(isInternalDisk, "internal")
DM_FLAG(isRemovableMediaOrExternalDeviceDisk, "removable")
DM_TEXT(mountPointForDisk, "mountPoint")
DM_FLAG(isWritableVolume, "writable")
DM_FLAG(isVirtualWholeDisk, "virtual")
DM_TEXT(ioContentOfDisk, "ioContent")
DM_TEXT(protocolForDisk, "protocol")
DM_FLAG(isNetworkDisk, "network")
DM_FLAG(isBooterPartitionDisk, "booterPartition")
DM_TEXT(deviceNameForDisk, "deviceName")
DM_TEXT(bayNameForDisk, "bayName")
DM_FLAG(isSolidStateDisk, "solidState")
DM_U64(getPartitionStartLocationForDisk, "start")
DM_APFS_BYTE(isDiskSuitableForConversionFromHFS, "convertible")
DM_APFS_U64(capacityCeilingForContainer, "capacityCeiling")
DM_APFS_U64(capacityFreeForContainer, "capacityFree")
DM_APFS_BYTE(isFusionContainer, "fusion")
DM_APFS_U64(capacityInUseForVolume, "inUse")
DM_APFS_U64(capacityQuotaForVolume, "quota")
DM_APFS_U64(capacityReserveForVolume, "reserve")
DM_APFS_BYTE(isEncryptedVolume, "encrypted")
DM_APFS_BYTE(isFileVaultEnabled, "fileVault")
DM_APFS_BYTE(isEncryptedVolumeLocked, "locked")

uint8_t DiskManagement::checkBootability(const DiskRef& d) const
{
    // Goes through asByte, so a numeric answer other than 0 or 1 reaches the caller instead of
    // being reduced to a flag.
    return withNode(d, [](const Json&, const Json* n) { return asByte(field(n, "bootable")); });
}

// An explicit "isWholeDisk" decides. Without it, a node is whole when it names no "wholeDisk": {}
// is whole, {"wholeDisk": "sda"} is not. An unknown disk is not whole.
bool DiskManagement::isWholeDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) {
        if (!n)
            return false;
        if (auto w = field(n, "isWholeDisk"))
            return asFlag(w);
        return field(n, "wholeDisk") == nullptr;
    });
}

std::optional<int32_t> DiskManagement::partitionMapSchemeForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) -> std::optional<int32_t> {
        auto v = asI64(field(n, "partitionScheme"));
        // Checked before narrowing, so a value such as 3000000000 is no answer instead of wrapping
        // to a negative number.
        if (!v || *v < INT32_MIN || *v > INT32_MAX)
            return std::nullopt;
        return static_cast<int32_t>(*v);
    });
}

// Uses the node's own "children" list if there is one, else searches the disks for those that
// point back at this one. An unknown disk gives none, while a known disk without children gives an
// empty list.
std::optional<std::vector<DiskRef>> DiskManagement::directChildrenForDisk(const DiskRef& d) const
{
    return withNode(d, [&](const Json& g, const Json* n) -> std::optional<std::vector<DiskRef>> {
        if (!n)
            return std::nullopt;
        std::vector<DiskRef> out;
        if (auto explicitList = field(n, "children")) {
            if (!explicitList->is_array())
                return std::nullopt;
            // An element that is not a string becomes a nameless handle, so the list keeps its
            // length and order.
            for (const auto& c : *explicitList)
                out.push_back(c.is_string() ? refFor(c) : makeDiskRef(std::nullopt));
            return out;
        }
        // d and its name can be dereferenced here because node() found something for them.
        const std::string me = d->bsdName->toStdString();
        if (auto disks = field(&g, "disks"); disks && disks->is_object())
            for (auto it = disks->begin(); it != disks->end(); ++it) {
                // "parent" takes precedence and "wholeDisk" stands in only when it is absent. A
                // node with parent sda1 and wholeDisk sda is thus a child of sda1 alone, while one
                // with just wholeDisk sda is a child of sda.
                const Json* parent = field(&it.value(), "parent");
                if (!parent)
                    parent = field(&it.value(), "wholeDisk");
                if (parent && parent->is_string() && parent->get<std::string>() == me)
                    out.push_back(makeDiskRef(QString::fromStdString(it.key())));
            }
        return out;
    });
}

// A "wholeDisk" key settles the answer, even when it is no string and so gives null. Without the
// key, the disk itself is returned if isWholeDisk agrees; a node that sets "isWholeDisk" to false
// gets null.
DiskRef DiskManagement::copyWholeDiskForDisk(const DiskRef& d) const
{
    return withNode(d, [&](const Json&, const Json* n) -> DiskRef {
        if (!n)
            return nullptr;
        if (auto w = field(n, "wholeDisk"))
            return refFor(*w);
        return isWholeDisk(d) ? d : nullptr;
    });
}

DiskRef DiskManagement::wholeDiskForDisk(const DiskRef& d) const { return copyWholeDiskForDisk(d); }

// Translates through the graph's top-level "contentNames" table; content without an entry there
// gives none, not the content itself.
std::optional<QString> DiskManagement::ioContentToHuman(const QString& content) const
{
    auto g = graph();
    return asText(field(field(g.get(), "contentNames"), content.toStdString().c_str()));
}

std::optional<int64_t> DiskManagement::blockSizeForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return asI64(field(n, "blockSize")); });
}

std::optional<Json> DiskManagement::smartStatusForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) -> std::optional<Json> {
        auto v = field(n, "smartStatus");
        return v && v->is_object() ? std::optional<Json>(*v) : std::nullopt;
    });
}

std::optional<Json> DiskManagement::busSpecificKeysForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) -> std::optional<Json> {
        auto v = field(n, "busKeys");
        return v && v->is_object() ? std::optional<Json>(*v) : std::nullopt;
    });
}

// Three outcomes: an unknown disk gives none, a known disk without a description gives an empty
// object, and a description of another kind gives none.
std::optional<Json> DiskManagement::descriptionForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) -> std::optional<Json> {
        if (!n)
            return std::nullopt;
        auto v = field(n, "description");
        if (!v)
            return Json::object();
        return v->is_object() ? std::optional<Json>(*v) : std::nullopt;
    });
}

namespace {
// Pairs the converted value with a status. A sibling key named after the field plus "Status" sets
// the status if it holds an integer; otherwise it is 0 when the field exists and 1 when it does
// not. Status and value are independent: {"volumeUUID": 5} gives status 0 with no value, and a
// status of 3 beside a good UUID still carries the UUID. Callers have to look at both.
template <class T, class F>
DMAnswer<T> answer(const Json* group, const char* key, F convert)
{
    DMAnswer<T> a;
    const Json* v = field(group, key);
    a.value = convert(v);
    const std::string statusKey = std::string(key) + "Status";
    if (auto s = asI64(field(group, statusKey.c_str())))
        a.status = static_cast<int>(*s);
    else
        a.status = v ? 0 : 1;
    return a;
}
} // namespace

DMAnswer<QString> DiskManagement::physicalStoreUUIDForPhysicalStore(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return answer<QString>(field(n, "apfs"), "storeUUID", asText); });
}
DMAnswer<QString> DiskManagement::containerUUIDForContainer(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return answer<QString>(field(n, "apfs"), "containerUUID", asText); });
}
DMAnswer<QString> DiskManagement::volumeUUIDForVolume(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return answer<QString>(field(n, "apfs"), "volumeUUID", asText); });
}

namespace {
// All or nothing: one element that is not a string voids the whole list. An empty array is a
// valid, empty list.
std::optional<std::vector<DiskRef>> refList(const Json* v)
{
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<DiskRef> out;
    for (const auto& e : *v) {
        if (!e.is_string())
            return std::nullopt; // not a list of disk references
        out.push_back(makeDiskRef(QString::fromStdString(e.get<std::string>())));
    }
    return out;
}
} // namespace

DMAnswer<std::vector<DiskRef>> DiskManagement::physicalStoresForContainer(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return answer<std::vector<DiskRef>>(field(n, "apfs"), "physicalStores", refList); });
}
DMAnswer<std::vector<DiskRef>> DiskManagement::volumesForContainer(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return answer<std::vector<DiskRef>>(field(n, "apfs"), "volumes", refList); });
}

DiskRef DiskManagement::designatedPhysicalStoreForContainer(const DiskRef& d) const
{
    return withNode(d, [&](const Json&, const Json* n) -> DiskRef {
        auto v = sub(n, "apfs", "designatedStore");
        return v ? refFor(*v) : nullptr;
    });
}
// Stores and volumes both name their container under the same "container" key, so
// containerForVolume can use this lookup too.
DiskRef DiskManagement::containerForPhysicalStore(const DiskRef& d) const
{
    return withNode(d, [&](const Json&, const Json* n) -> DiskRef {
        auto v = sub(n, "apfs", "container");
        return v ? refFor(*v) : nullptr;
    });
}
DiskRef DiskManagement::containerForVolume(const DiskRef& d) const { return containerForPhysicalStore(d); }

std::optional<QString> DiskManagement::roleKeyForVolume(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return asText(sub(n, "apfs", "roleKey")); });
}

// A single element that is not an object makes the whole answer none; an empty array gives an
// empty list.
std::optional<std::vector<Json>> DiskManagement::snapshotsForVolume(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) -> std::optional<std::vector<Json>> {
        auto v = sub(n, "apfs", "snapshots");
        if (!v || !v->is_array())
            return std::nullopt;
        std::vector<Json> out;
        for (const auto& e : *v) {
            if (!e.is_object())
                return std::nullopt;
            out.push_back(e);
        }
        return out;
    });
}

// Both bytes come from the same node of one graph, so a swap in between cannot mix an old value
// with a new one.
std::pair<uint8_t, uint8_t> DiskManagement::isCryptoMigratingForVolume(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) {
        return std::pair<uint8_t, uint8_t>(asByte(sub(n, "apfs", "migrating")), asByte(sub(n, "apfs", "encrypting")));
    });
}

bool DiskManagement::isRAIDMember(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return asFlag(sub(n, "raid", "member")); });
}
bool DiskManagement::isRAIDSet(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return asFlag(sub(n, "raid", "set")); });
}

namespace {
// Whether the volume key exists decides between status 1 without a value and an answer. When it
// exists, either half of the pair may still be none, for example the group when "lvg" is missing.
// "status" overrides the default of 0.
DMAnswer<std::pair<std::optional<QString>, std::optional<QString>>> csAnswer(const Json* n, const char* volumeKey)
{
    DMAnswer<std::pair<std::optional<QString>, std::optional<QString>>> a;
    const Json* cs = field(n, "cs");
    auto vol = asText(field(cs, volumeKey));
    auto group = asText(field(cs, "lvg"));
    if (!field(cs, volumeKey)) {
        a.status = 1;
        return a;
    }
    a.value = std::make_pair(vol, group);
    a.status = asI64(field(cs, "status")).value_or(0);
    return a;
}
} // namespace

DMAnswer<std::pair<std::optional<QString>, std::optional<QString>>> DiskManagement::logicalVolumeAndGroupForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return csAnswer(n, "lv"); });
}
DMAnswer<std::pair<std::optional<QString>, std::optional<QString>>> DiskManagement::physicalVolumeAndGroupForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) { return csAnswer(n, "pv"); });
}

// There is no index by UUID, so the disks are searched in turn and the first match answers. No
// match gives 0, the same as a volume that is not encrypted.
uint8_t DiskManagement::isEncryptedLogicalVolume(const QString& lvUUID) const
{
    auto g = graph();
    if (auto disks = field(g.get(), "disks"); disks && disks->is_object())
        for (const auto& n : *disks)
            if (asText(sub(&n, "cs", "lv")) == lvUUID)
                return asByte(sub(&n, "cs", "encrypted"));
    return 0;
}

// A missing, negative or too large number gives 0, the handle for no entry, rather than a
// truncated handle that could name another entry.
uint32_t DiskManagement::mediaEntryForDisk(const DiskRef& d) const
{
    return withNode(d, [](const Json&, const Json* n) -> uint32_t {
        auto v = asU64(field(n, "media"));
        return v && *v <= UINT32_MAX ? static_cast<uint32_t>(*v) : 0;
    });
}

uint32_t DiskManagement::entryFromPath(const QString& path) const
{
    auto g = graph();
    auto v = asU64(field(field(g.get(), "registryPaths"), path.toStdString().c_str()));
    return v && *v <= UINT32_MAX ? static_cast<uint32_t>(*v) : 0;
}

// A parent counts only if it has an entry in the same graph, so a caller walking upwards gets 0
// instead of a handle that leads nowhere.
uint32_t DiskManagement::parentEntry(uint32_t id) const
{
    auto g = graph();
    auto v = asU64(field(entry(*g, id), "parent"));
    return v && *v <= UINT32_MAX && entry(*g, static_cast<uint32_t>(*v)) ? static_cast<uint32_t>(*v) : 0;
}

std::optional<Json> DiskManagement::entryProperties(uint32_t id) const
{
    auto g = graph();
    const Json* e = entry(*g, id);
    if (!e)
        return std::nullopt;
    const Json* props = field(e, "properties");
    // A copy, because the graph is shared and constant while "Statistics" may be replaced below.
    Json out = props && props->is_object() ? *props : Json::object();
    // Once an entry names a stat file, the graph's own "Statistics" no longer counts: a failed
    // reading removes it, so old counters are not passed off as current.
    if (field(e, "statFile")) {
        if (auto s = entryStatistics(id))
            out["Statistics"] = *s;
        else
            out.erase("Statistics");
    }
    return out;
}

std::optional<Json> DiskManagement::entryStatistics(uint32_t id) const
{
    auto g = graph();
    const Json* e = entry(*g, id);
    if (!e)
        return std::nullopt;
    const Json* statFile = field(e, "statFile");
    // Without a usable stat file the value from the properties is returned as it is, whatever its
    // kind.
    if (!statFile || !statFile->is_string()) {
        const Json* statistics = sub(e, "properties", "Statistics");
        return statistics ? std::optional<Json>(*statistics) : std::nullopt;
    }
    const std::string& path = statFile->get_ref<const std::string&>();
    // Held from the lookup to the end of parsing, so readings take turns and no other call can
    // erase the file or refill the buffer meanwhile.
    std::lock_guard lock(statFiles_->mutex);
    auto it = statFiles_->files.find(path);
    if (it == statFiles_->files.end()) {
        KeptFile opened(QString::fromStdString(path));
        // A file that does not open is not remembered, so the next call tries it again.
        if (!opened.isOpen())
            return std::nullopt;
        it = statFiles_->files.emplace(path, std::move(opened)).first;
    }
    std::string_view text;
    if (!it->second.read(statFiles_->buffer, text)) {
        // Dropping the entry makes the next call open the path afresh, which finds the disk again
        // if it has come back.
        statFiles_->files.erase(it);
        return std::nullopt;
    }
    return parseBlockStat(text);
}

// Compares exact names against "class" and then the "classes" list. No inheritance is worked out,
// so a base class matches only if the graph lists it.
bool DiskManagement::entryConformsTo(uint32_t id, const QString& className) const
{
    auto g = graph();
    const Json* e = entry(*g, id);
    if (!e)
        return false;
    const std::string wanted = className.toStdString();
    if (auto c = field(e, "class"); c && c->is_string() && c->get<std::string>() == wanted)
        return true;
    if (auto cs = field(e, "classes"); cs && cs->is_array())
        for (const auto& c : *cs)
            if (c.is_string() && c.get<std::string>() == wanted)
                return true;
    return false;
}

std::optional<Json> parseBlockStat(std::string_view text)
{
    // Whitespace-separated unsigned counters; the kernel writes 11, 15 or 17 of them.
    std::vector<uint64_t> v;
    v.reserve(20);
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
            ++i;
        // Trailing whitespace ends up here; without this check the empty rest would be parsed as a
        // number and fail the whole text.
        if (i == text.size())
            break;
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        // Refuses the whole text on a sign, a letter, a number beyond 64 bits or a number with
        // something attached, such as "12x", instead of returning shifted counters.
        if (ec != std::errc() || (end != text.data() + text.size() && *end != ' ' && *end != '\t' && *end != '\n'))
            return std::nullopt;
        v.push_back(value);
        i = size_t(end - text.data());
    }
    // The last counter used is v[7], so eight are enough; further ones are checked for form but
    // not used.
    if (v.size() < 8)
        return std::nullopt;
    // reads, merged, sectors, ms, writes, merged, sectors, ms, …; sectors are 512 bytes, times in ms.
    auto mul = [](uint64_t a, uint64_t b) { return a > UINT64_MAX / b ? UINT64_MAX : a * b; };
    // Sectors become bytes and milliseconds become nanoseconds: 8 sectors read give 4096 bytes,
    // and 3 ms give 3,000,000. A product too large for 64 bits stays at the maximum instead of
    // wrapping to a small number. The merged counters, v[1] and v[5], are left out.
    Json s = Json::object();
    s["Operations (Read)"] = v[0];
    s["Bytes (Read)"] = mul(v[2], 512);
    s["Total Time (Read)"] = mul(v[3], 1'000'000);
    s["Operations (Write)"] = v[4];
    s["Bytes (Write)"] = mul(v[6], 512);
    s["Total Time (Write)"] = mul(v[7], 1'000'000);
    return s;
}

} // namespace mavrel::platform
