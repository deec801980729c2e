#include "mavrel/storage/StorageManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace mavrel;
using mavrel::platform::DiskEventKind;
using mavrel::platform::FixtureDiskBackend;
using tolvane::Json;

namespace {
Json loadFixture()
{
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/storage/machine.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return Json::parse(f.readAll().toStdString());
}

// Quiet-second timers collected by hand so a test decides when they fire.
struct ManualTimers {
    std::mutex m;
    std::vector<std::function<void()>> blocks;
    void add(double, std::function<void()> b)
    {
        std::lock_guard lock(m);
        blocks.push_back(std::move(b));
    }
    size_t count()
    {
        std::lock_guard lock(m);
        return blocks.size();
    }
    void fire(size_t i)
    {
        std::function<void()> b;
        {
            std::lock_guard lock(m);
            b = blocks.at(i);
        }
        b();
    }
};

struct Harness {
    QTemporaryDir root;
    std::shared_ptr<FixtureDiskBackend> backend;
    ManualTimers timers;
    std::unique_ptr<StorageManager> manager;

    explicit Harness(Json graph = loadFixture())
    {
        backend = std::make_shared<FixtureDiskBackend>(std::move(graph));
        // The system volume's mount point holds the marker file of a system volume.
        QDir(root.path()).mkpath(QStringLiteral("System/Library/CoreServices/Finder.app"));
        StorageManager::Options o;
        o.publishOnMain = false;
        o.fileRoot = root.path();
        o.schedule = [this](double s, std::function<void()> b) { timers.add(s, std::move(b)); };
        manager = std::make_unique<StorageManager>(backend->diskManagement(), backend, o);
        settle();
    }
    void settle()
    {
        manager->waitUntilIdle();
        manager->waitUntilIdle();
    }
    void process()
    {
        settle();
        manager->processRecordedNow();
    }
    DiskPtr published(const QString& id)
    {
        auto all = manager->allDisks.value();
        auto it = all.find(id);
        return it == all.end() ? nullptr : it->second;
    }
};

QStringList ids(const std::vector<DiskPtr>& disks)
{
    QStringList out;
    for (const auto& d : disks)
        out << d->id();
    return out;
}
QStringList ids(const std::vector<DiskNode>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << n.id();
    return out;
}
} // namespace

TEST(StorageManagerTest, FirstPassClassifiesLinksAndPublishes)
{
    Harness h;
    EXPECT_TRUE(h.manager->drives.value().empty());
    EXPECT_EQ(h.manager->internalCapacityDescription(), "Loading…");
    h.process();

    const auto drives = h.manager->drives.value();
    QStringList driveIds;
    for (const auto& d : drives)
        driveIds << d->id();
    // sr0 is a physical disk holding a file system without a partition map: a drive with that role.
    EXPECT_EQ(driveIds, (QStringList{"disk0", "disk2", "disk3", "sr0"}));

    // Stores and physical volumes are replaced by what they carry.
    EXPECT_EQ(ids(drives[0]->children), (QStringList{"disk0s1", "disk0s3", "disk0s4", "disk1", "dm-0"}));
    auto container = std::dynamic_pointer_cast<APFSContainer>(h.published("disk1"));
    ASSERT_TRUE(container);
    EXPECT_EQ(ids(container->children), (QStringList{"disk1s1", "disk1s2", "disk1s3"}));
    EXPECT_EQ(container->physicalStoreUUIDs, QStringList{"PS-1"});
    EXPECT_EQ(container->designatedPSUUID, "PS-1");
    EXPECT_TRUE(std::dynamic_pointer_cast<CSVolume>(h.published("dm-0")));
    EXPECT_EQ(std::dynamic_pointer_cast<CSVolume>(h.published("dm-0"))->isEncrypted, true);
    EXPECT_TRUE(std::dynamic_pointer_cast<RAIDDisk>(h.published("disk3s1")));
    EXPECT_EQ(ids(drives[2]->children), QStringList{"disk3s1"});

    // Roles and types from the visibility rules and the disks' own loading.
    struct Expect { const char* id; DiskRole role; std::optional<DiskType> type; };
    const Expect table[] = {
        {"disk0", DiskRole::physicalDisk, DiskType::gptWholeDisk},
        {"disk0s1", DiskRole::booter, DiskType::efi},
        {"disk0s3", DiskRole::macData, DiskType::thirdPartyFs},
        {"disk0s4", DiskRole::virtualMemory, DiskType::thirdPartyFs},
        {"disk1", DiskRole::storageImplementation, DiskType::apfsContainer},
        {"disk1s1", DiskRole::macSystem, DiskType::apfslv},
        {"disk1s2", DiskRole::macData, DiskType::apfslv},
        {"disk1s3", DiskRole::booter, DiskType::apfslv},
        {"disk2", DiskRole::physicalDisk, DiskType::mbrWholeDisk},
        {"disk2s1", DiskRole::windowsData, DiskType::exFat},
        {"disk2s2", DiskRole::windowsData, DiskType::ntfs},
        {"disk3s1", DiskRole::storageImplementation, DiskType::raid},
    };
    for (const auto& e : table) {
        auto d = h.published(QString::fromLatin1(e.id));
        ASSERT_TRUE(d) << e.id;
        EXPECT_EQ(d->role, e.role) << e.id;
        EXPECT_EQ(d->type, e.type) << e.id;
    }
    // Left out: disk images, network disks, unknown personalities, disks without a description; not reachable:
    // the store, the physical volume, the snapshot, the RAID set and the optical disk.
    for (const char* id : {"loop0", "nbd0", "zd0", "nodesc", "disk0s2", "disk0s5", "disk1s1s1", "md0"})
        EXPECT_FALSE(h.published(QString::fromLatin1(id))) << id;

    // The visible tree drops hidden disks with everything below them.
    const auto trees = h.manager->visibleDiskTree.value();
    ASSERT_EQ(trees.size(), 4u);
    EXPECT_EQ(ids(trees[0].children), (QStringList{"disk0s3", "disk1", "dm-0"}));
    EXPECT_EQ(ids(trees[0].children[1].children), (QStringList{"disk1s1", "disk1s2"}));

    auto disk0 = std::dynamic_pointer_cast<Drive>(h.published("disk0"));
    ASSERT_TRUE(disk0);
    EXPECT_EQ(disk0->vendor, "Apple");
    EXPECT_EQ(disk0->smartCapability, Drive::SmartCapability::nvme);
    EXPECT_EQ(disk0->smartStatus, Drive::SmartStatus::ok);
    EXPECT_EQ(disk0->serial, "S3EV\tNX0K");
    auto disk2 = std::dynamic_pointer_cast<Drive>(h.published("disk2"));
    EXPECT_EQ(disk2->vendor, "Western Digital");
    EXPECT_EQ(disk2->locationDescription, "External");
    EXPECT_EQ(h.manager->internalCapacityDescription(), "1.5 TB");

    auto data = std::dynamic_pointer_cast<APFSVolume>(h.published("disk1s2"));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->snapshots.size(), 1u); // the snapshot with a negative XID is left out
    EXPECT_EQ(data->erasable, false);
    EXPECT_EQ(data->isConvertingToDecrypted, true);
}

// A machine without a single disk still has its first pass: its empty list is published, so that "no drives" is
// said of a machine that has none, and not of one whose disks were not read yet.
TEST(StorageManagerTest, AMachineWithoutDisksPublishesItsEmptyListAfterTheQuietSecond)
{
    Json graph = loadFixture();
    graph["disks"] = Json::object();
    Harness h(graph);
    std::vector<size_t> heard;
    auto c = h.manager->drives.publications().sink([&](const std::vector<std::shared_ptr<Drive>>& d) { heard.push_back(d.size()); });
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(h.timers.count(), 1u); // armed without any event
    h.timers.fire(0);
    h.settle();
    EXPECT_EQ(h.manager->processingPassCount(), 1);
    EXPECT_EQ(heard, std::vector<size_t>{0});
}

TEST(StorageManagerTest, PublishedDisksAreCopiesThatLaterPassesLeaveAlone)
{
    Harness h;
    h.process();
    auto before = h.published("disk0s3");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, "data");
    Json g = *h.backend->diskManagement()->graph();
    g["disks"]["disk0s3"]["volumeName"] = "renamed";
    h.backend->applyGraph(g, {"disk0s3"});
    h.process();
    EXPECT_EQ(before->name, "data"); // the object a reader holds did not change
    EXPECT_EQ(h.published("disk0s3")->name, "renamed");
    EXPECT_NE(before.get(), h.published("disk0s3").get());
}

TEST(StorageManagerTest, EventsAreRecordedPerNameAndHandedOverOnce)
{
    Harness h;
    h.process();
    const int passes = h.manager->processingPassCount();
    EXPECT_TRUE(h.manager->recordedOperations().empty()); // emptied by the hand-off

    h.backend->send(DiskEventKind::appeared, QStringLiteral("disk2s1"));
    h.backend->send(DiskEventKind::disappeared, QStringLiteral("disk2s1"));
    h.backend->send(DiskEventKind::changed, QStringLiteral("disk0s3"), {"anything"});
    h.backend->send(DiskEventKind::changed, std::nullopt); // no name: dropped, never filed elsewhere
    h.settle();
    auto ops = h.manager->recordedOperations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops.at("disk2s1"), StorageManager::DiskOperation::disappear);
    EXPECT_EQ(ops.at("disk0s3"), StorageManager::DiskOperation::changed);
    h.process();
    EXPECT_EQ(h.manager->processingPassCount(), passes + 1);
    EXPECT_FALSE(h.published("disk2s1"));
    EXPECT_TRUE(h.published("disk2s2"));
    EXPECT_TRUE(h.manager->recordedOperations().empty());
}

TEST(StorageManagerTest, QuietSecondRestartsWithEveryEvent)
{
    Harness h;
    // The appearance reports of the first enumeration each armed a timer; only the last one may process.
    const size_t armed = h.timers.count();
    ASSERT_GT(armed, 1u);
    h.timers.fire(0);
    h.settle();
    EXPECT_EQ(h.manager->processingPassCount(), 0);
    h.timers.fire(armed - 1);
    h.settle();
    EXPECT_EQ(h.manager->processingPassCount(), 1);
    EXPECT_EQ(h.manager->drives.value().size(), 4u);
    // A timer that fires after its events were handed over finds nothing newer and does nothing.
    h.backend->send(DiskEventKind::changed, QStringLiteral("disk0"));
    h.settle();
    h.timers.fire(armed - 1);
    h.settle();
    EXPECT_EQ(h.manager->processingPassCount(), 1);
    h.timers.fire(h.timers.count() - 1);
    h.settle();
    EXPECT_EQ(h.manager->processingPassCount(), 2);
}

TEST(StorageManagerTest, LoopDeviceComesAndGoesWithOneEventEach)
{
    Json base = loadFixture();
    base["disks"].erase("loop0");
    Harness h(base);
    h.process();
    auto drivesBefore = h.manager->drives.value();

    Json withLoop = base;
    withLoop["disks"]["loop0"] = {{"protocol", "Disk Image"}, {"filesystem", "ext4"}, {"partitionScheme", -1}, {"ioKitSize", 1048576}};
    withLoop["disks"]["loop0p1"] = {{"wholeDisk", "loop0"}, {"protocol", "Disk Image"}, {"filesystem", "ext4"}, {"mountPoint", "/mnt/img"}};
    h.backend->applyGraph(withLoop);
    auto ops = h.manager->recordedOperations();
    EXPECT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops.at("loop0"), StorageManager::DiskOperation::appear);
    EXPECT_EQ(ops.at("loop0p1"), StorageManager::DiskOperation::appear);
    h.process();
    EXPECT_FALSE(h.published("loop0"));
    EXPECT_FALSE(h.published("loop0p1"));
    h.backend->applyGraph(base);
    ops = h.manager->recordedOperations();
    EXPECT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops.at("loop0"), StorageManager::DiskOperation::disappear);
    h.process();
    // The tree is the one from before, disk for disk.
    auto drivesAfter = h.manager->drives.value();
    ASSERT_EQ(drivesAfter.size(), drivesBefore.size());
    for (size_t i = 0; i < drivesAfter.size(); ++i)
        EXPECT_EQ(ids(drivesAfter[i]->recursiveChildren()), ids(drivesBefore[i]->recursiveChildren()));
}

TEST(StorageManagerTest, DriveRemovalLeavesNoOrphans)
{
    Harness h;
    h.process();
    Json g = *h.backend->diskManagement()->graph();
    for (const char* n : {"disk2", "disk2s1", "disk2s2"})
        g["disks"].erase(n);
    // Only the whole disk is reported; its partitions vanish from the layer without their own events.
    h.backend->diskManagement()->setGraph(g);
    h.backend->send(DiskEventKind::disappeared, QStringLiteral("disk2"));
    h.process();
    EXPECT_FALSE(h.published("disk2"));
    EXPECT_FALSE(h.published("disk2s1"));
    EXPECT_EQ(h.manager->drives.value().size(), 3u);
}

// A disk can leave the disk-management layer with its event lost: the next pass, started by another disk's
// event, drops it all the same and keeps the rest.
TEST(StorageManagerTest, DiskGoneWithoutItsEventLeavesAtTheNextPass)
{
    Harness h;
    h.process();
    ASSERT_TRUE(h.published("disk2s2"));
    Json g = *h.backend->diskManagement()->graph();
    g["disks"].erase("disk2s2");
    h.backend->diskManagement()->setGraph(g);
    h.backend->send(DiskEventKind::changed, QStringLiteral("disk3s1"));
    h.process();
    EXPECT_FALSE(h.published("disk2s2"));
    EXPECT_TRUE(h.published("disk2s1"));
    EXPECT_TRUE(h.published("disk3s1"));
}

TEST(StorageManagerTest, WholeDiskOfAPartitionIsRefreshed)
{
    Harness h;
    h.process();
    Json g = *h.backend->diskManagement()->graph();
    g["disks"]["disk3"]["deviceName"] = "Seagate Renamed";
    h.backend->diskManagement()->setGraph(g);
    h.backend->send(DiskEventKind::changed, QStringLiteral("disk3s1"));
    h.process();
    EXPECT_EQ(h.published("disk3")->name, "Seagate Renamed");
}

TEST(StorageManagerTest, AttributesOfSingleDisks)
{
    Json g = loadFixture();
    g["disks"]["hfsboot"] = {{"filesystem", "Journaled HFS+"}, {"booterPartition", true},
                             {"description", {{"DAMediaContent", "426F6F74-0000-11AA-AA11-00306543ECAC"}}}, {"wholeDisk", "disk0"}};
    g["disks"]["hfsdata"] = {{"filesystem", "Journaled HFS+"}, {"mountPoint", "/nowhere"}, {"wholeDisk", "disk0"}};
    g["disks"]["fatstick"] = {{"filesystem", "MS-DOS"}, {"wholeDisk", "disk2"}};
    g["disks"]["gptpart"] = {{"wholeDisk", "disk0"}};
    g["disks"]["mbrpart"] = {{"wholeDisk", "disk2"}};
    g["disks"]["nowhole"] = {{"wholeDisk", "gone"}};
    g["disks"]["negpart"] = {{"wholeDisk", "neg"}};
    g["disks"]["neg"] = {{"partitionScheme", -2}};
    g["disks"]["udfvol"] = {{"filesystem", "UDF"}, {"wholeDisk", "disk2"}};
    Harness h(g);
    auto attrs = [&](const char* n) { return h.manager->diskAttributes(platform::makeDiskRef(QString::fromLatin1(n))); };
    struct Row { const char* id; DiskRole role; DiskType type; };
    const Row rows[] = {
        {"hfsboot", DiskRole::booter, DiskType::appleBoot},
        {"hfsdata", DiskRole::legacyMacData, DiskType::hfs},
        {"fatstick", DiskRole::windowsData, DiskType::fat},
        {"gptpart", DiskRole::storageImplementation, DiskType::gptWholeDisk},
        {"mbrpart", DiskRole::storageImplementation, DiskType::mbrWholeDisk},
        {"nowhole", DiskRole::storageImplementation, DiskType::apmWholeDisk},
        {"negpart", DiskRole::noRole, DiskType::uninitialized},
        {"udfvol", DiskRole::unknown, DiskType::thirdPartyFs},
        {"disk1", DiskRole::storageImplementation, DiskType::apmWholeDisk},
        {"md0", DiskRole::macData, DiskType::thirdPartyFs},
    };
    for (const auto& r : rows) {
        auto a = attrs(r.id);
        ASSERT_TRUE(a) << r.id;
        EXPECT_EQ(a->role, r.role) << r.id;
        EXPECT_EQ(a->type, r.type) << r.id;
    }
    EXPECT_TRUE(attrs("nbd0")->network);
    EXPECT_FALSE(attrs("loop0"));
    EXPECT_FALSE(attrs("zd0"));
    EXPECT_FALSE(attrs("nodesc"));
}

TEST(StorageManagerTest, AllDisksFollowsDrivesAndLaterEntriesWin)
{
    Harness h;
    auto a = std::make_shared<Drive>(nullptr, "disk9");
    auto b = std::make_shared<Drive>(nullptr, "disk8");
    auto shared1 = std::make_shared<Disk>(nullptr, "dup");
    shared1->name = "first";
    auto shared2 = std::make_shared<Disk>(nullptr, "dup");
    shared2->name = "second";
    a->children = {shared1};
    b->children = {shared2};
    a->isInternal = true;
    std::vector<QString> order;
    auto c1 = h.manager->allDisks.changes().sink([&](const auto&) { order.push_back("allDisks"); });
    auto c2 = h.manager->drives.changes().sink([&](const auto&) { order.push_back("drives"); });
    h.manager->setDrives({a, b});
    EXPECT_EQ(order, (std::vector<QString>{"allDisks", "drives"}));
    EXPECT_EQ(h.manager->allDisks.value().at("dup")->name, "second");
    EXPECT_EQ(h.manager->internalCapacityDescription(), "Zero KB"); // an internal drive without a size adds nothing
}

TEST(StorageManagerTest, ClassDecisionOrder)
{
    Json g = {{"filesystems", Json::array()}, {"disks", {
        {"d0", {{"partitionScheme", 2}}},
        {"d0s1", {{"wholeDisk", "d0"}, {"start", 1}, {"cs", {{"lv", "L"}, {"lvg", "G"}}}, {"apfs", {{"volumeUUID", "V"}}}}},
        {"d0s2", {{"wholeDisk", "d0"}, {"start", 2}, {"raid", {{"member", true}}}, {"apfs", {{"storeUUID", "S2"}}}}},
        {"d0s3", {{"wholeDisk", "d0"}, {"start", 3}, {"apfs", {{"storeUUID", "S3"}, {"containerUUID", "C3"}}}}},
        {"d0s4", {{"wholeDisk", "d0"}, {"start", 4}, {"apfs", {{"physicalStores", Json::array()}, {"containerUUID", "C4"}}}}},
        {"d0s5", {{"wholeDisk", "d0"}, {"start", 5}, {"apfs", {{"storeUUID", "S5"}, {"storeUUIDStatus", 1}}}}},
        {"d0s6", {{"wholeDisk", "d0"}, {"start", 6}, {"cs", {{"lv", "L6"}}}}},
        {"d1", {{"partitionScheme", 2}, {"ioContent", "Apple_APFS"}}},
        {"d1s1", {{"wholeDisk", "d1"}, {"apfs", {{"storeUUID", "S7"}, {"storeUUIDStatus", 1}, {"container", "nowhere"}}}}},
    }}};
    Harness h(g);
    h.process();
    auto kindOf = [&](const char* id) {
        auto d = h.published(QString::fromLatin1(id));
        return d ? std::optional<DiskKind>(d->kind()) : std::nullopt;
    };
    EXPECT_EQ(kindOf("d0s1"), DiskKind::csVolume);      // the logical-volume rule comes first
    EXPECT_EQ(kindOf("d0s2"), DiskKind::raidDisk);      // a store that is also a RAID member
    EXPECT_EQ(kindOf("d0s3"), DiskKind::apfsContainer); // a store also reported as a container
    EXPECT_EQ(kindOf("d0s4"), DiskKind::disk);          // an empty list of stores is no container
    EXPECT_EQ(kindOf("d0s5"), DiskKind::disk);          // failed store query on a non-APFS disk
    EXPECT_EQ(kindOf("d0s6"), DiskKind::disk);          // a logical volume without its group
    EXPECT_EQ(kindOf("d0"), DiskKind::drive);
    // On an APFS whole disk the failed query still makes a store; its container is not in the model, so the
    // store contributes nothing to its drive.
    ASSERT_EQ(kindOf("d1"), DiskKind::drive);
    EXPECT_TRUE(h.published("d1")->children.empty());
    EXPECT_EQ(h.published("d0s2")->type, DiskType::raid);
}
