/*
 * Tests the disk classes against a disk layer described in JSON, without touching real devices.
 * contextFor turns such a description into a DiskContext, make creates a disk whose name selects
 * its record there, and update(ctx) fills the disk from that record. The coding tests skip the
 * context and send disks through AnyDisk, whose kind tag decides the class that comes back. The
 * space tests then add up the volumes below a drive. Many cases preset a field before update, to
 * show whether missing or unusable input keeps the old value or clears it.
 */
#include "mavrel/storage/DiskClasses.h"

#include <gtest/gtest.h>

using namespace mavrel;
using mavrel::platform::makeDiskRef;
using tolvane::Json;

namespace {
// disks maps disk names to their records, and extra adds further top-level sections such as the
// registry. Two file systems, APFS and ext4, are supplied unless extra brings its own list.
DiskContext contextFor(Json disks, Json extra = Json::object())
{
    Json g = extra;
    g["disks"] = std::move(disks);
    if (!g.contains("filesystems"))
        g["filesystems"] = Json::array({Json{{"type", "apfs"}, {"personality", "APFS"}, {"minimumSize", 0}, {"caseSensitive", true}, {"supportsJournaling", true}},
                                        Json{{"type", "ext4"}, {"personality", "ext4"}, {"minimumSize", 0}}});
    DiskContext ctx;
    auto dm = std::make_shared<platform::DiskManagement>(g);
    ctx.dm = dm;
    for (const auto& fs : dm->filesystems()) {
        FilesystemPersonality p{fs.filesystemType(), fs.filesystemPersonality(), fs.minimumSize(), fs.userVisibleName(),
                                fs.fileObjectsAreCaseSensitive(), fs.canBeFormatted(), fs.shouldBeUserFormattable(), fs.supportsJournaling()};
        // One personality can expand into several Filesystem entries, so they are appended to a
        // list under the personality's text. A record used here must have a personality, because
        // the optional is dereferenced unchecked.
        for (auto& r : Filesystem::filesystems(p))
            ctx.filesystems[*fs.filesystemPersonality()].push_back(r);
    }
    return ctx;
}

// The name serves both as the disk reference and as the disk's id, so it has to match a key under
// "disks" for update to find anything. Further arguments go to the subclass constructor, such as
// the identifiers of a CSVolume.
template <class T = Disk, class... Args>
std::shared_ptr<T> make(const QString& name, Args&&... args)
{
    return std::make_shared<T>(makeDiskRef(name), name, std::forward<Args>(args)...);
}

// Does the encoding half through AnyDisk, which adds the kind tag; the callers decode with
// get<AnyDisk>() after checking or altering the JSON.
Json roundTrip(const DiskPtr& d)
{
    Json j;
    to_json(j, AnyDisk{d});
    return j;
}
} // namespace

TEST(DiskUpdateTest, SizeFallbacksAndUsedSpace)
{
    // The four records walk through the fallbacks: "a" takes its volume size of 100 although
    // totalSize says 500, "b" has just the device's 700, and "c" has nothing and ends without a
    // size. For "d" the used space is 100 - 40 = 60.
    auto ctx = contextFor({{"a", {{"volumeTotalSize", 100}, {"freeSpace", 100}, {"totalSize", 500}}},
                           {"b", {{"ioKitSize", 700}}},
                           {"c", Json::object()},
                           {"d", {{"volumeTotalSize", 100}, {"freeSpace", 40}}}});
    auto a = make("a");
    a->usedSpace = 11;
    a->update(ctx);
    EXPECT_EQ(a->size, 100u);
    EXPECT_EQ(a->usedSpace, 11u); // free equals size: nothing computed, the old value stays
    auto b = make("b");
    b->update(ctx);
    EXPECT_EQ(b->size, 700u);
    auto c = make("c");
    c->update(ctx);
    EXPECT_FALSE(c->size);
    EXPECT_FALSE(c->usedSpace);
    auto d = make("d");
    d->update(ctx);
    EXPECT_EQ(d->usedSpace, 60u);
}

TEST(DiskUpdateTest, FlagsFileSystemAndWritable)
{
    auto ctx = contextFor({{"m", {{"filesystem", "APFS"}, {"journaled", true}, {"mountPoint", "/x"}, {"writable", true}, {"internal", true}}},
                           {"u", {{"filesystem", "Unlisted"}, {"writable", true}}}});
    auto m = make("m");
    m->update(ctx);
    ASSERT_TRUE(m->filesystem);
    // The record's "APFS" text finds the entry in ctx.filesystems, and its journaled flag shows up
    // as isJournaled.
    EXPECT_EQ(m->filesystem->localizedName, "APFS");
    EXPECT_EQ(m->filesystem->isJournaled, true);
    EXPECT_TRUE(m->filesystem->supportsJournaling);
    EXPECT_TRUE(m->isWritable);
    EXPECT_TRUE(m->isInternal);
    EXPECT_EQ(m->iconName(), "drive-harddisk");
    auto u = make("u");
    Filesystem previous;
    previous.dmPersonality = "earlier";
    u->filesystem = previous;
    u->update(ctx);
    EXPECT_EQ(u->filesystem, previous); // no record for the personality: kept
    EXPECT_FALSE(u->isWritable);        // not mounted: not writable whatever the layer says
    // The record of "u" does not say it is internal, and that is enough to get the USB icon.
    EXPECT_EQ(u->iconName(), "drive-harddisk-usb");
}

TEST(DiskUpdateTest, ChildrenByStartAndWholeDiskType)
{
    // The codes 0, 2 and 256 each have their own type. Any other code tried here, 5 or the
    // negative -3, ends as uninitialized instead of leaving the type empty.
    const std::vector<std::pair<int, std::optional<DiskType>>> schemes = {
        {0, DiskType::apmWholeDisk}, {2, DiskType::gptWholeDisk}, {256, DiskType::apfsContainer},
        {5, DiskType::uninitialized}, {-3, DiskType::uninitialized}};
    for (const auto& [code, expected] : schemes) {
        auto ctx = contextFor({{"disk0", {{"partitionScheme", code}}},
                               {"disk0s3", {{"wholeDisk", "disk0"}, {"start", 300}}},
                               {"disk0s1", {{"wholeDisk", "disk0"}, {"start", 100}}},
                               {"disk0s2", {{"wholeDisk", "disk0"}}}});
        auto d = make("disk0");
        d->update(ctx);
        EXPECT_EQ(d->type, expected) << code;
        // Children are ordered by their start, not by name: disk0s2 has no start and comes first,
        // then disk0s1 at 100 and disk0s3 at 300.
        EXPECT_EQ(d->childrenIds, (QStringList{"disk0s2", "disk0s1", "disk0s3"}));
        auto part = make("disk0s1");
        part->type = DiskType::efi;
        part->update(ctx);
        EXPECT_EQ(part->type, DiskType::efi); // a partition keeps its type
    }
    // Children listed explicitly, one without a name.
    auto ctx = contextFor({{"w", {{"children", Json::array({"x", nullptr})}}}, {"x", {{"wholeDisk", "w"}}}});
    auto w = make("w");
    w->update(ctx);
    // The null entry is dropped, so the list holds one id and not an empty second one.
    EXPECT_EQ(w->childrenIds, QStringList{"x"});
}

TEST(DiskTreeTest, IdentityOrderingDescendantsAndVisibleTree)
{
    auto root = make("disk0");
    auto c10 = make("disk10s1"), c2 = make("disk2s1"), hidden = make("disk0s9"), grand = make("disk0s9s1");
    hidden->role = DiskRole::recovery;
    hidden->children = {grand};
    // hidden has a child of its own, which shows that a flat listing reaches grandchildren while
    // the visible tree drops a hidden disk together with everything below it.
    root->children = {c2, c10, hidden};
    root->role = DiskRole::booter;
    auto rec = root->recursiveChildren();
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0]->id(), "disk0s9");
    // Sorting is by plain text, so disk10s1 comes before disk2s1 because "1" sorts before "2".
    // Index 1, between these checks, is the grandchild disk0s9s1.
    EXPECT_EQ(rec[2]->id(), "disk10s1");
    EXPECT_EQ(rec[3]->id(), "disk2s1");
    auto tree = root->visibleDiskTree();
    EXPECT_EQ(tree.id(), "disk0"); // the root stays whatever its role
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].id(), "disk2s1"); // order of children, not sorted
    // Identity is the id alone: a Disk and a Drive of the same name are equal, and they must then
    // hash alike to work as keys in a hashed container.
    EXPECT_EQ(*make("same"), *make<Drive>("same"));
    EXPECT_EQ(qHash(*make("same")), qHash(*make<Drive>("same")));

    auto parent = make("p");
    parent->children = {make("a"), make("b")};
    const QString sep = QStringLiteral("\n––––––––\n");
    const QString leaf = "=== Disk ===\n\n\nChildren:\n";
    // The parent's own text comes first and runs straight into the first child's; the separator
    // stands just between children.
    EXPECT_EQ(parent->description(), leaf + leaf + sep + leaf);
}

TEST(DiskCodingTest, BaseRecordRulesAndRoundTrip)
{
    auto d = make("disk4");
    d->size = 5;
    d->role = DiskRole::macData;
    d->mountPoint = "/m";
    Json j;
    d->encode(j);
    // An absent name is written as null, and empty child lists are written as arrays, so the keys
    // exist even for a bare disk.
    EXPECT_TRUE(j["name"].is_null());
    EXPECT_TRUE(j["children"].is_array() && j["children"].empty());
    EXPECT_TRUE(j["childrenIds"].is_array());
    auto back = Disk::decode(j);
    EXPECT_EQ(back->size, 5u);
    EXPECT_EQ(back->role, DiskRole::macData);
    EXPECT_EQ(back->mountPoint, "/m");
    // The disk reference belongs to the running system and is not stored, so a decoded disk has
    // none until something else supplies it.
    EXPECT_FALSE(back->daDisk);
    Json noName = j;
    noName.erase("name");
    EXPECT_FALSE(Disk::decode(noName)->name);
    // These five keys are required, in contrast to name above, which may be missing and then reads
    // as absent.
    for (const char* key : {"isInternal", "childrenIds", "children", "role", "bsdName"}) {
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(Disk::decode(missing), tolvane::CodingError) << key;
    }
    Json badRole = j;
    // Role words are matched with their exact case.
    badRole["role"] = "MacData";
    EXPECT_THROW(Disk::decode(badRole), tolvane::CodingError);
}

TEST(DiskCodingTest, KindTaggedTreeKeepsClasses)
{
    // Three levels of different classes: drive, store and container. If children were decoded as
    // plain disks, the casts below would give null and the serial and UUID would be lost.
    auto drive = make<Drive>("disk0");
    auto store = make<APFSStore>("disk0s2");
    auto container = make<APFSContainer>("disk1");
    container->apfsUUID = "C-1";
    store->children = {container};
    drive->children = {store};
    drive->serial = "S1";
    drive->prioritySupported = true;
    drive->smartCapability = Drive::SmartCapability::nvme;
    Json j = roundTrip(drive);
    EXPECT_EQ(j["kind"], "drive");
    // A class writes its own keys under "disk" and those of its base class under "super". Children
    // belong to the base class, so each level down goes through disk, super and children.
    EXPECT_EQ(j["disk"]["super"]["children"][0]["kind"], "apfsStore");
    EXPECT_EQ(j["disk"]["super"]["children"][0]["disk"]["super"]["children"][0]["kind"], "apfsContainer");
    EXPECT_EQ(j["disk"]["smartCapability"], 1);
    // This flag is left out of the record, so the value set above is gone after decoding.
    EXPECT_FALSE(j["disk"].contains("prioritySupported"));
    auto back = j.get<AnyDisk>().disk;
    auto d2 = std::dynamic_pointer_cast<Drive>(back);
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->serial, "S1");
    EXPECT_FALSE(d2->prioritySupported);
    auto s2 = std::dynamic_pointer_cast<APFSStore>(d2->children.at(0));
    ASSERT_TRUE(s2);
    auto c2 = std::dynamic_pointer_cast<APFSContainer>(s2->children.at(0));
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->apfsUUID, "C-1");

    Json wrongCase = j;
    wrongCase["kind"] = "Drive";
    EXPECT_THROW(wrongCase.get<AnyDisk>(), tolvane::CodingError);
    Json plainOverDrive = j;
    plainOverDrive["kind"] = "disk";
    EXPECT_THROW(plainOverDrive.get<AnyDisk>(), tolvane::CodingError); // no base keys at the top level
    Json noDisk = j;
    noDisk.erase("disk");
    EXPECT_THROW(noDisk.get<AnyDisk>(), tolvane::CodingError);
    // The missing key is in the base record of the store, one level down; an error in a child must
    // fail the whole tree and not drop the child.
    Json badChild = j;
    badChild["disk"]["super"]["children"][0]["disk"]["super"].erase("bsdName");
    EXPECT_THROW(badChild.get<AnyDisk>(), tolvane::CodingError);
    Json badService = j;
    badService["disk"].erase("service");
    EXPECT_THROW(badService.get<AnyDisk>(), tolvane::CodingError);
    Json badType = j;
    badType["disk"]["driveType"] = "floppy";
    EXPECT_THROW(badType.get<AnyDisk>(), tolvane::CodingError);
}

TEST(DiskCodingTest, SubclassRecords)
{
    auto pv = make<CSPhysicalVolume>("disk0s5", "P", "G");
    Json j = roundTrip(pv);
    EXPECT_EQ(j["kind"], "csPhysicalVolume");
    // The first constructor argument, "P", has no key at this level of the record; just the group
    // "G" is written beside super.
    EXPECT_EQ(j["disk"].size(), 2u); // csGroupUUID and super
    EXPECT_EQ(j["disk"]["csGroupUUID"], "G");
    EXPECT_TRUE(std::dynamic_pointer_cast<CSPhysicalVolume>(j.get<AnyDisk>().disk));

    auto lv = make<CSVolume>("dm-0", "L", "G");
    j = roundTrip(lv);
    // Absent values are written as null here, yet the reader treats keys differently: a missing
    // csLVGUUID is an error, while a missing isConverting reads as absent.
    EXPECT_TRUE(j["disk"]["isConverting"].is_null());
    EXPECT_TRUE(j["disk"]["csFamilyUUID"].is_null());
    Json noGroup = j;
    noGroup["disk"].erase("csLVGUUID");
    EXPECT_THROW(noGroup.get<AnyDisk>(), tolvane::CodingError);
    Json noConverting = j;
    noConverting["disk"].erase("isConverting");
    EXPECT_FALSE(std::dynamic_pointer_cast<CSVolume>(noConverting.get<AnyDisk>().disk)->isConverting);

    auto raid = make<RAIDDisk>("md0");
    raid->isRaidSet = true;
    j = roundTrip(raid);
    EXPECT_TRUE(j["disk"]["raidUUID"].is_null());
    EXPECT_TRUE(std::dynamic_pointer_cast<RAIDDisk>(j.get<AnyDisk>().disk)->isRaidSet);

    auto container = make<APFSContainer>("disk1");
    j = roundTrip(container);
    EXPECT_TRUE(j["disk"].contains("isFusion") && j["disk"]["isFusion"].is_null());
    // volumeUUIDs must be present even when the list is empty, whereas designatedPSUUID may be
    // missing.
    Json noVolumes = j;
    noVolumes["disk"].erase("volumeUUIDs");
    EXPECT_THROW(noVolumes.get<AnyDisk>(), tolvane::CodingError);
    Json noDesignated = j;
    noDesignated["disk"].erase("designatedPSUUID");
    EXPECT_FALSE(std::dynamic_pointer_cast<APFSContainer>(noDesignated.get<AnyDisk>().disk)->designatedPSUUID);

    auto store = make<APFSStore>("disk0s2");
    j = roundTrip(store);
    EXPECT_TRUE(j["disk"]["apfsUUID"].is_null() && j["disk"]["apfsContainerUUID"].is_null());

    auto vol = make<APFSVolume>("disk1s1");
    vol->volumeRole = APFSVolume::Role::noRole;
    vol->snapshots.push_back({QUuid::fromString(QStringLiteral("0a1b2c3d-1111-4222-8333-444455556666")), true, "s", false, 42});
    j = roundTrip(vol);
    EXPECT_EQ(j["disk"]["volumeRole"], "noRole");
    // The UUID is given in lower case and written in upper case. The comparison after decoding
    // still holds, since the text is parsed back into a QUuid and letter case has no part in its
    // value.
    EXPECT_EQ(j["disk"]["snapshots"][0]["uuid"], "0A1B2C3D-1111-4222-8333-444455556666");
    auto vol2 = std::dynamic_pointer_cast<APFSVolume>(j.get<AnyDisk>().disk);
    ASSERT_TRUE(vol2);
    EXPECT_EQ(vol2->snapshots, vol->snapshots);
    Json badRole = j;
    // The role with a capital letter is the form that follows the prefix in role keys such as
    // "VolumeRoleSystem"; the stored record does not accept it.
    badRole["disk"]["volumeRole"] = "System";
    EXPECT_THROW(badRole.get<AnyDisk>(), tolvane::CodingError);

    auto snap = make<APFSSnapshot>("disk1s1s1");
    j = roundTrip(snap);
    EXPECT_TRUE(j["disk"]["sealStatus"].is_null());
    // open has a plain false as its default and is required on reading. sealStatus can be unknown,
    // so it is written as null and may be missing.
    EXPECT_EQ(j["disk"]["open"], false);
    Json noOpen = j;
    noOpen["disk"].erase("open");
    EXPECT_THROW(noOpen.get<AnyDisk>(), tolvane::CodingError);
    Json noSeal = j;
    noSeal["disk"].erase("sealStatus");
    EXPECT_FALSE(std::dynamic_pointer_cast<APFSSnapshot>(noSeal.get<AnyDisk>().disk)->sealStatus);
}

TEST(DriveUpdateTest, NamesStatusVendorAndRegistry)
{
    // The drive reaches these properties in steps: its DADevicePath "p" is looked up in
    // registryPaths, which gives 7, and "7" is the key here. Drive "e" has no path and therefore
    // finds none of this.
    Json registry = {{"7", {{"properties", {{"SMART Capable", true}, {"IOStorageFeatures", {{"Barrier", true}}},
                                            {"Device Characteristics", {{"Serial Number", " ab\tc \n"}, {"Product Revision Level", " 1.0 "}}}}}}}};
    auto ctx = contextFor({{"d", {{"deviceName", "APPLE SSD x APPLE SSD apple ssd"}, {"internal", true}, {"solidState", true},
                                  {"smartStatus", {{"Status", "Verified"}}}, {"description", {{"DADevicePath", "p"}}}, {"media", 3}}},
                           {"e", {{"deviceName", "Nothing Known"}, {"smartStatus", {{"Status", "Failing"}}}, {"busKeys", {{"Vendor Name", ""}}}}}},
                          {{"registry", registry}, {"registryPaths", {{"p", 7}}}});
    auto d = make<Drive>("d");
    d->trimSupported = true;
    d->update(ctx);
    // Both upper-case "APPLE SSD" parts are rewritten, not just the leading one, and the
    // lower-case one at the end is left as it is.
    EXPECT_EQ(d->name, "Apple SSD x Apple SSD apple ssd");
    EXPECT_EQ(d->driveDescription, "Internal Solid State Drive");
    EXPECT_EQ(d->locationDescription, "Internal");
    EXPECT_EQ(d->vendor, "Apple");
    EXPECT_EQ(d->smartCapability, Drive::SmartCapability::ata);
    EXPECT_EQ(d->smartStatus, Drive::SmartStatus::ok);
    EXPECT_EQ(d->service, 3u);
    EXPECT_FALSE(d->trimSupported); // features present without "Unmap"
    EXPECT_EQ(d->barrierSupported, true);
    // The serial loses its leading space and is put in upper case, while the inner tab and the
    // trailing space and newline stay. The revision below is taken over with its spaces.
    EXPECT_EQ(d->serial, "AB\tC \n");
    EXPECT_EQ(d->revision, " 1.0 ");

    auto e = make<Drive>("e");
    // Both fields are preset to show the two outcomes of a failed lookup: the vendor is cleared,
    // but the trim flag survives.
    e->vendor = "Old";
    e->trimSupported = true;
    e->update(ctx);
    EXPECT_EQ(e->driveDescription, "External Hard Drive");
    EXPECT_EQ(e->smartStatus, Drive::SmartStatus::missing); // no capability, whatever the status text
    EXPECT_FALSE(e->vendor);                                // lookup found nothing
    EXPECT_EQ(e->trimSupported, true);                      // no registry path: flags kept
}

TEST(APFSUpdateTest, ContainerStoreVolumeAndSnapshot)
{
    // The records refer to each other by disk name, and update follows these names to collect
    // UUIDs: disk1 lists its stores and its volume, and they name disk1 as their container.
    // Several values are of the wrong type, negative or null on purpose, to show that one unusable
    // value costs its own field and not the whole record.
    Json disks = {
        {"disk1", {{"apfs", {{"containerUUID", "C-1"}, {"physicalStores", {"s1", "s2", "s3"}}, {"volumes", {"v1"}}, {"capacityCeiling", "big"},
                            {"capacityFree", 10}, {"fusion", 2}, {"designatedStore", "s2"}}}}},
        {"s1", {{"apfs", {{"storeUUID", "PS-1"}, {"container", "disk1"}}}}},
        {"s2", {{"apfs", Json::object()}}},
        {"s3", {{"apfs", {{"storeUUID", "PS-3"}, {"container", "cx"}}}}},
        {"cx", {{"apfs", {{"containerUUID", 5}}}}},
        {"v1", {{"filesystem", "APFS"}, {"apfs", {{"volumeUUID", "V-1"}, {"container", "disk1"}, {"roleKey", "VolumeRoleBackup"}, {"quota", nullptr},
                                                  {"reserve", 7}, {"inUse", -4}, {"encrypted", 1}, {"locked", 1}, {"migrating", 1}, {"encrypting", 1},
                                                  {"snapshots", Json::array({{{"SnapshotUUID", "0a1b2c3d-1111-4222-8333-444455556666"}, {"Purgeable", 1}, {"SnapshotName", "a"}, {"LimitingContainerShrink", 0}, {"SnapshotXID", 3}},
                                                                             {{"SnapshotUUID", "0a1b2c3d-1111-4222-8333-444455556666"}, {"Purgeable", "yes"}, {"SnapshotName", "b"}, {"LimitingContainerShrink", 0}, {"SnapshotXID", 3}},
                                                                             {{"SnapshotUUID", "0a1b2c3d-1111-4222-8333-444455556666"}, {"Purgeable", 0}, {"SnapshotName", "c"}, {"LimitingContainerShrink", 0}, {"SnapshotXID", 1.5}}})}}}}},
        {"v2", {{"apfs", {{"roleKey", "VolumeRoleNoRole"}, {"snapshots", "none"}}}}},
        {"snap", {{"media", 9}}},
    };
    Json registry = {{"9", {{"properties", {{"Sealed", "yes"}, {"Open", "1"}, {"UUID", "a1b2c3d4-0000-4000-8000-0000000000aa"}}}}}};
    auto ctx = contextFor(disks, {{"registry", registry}});

    auto c = make<APFSContainer>("disk1");
    c->update(ctx);
    EXPECT_EQ(c->name, "Container disk1");
    EXPECT_FALSE(c->size); // capacity given as text
    EXPECT_EQ(c->freeSpace, 10u);
    // The count 2 is read as a truth value, so any such non-zero number would do.
    EXPECT_EQ(c->isFusion, true);
    // s2 has no storeUUID and is skipped, which leaves two entries for three stores. Positions in
    // this list therefore do not match positions in physicalStores.
    EXPECT_EQ(c->physicalStoreUUIDs, (QStringList{"PS-1", "PS-3"}));
    EXPECT_EQ(c->volumeUUIDs, QStringList{"V-1"});
    EXPECT_FALSE(c->designatedPSUUID); // designated store without a UUID
    EXPECT_EQ(c->type, DiskType::apfsContainer);

    auto s1 = make<APFSStore>("s1");
    s1->update(ctx);
    EXPECT_EQ(s1->apfsContainerUUID, "C-1");
    auto s3 = make<APFSStore>("s3");
    s3->update(ctx);
    EXPECT_EQ(s3->apfsUUID, "PS-3");
    EXPECT_FALSE(s3->apfsContainerUUID); // container UUID not text
    EXPECT_EQ(s3->type, DiskType::apfsps);

    auto v = make<APFSVolume>("v1");
    v->update(ctx);
    // "VolumeRoleBackup" loses its "VolumeRole" prefix and becomes backup, which in turn sets the
    // general disk role to snapshot.
    EXPECT_EQ(v->volumeRole, APFSVolume::Role::backup);
    EXPECT_EQ(v->role, DiskRole::snapshot);
    EXPECT_FALSE(v->quota);
    EXPECT_EQ(v->reserved, 7u);
    // A negative amount counts as no value; it is not wrapped into a huge unsigned number.
    EXPECT_FALSE(v->inUse);
    EXPECT_EQ(v->isLocked, true);
    EXPECT_EQ(v->erasable, true);
    // migrating and encrypting are both set, which means a conversion towards encryption; the
    // opposite flag is then a definite false.
    EXPECT_EQ(v->isConvertingToEncrypted, true);
    EXPECT_EQ(v->isConvertingToDecrypted, false);
    // One of three snapshots remains: "b" has text for Purgeable and "c" has the fractional
    // transaction number 1.5, and either is enough to leave out that entry while the others stay.
    ASSERT_EQ(v->snapshots.size(), 1u);
    EXPECT_EQ(v->snapshots[0].name, "a");
    ASSERT_TRUE(v->filesystem);
    EXPECT_EQ(v->filesystem->type, FilesystemType::apfs);
    EXPECT_EQ(v->apfsContainerUUID, "C-1");

    auto v2 = make<APFSVolume>("v2");
    v2->role = DiskRole::macData;
    v2->snapshots = v->snapshots;
    v2->update(ctx);
    EXPECT_FALSE(v2->volumeRole); // "NoRole" remainder is no text value
    // Without a recognised role key the general role is not reset, so what was known earlier
    // remains.
    EXPECT_EQ(v2->role, DiskRole::macData);
    EXPECT_EQ(v2->snapshots, v->snapshots); // not a list of dictionaries: kept
    EXPECT_FALSE(v2->isLocked);
    EXPECT_EQ(v2->isConvertingToDecrypted, false);

    // The snapshot finds its registry entry through its media number, 9, without the path lookup
    // that a drive uses.
    auto snap = make<APFSSnapshot>("snap");
    snap->sealStatus = APFSSnapshot::SealStatus::broken;
    snap->volumeGroupUUID = "OLD";
    snap->update(ctx);
    EXPECT_EQ(snap->sealStatus, APFSSnapshot::SealStatus::broken); // lower-case "yes" leaves it
    EXPECT_FALSE(snap->open);                                       // text "1" is not a number
    // The properties have no volume group, and the old value is cleared, unlike the seal status
    // above, which an unrecognised text leaves alone.
    EXPECT_FALSE(snap->volumeGroupUUID);
    EXPECT_EQ(snap->snapshotUUID, "A1B2C3D4-0000-4000-8000-0000000000AA");
    EXPECT_EQ(snap->type, DiskType::apfsSnapshot);
}

TEST(APFSVolumeTest, RoleKeys)
{
    EXPECT_EQ(APFSVolume::roleFromKey("VolumeRoleNone"), APFSVolume::Role::noRole);
    EXPECT_EQ(APFSVolume::roleFromKey("VolumeRoleSystem"), APFSVolume::Role::system);
    EXPECT_EQ(APFSVolume::roleFromKey("VolumeRoleVM"), APFSVolume::Role::vm);
    // The key that means "no role" is "VolumeRoleNone". "NoRole" resembles the name of the enum
    // value but is not accepted as a key.
    EXPECT_FALSE(APFSVolume::roleFromKey("VolumeRoleNoRole"));
    EXPECT_EQ(APFSVolume::diskRole(APFSVolume::Role::update), DiskRole::installer);
    // A volume role without a counterpart among the disk roles gives unknown.
    EXPECT_EQ(APFSVolume::diskRole(APFSVolume::Role::xart), DiskRole::unknown);
}

TEST(CoreStorageUpdateTest, EncryptionIsNeverAbsentAfterUpdate)
{
    auto ctx = contextFor({{"lv", {{"cs", {{"lv", "L"}, {"lvg", "G"}}}}}, {"pv", Json::object()}});
    auto lv = make<CSVolume>("lv", "L", "G");
    // EXPECT_FALSE on the optional means it holds no value, whereas the comparison with false
    // after update needs a stored false. The record says nothing about encryption, so update must
    // supply that false itself.
    EXPECT_FALSE(lv->isEncrypted);
    lv->update(ctx);
    EXPECT_EQ(lv->isEncrypted, false);
    EXPECT_EQ(lv->type, DiskType::cslv);
    auto pv = make<CSPhysicalVolume>("pv", "P", "G");
    pv->update(ctx);
    EXPECT_EQ(pv->type, DiskType::cspv);
    // Reuses the empty "pv" record. Unlike a plain partition, which keeps its type, a RAIDDisk
    // replaces the efi set here with its own.
    auto raid = make<RAIDDisk>("pv");
    raid->type = DiskType::efi;
    raid->update(ctx);
    EXPECT_EQ(raid->type, DiskType::raid);
    EXPECT_FALSE(raid->isRaidSet);
}

// A drive's used space is what its mounted file systems use, as df counts them: never its raw size less free
// space, which would count the partition table, swap and unallocated space as used.
TEST(DriveSpaceTest, UsedIsTheSumOfItsVolumesAsDfCountsThem)
{
    // 1000-byte drive: a root file system with a reserve for root, a mounted boot partition, unmounted swap,
    // and 200 bytes not partitioned.
    auto ctx = contextFor({{"sda", {{"ioKitSize", 1000}}},
                           {"sda1", {{"volumeTotalSize", 500}, {"freeSpace", 300}, {"availableSpace", 250}, {"mountPoint", "/"}}},
                           {"sda2", {{"volumeTotalSize", 100}, {"freeSpace", 60}, {"availableSpace", 60}, {"mountPoint", "/boot"}}},
                           {"sda3", {{"totalSize", 200}}}});
    // update fills in sizes and mount points but the objects are linked by hand afterwards, and
    // spaceOfVolumes walks those links. The swap partition has a size of 200 but no mount point,
    // so it adds nothing to the total of 500 + 100.
    auto drive = make<Drive>("sda");
    auto root = make("sda1"), boot = make("sda2"), swap = make("sda3");
    for (const auto& d : {std::static_pointer_cast<Disk>(drive), root, boot, swap})
        d->update(ctx);
    drive->children = {root, boot, swap};
    EXPECT_FALSE(drive->volumeSpace());   // the drive itself holds no file system
    EXPECT_EQ(drive->size, 1000u);
    const auto space = drive->spaceOfVolumes();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->used, 200u + 40u);   // df: 500-300 and 100-60
    EXPECT_EQ(space->total, 600u);
    EXPECT_EQ(space->available, 250u + 60u);
    // df's Use%: used ÷ (used + available); the 50 bytes kept for root count on neither side.
    EXPECT_FLOAT_EQ(space->fraction, 240.0f / 550.0f);
    EXPECT_EQ(space->usePercent(), 44);   // df prints 43.6 % as 44 %
    // The free figure of a volume is what ordinary users can still write, 250, and not the 300
    // unused bytes that include root's reserve.
    EXPECT_EQ(root->volumeSpace()->free, 250u);

    // A volume reached twice (a logical volume over two partitions) counts once.
    auto lv = make("dm-0");
    // The fields are set directly, so no context is needed. The volume uses 400 - 100 = 300, and
    // counting it once per partition would give 600.
    lv->volumeTotalSize = 400;
    lv->freeSpace = 100;
    lv->availableSpace = 100;
    lv->mountPoint = QStringLiteral("/data");
    auto pv1 = make("sdb1"), pv2 = make("sdb2");
    pv1->children = {lv};
    pv2->children = {lv};
    auto second = make<Drive>("sdb");
    second->children = {pv1, pv2};
    EXPECT_EQ(second->spaceOfVolumes()->used, 300u);

    // A file system on the whole device (no partition table): its own size counts, not the device's.
    auto whole = contextFor({{"vda", {{"ioKitSize", 1000}, {"volumeTotalSize", 900}, {"freeSpace", 700}, {"availableSpace", 650}, {"mountPoint", "/"}}}});
    auto vda = make<Drive>("vda");
    vda->update(whole);
    // The drive's size is the device's 1000 even though a volume size of 900 is present; the space
    // figures below use the 900, giving 900 - 700 = 200 used.
    EXPECT_EQ(vda->size, 1000u);
    ASSERT_TRUE(vda->spaceOfVolumes());
    EXPECT_EQ(vda->spaceOfVolumes()->used, 200u);
    EXPECT_EQ(vda->spaceOfVolumes()->total, 900u);
    EXPECT_FLOAT_EQ(vda->spaceOfVolumes()->fraction, 200.0f / 850.0f);

    // Nothing mounted: no figure rather than a guess.
    auto bare = make<Drive>("sdc");
    bare->children = {make("sdc1")};
    EXPECT_FALSE(bare->spaceOfVolumes());
}

TEST(DriveSpaceTest, UsePercentRoundsUpAsDfPrintsIt)
{
    struct Case {
        uint64_t total, freeBlocks, available;
        int percent;
    };
    // The percentage is used ÷ (used + available), rounded up. One used unit in a million already
    // shows as 1, while an exact 50 stays 50. With 1000, 600 and 550 the used part is 400, and 400
    // ÷ 950 is 42.1 %, printed as 43. The last case has values far beyond 32 bits and a large
    // reserve: about 23.4 ÷ 102.7 thousand million is 22.8 %, so 23.
    for (const Case& c : {Case{1000, 1000, 1000, 0}, Case{1000, 500, 500, 50}, Case{1000000, 999999, 999999, 1}, Case{1000, 600, 550, 43},
                          Case{1000, 0, 0, 100}, Case{270553174016ull, 247131754496ull, 79323860992ull, 23}})
        EXPECT_EQ(DiskSpace::ofVolume(c.total, c.freeBlocks, c.available).usePercent(), c.percent) << c.total << " " << c.freeBlocks;
}
