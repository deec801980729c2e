/*
 * Converts the storage enums to and from their stored names, supplies display texts and colours,
 * and computes disk space figures. Enumerator values index parallel name tables, so table order
 * must follow the enum; the reverse direction searches the same table. Reading an enum from JSON
 * goes through one helper that throws CodingError for a non-string or an unknown name. Filesystem
 * entries are built from a formatter personality with flags and priorities chosen per case.
 * DiskSpace derives its used, available and fraction values in the constructor, but takes them as
 * stored when read from JSON.
 */
#include "mavrel/storage/DiskVocabulary.h"

#include "mavrel/NumberFormatting.h"

#include "StorageTexts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using tolvane::CodingError;
using tolvane::Json;

namespace mavrel {

namespace {
// N is deduced from both arrays, so a case list and a name table of different lengths do not
// compile. The comparison is exact and case-sensitive, and the search stops at the first match.
template <class E, size_t N>
std::optional<E> lookup(const std::array<E, N>& cases, const char* const (&names)[N], const QString& raw)
{
    const std::string s = raw.toStdString();
    for (size_t i = 0; i < N; ++i)
        if (s == names[i])
            return cases[i];
    return std::nullopt;
}

// Produces the enumerators by casting 0 to N-1, which holds only while the enum counts up from
// zero without gaps and N equals its number of cases.
template <class E, size_t N>
std::array<E, N> sequence()
{
    std::array<E, N> a{};
    for (size_t i = 0; i < N; ++i)
        a[i] = static_cast<E>(i);
    return a;
}

// Marked noreturn because decodeRaw dereferences its optional directly after the call; this
// function has to leave by throwing.
[[noreturn]] void corrupted(const char* what, const std::string& raw)
{
    throw CodingError(CodingError::Kind::dataCorrupted, std::string("Cannot initialize ") + what + " from invalid String value " + raw);
}

// Shared by the enum from_json overloads, each passing its own fromRawValue. The result is
// assigned only after both checks pass, so out keeps its value when an exception is thrown.
template <class E, class F>
void decodeRaw(const Json& j, E& out, F fromRaw, const char* what)
{
    if (!j.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode String for ") + what);
    auto s = j.get<std::string>();
    auto v = fromRaw(QString::fromStdString(s));
    if (!v)
        corrupted(what, s);
    out = *v;
}

// These texts are the stored form: renaming one makes JSON written with the former name fail to
// decode. The explicit size rejects an extra name at compile time, but a forgotten one would leave
// a null pointer at the end, which lookup and rawValue cannot handle. The other tables follow the
// same rule.
const char* const kRoleNames[20] = {
    "legacyMacData", "legacyMacSystem", "macData", "macSystem", "macUserData", "macApplicationData",
    "windowsSystem", "windowsData", "xSanData", "digitalCameraData", "externalMedia", "booter", "virtualMemory",
    "recovery", "installer", "storageImplementation", "physicalDisk", "snapshot", "unknown", "noRole",
};

const char* const kTypeNames[27] = {
    "exFat", "fat", "ntfs", "hfs", "raid", "cslv", "cslvg", "cspv", "xSanlv", "applePreboot", "appleBoot", "efi",
    "recovery", "apmWholeDisk", "gptWholeDisk", "mbrWholeDisk", "isoOpticalWholeDisk", "apfslv", "apfsContainer",
    "apfsps", "apfsSnapshot", "appleCoreDump", "thirdPartyFs", "otherRecognizeable", "otherUnrecognized",
    "damaged", "uninitialized",
};

// The names are kept in lower case with underscores for spaces, because typeWith brings a
// personality into that form before it searches here. An entry with a capital or a space could not
// be reached that way.
const char* const kFsNames[49] = {
    "undefined", "osx", "ap", "apfs", "case-sensitive_apfs", "apfsi", "ntfs", "fat", "exfat", "ms-dos",
    "ms-dos_fat12", "ms-dos_fat16", "ms-dos_fat32", "fat32", "udf", "nfs", "hfs", "case-sensitive_hfs+",
    "case-sensitive_journaled_hfs+", "journaled_hfs+", "hfs+", "acfs", "afpfs", "iso", "iso_joliet",
    "iso_rockridge", "cd-da", "3rdpartyfilesystem", "smb_fs_ntfs_unknown", "smb_fs_cdfs", "smb_fs_udf",
    "smb_fs_fat", "smb_fs_ntfs_unix", "smb_fs_mac_os_x", "smb_fs_ntfs", "smbfs", "webdav", "webdav_(secure)",
    "xsan", "linux_swap", "linux_native", "free_space", "free", "gap", "ufsd_extfs4", "ufsd_extfs", "ufsd_extfs3",
    "applevirtiofs", "unknown",
};

const char* const kKindNames[9] = {
    "disk", "drive", "apfsStore", "apfsContainer", "apfsVolume", "apfsSnapshot", "csVolume", "csPhysicalVolume", "raidDisk",
};

// Spelled like the statistics keys of IOKit's block storage driver, with reads and writes
// alternating. Spaces, capitals and parentheses all count in the lookup.
const char* const kStatNames[12] = {
    "Operations (Read)", "Operations (Write)", "Latency Time (Read)", "Latency Time (Write)", "Bytes (Read)",
    "Bytes (Write)", "Errors (Read)", "Errors (Write)", "Total Time (Read)", "Total Time (Write)",
    "Retries (Read)", "Retries (Write)",
};
} // namespace

// ---- DiskRole ----
const std::array<DiskRole, 20>& diskRole::allCases()
{
    // The array is built on the first call and lives until the program ends, so the returned
    // reference stays valid; initialisation of a local static is thread-safe.
    static const auto all = sequence<DiskRole, 20>();
    return all;
}
QString diskRole::rawValue(DiskRole r) { return QString::fromLatin1(kRoleNames[static_cast<int>(r)]); }
std::optional<DiskRole> diskRole::fromRawValue(const QString& raw) { return lookup(allCases(), kRoleNames, raw); }
bool diskRole::isVisible(DiskRole r)
{
    // Roles are visible unless listed, so a newly added one shows by default. Combined with
    // APFSVolume::diskRole, a preboot volume becomes booter and is hidden, whereas a data volume
    // becomes macData and stays visible.
    switch (r) {
    case DiskRole::virtualMemory:
    case DiskRole::booter:
    case DiskRole::recovery:
    case DiskRole::installer:
    case DiskRole::snapshot:
    case DiskRole::unknown:
        return false;
    default:
        return true;
    }
}
void to_json(Json& j, DiskRole r) { j = diskRole::rawValue(r).toStdString(); }
// Passing diskRole::fromRawValue gives the shared helper its table; the last argument only names
// the type in error messages.
void from_json(const Json& j, DiskRole& r) { decodeRaw(j, r, diskRole::fromRawValue, "DiskRole"); }

// ---- DiskType ----
const std::array<DiskType, 27>& diskType::allCases()
{
    static const auto all = sequence<DiskType, 27>();
    return all;
}
QString diskType::rawValue(DiskType t) { return QString::fromLatin1(kTypeNames[static_cast<int>(t)]); }
std::optional<DiskType> diskType::fromRawValue(const QString& raw) { return lookup(allCases(), kTypeNames, raw); }

QString diskType::localizedName(DiskType t)
{
    // There is no default case, so a compiler with switch warnings can point out an enumerator
    // that lacks a text. Two texts, for recovery and apfsSnapshot, are fixed English and do not
    // come from Localized.
    switch (t) {
    case DiskType::exFat: return Localized::diskTypeExfat();
    case DiskType::fat: return Localized::diskTypeFat();
    case DiskType::ntfs: return Localized::diskTypeNtfs();
    case DiskType::hfs: return Localized::diskTypeHfs();
    case DiskType::raid: return Localized::diskTypeRaid();
    case DiskType::cslv: return Localized::diskTypeCsLv();
    case DiskType::cslvg: return Localized::diskTypeCsLvg();
    case DiskType::cspv: return Localized::diskTypeCsPv();
    case DiskType::xSanlv: return Localized::diskTypeXsanLv();
    case DiskType::applePreboot: return Localized::diskTypeApplePreboot();
    case DiskType::appleBoot: return Localized::diskTypeAppleBoot();
    case DiskType::efi: return Localized::diskTypeEfi();
    case DiskType::recovery: return QStringLiteral("Recovery");
    case DiskType::apmWholeDisk: return Localized::diskTypeApmWholeDisk();
    case DiskType::gptWholeDisk: return Localized::diskTypeGptWholeDisk();
    case DiskType::mbrWholeDisk: return Localized::diskTypeMbrWholeDisk();
    case DiskType::isoOpticalWholeDisk: return Localized::diskTypeIsoOpticalWholeDisk();
    case DiskType::apfslv: return Localized::diskTypeApfsLv();
    case DiskType::apfsContainer: return Localized::diskTypeApfsContainer();
    case DiskType::apfsps: return Localized::diskTypeApfsPs();
    case DiskType::apfsSnapshot: return QStringLiteral("APFS Snapshot");
    case DiskType::appleCoreDump: return Localized::diskTypeAppleCoreDump();
    case DiskType::thirdPartyFs: return Localized::diskTypeThirdPartyFs();
    case DiskType::otherRecognizeable: return Localized::diskTypeOtherRecognizeable();
    case DiskType::otherUnrecognized: return Localized::diskTypeOtherUnrecognized();
    case DiskType::damaged: return Localized::diskTypeDamaged();
    case DiskType::uninitialized: return Localized::diskTypeUninitialized();
    }
    // Reached only when t holds a number that matches no enumerator.
    return {};
}

namespace {
// Our palette for the named colours.
const QColor systemBlue(0, 122, 255), systemGreen(52, 199, 89), systemPurple(175, 82, 222), systemYellow(255, 204, 0),
    orange(255, 128, 0), magenta(255, 0, 255), gray(128, 128, 128), darkGray(85, 85, 85), lightGray(170, 170, 170),
    systemIndigo(88, 86, 214), cyan(0, 255, 255), systemGray(142, 142, 147), red(255, 0, 0), white(255, 255, 255);

// Mixes two colours linearly, alpha included, where f is the share of b: 0 gives a and 1 gives b.
// For ntfs, blue (0, 122, 255) with 0.2 of white gives about (51, 149, 255).
QColor blend(const QColor& a, double f, const QColor& b)
{
    auto mix = [f](double x, double y) { return x + (y - x) * f; };
    QColor c;
    c.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
    return c;
}
// Takes the colour by value, so setting the alpha changes a copy and not the shared palette
// constant.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}
} // namespace

QColor diskType::color(DiskType t)
{
    // Some types share a colour, for example gray for applePreboot, appleBoot, apmWholeDisk and
    // appleCoreDump, so a colour does not identify a type. In other groups the shade tells them
    // apart: cspv, cslvg and cslv are orange with 0, 0.2 and 0.5 of white.
    switch (t) {
    case DiskType::exFat: return blend(systemBlue, 0.5, systemGreen);
    case DiskType::fat: return blend(systemBlue, 0.8, systemGreen);
    case DiskType::ntfs: return blend(systemBlue, 0.2, white);
    case DiskType::hfs: return blend(systemBlue, 0.5, systemPurple);
    case DiskType::raid: return systemYellow;
    case DiskType::cslv: return blend(orange, 0.5, white);
    case DiskType::cslvg: return blend(orange, 0.2, white);
    case DiskType::cspv: return orange;
    case DiskType::xSanlv: return magenta;
    case DiskType::applePreboot: return gray;
    case DiskType::appleBoot: return gray;
    case DiskType::efi: return darkGray;
    case DiskType::recovery: return lightGray;
    case DiskType::apmWholeDisk: return gray;
    case DiskType::gptWholeDisk: return systemGreen;
    case DiskType::mbrWholeDisk: return systemBlue;
    case DiskType::isoOpticalWholeDisk: return lightGray;
    case DiskType::apfslv: return alpha(systemIndigo, 0.6);
    case DiskType::apfsContainer: return blend(systemIndigo, 0.5, systemPurple);
    case DiskType::apfsps: return alpha(systemPurple, 0.8);
    case DiskType::apfsSnapshot: return blend(systemIndigo, 0.5, cyan);
    case DiskType::appleCoreDump: return gray;
    case DiskType::thirdPartyFs: return lightGray;
    case DiskType::otherRecognizeable: return darkGray;
    case DiskType::otherUnrecognized: return systemGray;
    case DiskType::damaged: return red;
    case DiskType::uninitialized: return alpha(gray, 0.5);
    }
    return QColor(Qt::black);
}
void to_json(Json& j, DiskType t) { j = diskType::rawValue(t).toStdString(); }
void from_json(const Json& j, DiskType& t) { decodeRaw(j, t, diskType::fromRawValue, "DiskType"); }

// ---- Vendors ----
const std::vector<std::pair<QString, QString>>& diskVendor::vendors()
{
    // The lambda runs once, on the first call, and turns the literals into QStrings, so later
    // lookups reuse the converted table.
    static const std::vector<std::pair<QString, QString>> table = [] {
        // Each row holds a search fragment and the name to display. Fragments must be lower case,
        // because vendorForModel lowers the model before comparing. The trailing space in "lg " is
        // significant: it matches "LG Ultra" but not letters that merely continue after "lg".
        static const char* const rows[][2] = {
            {"apple", "Apple"}, {"adata", "ADATA"}, {"amp", "AMP Inc."}, {"angelbird", "Angelbird"},
            {"apacer", "Apacer Technology"}, {"asus", "ASUS"}, {"atp", "ATP Electronics"}, {"avant", "Avant Technology"},
            {"bigboy", "Bigboy Technologies"}, {"bitmicro", "BiTMICRO Networks"}, {"biwin", "BiWin"},
            {"cactus", "Cactus Technologies"}, {"cavalry", "Cavalry Storage"}, {"codisk", "Codisk"}, {"corsair", "Corsair"},
            {"crucial", "Crucial"}, {"dell", "Dell"}, {"digicube", "Digicube"}, {"extrememory", "Extrememory"},
            {"foremay", "FOREMAY"}, {"fusion-io", "Fusion-io"}, {"g.skill", "G.Skill"}, {"greenliant", "Greenliant Systems"},
            {"hgst", "HGST"}, {"hyperos", "HyperOS Systems"}, {"imation", "Imation"}, {"imsolution", "Imsolution"},
            {"innodisk", "Innodisk"}, {"intel", "Intel"}, {"intenso", "Intenso"}, {"kaminario", "Kaminario"},
            {"kingspec", "KingSpec"}, {"kingston", "Kingston"}, {"lite-on", "Lite-On"}, {"lsi", "LSI Corporation"},
            {"mach xtreme", "Mach Xtreme"}, {"memblaze", "Memblaze"}, {"memkor", "Memkor"}, {"memoright", "Memoright"},
            {"micro center", "Micro Center"}, {"microdia", "MICRODIA"}, {"micron", "Micron"}, {"microsemi", "Microsemi"},
            {"mtron", "Mtron"}, {"mushkin", "Mushkin"}, {"mydigitalssd", "MyDigitalSSD"}, {"netac", "Netac"},
            {"ocz", "OCZ Storage Solutions"}, {"owc", "Other World Computing (OWC)"}, {"patriot", "Patriot Memory"},
            {"pliant", "Pliant"}, {"pny", "PNY Technologies"}, {"pqi", "Power Quotient International (PQI)"},
            {"pretec", "Pretec"}, {"renice", "Renice"}, {"ritek", "Ritek"}, {"runcore", "RunCore"}, {"samsung", "Samsung"},
            {"sandisk", "SanDisk"}, {"seagate", "Seagate"}, {"silicon", "Silicon Power"}, {"hynix", "SK Hynix"},
            {"solidata", "Solidata"}, {"soligen", "Soligen Corporation"}, {"stec", "STEC"}, {"swissbit", "Swissbit"},
            {"tdk", "TDK"}, {"toshiba", "Toshiba"}, {"transcend", "Transcend"}, {"wd", "Western Digital"},
            {"zalman", "Zalman"}, {"sony", "Sony"}, {"trekstor", "TrekStor"}, {"verbatim", "Verbatim Corporation"},
            {"promise", "Promise"}, {"lg ", "LG"}, {"lacie", "LaCie"}, {"hyundai", "Hyundai"}, {"freecom", "Freecom"},
            {"buffalo", "Buffalo Technology"}, {"hitachi", "Hitachi"},
        };
        std::vector<std::pair<QString, QString>> v;
        for (const auto& r : rows)
            v.emplace_back(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]));
        return v;
    }();
    return table;
}

std::optional<QString> diskVendor::vendorForModel(const QString& model)
{
    const QString lower = model.toLower();
    // Points into the static table, so it stays valid after the loop. Fragments match anywhere in
    // the text, which is why length decides: "SanDisk WD Blue" contains both "sandisk" (7) and
    // "wd" (2) and yields SanDisk.
    const std::pair<QString, QString>* best = nullptr;
    // Longest fragment wins; among equal lengths the first in table order (a fixed choice).
    for (const auto& entry : vendors())
        if (lower.contains(entry.first) && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    // An empty model contains none of the fragments and ends here too.
    if (!best)
        return std::nullopt;
    return best->second;
}

// ---- FilesystemType ----
const std::array<FilesystemType, 49>& filesystemType::allCases()
{
    static const auto all = sequence<FilesystemType, 49>();
    return all;
}
QString filesystemType::rawValue(FilesystemType t) { return QString::fromLatin1(kFsNames[static_cast<int>(t)]); }
std::optional<FilesystemType> filesystemType::fromRawValue(const QString& raw) { return lookup(allCases(), kFsNames, raw); }

// Maps a personality name to a type in two steps, first the stored names and then the Linux ones.
// "Case-sensitive Journaled HFS+" becomes "case-sensitive_journaled_hfs+", which the first step
// finds. The function does not report failure; an unmatched or empty name gives
// FilesystemType::unknown.
FilesystemType filesystemType::typeWith(const QString& personality)
{
    QString s = personality;
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    s = s.toLower();
    if (auto t = fromRawValue(s))
        return *t;
    // Linux personality names.
    static const std::pair<const char*, FilesystemType> linuxNames[] = {
        {"ext4", FilesystemType::ufsdExtfs4}, {"ext3", FilesystemType::ufsdExtfs3}, {"ext2", FilesystemType::ufsdExtfs},
        {"btrfs", FilesystemType::linuxNative}, {"xfs", FilesystemType::linuxNative}, {"f2fs", FilesystemType::linuxNative},
        {"jfs", FilesystemType::linuxNative}, {"reiserfs", FilesystemType::linuxNative}, {"bcachefs", FilesystemType::linuxNative},
        {"swap", FilesystemType::linuxSwap},
    };
    // Compares whole names, after the main table has had its chance. Several Linux filesystems
    // share linuxNative, so the original name cannot be recovered from the type.
    for (const auto& [name, type] : linuxNames)
        if (s == QLatin1String(name))
            return type;
    return FilesystemType::unknown;
}
// Defined next to the enum's other functions in its namespace, so that assignments such as
// j["type"] = f.type in the Filesystem writer store the name and not a number.
void to_json(Json& j, FilesystemType t) { j = filesystemType::rawValue(t).toStdString(); }
void from_json(const Json& j, FilesystemType& t) { decodeRaw(j, t, filesystemType::fromRawValue, "FilesystemType"); }

// ---- Filesystem ----
Filesystem Filesystem::make(FilesystemType type, std::optional<QString> localizedName, std::optional<QString> localizedKey,
                            bool caseSensitive, bool encrypted, bool shouldShow, bool isJournaled, bool supportsJournaling,
                            QString dmPersonality, uint64_t minimumSize, int64_t sortPriority)
{
    Filesystem f;
    f.type = type;
    f.localizedName = std::move(localizedName);
    f.localizedKey = std::move(localizedKey);
    f.isCaseSensitive = caseSensitive;
    f.isEncrypted = encrypted;
    f.shouldShow = shouldShow;
    f.isJournaled = isJournaled;
    f.supportsJournaling = supportsJournaling;
    f.dmPersonality = std::move(dmPersonality);
    f.minimumSize = minimumSize;
    f.sortPriority = sortPriority;
    // Not a parameter but derived: an encrypted variant is never marked erasable, so the plain and
    // encrypted entries made by filesystems() differ in this flag as well.
    f.erasable = !encrypted;
    return f;
}

bool Filesystem::isUserFormattable(const FilesystemPersonality& p)
{
    if (!p.canBeFormatted && p.shouldBeUserFormattable)
        return false;
    // With no filesystem type t is empty, and since the branches below also test p.filesystemType,
    // such a personality passes through to the final true.
    const QString t = p.filesystemType.value_or(QString());
    // For hfs the word "Journaled" decides, with its capital: "Journaled HFS+" and "Case-sensitive
    // Journaled HFS+" qualify, plain "HFS+" does not.
    if (p.filesystemType && t == QLatin1String("hfs"))
        return p.personality && p.personality->contains(QLatin1String("Journaled"));
    // Only the generic name qualifies here, so "MS-DOS FAT32" is refused while "MS-DOS" is
    // accepted.
    if (p.filesystemType && t == QLatin1String("msdos"))
        return p.personality && *p.personality == QLatin1String("MS-DOS");
    if (p.filesystemType && (t == QLatin1String("udf") || t == QLatin1String("FREE_SPACE") || t == QLatin1String("Linux Swap") || t == QLatin1String("Linux Native")))
        return false;
    return true;
}

// Turns one personality into zero, one or two selectable entries. The type picks the branch, the
// personality name picks the case within hfs, and the original name is passed on as dmPersonality
// so that an entry can be traced back to its source.
std::vector<Filesystem> Filesystem::filesystems(const FilesystemPersonality& p)
{
    // All three values are dereferenced below, so a personality lacking any of them yields no
    // entries.
    if (!p.filesystemType || !p.personality || !p.minimumSize)
        return {};
    const QString& t = *p.filesystemType;
    const QString& name = *p.personality;
    const uint64_t min = *p.minimumSize;
    // F feeds shouldShow in many of the entries below and also selects the priority in the two
    // generic cases.
    const bool F = isUserFormattable(p);
    // Helper for entries with a fixed text: the same text serves as localizedName and
    // localizedKey, and supportsJournaling is false throughout. It captures locals by reference,
    // so it must not be kept beyond this call.
    auto lit = [&](FilesystemType type, const char* text, bool cs, bool enc, bool show, bool journaled, int64_t prio) {
        const QString s = QString::fromUtf8(text);
        return make(type, s, s, cs, enc, show, journaled, false, name, min, prio);
    };
    if (t == QLatin1String("hfs")) {
        // Each journaled name gives a plain and an encrypted entry, both typed as plain hfs, with
        // the journaling recorded in isJournaled instead of the type.
        if (name == QLatin1String("Journaled HFS+"))
            return {lit(FilesystemType::hfs, "HFS Generic", false, false, F, true, 2),
                    lit(FilesystemType::hfs, "HFS Generic Encrypted", false, true, F, true, 3)};
        if (name == QLatin1String("Case-sensitive Journaled HFS+"))
            return {lit(FilesystemType::hfs, "HFS Case-sensitive", true, false, true, true, 4),
                    lit(FilesystemType::hfs, "HFS Case-sensitive Encrypted", true, true, F, true, 5)};
        // The non-journaled forms take their specific type from typeWith, so "HFS+" gives the
        // "hfs+" type. They are created but hidden, whatever F says.
        if (name == QLatin1String("HFS+"))
            return {lit(filesystemType::typeWith(name), "HFS Not Journaled", false, false, false, false, 8)};
        if (name == QLatin1String("Case-sensitive HFS+"))
            return {lit(filesystemType::typeWith(name), "HFS Case-sensitive Not Journaled", true, false, false, false, 8)};
        // Other hfs personalities need a visible name and are dropped without one. The general
        // case at the end differs, falling back to the personality name.
        if (!p.userVisibleName)
            return {};
        return {make(filesystemType::typeWith(name), *p.userVisibleName, std::nullopt, false, false, F, false, false, name, min, F ? 6 : 8)};
    }
    // An APFS personality always gives a plain and an encrypted entry. Both are shown and have
    // priority 0, so F plays no part here.
    if (t == QLatin1String("apfs")) {
        if (p.caseSensitive)
            return {lit(FilesystemType::apfs, "APFS", true, false, true, false, 0),
                    lit(FilesystemType::apfs, "APFS Encrypted", true, true, true, false, 0)};
        return {lit(FilesystemType::apfs, "Case-insensitive APFS", false, false, true, false, 0),
                lit(FilesystemType::apfs, "Case-insensitive APFS Encrypted", false, true, true, false, 0)};
    }
    // General case for the remaining types. If nothing else rules it out, "MS-DOS" of type msdos
    // is shown with priority 7, while "MS-DOS FAT32" is hidden with priority 9 and typed as
    // "ms-dos_fat32".
    return {make(filesystemType::typeWith(name), p.userVisibleName.value_or(name), std::nullopt, p.caseSensitive, false, F,
                 false, false, name, min, F ? 7 : 9)};
}

void to_json(Json& j, const Filesystem& f)
{
    using namespace tolvane::coding;
    // The keys written here must match those in from_json below; a key changed on one side only
    // would break reading or silently lose an optional field.
    j = Json::object();
    j["isEncrypted"] = f.isEncrypted;
    encodeIfPresent(j, "isCaseSensitive", f.isCaseSensitive);
    encodeIfPresent(j, "isJournaled", f.isJournaled);
    j["supportsJournaling"] = f.supportsJournaling;
    encodeIfPresent(j, "shouldShow", f.shouldShow);
    encodeIfPresent(j, "localizedName", f.localizedName);
    j["type"] = f.type;
    j["dmPersonality"] = f.dmPersonality;
    encodeIfPresent(j, "minimumSize", f.minimumSize);
    encodeIfPresent(j, "localizedKey", f.localizedKey);
    j["sortPriority"] = f.sortPriority;
    encodeIfPresent(j, "erasable", f.erasable);
}

void from_json(const Json& j, Filesystem& f)
{
    using namespace tolvane::coding;
    // Decoding fills a fresh object that is moved into f at the end. An exception thrown midway
    // leaves f untouched, and optional fields absent from the JSON take their defaults instead of
    // f's former values.
    Filesystem r;
    decode(j, "isEncrypted", r.isEncrypted);
    decodeIfPresent(j, "isCaseSensitive", r.isCaseSensitive);
    decodeIfPresent(j, "isJournaled", r.isJournaled);
    decode(j, "supportsJournaling", r.supportsJournaling);
    decodeIfPresent(j, "shouldShow", r.shouldShow);
    decodeIfPresent(j, "localizedName", r.localizedName);
    decode(j, "type", r.type);
    decode(j, "dmPersonality", r.dmPersonality);
    decodeIfPresent(j, "minimumSize", r.minimumSize);
    decodeIfPresent(j, "localizedKey", r.localizedKey);
    decode(j, "sortPriority", r.sortPriority);
    decodeIfPresent(j, "erasable", r.erasable);
    f = std::move(r);
}

// ---- DiskKind ----
const std::array<DiskKind, 9>& diskKind::allCases()
{
    static const auto all = sequence<DiskKind, 9>();
    return all;
}
QString diskKind::rawValue(DiskKind k) { return QString::fromLatin1(kKindNames[static_cast<int>(k)]); }
std::optional<DiskKind> diskKind::fromRawValue(const QString& raw) { return lookup(allCases(), kKindNames, raw); }
void to_json(Json& j, DiskKind k) { j = diskKind::rawValue(k).toStdString(); }
void from_json(const Json& j, DiskKind& k) { decodeRaw(j, k, diskKind::fromRawValue, "DiskKind"); }

// ---- DiskSpace ----
DiskSpace::DiskSpace(uint64_t f, uint64_t t, uint64_t p, uint64_t r) : free(f), total(t), purgeable(p), reserved(r)
{
    // Example: total 1000, free 300, reserved 50 and purgeable 100 give used 550 and available
    // 400. Plain unsigned subtraction would wrap to a huge number if the three parts together
    // exceeded the total, hence the saturating form.
    used = saturatingSub(saturatingSub(saturatingSub(total, free), reserved), purgeable);
    available = saturatingAdd(free, purgeable);
    // Without a reserve the denominator is the total; with one, the reserve counts on neither side.
    const long double whole = static_cast<long double>(used) + static_cast<long double>(available);
    // Continuing the example, 550 / 950 gives about 0.58. The sum is taken in long double because
    // two large 64-bit values could overflow as integers, and the test on used also keeps 0 / 0
    // out of the division.
    fraction = (used != 0 && whole > 0) ? static_cast<float>(static_cast<long double>(used) / whole) : 0.0f;
}

DiskSpace DiskSpace::ofVolume(uint64_t total, uint64_t freeBlocks, uint64_t availableToUser, uint64_t purgeable)
{
    // The free blocks a user may not have become the reserve: 300 free with 250 available to the
    // user gives free 250 and reserved 50. Taking the minimum stops the subtraction from wrapping
    // when availableToUser is the larger, in which case the reserve is 0.
    const uint64_t userFree = std::min(availableToUser, freeBlocks);
    return DiskSpace(userFree, total, purgeable, freeBlocks - userFree);
}

int DiskSpace::usePercent() const
{
    const long double whole = static_cast<long double>(used) + static_cast<long double>(available);
    if (used == 0 || whole <= 0)
        return 0;
    // Rounds up, so any use shows as at least 1. With used 700 and available 250 it is 70000 / 950
    // = 73.7, shown as 74. For the same reason 100 can appear while a little space is left.
    return static_cast<int>(std::ceil(static_cast<long double>(used) * 100 / whole));
}

// Leaves the reserve out: used 700 and available 250 give 950, even if the total is 1000.
uint64_t DiskSpace::usableTotal() const { return saturatingAdd(used, available); }

// Adds up only the four base amounts and lets the constructor derive the rest, so the fraction is
// weighted by size. Volumes with 90 of 100 and 100 of 900 used give 190 / 1000 = 0.19, not the
// mean of 0.9 and 0.11. An empty list gives zeros.
DiskSpace DiskSpace::summarizing(const std::vector<DiskSpace>& list)
{
    uint64_t f = 0, t = 0, p = 0, r = 0;
    for (const auto& s : list) {
        f = saturatingAdd(f, s.free);
        t = saturatingAdd(t, s.total);
        p = saturatingAdd(p, s.purgeable);
        r = saturatingAdd(r, s.reserved);
    }
    return DiskSpace(f, t, p, r);
}

void to_json(Json& j, const DiskSpace& s)
{
    j = Json::object();
    j["free"] = s.free;
    j["total"] = s.total;
    j["purgeable"] = s.purgeable;
    j["reserved"] = s.reserved;
    // The derived values are stored as well, and from_json requires them, so they cannot be left
    // out here.
    j["available"] = s.available;
    j["used"] = s.used;
    j["fraction"] = s.fraction;
}

void from_json(const Json& j, DiskSpace& s)
{
    using tolvane::coding::decode;
    DiskSpace r;
    // Pairs each key with the field it fills, so all five share one check. The values are taken as
    // stored and used is not recomputed from the others, so inconsistent input stays inconsistent.
    for (auto [key, field] : {std::pair{"free", &r.free}, {"total", &r.total}, {"purgeable", &r.purgeable},
                              {"available", &r.available}, {"used", &r.used}}) {
        const Json& v = tolvane::coding::require(j, key);
        // Accepts integers that are zero or more, whether held as signed or unsigned. A negative
        // number, or one held as floating point such as 5.0, is a type mismatch.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
            throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected UInt64 for key \"") + key + "\"");
        *field = v.get<uint64_t>();
    }
    if (auto it = j.find("reserved"); it != j.end()) { // absent from readings stored before it was kept
        if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<int64_t>() >= 0))
            throw CodingError(CodingError::Kind::typeMismatch, "Expected UInt64 for key \"reserved\"");
        r.reserved = it->get<uint64_t>();
    }
    const Json& fr = tolvane::coding::require(j, "fraction");
    if (!fr.is_number())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected Float for key \"fraction\"");
    r.fraction = fr.get<float>();
    // Assigned last, so s keeps its old content if any check above throws.
    s = r;
}

// ---- DiskStatisticsType ----
const std::array<DiskStatisticsType, 12>& diskStatisticsType::allCases()
{
    static const auto all = sequence<DiskStatisticsType, 12>();
    return all;
}
QString diskStatisticsType::rawValue(DiskStatisticsType t) { return QString::fromLatin1(kStatNames[static_cast<int>(t)]); }
std::optional<DiskStatisticsType> diskStatisticsType::fromRawValue(const QString& raw) { return lookup(allCases(), kStatNames, raw); }

QString diskStatisticsType::localizedTitle(DiskStatisticsType t)
{
    // Like the description texts below, this covers the enumerators without a default, so an added
    // statistic has to be entered in both switches.
    switch (t) {
    case DiskStatisticsType::readOperations: return Localized::diskStatisticReadOperations();
    case DiskStatisticsType::writeOperations: return Localized::diskStatisticWriteOperations();
    case DiskStatisticsType::readLatency: return Localized::diskStatisticReadLatencyTime();
    case DiskStatisticsType::writeLatency: return Localized::diskStatisticWriteLatencyTime();
    case DiskStatisticsType::readBytes: return Localized::diskStatisticReadBytes();
    case DiskStatisticsType::writeBytes: return Localized::diskStatisticWriteBytes();
    case DiskStatisticsType::readErrors: return Localized::diskStatisticReadErrors();
    case DiskStatisticsType::writeErrors: return Localized::diskStatisticWriteErrors();
    case DiskStatisticsType::readTotalTime: return Localized::diskStatisticReadTotalTime();
    case DiskStatisticsType::writeTotalTime: return Localized::diskStatisticWriteTotalTime();
    case DiskStatisticsType::readRetries: return Localized::diskStatisticReadRetries();
    case DiskStatisticsType::writeRetries: return Localized::diskStatisticWriteRetries();
    }
    return {};
}

QString diskStatisticsType::localizedDescription(DiskStatisticsType t)
{
    switch (t) {
    case DiskStatisticsType::readOperations: return Localized::diskStatisticReadOperationsDescription();
    case DiskStatisticsType::writeOperations: return Localized::diskStatisticWriteOperationsDescription();
    case DiskStatisticsType::readLatency: return Localized::diskStatisticReadLatencyTimeDescription();
    case DiskStatisticsType::writeLatency: return Localized::diskStatisticWriteLatencyTimeDescription();
    case DiskStatisticsType::readBytes: return Localized::diskStatisticReadBytesDescription();
    case DiskStatisticsType::writeBytes: return Localized::diskStatisticWriteBytesDescription();
    case DiskStatisticsType::readErrors: return Localized::diskStatisticReadErrorsDescription();
    case DiskStatisticsType::writeErrors: return Localized::diskStatisticWriteErrorsDescription();
    case DiskStatisticsType::readTotalTime: return Localized::diskStatisticReadTotalTimeDescription();
    case DiskStatisticsType::writeTotalTime: return Localized::diskStatisticWriteTotalTimeDescription();
    case DiskStatisticsType::readRetries: return Localized::diskStatisticReadRetriesDescription();
    case DiskStatisticsType::writeRetries: return Localized::diskStatisticWriteRetriesDescription();
    }
    return {};
}

// Formats a statistic by its kind: times as milliseconds with a percentage, byte counts with a
// size unit per second, and the others as a whole number per second. A value that cannot be shown
// gives a dash.
QString diskStatisticsType::formattedValue(DiskStatisticsType t, double value)
{
    const QString invalid = QStringLiteral("–");
    // NaN and infinities must be caught before the conversions to integers below, which are
    // undefined for them.
    if (!std::isfinite(value))
        return invalid;
    switch (t) {
    case DiskStatisticsType::readLatency:
    case DiskStatisticsType::writeLatency:
    case DiskStatisticsType::readTotalTime:
    case DiskStatisticsType::writeTotalTime: {
        // The value is in nanoseconds, as dividing by a million gives milliseconds. 250,000,000
        // becomes 250 ms, and 250 / 1000 of a second is 0.25, so the text reads 250ms with 25 % in
        // parentheses.
        const double ms = std::round(value / 1'000'000.0);
        // Converting a double outside the int64_t range is undefined, so the limit sits just below
        // 2^63, about 9.22e18.
        if (!(std::fabs(ms) < 9.2e18))
            return invalid;
        const auto msInt = static_cast<int64_t>(ms);
        return QString::number(msInt) + QStringLiteral("ms (") +
               storage_detail::roundedFractionPercentageString(static_cast<double>(msInt) / 1000.0) + QStringLiteral(")");
    }
    case DiskStatisticsType::readBytes:
    case DiskStatisticsType::writeBytes:
        if (!(value > -9.2e18 && value < 9.2e18))
            return invalid;
        // The fraction is cut off towards zero, so 1536.9 is formatted as 1536 bytes.
        return storage_detail::byteString(static_cast<int64_t>(std::trunc(value))) + QStringLiteral("/s");
    default:
        // This branch handles operations, errors and retries, which are shown unsigned; the upper
        // limit lies just below 2^64, about 1.84e19. Values between -1 and 0 appear as 0, while -1
        // and below give the dash.
        if (!(value > -1.0 && value < 1.8e19))
            return invalid;
        return QString::number(value <= 0 ? uint64_t(0) : static_cast<uint64_t>(value)) + QStringLiteral("/s");
    }
}
void to_json(Json& j, DiskStatisticsType t) { j = diskStatisticsType::rawValue(t).toStdString(); }
void from_json(const Json& j, DiskStatisticsType& t) { decodeRaw(j, t, diskStatisticsType::fromRawValue, "DiskStatisticsType"); }

// ---- Text helpers ----
QString storage_detail::roundedFractionPercentageString(double fraction)
{
    // There is no range check here, so the caller must keep the percentage within int64_t. The
    // call above does so, since its limit on milliseconds leaves ample room after the division by
    // 1000.
    const double pct = std::round(fraction * 100.0);
    // U+2008, a narrow punctuation space, separates number and sign, so comparing the result with
    // text that has an ordinary space fails.
    return QString::number(static_cast<int64_t>(pct)) + QChar(0x2008) + QLatin1Char('%');
}

QString storage_detail::byteString(int64_t count)
{
    // The mavrel:: qualifier is needed: an unqualified byteString would find this very function
    // and recurse without end. The cast matters where int64_t and qint64 are different types of
    // the same width.
    return mavrel::byteString(static_cast<qint64>(count));
}

} // namespace mavrel
