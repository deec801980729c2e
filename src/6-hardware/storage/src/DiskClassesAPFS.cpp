// The APFS classes: containers, physical stores, volumes and snapshots.
#include "mavrel/storage/DiskClasses.h"

#include "DiskCoding.h"
#include "StorageTexts.h"

#include <QRegularExpression>
#include <QUuid>

#include <cmath>

using tolvane::CodingError;
using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

using storagedetail::jsonBool;
using storagedetail::jsonText;
using storagedetail::member;
using storagedetail::requiredNonNull;

// ---------------- APFSContainer ----------------

void APFSContainer::update(const DiskContext& ctx)
{
    // If updateBase fails, nothing below runs, so the container fields keep whatever an earlier
    // update or decode put there.
    if (!updateBase(ctx))
        return;
    const auto& dm = *ctx.dm;
    type = DiskType::apfsContainer;
    if (daDisk->bsdName)
        name = Localized::diskTypeContainer() + QLatin1Char(' ') + *daDisk->bsdName;
    size = dm.capacityCeilingForContainer(daDisk);
    freeSpace = dm.capacityFreeForContainer(daDisk);
    isFusion = dm.isFusionContainer(daDisk) != 0;
    // Both UUID lists are emptied before their query, so a query without a result leaves an empty
    // list instead of old entries. A store or volume with no UUID is skipped, which means a list
    // can be shorter than the number of stores or volumes found.
    physicalStoreUUIDs.clear();
    if (auto stores = dm.physicalStoresForContainer(daDisk).value)
        for (const auto& s : *stores)
            if (auto u = dm.physicalStoreUUIDForPhysicalStore(s).value)
                physicalStoreUUIDs << *u;
    volumeUUIDs.clear();
    if (auto vols = dm.volumesForContainer(daDisk).value)
        for (const auto& v : *vols)
            if (auto u = dm.volumeUUIDForVolume(v).value)
                volumeUUIDs << *u;
    // The reset has to come first, because the assignment runs only when a designated store
    // exists; without it the previous store's UUID would linger.
    designatedPSUUID.reset();
    if (auto ds = dm.designatedPhysicalStoreForContainer(daDisk))
        designatedPSUUID = dm.physicalStoreUUIDForPhysicalStore(ds).value;
    apfsUUID = dm.containerUUIDForContainer(daDisk).value;
}

void APFSContainer::encode(Json& j) const
{
    // Assigning a new object discards whatever j held, so encodeSuper must run after this line and
    // add the shared fields to the same object.
    j = Json::object();
    coding::encodeOrNull(j, "apfsUUID", apfsUUID);
    j["physicalStoreUUIDs"] = physicalStoreUUIDs;
    j["volumeUUIDs"] = volumeUUIDs;
    coding::encodeOrNull(j, "designatedPSUUID", designatedPSUUID);
    coding::encodeOrNull(j, "isFusion", isFusion);
    encodeSuper(j);
}

std::shared_ptr<APFSContainer> APFSContainer::decode(const Json& j)
{
    std::shared_ptr<APFSContainer> d(new APFSContainer());
    coding::decodeIfPresent(j, "apfsUUID", d->apfsUUID);
    // The two UUID lists must be present and not null, or requiredNonNull throws; an empty list is
    // accepted. A container that was never updated can therefore still make the round trip through
    // encode and decode.
    requiredNonNull(j, "physicalStoreUUIDs", d->physicalStoreUUIDs);
    requiredNonNull(j, "volumeUUIDs", d->volumeUUIDs);
    coding::decodeIfPresent(j, "designatedPSUUID", d->designatedPSUUID);
    coding::decodeIfPresent(j, "isFusion", d->isFusion);
    d->decodeSuper(j);
    return d;
}

// ---------------- APFSStore ----------------

void APFSStore::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    const auto& dm = *ctx.dm;
    type = DiskType::apfsps;
    apfsUUID = dm.physicalStoreUUIDForPhysicalStore(daDisk).value;
    // Cleared before the lookup so that a store which no longer belongs to a container does not
    // keep the old container's UUID.
    apfsContainerUUID.reset();
    if (auto c = dm.containerForPhysicalStore(daDisk))
        apfsContainerUUID = dm.containerUUIDForContainer(c).value;
}

void APFSStore::encode(Json& j) const
{
    j = Json::object();
    coding::encodeOrNull(j, "apfsUUID", apfsUUID);
    coding::encodeOrNull(j, "apfsContainerUUID", apfsContainerUUID);
    encodeSuper(j);
}

std::shared_ptr<APFSStore> APFSStore::decode(const Json& j)
{
    std::shared_ptr<APFSStore> d(new APFSStore());
    coding::decodeIfPresent(j, "apfsUUID", d->apfsUUID);
    coding::decodeIfPresent(j, "apfsContainerUUID", d->apfsContainerUUID);
    d->decodeSuper(j);
    return d;
}

// ---------------- APFSVolume ----------------

namespace {
// The position of a name is the integer value of its Role, as rawValue indexes with the enumerator
// and roleFromRawValue casts the index back. A new role needs its name at the same position and a
// higher loop bound below.
const char* const kVolumeRoles[] = {"update", "recovery", "system", "preboot", "data", "hardware", "installer", "backup", "xart", "vm", "noRole"};
}

QString APFSVolume::rawValue(Role r) { return QString::fromLatin1(kVolumeRoles[static_cast<int>(r)]); }

std::optional<APFSVolume::Role> APFSVolume::roleFromRawValue(const QString& raw)
{
    // The match is exact and case-sensitive: "data" gives Role::data, while "Data" gives no role.
    // That is why roleFromKey lowers its text first.
    for (int i = 0; i < 11; ++i)
        if (raw == QLatin1String(kVolumeRoles[i]))
            return static_cast<Role>(i);
    return std::nullopt;
}

std::optional<APFSVolume::Role> APFSVolume::roleFromKey(const QString& roleKey)
{
    // This key needs its own case: stripping and lowering it would give "none", but the table
    // spells that role "noRole".
    if (roleKey == QLatin1String("VolumeRoleNone"))
        return Role::noRole;
    // For other keys the prefix is cut and the rest lowered, so "VolumeRolePreboot" becomes
    // "preboot" and then Role::preboot. A key whose remainder is not in the table yields nullopt.
    QString s = roleKey;
    s.remove(QStringLiteral("VolumeRole"));
    return roleFromRawValue(s.toLower());
}

// Folds the APFS roles into the general disk roles. The mapping cannot be reversed, since update
// and installer both become DiskRole::installer; the exact role survives only in volumeRole.
DiskRole APFSVolume::diskRole(Role r)
{
    switch (r) {
    case Role::update: return DiskRole::installer;
    case Role::recovery: return DiskRole::recovery;
    case Role::system: return DiskRole::macSystem;
    case Role::preboot: return DiskRole::booter;
    case Role::data: return DiskRole::macData;
    case Role::hardware: return DiskRole::physicalDisk;
    case Role::installer: return DiskRole::installer;
    case Role::backup: return DiskRole::snapshot;
    case Role::xart: return DiskRole::unknown;
    case Role::vm: return DiskRole::virtualMemory;
    case Role::noRole: return DiskRole::noRole;
    }
    return DiskRole::noRole;
}

// Builds a snapshot only when every field is present and usable. One missing or wrongly typed
// entry rejects the whole dictionary, and APFSVolume::update then leaves that snapshot out of its
// list.
std::optional<APFSVolume::Snapshot> APFSVolume::Snapshot::fromDictionary(const Json& d)
{
    Snapshot s;
    // A missing or non-text UUID becomes an empty string here, which fails the pattern below, so
    // absent and malformed values share one exit.
    const QString uuidText = jsonText(member(d, "SnapshotUUID")).value_or(QString());
    // Only the 8-4-4-4-12 form, without braces.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(uuidText).hasMatch())
        return std::nullopt;
    s.uuid = QUuid::fromString(uuidText);
    // Reads a flag given as a boolean or as a number: 0 is false and any other number is true.
    // Text, null or a missing key gives nullopt, which the callers below treat as a reason to
    // reject the snapshot.
    auto number = [&](const char* key) -> std::optional<bool> {
        const Json* v = member(d, key);
        if (!v || !(v->is_number() || v->is_boolean()))
            return std::nullopt;
        return v->is_boolean() ? v->get<bool>() : v->get<double>() != 0;
    };
    auto p = number("Purgeable");
    if (!p)
        return std::nullopt;
    s.purgeable = *p;
    auto nm = jsonText(member(d, "SnapshotName"));
    if (!nm)
        return std::nullopt;
    s.name = *nm;
    auto l = number("LimitingContainerShrink");
    if (!l)
        return std::nullopt;
    s.limitingContainerShrink = *l;
    const Json* x = member(d, "SnapshotXID");
    if (!x)
        return std::nullopt;
    // Testing for unsigned first keeps the full 64-bit range, including values too large for
    // int64_t. The second branch takes integers held as signed, provided they are not negative, so
    // the cast cannot wrap.
    if (x->is_number_unsigned())
        s.xid = x->get<uint64_t>();
    else if (x->is_number_integer() && x->get<int64_t>() >= 0)
        s.xid = static_cast<uint64_t>(x->get<int64_t>());
    else
        return std::nullopt; // negative, fractional or not a number
    return s;
}

void APFSVolume::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    const auto& dm = *ctx.dm;
    type = DiskType::apfslv;
    apfsUUID = dm.volumeUUIDForVolume(daDisk).value;
    inUse = dm.capacityInUseForVolume(daDisk);
    quota = dm.capacityQuotaForVolume(daDisk);
    reserved = dm.capacityReserveForVolume(daDisk);
    apfsContainerUUID.reset();
    if (auto c = dm.containerForVolume(daDisk))
        apfsContainerUUID = dm.containerUUIDForContainer(c).value;
    // Without a role key volumeRole stays as it was. A key that roleFromKey does not know clears
    // it, and then role is left as it stood after updateBase.
    if (auto key = dm.roleKeyForVolume(daDisk))
        volumeRole = roleFromKey(*key);
    if (volumeRole)
        role = diskRole(*volumeRole);
    // The old snapshots are dropped only once a new list has arrived. No list keeps them, whereas
    // an empty list removes them all.
    if (auto list = dm.snapshotsForVolume(daDisk)) {
        snapshots.clear();
        for (const auto& dict : *list)
            if (auto s = Snapshot::fromDictionary(dict))
                snapshots.push_back(*s);
    }
    if (filesystem)
        filesystem->type = FilesystemType::apfs;
    const uint8_t encrypted = dm.isEncryptedVolume(daDisk);
    const uint8_t fileVault = dm.isFileVaultEnabled(daDisk);
    isEncrypted = encrypted != 0;
    if (*isEncrypted)
        isLocked = dm.isEncryptedVolumeLocked(daDisk) != 0;
    // Erasability depends on FileVault and not on encryption as such: a volume that is encrypted
    // while FileVault is off still counts as erasable.
    erasable = fileVault == 0;
    // The pair holds whether a conversion is running and its direction. (1, 1) sets
    // isConvertingToEncrypted, (1, 0) sets isConvertingToDecrypted, and a first value of 0 clears
    // both, so the two flags are never true together.
    const auto [migrating, encrypting] = dm.isCryptoMigratingForVolume(daDisk);
    isConvertingToEncrypted = migrating != 0 && encrypting != 0;
    isConvertingToDecrypted = migrating != 0 && encrypting == 0;
}

void APFSVolume::encode(Json& j) const
{
    j = Json::object();
    if (volumeRole)
        j["volumeRole"] = rawValue(*volumeRole);
    else
        j["volumeRole"] = nullptr;
    coding::encodeOrNull(j, "apfsUUID", apfsUUID);
    coding::encodeOrNull(j, "apfsContainerUUID", apfsContainerUUID);
    coding::encodeOrNull(j, "isLocked", isLocked);
    coding::encodeOrNull(j, "erasable", erasable);
    coding::encodeOrNull(j, "reserved", reserved);
    coding::encodeOrNull(j, "quota", quota);
    coding::encodeOrNull(j, "inUse", inUse);
    coding::encodeOrNull(j, "isEncrypted", isEncrypted);
    coding::encodeOrNull(j, "isConvertingToEncrypted", isConvertingToEncrypted);
    coding::encodeOrNull(j, "isConvertingToDecrypted", isConvertingToDecrypted);
    Json list = Json::array();
    // QUuid prints lower-case text, in braces by default, so both are changed here to give the
    // plain upper-case form. The reader accepts either letter case.
    for (const auto& s : snapshots)
        list.push_back(Json{{"uuid", s.uuid.toString(QUuid::WithoutBraces).toUpper().toStdString()},
                            {"purgeable", s.purgeable},
                            {"name", s.name.toStdString()},
                            {"limitingContainerShrink", s.limitingContainerShrink},
                            {"xid", s.xid}});
    j["snapshots"] = std::move(list);
    encodeSuper(j);
}

std::shared_ptr<APFSVolume> APFSVolume::decode(const Json& j)
{
    std::shared_ptr<APFSVolume> d(new APFSVolume());
    // The role is read as text first so that an unknown name can be named in the error. Decoding
    // is stricter than update, where an unknown role key merely results in no role.
    std::optional<QString> role;
    coding::decodeIfPresent(j, "volumeRole", role);
    if (role) {
        d->volumeRole = roleFromRawValue(*role);
        if (!d->volumeRole)
            throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize Role from invalid String value " + role->toStdString());
    }
    coding::decodeIfPresent(j, "apfsUUID", d->apfsUUID);
    coding::decodeIfPresent(j, "apfsContainerUUID", d->apfsContainerUUID);
    coding::decodeIfPresent(j, "isLocked", d->isLocked);
    coding::decodeIfPresent(j, "erasable", d->erasable);
    coding::decodeIfPresent(j, "reserved", d->reserved);
    coding::decodeIfPresent(j, "quota", d->quota);
    coding::decodeIfPresent(j, "inUse", d->inUse);
    coding::decodeIfPresent(j, "isEncrypted", d->isEncrypted);
    coding::decodeIfPresent(j, "isConvertingToEncrypted", d->isConvertingToEncrypted);
    coding::decodeIfPresent(j, "isConvertingToDecrypted", d->isConvertingToDecrypted);
    const Json& list = coding::require(j, "snapshots");
    // An empty array is valid and gives a volume without snapshots; null or an object is a type
    // mismatch.
    if (!list.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"snapshots\"");
    for (const auto& e : list) {
        Snapshot s;
        QString uuid;
        requiredNonNull(e, "uuid", uuid);
        s.uuid = QUuid::fromString(uuid);
        // QUuid::fromString returns the null UUID for text it cannot parse, so isNull alone cannot
        // tell bad text from a genuine all-zero UUID. Comparing the text lets the genuine one
        // through.
        if (s.uuid.isNull() && uuid != QLatin1String("00000000-0000-0000-0000-000000000000"))
            throw CodingError(CodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
        requiredNonNull(e, "purgeable", s.purgeable);
        requiredNonNull(e, "name", s.name);
        requiredNonNull(e, "limitingContainerShrink", s.limitingContainerShrink);
        requiredNonNull(e, "xid", s.xid);
        d->snapshots.push_back(s);
    }
    d->decodeSuper(j);
    return d;
}

// ---------------- APFSSnapshot ----------------

namespace {
// Same rule as for the volume roles: the order must follow SealStatus, and the bound of 3 in
// sealStatusFromRawValue must follow the number of names.
const char* const kSealNames[] = {"broken", "sealed", "notSealed"};

// Identifiers given as UUID text, stored in canonical upper-case form.
std::optional<QString> canonicalUuid(const Json* v)
{
    auto t = jsonText(v);
    if (!t)
        return std::nullopt;
    const QUuid u = QUuid::fromString(*t);
    // Text that cannot be parsed and the all-zero UUID both come back as a null QUuid, so both end
    // up as no identifier.
    if (u.isNull())
        return std::nullopt;
    return u.toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

QString APFSSnapshot::rawValue(SealStatus s) { return QString::fromLatin1(kSealNames[static_cast<int>(s)]); }
std::optional<APFSSnapshot::SealStatus> APFSSnapshot::sealStatusFromRawValue(const QString& raw)
{
    for (int i = 0; i < 3; ++i)
        if (raw == QLatin1String(kSealNames[i]))
            return static_cast<SealStatus>(i);
    return std::nullopt;
}
QString APFSSnapshot::localizedName(SealStatus s)
{
    switch (s) {
    case SealStatus::broken: return QStringLiteral("Broken");
    case SealStatus::sealed: return QStringLiteral("Sealed");
    case SealStatus::notSealed: return QStringLiteral("Not sealed");
    }
    return {};
}

void APFSSnapshot::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    type = DiskType::apfsSnapshot;
    const uint32_t media = ctx.dm->mediaEntryForDisk(daDisk);
    // A media entry of 0 means there is nothing to look up. Without a property object the method
    // stops here, with the base data and type refreshed and the snapshot's own fields unchanged.
    auto props = media ? ctx.dm->entryProperties(media) : std::nullopt;
    if (!props || !props->is_object())
        return;
    volumeGroupUUID = canonicalUuid(member(*props, "VolGroupUUID"));
    // Only these three exact spellings change sealStatus; a missing or different text keeps the
    // earlier status. The two UUID fields behave differently, as they are assigned each time and
    // so cleared when absent.
    if (auto sealed = jsonText(member(*props, "Sealed"))) {
        if (*sealed == QLatin1String("Yes"))
            sealStatus = SealStatus::sealed;
        else if (*sealed == QLatin1String("No"))
            sealStatus = SealStatus::notSealed;
        else if (*sealed == QLatin1String("Broken"))
            sealStatus = SealStatus::broken;
    }
    const Json* o = member(*props, "Open");
    // Starts from false so that a missing or unusable value means not open. Booleans and integers
    // count directly, but a floating-point value only if it is whole: 1.0 gives true, while 0.5 is
    // ignored and stays false.
    open = false;
    if (o && o->is_boolean())
        open = o->get<bool>();
    else if (o && o->is_number_integer())
        open = o->get<int64_t>() != 0;
    else if (o && o->is_number_float() && std::floor(o->get<double>()) == o->get<double>())
        open = o->get<double>() != 0;
    snapshotUUID = canonicalUuid(member(*props, "UUID"));
}

void APFSSnapshot::encode(Json& j) const
{
    j = Json::object();
    coding::encodeOrNull(j, "snapshotUUID", snapshotUUID);
    coding::encodeOrNull(j, "volumeGroupUUID", volumeGroupUUID);
    if (sealStatus)
        j["sealStatus"] = rawValue(*sealStatus);
    else
        j["sealStatus"] = nullptr;
    j["open"] = open;
    encodeSuper(j);
}

std::shared_ptr<APFSSnapshot> APFSSnapshot::decode(const Json& j)
{
    std::shared_ptr<APFSSnapshot> d(new APFSSnapshot());
    coding::decodeIfPresent(j, "snapshotUUID", d->snapshotUUID);
    coding::decodeIfPresent(j, "volumeGroupUUID", d->volumeGroupUUID);
    std::optional<QString> seal;
    coding::decodeIfPresent(j, "sealStatus", seal);
    if (seal) {
        // An unknown seal name aborts decoding, while update ignores one.
        d->sealStatus = sealStatusFromRawValue(*seal);
        if (!d->sealStatus)
            throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize SealStatus from invalid String value " + seal->toStdString());
    }
    requiredNonNull(j, "open", d->open);
    d->decodeSuper(j);
    return d;
}

} // namespace mavrel
