#pragma once
// Fixed vocabularies of the storage model: roles, types, vendors, file systems, kinds, space readings and
// input/output statistics.
#include "mavrel/Helpers.h"
#include "tolvane/Json.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel {

// ---- Disk roles ----
enum class DiskRole {
    legacyMacData, legacyMacSystem, macData, macSystem, macUserData, macApplicationData, windowsSystem,
    windowsData, xSanData, digitalCameraData, externalMedia, booter, virtualMemory, recovery, installer,
    storageImplementation, physicalDisk, snapshot, unknown, noRole,
};

namespace diskRole {
const std::array<DiskRole, 20>& allCases();
QString rawValue(DiskRole r);
std::optional<DiskRole> fromRawValue(const QString& raw);
bool isVisible(DiskRole r);
} // namespace diskRole
void to_json(tolvane::Json& j, DiskRole r);
void from_json(const tolvane::Json& j, DiskRole& r);

// ---- Disk types ----
enum class DiskType {
    exFat, fat, ntfs, hfs, raid, cslv, cslvg, cspv, xSanlv, applePreboot, appleBoot, efi, recovery,
    apmWholeDisk, gptWholeDisk, mbrWholeDisk, isoOpticalWholeDisk, apfslv, apfsContainer, apfsps, apfsSnapshot,
    appleCoreDump, thirdPartyFs, otherRecognizeable, otherUnrecognized, damaged, uninitialized,
};

namespace diskType {
const std::array<DiskType, 27>& allCases();
QString rawValue(DiskType t);
std::optional<DiskType> fromRawValue(const QString& raw);
QString localizedName(DiskType t);
QColor color(DiskType t);
} // namespace diskType
void to_json(tolvane::Json& j, DiskType t);
void from_json(const tolvane::Json& j, DiskType& t);

namespace diskVendor {
// Fragment (lower case) → vendor name; built once.
const std::vector<std::pair<QString, QString>>& vendors();
std::optional<QString> vendorForModel(const QString& model);
} // namespace diskVendor

// ---- File systems ----
enum class FilesystemType {
    undefined, osx, ap, apfs, caseSensitiveApfs, apfsi, ntfs, fat, exFat, msdos, msdosFat12, msdosFat16,
    msdosFat32, fat32, udf, nfs, hfs, caseSensitiveHFSNotJournaled, caseSensitiveJournaledHFS, journaledHFS,
    hfsPlus, acfs, afpfs, iso, isoJoliet, isoRockridge, cdDa, thirdParty, smbFsNtfsUnknown, smbFsCdfs,
    smbFsUdf, smbFsFat, smbFsNtfsUnix, smbFsMacOsx, smbFsNtfs, smbfs, webDav, webDavSecure, xsan, linuxSwap,
    linuxNative, freeSpace, free, gap, ufsdExtfs4, ufsdExtfs, ufsdExtfs3, appleVirtualIOFS, unknown,
};

namespace filesystemType {
const std::array<FilesystemType, 49>& allCases();
QString rawValue(FilesystemType t);
std::optional<FilesystemType> fromRawValue(const QString& raw);
// Personality name → type: blanks become "_", letters are lowered, exact match; then the Linux personality
// names ("ext4", "btrfs", "swap"…), which have no raw value of their own; otherwise unknown.
FilesystemType typeWith(const QString& personality);
} // namespace filesystemType
void to_json(tolvane::Json& j, FilesystemType t);
void from_json(const tolvane::Json& j, FilesystemType& t);

// One file-system personality as the disk-management layer describes it.
struct FilesystemPersonality {
    std::optional<QString> filesystemType;
    std::optional<QString> personality;
    std::optional<uint64_t> minimumSize;
    std::optional<QString> userVisibleName;
    bool caseSensitive = false;
    bool canBeFormatted = false;
    bool shouldBeUserFormattable = false;
    bool supportsJournaling = false;
};

struct Filesystem {
    bool isEncrypted = false;
    std::optional<bool> isCaseSensitive;
    std::optional<bool> isJournaled;
    bool supportsJournaling = false;
    std::optional<bool> shouldShow;
    std::optional<QString> localizedName;
    FilesystemType type = FilesystemType::unknown;
    QString dmPersonality;
    std::optional<uint64_t> minimumSize;
    std::optional<QString> localizedKey;
    int64_t sortPriority = 0;
    std::optional<bool> erasable;

    static Filesystem make(FilesystemType type, std::optional<QString> localizedName, std::optional<QString> localizedKey,
                           bool caseSensitive, bool encrypted, bool shouldShow, bool isJournaled, bool supportsJournaling,
                           QString dmPersonality, uint64_t minimumSize, int64_t sortPriority);
    // The records of one personality (one or two); empty when a required value is missing.
    static std::vector<Filesystem> filesystems(const FilesystemPersonality& p);
    static bool isUserFormattable(const FilesystemPersonality& p);

    bool operator==(const Filesystem&) const = default;
};
void to_json(tolvane::Json& j, const Filesystem& f);
void from_json(const tolvane::Json& j, Filesystem& f);

// ---- Disk kinds ----
enum class DiskKind { disk, drive, apfsStore, apfsContainer, apfsVolume, apfsSnapshot, csVolume, csPhysicalVolume, raidDisk };
namespace diskKind {
const std::array<DiskKind, 9>& allCases();
QString rawValue(DiskKind k);
std::optional<DiskKind> fromRawValue(const QString& raw);
} // namespace diskKind
void to_json(tolvane::Json& j, DiskKind k);
void from_json(const tolvane::Json& j, DiskKind& k);

// ---- Space ----
struct DiskSpace {
    uint64_t free = 0;     // what an ordinary user may still write
    uint64_t total = 0;
    uint64_t purgeable = 0;
    uint64_t reserved = 0; // free blocks only root may take: neither used nor available
    uint64_t available = 0;
    uint64_t used = 0;
    float fraction = 0;

    DiskSpace() = default;
    // Derived figures saturate: used never wraps below zero, available never wraps past 2^64 − 1.
    DiskSpace(uint64_t free, uint64_t total, uint64_t purgeable, uint64_t reserved = 0);
    // A mounted file system as df reads it: used = total − free blocks (blocks reserved for root are free, not
    // used); the fraction is used ÷ (used + available to an ordinary user).
    static DiskSpace ofVolume(uint64_t total, uint64_t freeBlocks, uint64_t availableToUser, uint64_t purgeable = 0);
    static DiskSpace summarizing(const std::vector<DiskSpace>& list);
    // df's "Use%": used ÷ (used + available) in whole percent, rounded up (0 when nothing is used).
    int usePercent() const;
    // What that share is taken of: used + available (df's Used + Avail), saturating; blocks kept for root count on
    // neither side, so with a reserve it is less than `total`.
    uint64_t usableTotal() const;

    bool operator==(const DiskSpace&) const = default;
};
void to_json(tolvane::Json& j, const DiskSpace& s);
void from_json(const tolvane::Json& j, DiskSpace& s);

// ---- Input/output statistics ----
enum class DiskStatisticsType : int {
    readOperations, writeOperations, readLatency, writeLatency, readBytes, writeBytes, readErrors, writeErrors,
    readTotalTime, writeTotalTime, readRetries, writeRetries,
};
namespace diskStatisticsType {
const std::array<DiskStatisticsType, 12>& allCases();
QString rawValue(DiskStatisticsType t);
std::optional<DiskStatisticsType> fromRawValue(const QString& raw);
QString localizedTitle(DiskStatisticsType t);
QString localizedDescription(DiskStatisticsType t);
// Display text of a per-second rate; non-finite or out-of-range values give "–".
QString formattedValue(DiskStatisticsType t, double value);
} // namespace diskStatisticsType
void to_json(tolvane::Json& j, DiskStatisticsType t);
void from_json(const tolvane::Json& j, DiskStatisticsType& t);

// Saturating helpers for byte counts.
inline uint64_t saturatingSub(uint64_t a, uint64_t b) { return mavrel::saturatingSubtract(a, b); }
inline uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

} // namespace mavrel
