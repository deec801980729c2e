/*
 * Extends Disk with the fields specific to each class of storage object and plugs them into its
 * virtual interface. A disk is built from a handle and a BSD name, filled by update() from a
 * DiskContext, and written by encode(); decode() goes the other way and rebuilds an object from
 * its record. kind() tells which class an object has, and decodeDisk takes that kind to restore
 * it. clone() yields a separate object of the same class, but its children still point to the same
 * disks. Relations between APFS or volume group objects are held as UUID text, not as pointers, so
 * they keep nothing alive.
 */
#pragma once
// The eight disk classes below Disk: drives, RAID disks, APFS containers, stores, volumes and snapshots,
// and the two sides of a logical volume group.
#include "mavrel/storage/Disk.h"

#include <QUuid>

namespace mavrel {

// Until something is read, a drive counts as solid state with SMART status missing, so those two
// values alone don't prove that a drive was examined.
class Drive : public Disk {
public:
    enum class DriveType { solidState, rotational };
    // The numbers are explicit here and in SmartStatus, so reordering the names leaves the integer
    // values unchanged.
    enum class SmartCapability : int { ata = 0, nvme = 1 };
    enum class SmartStatus : int { ok = 0, failed = 1, missing = 2 };

    Drive(platform::DiskRef daDisk, QString bsdName) : Disk(std::move(daDisk), std::move(bsdName)) {}

    std::optional<QString> driveDescription;
    std::optional<QString> vendor;
    std::optional<QString> diskProtocol;
    bool thermalThrottlingSupported = false;
    // Empty means not known, which differs from false. Testing the optional itself only asks
    // whether a value is present: with a stored false, if (trimSupported) is still taken, so read
    // the value with value_or or a dereference.
    std::optional<bool> trimSupported;
    std::optional<bool> barrierSupported;
    std::optional<bool> prioritySupported;
    std::optional<QString> serial;
    std::optional<QString> revision;
    DriveType driveType = DriveType::solidState;
    std::optional<SmartCapability> smartCapability;
    std::optional<QString> bayName;
    std::optional<int64_t> blockSize;
    SmartStatus smartStatus = SmartStatus::missing;
    QString locationDescription;
    // A plain number that clone() copies as it is; Drive declares no destructor that would release
    // anything behind it.
    uint32_t service = 0;

    static QString localizedName(DriveType t);
    static QString localizedDescription(SmartStatus s);

    DiskKind kind() const override { return DiskKind::drive; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    // Uses new because the copy constructor is protected and make_shared could not reach it. The
    // fresh shared_ptr also gives the copy its own shared_from_this. The return type stays
    // DiskPtr, since shared_ptr results cannot be covariant.
    DiskPtr clone() const override { return std::shared_ptr<Drive>(new Drive(*this)); }
    // Static, so it hides Disk::decode instead of overriding it: the caller must already know the
    // class, or go through decodeDisk with a kind.
    static std::shared_ptr<Drive> decode(const tolvane::Json& j);

protected:
    // Protected, so outside code can't create a drive without passing a handle and a name; members
    // such as decode can still start from an empty object.
    Drive() = default;
    Drive(const Drive&) = default;
};

class RAIDDisk : public Disk {
public:
    RAIDDisk(platform::DiskRef daDisk, QString bsdName) : Disk(std::move(daDisk), std::move(bsdName)) {}
    // One class covers RAID sets and disks that are not sets; kind() is raidDisk for both, so this
    // flag has to tell them apart.
    bool isRaidSet = false;
    std::optional<QString> raidUUID;

    DiskKind kind() const override { return DiskKind::raidDisk; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<RAIDDisk>(new RAIDDisk(*this)); }
    static std::shared_ptr<RAIDDisk> decode(const tolvane::Json& j);

protected:
    RAIDDisk() = default;
    RAIDDisk(const RAIDDisk&) = default;
};

class APFSContainer : public Disk {
public:
    APFSContainer(platform::DiskRef daDisk, QString bsdName) : Disk(std::move(daDisk), std::move(bsdName)) {}
    std::optional<QString> apfsUUID;
    // Unlike the optionals around them, these lists have no unknown state: an empty list may mean
    // none found or not yet read.
    QStringList physicalStoreUUIDs;
    QStringList volumeUUIDs;
    std::optional<QString> designatedPSUUID;
    std::optional<bool> isFusion;

    DiskKind kind() const override { return DiskKind::apfsContainer; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<APFSContainer>(new APFSContainer(*this)); }
    static std::shared_ptr<APFSContainer> decode(const tolvane::Json& j);

protected:
    APFSContainer() = default;
    APFSContainer(const APFSContainer&) = default;
};

class APFSStore : public Disk {
public:
    APFSStore(platform::DiskRef daDisk, QString bsdName) : Disk(std::move(daDisk), std::move(bsdName)) {}
    std::optional<QString> apfsUUID;
    std::optional<QString> apfsContainerUUID;

    DiskKind kind() const override { return DiskKind::apfsStore; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<APFSStore>(new APFSStore(*this)); }
    static std::shared_ptr<APFSStore> decode(const tolvane::Json& j);

protected:
    APFSStore() = default;
    APFSStore(const APFSStore&) = default;
};

class APFSVolume : public Disk {
public:
    enum class Role { update, recovery, system, preboot, data, hardware, installer, backup, xart, vm, noRole };
    // Equality covers every field, so two records with the same uuid but a different purgeable
    // flag are unequal. Compare uuid alone to find the same snapshot again.
    struct Snapshot {
        QUuid uuid;
        bool purgeable = false;
        QString name;
        bool limitingContainerShrink = false;
        uint64_t xid = 0;
        bool operator==(const Snapshot&) const = default;
        // From one snapshot dictionary of the APFS service; none when a key is missing or mistyped.
        static std::optional<Snapshot> fromDictionary(const tolvane::Json& d);
    };

    APFSVolume(platform::DiskRef daDisk, QString bsdName) : Disk(std::move(daDisk), std::move(bsdName)) {}
    // Separate from the general role in Disk; diskRole() translates between the two vocabularies.
    // Empty means no role is known, while Role::noRole is a value of its own.
    std::optional<Role> volumeRole;
    std::optional<QString> apfsUUID;
    std::optional<QString> apfsContainerUUID;
    std::optional<bool> isLocked;
    std::optional<bool> erasable;
    std::optional<uint64_t> reserved;
    // An empty quota is distinct from a quota of 0, so don't collapse the two with value_or(0)
    // where the difference matters.
    std::optional<uint64_t> quota;
    std::optional<uint64_t> inUse;
    std::optional<bool> isEncrypted;
    std::optional<bool> isConvertingToEncrypted;
    std::optional<bool> isConvertingToDecrypted;
    // Held by value, so a clone gets its own list and changing one leaves the other alone, unlike
    // children.
    std::vector<Snapshot> snapshots;

    static QString rawValue(Role r);
    static std::optional<Role> roleFromRawValue(const QString& raw);
    static std::optional<Role> roleFromKey(const QString& roleKey);
    static DiskRole diskRole(Role r);

    DiskKind kind() const override { return DiskKind::apfsVolume; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<APFSVolume>(new APFSVolume(*this)); }
    static std::shared_ptr<APFSVolume> decode(const tolvane::Json& j);

protected:
    APFSVolume() = default;
    APFSVolume(const APFSVolume&) = default;
};

class APFSSnapshot : public Disk {
public:
    enum class SealStatus { broken, sealed, notSealed };
    APFSSnapshot(platform::DiskRef daDisk, QString bsdName) : Disk(std::move(daDisk), std::move(bsdName)) {}
    std::optional<QString> snapshotUUID;
    std::optional<QString> volumeGroupUUID;
    // Empty is different from notSealed: the first says no status is known, the second is a known
    // status.
    std::optional<SealStatus> sealStatus;
    bool open = false;

    static QString rawValue(SealStatus s);
    static std::optional<SealStatus> sealStatusFromRawValue(const QString& raw);
    static QString localizedName(SealStatus s);

    DiskKind kind() const override { return DiskKind::apfsSnapshot; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<APFSSnapshot>(new APFSSnapshot(*this)); }
    static std::shared_ptr<APFSSnapshot> decode(const tolvane::Json& j);

protected:
    APFSSnapshot() = default;
    APFSSnapshot(const APFSSnapshot&) = default;
};

class CSPhysicalVolume : public Disk {
public:
    // The parameter csGroupUUID has the same name as the member. In the initialiser the outer name
    // is the member and the inner one the parameter; inside the body the name means the parameter,
    // already moved from.
    CSPhysicalVolume(platform::DiskRef daDisk, QString bsdName, const QString& csUUID, QString csGroupUUID)
        : Disk(std::move(daDisk), std::move(bsdName)), csGroupUUID(std::move(csGroupUUID))
    {
        Q_UNUSED(csUUID);
    }
    QString csGroupUUID;

    DiskKind kind() const override { return DiskKind::csPhysicalVolume; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<CSPhysicalVolume>(new CSPhysicalVolume(*this)); }
    static std::shared_ptr<CSPhysicalVolume> decode(const tolvane::Json& j);

protected:
    CSPhysicalVolume() = default;
    CSPhysicalVolume(const CSPhysicalVolume&) = default;
};

class CSVolume : public Disk {
public:
    // Both identifiers are required here and stored as plain strings, whereas csFamilyUUID starts
    // empty and is left for later filling.
    CSVolume(platform::DiskRef daDisk, QString bsdName, QString csUUID, QString csLVGUUID)
        : Disk(std::move(daDisk), std::move(bsdName)), csVolumeUUID(std::move(csUUID)), csLVGUUID(std::move(csLVGUUID))
    {
    }
    std::optional<bool> isEncrypted;
    std::optional<bool> isConverting;
    QString csVolumeUUID;
    QString csLVGUUID;
    std::optional<QString> csFamilyUUID;

    DiskKind kind() const override { return DiskKind::csVolume; }
    void update(const DiskContext& context) override;
    void encode(tolvane::Json& j) const override;
    DiskPtr clone() const override { return std::shared_ptr<CSVolume>(new CSVolume(*this)); }
    static std::shared_ptr<CSVolume> decode(const tolvane::Json& j);

protected:
    CSVolume() = default;
    CSVolume(const CSVolume&) = default;
};

// Decodes a record written by encode() of a disk of the given kind.
DiskPtr decodeDisk(DiskKind kind, const tolvane::Json& j);

} // namespace mavrel
