/*
 * Adds to the common disk what drives, RAID disks and CoreStorage volumes know beyond it, and
 * selects the decoder for each disk kind. Each update here runs updateBase first, stops if that
 * fails, and then overwrites the general answers with its own. The JSON of these classes keeps
 * their own keys at the top level and the common fields under "super", so encode and decode must
 * change together. Decoding recurses: decodeDisk builds a disk, whose children come back through
 * decodeDisk.
 */
#include "mavrel/storage/DiskClasses.h"

#include "DiskCoding.h"
#include "StorageTexts.h"


#include <cmath>

using tolvane::CodingError;
using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

using storagedetail::jsonBool;
using storagedetail::jsonText;
using storagedetail::member;
using storagedetail::requiredNonNull;

// ---------------- Drive ----------------

QString Drive::localizedName(DriveType t)
{
    return t == DriveType::solidState ? QStringLiteral("Solid State Drive") : QStringLiteral("Hard Drive");
}

QString Drive::localizedDescription(SmartStatus s)
{
    switch (s) {
    case SmartStatus::ok: return Localized::diskSmartValid();
    case SmartStatus::failed: return Localized::diskSmartFailed();
    case SmartStatus::missing: return Localized::diskSmartMissing();
    }
    // Reached only for a value outside the enum, which gives an empty text.
    return {};
}

// Works in an order that matters: the common fields first, then the drive's own answers, then the
// registry properties. The S.M.A.R.T. status is settled last, because it depends on the capability
// found in those properties.
void Drive::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    const auto& dm = *ctx.dm;
    const auto& d = daDisk;
    service = dm.mediaEntryForDisk(d);
    // Replaces the volume name set by updateBase with the device's name; the vendor lookup below
    // needs this model name.
    name = dm.deviceNameForDisk(d);
    if (name)
        name->replace(QStringLiteral("APPLE SSD"), QStringLiteral("Apple SSD"), Qt::CaseSensitive);
    diskProtocol = dm.protocolForDisk(d);
    // Replaces the size of a file system, if updateBase found one, with that of the device.
    size = dm.ioKitSizeForDisk(d);
    isInternal = dm.isInternalDisk(d);
    bayName = dm.bayNameForDisk(d);
    blockSize = dm.blockSizeForDisk(d);
    driveType = dm.isSolidStateDisk(d) ? DriveType::solidState : DriveType::rotational;
    const QString location = isInternal ? Localized::systemInternal() : Localized::systemExternal();
    driveDescription = location + QLatin1Char(' ') + localizedName(driveType);
    smartStatus = SmartStatus::missing;
    // Without a status text the drive stays at missing. The comparison is exact, so a text other
    // than "Verified" counts as failed.
    if (auto st = dm.smartStatusForDisk(d))
        if (auto text = jsonText(member(*st, "Status")))
            smartStatus = *text == QLatin1String("Verified") ? SmartStatus::ok : SmartStatus::failed;
    locationDescription = bayName ? *bayName : location;
    std::optional<QString> busVendor, pciVendorId;
    if (auto keys = dm.busSpecificKeysForDisk(d)) {
        // An empty vendor name is treated as absent, so that the model name gets its turn below.
        if (auto v = jsonText(member(*keys, "Vendor Name")); v && !v->isEmpty())
            busVendor = v;
        pciVendorId = jsonText(member(*keys, "Vendor ID"));
    }
    // The maker named by the bus wins, then one derived from the model name. The PCI lookup comes
    // last, since it describes the controller function rather than the drive.
    if (busVendor)
        vendor = busVendor;
    else if (name)
        vendor = diskVendor::vendorForModel(*name);
    // A virtual or NVMe disk names no maker of its own; the PCI function it hangs off does.
    if (!vendor && pciVendorId && ctx.pciVendorName)
        vendor = ctx.pciVendorName(*pciVendorId);

    if (auto desc = dm.descriptionForDisk(d))
        if (auto path = jsonText(member(*desc, "DADevicePath"))) {
            // Stays an empty object when the path leads to no registry entry (0) or the entry has
            // no properties; the lookups below then find nothing.
            Json props = Json::object();
            if (uint32_t e = dm.entryFromPath(*path))
                if (auto p = dm.entryProperties(e))
                    props = *p;
            if (auto v = jsonBool(member(props, "ThermalThrottlingSupported")))
                thermalThrottlingSupported = *v;
            if (auto f = member(props, "IOStorageFeatures"); f && f->is_object()) {
                // These three stay unset when the key is absent, which keeps "not reported" apart
                // from "not supported".
                trimSupported = jsonBool(member(*f, "Unmap"));
                barrierSupported = jsonBool(member(*f, "Barrier"));
                prioritySupported = jsonBool(member(*f, "Priority"));
            }
            if (auto c = member(props, "Device Characteristics"); c && c->is_object()) {
                serial = jsonText(member(*c, "Serial Number"));
                if (serial) {
                    // Blanks and tabs at both ends go; line breaks stay.
                    QString s = *serial;
                    // b and e enclose the text to keep, e being one past its end. For two blanks,
                    // "ab12" and a tab, b moves from 0 to 2 and e from 7 to 6, so mid(2, 4) gives
                    // "ab12", stored as "AB12". A serial of blanks only ends with b equal to e and
                    // becomes an empty string, not none.
                    int b = 0, e = s.size();
                    auto blank = [](QChar ch) { return ch == QLatin1Char(' ') || ch == QLatin1Char('\t'); };
                    while (b < e && blank(s[b]))
                        ++b;
                    while (e > b && blank(s[e - 1]))
                        --e;
                    serial = s.mid(b, e - b).toUpper();
                }
                revision = jsonText(member(*c, "Product Revision Level"));
            }
            // NVMe is tested first, so it wins when an entry carries both flags.
            if (jsonBool(member(props, "NVMe SMART Capable")).value_or(false))
                smartCapability = SmartCapability::nvme;
            else if (jsonBool(member(props, "SMART Capable")).value_or(false))
                smartCapability = SmartCapability::ata;
        }
    // A status is kept only for a drive with a known way to read its S.M.A.R.T. data, whatever the
    // platform reported above.
    if (!smartCapability)
        smartStatus = SmartStatus::missing;
}

void Drive::encode(Json& j) const
{
    j = Json::object();
    coding::encodeOrNull(j, "driveDescription", driveDescription);
    coding::encodeOrNull(j, "vendor", vendor);
    coding::encodeOrNull(j, "diskProtocol", diskProtocol);
    j["thermalThrottlingSupported"] = thermalThrottlingSupported;
    coding::encodeOrNull(j, "trimSupported", trimSupported);
    coding::encodeOrNull(j, "barrierSupported", barrierSupported);
    coding::encodeOrNull(j, "serial", serial);
    coding::encodeOrNull(j, "revision", revision);
    // Written as text, and decode accepts exactly these two spellings.
    j["driveType"] = driveType == DriveType::solidState ? "solidState" : "rotational";
    if (smartCapability)
        j["smartCapability"] = static_cast<int>(*smartCapability);
    else
        j["smartCapability"] = nullptr;
    coding::encodeOrNull(j, "bayName", bayName);
    coding::encodeOrNull(j, "blockSize", blockSize);
    // Also stored by number; decode accepts 0 to 2, so a new status needs that range widened.
    j["smartStatus"] = static_cast<int>(smartStatus);
    j["locationDescription"] = locationDescription;
    j["service"] = service;
    // The common fields go into an object of their own, so the keys written above survive.
    encodeSuper(j);
}

std::shared_ptr<Drive> Drive::decode(const Json& j)
{
    // Filled step by step and returned only at the end; an exception on the way releases the
    // half-read drive.
    std::shared_ptr<Drive> d(new Drive());
    coding::decodeIfPresent(j, "driveDescription", d->driveDescription);
    coding::decodeIfPresent(j, "vendor", d->vendor);
    coding::decodeIfPresent(j, "diskProtocol", d->diskProtocol);
    requiredNonNull(j, "thermalThrottlingSupported", d->thermalThrottlingSupported);
    coding::decodeIfPresent(j, "trimSupported", d->trimSupported);
    coding::decodeIfPresent(j, "barrierSupported", d->barrierSupported);
    coding::decodeIfPresent(j, "serial", d->serial);
    coding::decodeIfPresent(j, "revision", d->revision);
    QString type;
    requiredNonNull(j, "driveType", type);
    if (type == QLatin1String("solidState"))
        d->driveType = DriveType::solidState;
    else if (type == QLatin1String("rotational"))
        d->driveType = DriveType::rotational;
    else
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize DriveType from invalid String value " + type.toStdString());
    // Read as a plain number so that it can be checked before the cast, which would accept a value
    // the enum does not have. With no number the capability stays unset.
    std::optional<int64_t> cap;
    coding::decodeIfPresent(j, "smartCapability", cap);
    if (cap) {
        if (*cap != 0 && *cap != 1)
            throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize SmartCapability from invalid Int value");
        d->smartCapability = static_cast<SmartCapability>(*cap);
    }
    coding::decodeIfPresent(j, "bayName", d->bayName);
    coding::decodeIfPresent(j, "blockSize", d->blockSize);
    int64_t status = 0;
    requiredNonNull(j, "smartStatus", status);
    if (status < 0 || status > 2)
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize SmartStatus from invalid Int value");
    d->smartStatus = static_cast<SmartStatus>(status);
    requiredNonNull(j, "locationDescription", d->locationDescription);
    requiredNonNull(j, "service", d->service);
    d->decodeSuper(j);
    return d;
}

// ---------------- RAIDDisk ----------------

void RAIDDisk::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    // Must follow updateBase, which may have set a type from the partition scheme.
    type = DiskType::raid;
    isRaidSet = ctx.dm->isRAIDSet(daDisk);
}

void RAIDDisk::encode(Json& j) const
{
    j = Json::object();
    j["isRaidSet"] = isRaidSet;
    // Carried through the JSON as it stands; update does not fill it.
    coding::encodeOrNull(j, "raidUUID", raidUUID);
    encodeSuper(j);
}

std::shared_ptr<RAIDDisk> RAIDDisk::decode(const Json& j)
{
    std::shared_ptr<RAIDDisk> d(new RAIDDisk());
    requiredNonNull(j, "isRaidSet", d->isRaidSet);
    coding::decodeIfPresent(j, "raidUUID", d->raidUUID);
    d->decodeSuper(j);
    return d;
}

// ---------------- CoreStorage stand-ins ----------------

void CSPhysicalVolume::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    // Set after updateBase, so this type wins over one taken from a partition scheme.
    type = DiskType::cspv;
}

void CSPhysicalVolume::encode(Json& j) const
{
    j = Json::object();
    j["csGroupUUID"] = csGroupUUID;
    encodeSuper(j);
}

std::shared_ptr<CSPhysicalVolume> CSPhysicalVolume::decode(const Json& j)
{
    std::shared_ptr<CSPhysicalVolume> d(new CSPhysicalVolume());
    requiredNonNull(j, "csGroupUUID", d->csGroupUUID);
    d->decodeSuper(j);
    return d;
}

void CSVolume::update(const DiskContext& ctx)
{
    if (!updateBase(ctx))
        return;
    type = DiskType::cslv;
    // Looked up by csVolumeUUID rather than by the platform reference, so that field must be set
    // before update runs. isEncrypted has no value until then, and isConverting is not determined
    // here.
    isEncrypted = ctx.dm->isEncryptedLogicalVolume(csVolumeUUID) != 0;
}

void CSVolume::encode(Json& j) const
{
    j = Json::object();
    coding::encodeOrNull(j, "isEncrypted", isEncrypted);
    coding::encodeOrNull(j, "isConverting", isConverting);
    j["csVolumeUUID"] = csVolumeUUID;
    j["csLVGUUID"] = csLVGUUID;
    coding::encodeOrNull(j, "csFamilyUUID", csFamilyUUID);
    encodeSuper(j);
}

std::shared_ptr<CSVolume> CSVolume::decode(const Json& j)
{
    std::shared_ptr<CSVolume> d(new CSVolume());
    coding::decodeIfPresent(j, "isEncrypted", d->isEncrypted);
    coding::decodeIfPresent(j, "isConverting", d->isConverting);
    requiredNonNull(j, "csVolumeUUID", d->csVolumeUUID);
    requiredNonNull(j, "csLVGUUID", d->csLVGUUID);
    coding::decodeIfPresent(j, "csFamilyUUID", d->csFamilyUUID);
    // Reads the common part from "super", children included, and leaves the volume without a
    // platform reference.
    d->decodeSuper(j);
    return d;
}

// The kind must be the one stored beside the object, since each class expects its own keys. A new
// kind needs a case here, or its disks can be written but not read back.
DiskPtr decodeDisk(DiskKind kind, const Json& j)
{
    switch (kind) {
    case DiskKind::disk: return Disk::decode(j);
    case DiskKind::drive: return Drive::decode(j);
    case DiskKind::apfsStore: return APFSStore::decode(j);
    case DiskKind::apfsContainer: return APFSContainer::decode(j);
    case DiskKind::apfsVolume: return APFSVolume::decode(j);
    case DiskKind::apfsSnapshot: return APFSSnapshot::decode(j);
    case DiskKind::csVolume: return CSVolume::decode(j);
    case DiskKind::csPhysicalVolume: return CSPhysicalVolume::decode(j);
    case DiskKind::raidDisk: return RAIDDisk::decode(j);
    }
    // Reached when the kind matches no case; throwing keeps a null disk out of the decoded tree.
    throw CodingError(CodingError::Kind::dataCorrupted, "Unknown disk kind");
}

} // namespace mavrel
