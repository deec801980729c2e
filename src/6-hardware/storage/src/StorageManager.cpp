/*
 * Turns a stream of disk events into a published tree of drives with their partitions, containers
 * and volumes. Events are recorded per disk name, and after a quiet period one pass over them
 * refreshes the model, links parents to children and publishes copies. Recording, the pass and the
 * model all run on queue_, which is why these members need no lock of their own, while the
 * published lists are assigned on the main thread or in place, depending on an option. A shared
 * alive_ flag is captured by each deferred task, so that work still waiting when the manager is
 * destroyed does nothing.
 */
#include "mavrel/storage/StorageManager.h"

#include "mavrel/support/Statics.h"

#include "StorageTexts.h"
#include "tolvane/Log.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

using mavrel::platform::DiskRef;
using tolvane::Json;

namespace mavrel {

QString StorageManager::rawValue(DiskOperation op)
{
    switch (op) {
    case DiskOperation::appear: return QStringLiteral("appear");
    case DiskOperation::disappear: return QStringLiteral("disappear");
    case DiskOperation::changed: return QStringLiteral("changed");
    }
    // Reached only by a value outside the three enumerators, which yields a null string.
    return {};
}

StorageManager::StorageManager(std::shared_ptr<platform::DiskManagement> dm, std::shared_ptr<platform::DiskEventSource> events)
    : StorageManager(std::move(dm), std::move(events), Options{})
{
}

// dm is dereferenced here and must not be null. events may be null, in which case nothing is
// observed and no first pass is scheduled.
StorageManager::StorageManager(std::shared_ptr<platform::DiskManagement> dm, std::shared_ptr<platform::DiskEventSource> events, Options options)
    : dm_(std::move(dm)), events_(std::move(events)), options_(std::move(options)),
      queue_(statics::storageManagerQueue.label, statics::storageManagerQueue.qos),
      alive_(std::make_shared<std::atomic<bool>>(true))
{
    registerLogEmoji(QString::fromUtf8(emoji));
    context_.dm = dm_;
    context_.pciVendorName = options_.pciVendorName;
    // File-system records by personality; personalities without a name are skipped.
    for (const auto& fs : dm_->filesystems()) {
        auto personality = fs.filesystemPersonality();
        if (!personality)
            continue;
        // One personality can yield several records, such as an encrypted and an unencrypted one,
        // so each is appended to a list under the same key rather than replacing the last.
        FilesystemPersonality p{fs.filesystemType(), personality, fs.minimumSize(), fs.userVisibleName(),
                                fs.fileObjectsAreCaseSensitive(), fs.canBeFormatted(), fs.shouldBeUserFormattable(),
                                fs.supportsJournaling()};
        auto& list = context_.filesystems[*personality];
        for (auto& r : Filesystem::filesystems(p))
            list.push_back(std::move(r));
    }
    // The flag is captured as a shared pointer of its own, so a task can still read it after the
    // manager that queued it has gone. Observation starts on the queue, not in the constructor,
    // because beginObservation touches state that belongs to the queue.
    auto alive = alive_;
    queue_.async([this, alive] {
        if (*alive)
            beginObservation();
    });
}

StorageManager::~StorageManager()
{
    // The order matters: the source is stopped first so that no new events arrive, then the flag
    // turns tasks still queued into no-ops, and the empty sync waits for a task that is already
    // running and may be using members.
    if (events_)
        events_->stop();
    alive_->store(false);
    queue_.sync([] {});
}

std::unique_ptr<StorageManager> StorageManager::machine() { return machine(Options{}); }

std::unique_ptr<StorageManager> StorageManager::machine(Options options)
{
    // The one backend object is handed over twice, as the provider of the disk management and as
    // the event source itself.
    auto backend = std::make_shared<platform::LinuxDiskBackend>();
    return std::make_unique<StorageManager>(backend->diskManagement(), backend, std::move(options));
}

void StorageManager::beginObservation()
{
    if (!events_)
        return;
    auto alive = alive_;
    // The callback only translates the event and posts it. Recording happens in handle on the
    // queue, so the thread on which the source calls back does not matter to the recorded map.
    events_->start([this, alive](const platform::DiskEvent& e) {
        if (!*alive)
            return;
        const DiskOperation op = e.kind == platform::DiskEventKind::appeared      ? DiskOperation::appear
                                 : e.kind == platform::DiskEventKind::disappeared ? DiskOperation::disappear
                                                                                   : DiskOperation::changed;
        // The disk handle is copied so that the queued task does not refer to the event, which is
        // only borrowed for the length of the callback.
        DiskRef disk = e.disk;
        queue_.async([this, alive, op, disk] {
            if (*alive)
                handle(op, disk);
        });
    });
    // The first pass runs even when the first enumeration finds no disk, so that a machine without drives
    // publishes its empty list instead of never saying whether it has any. Its events, queued after this, re-arm it.
    scheduleProcessing();
}

// Gives one answer for a null handle, a missing name and an empty name, so that callers need a
// single test before using the name as a map key.
std::optional<QString> StorageManager::bsdNamev2(const DiskRef& disk)
{
    if (!disk || !disk->bsdName || disk->bsdName->isEmpty())
        return std::nullopt;
    return disk->bsdName;
}

void StorageManager::handle(DiskOperation op, const DiskRef& disk)
{
    auto name = bsdNamev2(disk);
    if (!name)
        return;
    // The latest event for a name replaces the earlier one. A disk that appears and then
    // disappears within one quiet period is handled only as disappeared.
    diskOperations_[*name] = Recorded{op, disk};
    scheduleProcessing();
}

// Debounces by generation instead of cancelling timers. If two events raise generation_ to 5 and
// then 6, the timer holding 5 finds 6 and does nothing, and only the timer holding 6 hands off.
// Must run on the queue, as both callers do, because generation_ is changed without a lock.
void StorageManager::scheduleProcessing()
{
    const uint64_t gen = ++generation_;
    auto alive = alive_;
    auto fire = [this, alive, gen] {
        if (!*alive)
            return;
        // The timer callback goes back to the queue before comparing generations, since a
        // scheduler supplied through the options need not call it there.
        queue_.async([this, alive, gen] {
            if (*alive && gen == generation_)
                handOff();
        });
    };
    if (options_.schedule)
        options_.schedule(options_.debounceSeconds, fire);
    else
        queue_.asyncAfter(options_.debounceSeconds, fire);
}

void StorageManager::handOff()
{
    // The recorded events are handed over once; the map starts empty again.
    Operations ops;
    ops.swap(diskOperations_);
    processDiskOperations(std::move(ops));
}

// Runs a pass at once and returns when it is finished. With nothing recorded the pass still
// happens, so vanished disks are dropped and the list is published again.
void StorageManager::processRecordedNow()
{
    auto alive = alive_;
    queue_.sync([this, alive] {
        if (*alive) {
            ++generation_; // a pending quiet-second timer finds nothing left to do
            handOff();
        }
    });
}

// Waits for tasks queued earlier, not for a debounce timer that has yet to fire.
void StorageManager::waitUntilIdle() const { queue_.sync([] {}); }

std::map<QString, StorageManager::DiskOperation> StorageManager::recordedOperations() const
{
    // Filled on the queue and returned as a separate map, so the caller can read it while new
    // events are being recorded.
    std::map<QString, DiskOperation> out;
    queue_.sync([&] {
        for (const auto& [name, r] : diskOperations_)
            out[name] = r.operation;
    });
    return out;
}

void StorageManager::processDiskOperations(Operations ops)
{
    ++passes_;
    // Whole disks are added to the copy while ops is being walked, so the loop sees only the
    // events that were really recorded.
    Operations copy = ops;
    // Whole disks of the partitions seen are refreshed in the same pass.
    for (const auto& [name, rec] : ops) {
        if (dm_->isWholeDisk(rec.disk))
            continue;
        DiskRef whole = dm_->copyWholeDiskForDisk(rec.disk);
        auto wholeName = bsdNamev2(whole);
        // A whole disk with an event of its own keeps it. If sda1 changed and sda disappeared in
        // the same period, sda must stay marked as disappeared and not be turned into changed.
        if (wholeName && !copy.count(*wholeName))
            copy[*wholeName] = Recorded{DiskOperation::changed, whole};
    }
    std::set<QString> names;
    for (const auto& [name, rec] : copy) {
        // A disappearance takes effect at once and its name is left out of names, so the disk is
        // not queried again in this pass.
        if (rec.operation == DiskOperation::disappear) {
            pendingDisks_.erase(name);
            model_.erase(name);
            continue;
        }
        auto own = bsdNamev2(rec.disk);
        if (!own)
            continue;
        pendingDisks_.try_emplace(*own, rec.disk);
        names.insert(*own);
    }
    // Called even when names is empty, because dropping lost disks, rebuilding the tree and
    // publishing all happen there.
    processPendingDisks(names);
}

void StorageManager::processPendingDisks(const std::set<QString>& names)
{
    for (const auto& name : names) {
        auto it = pendingDisks_.find(name);
        if (it == pendingDisks_.end())
            continue;
        // The handle is copied out of the map because the entry is erased further down while the
        // disk is still in use.
        const DiskRef disk = it->second;
        auto attrs = diskAttributes(disk);
        // Disks without attributes, such as disk images, and network disks are not added to the
        // model.
        if (!attrs || attrs->network) {
            pendingDisks_.erase(name);
            continue;
        }
        // A known disk keeps its object and therefore its class. The role and type just worked out
        // are used only when makeDisk builds a new object.
        if (auto known = model_.find(name); known != model_.end()) {
            known->second->update(context_);
        } else {
            DiskPtr made = makeDisk(disk, name, attrs->role, attrs->type);
            made->update(context_);
            model_.emplace(name, made);
        }
        pendingDisks_.erase(name);
    }
    // Disks the disk-management layer no longer knows leave the model even if their event was lost.
    for (auto it = model_.begin(); it != model_.end();)
        it = dm_->hasDisk(it->first) ? std::next(it) : model_.erase(it);
    // The tree is built after the pruning loop, so it can link only disks that are still in the
    // model, and publishing comes last because it copies that tree.
    rebuildDiskTree();
    publish();
}

// Chooses the class of a new disk by testing from the most specific kind to the most general, so
// the order of the tests decides when several hold. The class matters later, because
// rebuildDiskTree sorts the model by it and only a Drive becomes a root of the tree.
DiskPtr StorageManager::makeDisk(const DiskRef& disk, const QString& bsdName, DiskRole role, DiskType type) const
{
    const auto& dm = *dm_;
    DiskPtr result;
    // Values worked out before rule 3 whether or not it applies.
    QString wholeContent;
    if (DiskRef whole = dm.wholeDiskForDisk(disk))
        wholeContent = dm.ioContentOfDisk(whole).value_or(QString());
    const bool raid = dm.isRAIDMember(disk) || dm.isRAIDSet(disk);

    auto lv = dm.logicalVolumeAndGroupForDisk(disk);
    auto pv = dm.physicalVolumeAndGroupForDisk(disk);
    auto storeUUID = dm.physicalStoreUUIDForPhysicalStore(disk);
    // Success alone is not enough: both the volume and its group are dereferenced, so each must be
    // present.
    if (lv.status == 0 && lv.value && lv.value->first && lv.value->second) {
        result = std::make_shared<CSVolume>(disk, bsdName, *lv.value->first, *lv.value->second);
    } else if (pv.status == 0 && pv.value && pv.value->first && pv.value->second) {
        result = std::make_shared<CSPhysicalVolume>(disk, bsdName, *pv.value->first, *pv.value->second);
    } else if (storeUUID.value && (storeUUID.status == 0 || wholeContent == QLatin1String("Apple_APFS"))) {
        result = std::make_shared<APFSStore>(disk, bsdName);
        if (raid)
            result = std::make_shared<RAIDDisk>(disk, bsdName);
        // Later assignments win here. A store that is also a RAID member becomes a RAIDDisk, and
        // if it has a container identifier as well it ends up as an APFSContainer.
        auto c = dm.containerUUIDForContainer(disk);
        if (c.status == 0 && c.value)
            result = std::make_shared<APFSContainer>(disk, bsdName);
    } else {
        auto stores = dm.physicalStoresForContainer(disk);
        auto containerUUID = dm.containerUUIDForContainer(disk);
        auto volumeUUID = dm.volumeUUIDForVolume(disk);
        const uint32_t media = dm.mediaEntryForDisk(disk);
        // Without a store identifier, a container must show both a non-empty list of physical
        // stores and its own identifier.
        if (stores.status == 0 && stores.value && !stores.value->empty() && containerUUID.status == 0 && containerUUID.value)
            result = std::make_shared<APFSContainer>(disk, bsdName);
        else if (media && dm.entryConformsTo(media, QStringLiteral("AppleAPFSSnapshot")))
            result = std::make_shared<APFSSnapshot>(disk, bsdName);
        else if (volumeUUID.status == 0 && volumeUUID.value)
            result = std::make_shared<APFSVolume>(disk, bsdName);
        else if (raid)
            result = std::make_shared<RAIDDisk>(disk, bsdName);
        else if (role == DiskRole::physicalDisk || (dm.isWholeDisk(disk) && !dm.isVirtualWholeDisk(disk)))
            // A physical disk that carries a file system without a partition map (common on Linux) is still
            // a drive, with that file system's role.
            result = std::make_shared<Drive>(disk, bsdName);
        else
            result = std::make_shared<Disk>(disk, bsdName);
    }
    // Set for every class alike, and before the caller runs update, which can therefore rely on
    // both.
    result->role = role;
    result->type = type;
    return result;
}

bool StorageManager::fileExists(const QString& mountPoint, const QString& relative) const
{
    return QFileInfo::exists(options_.fileRoot + mountPoint + relative);
}

namespace {
// The type of a whole disk from its partition map scheme.
DiskType partitionMapType(int32_t scheme)
{
    switch (scheme) {
    case 0: return DiskType::apmWholeDisk;
    case 1: return DiskType::mbrWholeDisk;
    case 2: return DiskType::gptWholeDisk;
    case 3: return DiskType::isoOpticalWholeDisk;
    case 256: return DiskType::apfsContainer;
    default: return DiskType::uninitialized;
    }
}
} // namespace

// Works out role, type and network flag from the file system if the disk has one, otherwise from
// its place in the partition layout. An empty result tells processPendingDisks to skip the disk.
std::optional<StorageManager::DiskAttributes> StorageManager::diskAttributes(const DiskRef& disk) const
{
    const auto& dm = *dm_;
    auto description = dm.descriptionForDisk(disk);
    if (!description)
        return std::nullopt;
    const bool whole = dm.isWholeDisk(disk);
    const bool isVirtual = dm.isVirtualWholeDisk(disk);
    const auto mountPoint = dm.mountPointForDisk(disk);
    const auto protocol = dm.protocolForDisk(disk);
    if (protocol == QStringLiteral("Disk Image"))
        return std::nullopt;

    DiskAttributes a{DiskRole::noRole, DiskType::uninitialized, false};
    std::optional<QString> personality;
    if (auto fs = dm.filesystemForDisk(disk))
        personality = fs->filesystemPersonality();
    // A personality that is present but not in the table ends with no result. It does not fall
    // back to the partition map branch.
    if (personality) {
        auto withFileSystem = fileSystemAttributes(disk, *personality, *description, mountPoint);
        if (!withFileSystem)
            return std::nullopt;
        a = *withFileSystem;
    } else {
        int32_t scheme = 0;
        if (!whole) {
            DiskRef wholeDisk = dm.copyWholeDiskForDisk(disk);
            scheme = wholeDisk ? dm.partitionMapSchemeForDisk(wholeDisk).value_or(0) : 0;
        }
        // A negative scheme leaves the defaults of no role and an uninitialized type.
        if (scheme >= 0)
            a = {whole && !isVirtual ? DiskRole::physicalDisk : DiskRole::storageImplementation, partitionMapType(scheme), false};
    }
    // Set last because both branches above replace the whole structure with the flag at false.
    a.network = dm.isNetworkDisk(disk);
    return a;
}

std::optional<StorageManager::DiskAttributes> StorageManager::fileSystemAttributes(const DiskRef& disk, const QString& personality,
                                                                                    const Json& description,
                                                                                    const std::optional<QString>& mountPoint) const
{
    const auto& dm = *dm_;
    auto it = context_.filesystems.find(personality);
    if (it == context_.filesystems.end())
        return std::nullopt;
    // The type is taken from the first unencrypted record of the personality. A personality with
    // encrypted records only gives no result.
    auto rec = std::find_if(it->second.begin(), it->second.end(), [](const Filesystem& f) { return !f.isEncrypted; });
    if (rec == it->second.end())
        return std::nullopt;
    // These tests are lambdas so that the disk queries and file lookups run only for the file
    // systems whose role depends on them.
    auto booter = [&] { return dm.isBooterPartitionDisk(disk); };
    auto contentTest = [&] {
        auto content = description.find("DAMediaContent");
        if (content == description.end() || !content->is_string())
            return false;
        auto human = dm.ioContentToHuman(QString::fromStdString(content->get<std::string>()));
        return human == QStringLiteral("Apple_Boot");
    };
    // Needs a mount point, so an unmounted volume is classed as data even if it holds a system.
    auto finderTest = [&] { return mountPoint && fileExists(*mountPoint, QStringLiteral("/System/Library/CoreServices/Finder.app")); };
    auto osReleaseTest = [&] {
        return mountPoint && (fileExists(*mountPoint, QStringLiteral("/etc/os-release")) || fileExists(*mountPoint, QStringLiteral("/usr/lib/os-release")));
    };
    switch (rec->type) {
    case FilesystemType::apfs:
        // The booter test comes before the Finder test, so a booter partition keeps that role
        // whatever files it holds.
        if (booter())
            return DiskAttributes{DiskRole::booter, contentTest() ? DiskType::appleBoot : DiskType::apfslv, false};
        return DiskAttributes{finderTest() ? DiskRole::macSystem : DiskRole::macData, DiskType::apfslv, false};
    case FilesystemType::hfs:
        if (booter())
            return DiskAttributes{DiskRole::booter, contentTest() ? DiskType::appleBoot : DiskType::hfs, false};
        return DiskAttributes{finderTest() ? DiskRole::legacyMacSystem : DiskRole::legacyMacData, DiskType::hfs, false};
    case FilesystemType::ntfs: return DiskAttributes{DiskRole::windowsData, DiskType::ntfs, false};
    case FilesystemType::exFat: return DiskAttributes{DiskRole::windowsData, DiskType::exFat, false};
    case FilesystemType::msdos:
        if (dm.ioContentOfDisk(disk))
            return DiskAttributes{DiskRole::booter, DiskType::efi, false};
        return DiskAttributes{DiskRole::windowsData, DiskType::fat, false};
    case FilesystemType::acfs: return DiskAttributes{DiskRole::xSanData, DiskType::xSanlv, false};
    // Linux data volumes are shown like native ones; a volume holding an operating system is a system volume.
    case FilesystemType::ufsdExtfs4:
    case FilesystemType::ufsdExtfs3:
    case FilesystemType::ufsdExtfs:
    case FilesystemType::linuxNative:
        // For example, an ext4 volume mounted with /etc/os-release present becomes macSystem, and
        // the same volume unmounted becomes macData.
        return DiskAttributes{osReleaseTest() ? DiskRole::macSystem : DiskRole::macData, DiskType::thirdPartyFs, false};
    case FilesystemType::linuxSwap: return DiskAttributes{DiskRole::virtualMemory, DiskType::thirdPartyFs, false};
    default: return DiskAttributes{DiskRole::unknown, DiskType::thirdPartyFs, false};
    }
}

// Rebuilds all links from the flat model on each pass, replacing the children of containers and
// drives outright, so a disk that has left the model cannot linger below its parent.
void StorageManager::rebuildDiskTree()
{
    allDrives_.clear();
    std::vector<std::shared_ptr<CSVolume>> csVolumes;
    std::vector<std::shared_ptr<APFSContainer>> containers;
    std::vector<std::shared_ptr<APFSVolume>> apfsVolumes;
    for (const auto& [name, d] : model_) {
        if (auto drive = std::dynamic_pointer_cast<Drive>(d))
            allDrives_.push_back(drive);
        else if (auto cs = std::dynamic_pointer_cast<CSVolume>(d))
            csVolumes.push_back(cs);
        else if (auto c = std::dynamic_pointer_cast<APFSContainer>(d))
            containers.push_back(c);
        else if (auto v = std::dynamic_pointer_cast<APFSVolume>(d))
            apfsVolumes.push_back(v);
    }
    // The sort is stable, so drives that compare equal keep the order in which the model lists
    // them and do not swap places between passes.
    std::stable_sort(allDrives_.begin(), allDrives_.end(), [](const auto& a, const auto& b) { return *a < *b; });
    // Containers get their volumes before the drives are linked, so the tree below a drive is
    // complete when its used space is asked for.
    for (const auto& c : containers) {
        std::vector<DiskPtr> kids;
        for (const auto& v : apfsVolumes)
            if (v->apfsContainerUUID == c->apfsUUID)
                kids.push_back(v);
        sortDisks(kids);
        c->children = std::move(kids);
    }
    for (const auto& drive : allDrives_) {
        std::vector<DiskPtr> kids;
        for (const auto& id : drive->childrenIds) {
            auto it = model_.find(id);
            // A drive may name a child that was skipped or has not been read yet. It is left out
            // now and linked by a later pass once it is in the model.
            if (it == model_.end())
                continue;
            const DiskPtr& d = it->second;
            // A store is replaced by the container it belongs to, and a physical volume by the
            // logical volumes of its group. A drive whose children are an APFS store and a plain
            // partition thus shows the container and the partition, not the store.
            if (auto store = std::dynamic_pointer_cast<APFSStore>(d)) {
                for (const auto& c : containers)
                    if (c->apfsUUID == store->apfsContainerUUID)
                        kids.push_back(c);
            } else if (auto pv = std::dynamic_pointer_cast<CSPhysicalVolume>(d)) {
                for (const auto& lv : csVolumes)
                    if (lv->csLVGUUID == pv->csGroupUUID)
                        kids.push_back(lv);
            } else {
                kids.push_back(d);
            }
        }
        sortDisks(kids);
        drive->children = std::move(kids);
        // A drive's used space is what its file systems use, as df counts them, never its size less free space.
        if (auto space = drive->spaceOfVolumes())
            drive->usedSpace = space->used;
    }
}

// Publishes copies because later passes go on changing the model's objects on the queue while
// readers elsewhere hold the published ones.
void StorageManager::publish()
{
    // Copies of the reachable disks, linked among themselves; shared children stay shared.
    std::map<const Disk*, DiskPtr> memo;
    std::function<DiskPtr(const DiskPtr&)> snapshot = [&](const DiskPtr& d) -> DiskPtr {
        if (auto it = memo.find(d.get()); it != memo.end())
            return it->second;
        DiskPtr copy = d->clone();
        // The copy is remembered before its children are visited. A container reached from two
        // drives is cloned once, and both published drives point to the same copy.
        memo[d.get()] = copy;
        std::vector<DiskPtr> kids;
        for (const auto& c : d->children)
            kids.push_back(snapshot(c));
        copy->children = std::move(kids);
        return copy;
    };
    std::vector<std::shared_ptr<Drive>> list;
    std::vector<DiskNode> trees;
    for (const auto& drive : allDrives_) {
        // The cast relies on clone keeping the class of the object, which is a Drive for every
        // entry of allDrives_.
        auto copy = std::static_pointer_cast<Drive>(snapshot(drive));
        list.push_back(copy);
        trees.push_back(copy->visibleDiskTree());
    }
    auto alive = alive_;
    auto assign = [this, alive, list = std::move(list), trees = std::move(trees)]() mutable {
        // A task posted to the main thread can run after the manager has gone, so the flag is
        // tested before any member is touched.
        if (!*alive)
            return;
        setDrives(std::move(list));
        visibleDiskTree = std::move(trees);
    };
    if (options_.publishOnMain)
        tolvane::mainAsync(std::move(assign));
    else
        assign();
}

// Indexes each drive and everything below it by id. A disk in the model that hangs under no drive
// is therefore not in allDisks.
void StorageManager::setDrives(std::vector<std::shared_ptr<Drive>> list)
{
    std::map<QString, DiskPtr> map;
    for (const auto& d : list) {
        map[d->id()] = d;
        for (const auto& c : d->recursiveChildren())
            map[c->id()] = c;
    }
    // The index is assigned before the list, so whatever reacts to the change of drives already
    // finds the matching disks in allDisks.
    allDisks = std::move(map);
    drives = std::move(list);
}

// Adds up the sizes of the internal drives, or of all drives if none is internal. With an internal
// drive of 500 and an external one of 1000 the sum is 500; if both are external it is 1500.
QString StorageManager::internalCapacityDescription() const
{
    const auto list = drives.value();
    // "Loading…" only until the first drives are read; a machine whose drives all count as external (a virtual
    // machine's disks, say) is described by all of them rather than loading for ever.
    if (list.empty())
        return Localized::generalLoading();
    const bool anyInternal = std::any_of(list.begin(), list.end(), [](const auto& d) { return d && d->isInternal; });
    uint64_t sum = 0;
    for (const auto& d : list)
        if (d && (d->isInternal || !anyInternal))
            sum = saturatingAdd(sum, d->size.value_or(0));
    // Asked for on every beat of a page that shows it; the drives' total changes only when a drive comes or goes.
    const int64_t count = sum > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(sum);
    // The remembered text is static and so shared by all managers in the process, which is why it
    // has a mutex. Only the latest total is kept, and a different one replaces it.
    static std::mutex lock;
    static std::optional<std::pair<int64_t, QString>> last;
    const std::lock_guard guard(lock);
    if (!last || last->first != count)
        last = std::make_pair(count, storage_detail::byteString(count));
    return last->second;
}

} // namespace mavrel
