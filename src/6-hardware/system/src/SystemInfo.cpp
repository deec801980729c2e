/*
 * Gathers a description of the machine from the sources held in platform_ (host, registry and
 * sysctl) and can write it out as JSON. build creates the object and runs construct, which first
 * fills the fields with placeholders and then reads the real values. The order inside construct
 * matters, because several getters read fields that earlier steps have set, such as
 * modelIdentifier, model, serialNumber and isAppleCPU. Most getters test their source first and
 * answer with an empty, unknown or default value when it is absent. The names and dates that
 * depend on the model come from property lists, looked up by key.
 */
#include "mavrel/system/SystemInfo.h"

#include "SystemInternal.h"
#include "Texts.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/PropertyList.h"
#include "mavrel/Sysctl.h"
#include "mavrel/platform/PlatformContext.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

namespace mavrel {

using tolvane::Json;
namespace props = systemdetail::props;
namespace cal = systemdetail::cal;
namespace texts = systemdetail::texts;

namespace {

// A property list read from any file, including the library's own resources; none on every failure.
std::optional<PlistDictionary> loadDictionary(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is tested before readAll, so an oversized file is never loaded into memory.
    if (f.size() > PropertyList::maximumFileSize)
        return std::nullopt;
    try {
        PlistValue v = PropertyList::parse(f.readAll());
        // The dictionary belongs to the local value v, so a copy is returned. A parse error or a
        // root of another type falls through to the empty result.
        if (const auto* d = v.dictionary())
            return *d;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<QString> textFor(const PlistDictionary& d, const QString& key)
{
    auto it = d.find(key);
    if (it == d.end())
        return std::nullopt;
    return it->second.string();
}

} // namespace

// MARK: processor type, SMC generation, kernel variables

bool SystemInfo::machineIsArm64(const std::optional<QByteArray>& machineField)
{
    if (!machineField)
        return false;
    // At most 256 bytes of the field are looked at, and a single non-ASCII byte rejects it.
    // Padding NULs are trimmed before the comparison, which must match in full: "arm64\0" passes,
    // "arm64e" and "aarch64" do not.
    auto text = systemdetail::strictAscii(machineField->left(256));
    if (!text)
        return false;
    return cal::trimControl(*text) == QLatin1String("arm64");
}

bool SystemInfo::getIsAppleCPU() const
{
    return platform_.host && machineIsArm64(platform_.host->unameMachine());
}

// Reads the isAppleCPU field rather than asking the host again, so construct must set that field
// first. The answer is true unless the processor is Apple's or a USB device with the T2
// controller's product name is found; a missing registry therefore also gives true.
bool SystemInfo::getIsLegacySMC() const
{
    if (isAppleCPU)
        return false;
    if (!platform_.registry)
        return true;
    auto& reg = *platform_.registry;
    for (auto service : reg.servicesMatching(QStringLiteral("IOUSBDevice"))) {
        auto p = reg.properties(service);
        if (!p)
            continue;
        if (auto name = props::text(*p, "USB Product Name"); name && *name == QLatin1String("Apple T2 Controller"))
            return false;
    }
    return true;
}

std::optional<QString> SystemInfo::sysctlString(const platform::SysctlSource& source, const QString& name)
{
    // The mavrel:: prefix is required: inside the class the plain name finds the member functions,
    // and this one would call itself.
    return mavrel::sysctlString(source, name);
}
std::optional<qint64> SystemInfo::sysctlInteger(const platform::SysctlSource& source, const QString& name)
{
    return mavrel::sysctlInt(source, name);
}
std::optional<tolvane::Date> SystemInfo::sysctlDate(const platform::SysctlSource& source, const QString& name)
{
    return mavrel::sysctlTime(source, name);
}
// The overloads without a source read from the process-wide platform context, not from an
// instance's platform_. They dereference the context's sysctl directly, so it must be set.
std::optional<QString> SystemInfo::sysctlString(const QString& name)
{
    return sysctlString(*platform::platformContext()->sysctl, name);
}
std::optional<qint64> SystemInfo::sysctlInteger(const QString& name)
{
    return sysctlInteger(*platform::platformContext()->sysctl, name);
}
std::optional<tolvane::Date> SystemInfo::sysctlDate(const QString& name)
{
    return sysctlDate(*platform::platformContext()->sysctl, name);
}

// A missing source or variable gives an empty string, not an empty optional. Later tests of
// modelIdentifier therefore pass, and the property lists are searched with an empty key.
std::optional<QString> SystemInfo::getModelIdentifier() const
{
    if (!platform_.sysctl)
        return QString();
    return sysctlString(*platform_.sysctl, QStringLiteral("hw.model")).value_or(QString());
}

// MARK: processor name, counts, memory

QString SystemInfo::cleanedCPUName(const QString& brand)
{
    // The order of replacements matters: "CPU " must go before "@ ". "Intel(R) Core(TM) i7-9750H
    // CPU @ 2.60GHz" becomes "Intel Core i7 9750H 2.60 GHz".
    QString s = brand;
    s.replace(QLatin1String("(R)"), QString());
    s.replace(QLatin1String("(TM)"), QString());
    s.replace(QLatin1String("CPU "), QString());
    s.replace(QLatin1String("GHz"), QLatin1String(" GHz"));
    s.replace(u'-', u' ');
    s.replace(QLatin1String("@ "), QString());
    return s;
}

QString SystemInfo::getCPUName() const
{
    if (!platform_.sysctl)
        return QString();
    return cleanedCPUName(sysctlString(*platform_.sysctl, QStringLiteral("machdep.cpu.brand_string")).value_or(QString()));
}

namespace {
// A 4-byte read: the value when the variable is 4 bytes wide, 0 for a narrower value, nothing when the read
// fails (no such variable, or one too wide for the buffer).
std::optional<qint32> fourByteRead(const platform::SysctlSource& source, const QString& name)
{
    auto v = source.read(name);
    if (!v)
        return std::nullopt;
    switch (v->kind) {
    case platform::SysctlValue::Kind::int32:
        return qint32(v->integer);
    case platform::SysctlValue::Kind::string:
        // The terminating NUL counts towards the width, so a text of up to three characters fits
        // in four bytes and gives 0, while four characters need five bytes and give nothing.
        return v->text.size() + 1 <= 4 ? std::optional<qint32>(0) : std::nullopt;
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<qint32> SystemInfo::getCoreNumber() const
{
    return platform_.sysctl ? fourByteRead(*platform_.sysctl, QStringLiteral("hw.ncpu")) : std::nullopt;
}

std::optional<qint32> SystemInfo::getPhysicalCoreNumber() const
{
    return platform_.sysctl ? fourByteRead(*platform_.sysctl, QStringLiteral("hw.physicalcpu")) : std::nullopt;
}

// The number and its text are made from the same reading. A failed read gives 0 with the unknown
// text, so 0 here means "not known".
std::pair<quint64, QString> SystemInfo::getRAMSize() const
{
    std::optional<quint64> bytes;
    if (platform_.sysctl)
        bytes = mavrel::sysctlUInt64(*platform_.sysctl, QStringLiteral("hw.memsize"));
    if (!bytes)
        return {0, texts::generalUnknown()};
    return {*bytes, byteString(*bytes, tolvane::ByteCountFormatter::useAll, tolvane::ByteCountFormatter::CountStyle::memory)};
}

// MARK: operating system and release date

QString SystemInfo::macOSName(qint64 major, qint64 minor)
{
    switch (major) {
    case 10:
        if (minor == 14) return QStringLiteral("Mojave");
        if (minor == 15) return QStringLiteral("Catalina");
        if (minor == 16) return QStringLiteral("Cupertino");
        return texts::generalUnknown();
    case 11: return QStringLiteral("Big Sur");
    case 12: return QStringLiteral("Monterey");
    case 13: return QStringLiteral("Ventura");
    case 14: return QStringLiteral("Sonoma");
    case 15: return QStringLiteral("Sequoia");
    case 26: return QStringLiteral("Tahoe");
    default: return texts::generalUnknown();
    }
}

QString SystemInfo::operatingSystemBuild(const QString& versionString)
{
    // split returns at least one piece even for an empty text, so last() is valid. "Version 14.1
    // (Build 23B74)" leaves "23B74)", and trimming punctuation at both ends gives "23B74".
    QString build = versionString.split(u' ').last();
    qsizetype b = 0, e = build.size();
    while (b < e && build[b].isPunct())
        ++b;
    while (e > b && build[e - 1].isPunct())
        --e;
    return build.mid(b, e - b);
}

QString SystemInfo::getOSVersion() const
{
    if (!platform_.host)
        return texts::generalUnknown();
    const auto& host = *platform_.host;
    const auto pretty = host.linuxPrettyName();
    const auto kernel = host.kernelRelease();
    // Either value marks the host as Linux, so a macOS host must return neither for the code below
    // to be reached.
    if (pretty || kernel) {
        // Linux: the distribution's own name and the kernel.
        QString text = pretty.value_or(QStringLiteral("Linux"));
        if (kernel && !kernel->isEmpty())
            text += QStringLiteral(", Linux ") + *kernel;
        return text;
    }
    const auto v = host.operatingSystemVersion();
    // A patch of zero is left out: 14.1.0 with build 23B74 reads "macOS Sonoma 14.1 (23B74)", and
    // 14.1.2 reads "macOS Sonoma 14.1.2 (23B74)".
    const QString patch = v.patch == 0 ? QString() : QStringLiteral(".") + QString::number(v.patch);
    const QString build = operatingSystemBuild(host.operatingSystemVersionString());
    return QStringLiteral("macOS ") + macOSName(v.major, v.minor) + u' ' + QString::number(v.major) + u'.'
        + QString::number(v.minor) + patch + QStringLiteral(" (") + build + u')';
}

// Looks up modelIdentifier in the bundled release list, so that field must be set first. Any
// failure gives nothing, and construct then shows the unknown text.
std::optional<QDateTime> SystemInfo::getReleaseDate() const
{
    if (!platform_.host)
        return std::nullopt;
    auto list = loadDictionary(platform_.host->bundleResource(QStringLiteral("releases"), QStringLiteral("plist")));
    if (!list || !modelIdentifier)
        return std::nullopt;
    auto text = textFor(*list, *modelIdentifier);
    if (!text)
        return std::nullopt;
    // The locale is fixed because the list's month names are English; the user's locale could fail
    // to parse them.
    const QLocale enUS(QLocale::English, QLocale::UnitedStates);
    const QDate d = enUS.toDate(*text, QStringLiteral("MMMM dd, yyyy"));
    if (!d.isValid())
        return std::nullopt;
    // The fixed format wants the full month name; a short one ("Oct") must not pass.
    if (enUS.toString(d, QStringLiteral("MMMM dd, yyyy")) != *text)
        return std::nullopt;
    // The date stands for local midnight, so the calendar day and year read back from it are those
    // in the list.
    return QDateTime(d, QTime(0, 0), Qt::LocalTime);
}

// MARK: model and names

QString SystemInfo::getModel() const
{
    if (!platform_.host)
        return texts::releaseDateUnknown();
    auto list = loadDictionary(platform_.host->bundleResource(QStringLiteral("models"), QStringLiteral("plist")));
    if (!list || !modelIdentifier)
        return texts::releaseDateUnknown();
    return textFor(*list, *modelIdentifier).value_or(texts::releaseDateUnknown());
}

// Reads the model field, so getModel must have run before getModelName uses this. Other models get
// an empty suffix.
QString SystemInfo::marketingNamesSuffix() const
{
    if (model == QLatin1String("A2442"))
        return QStringLiteral("J314");
    if (model == QLatin1String("A2485"))
        return QStringLiteral("J316");
    return QString();
}

std::optional<platform::RegistryHandle> SystemInfo::armRegistryEntry(const QString& name) const
{
    if (!platform_.registry)
        return std::nullopt;
    return platform_.registry->entryAtPath(QStringLiteral("IOService:/AppleARMPE/") + name);
}

std::optional<QString> SystemInfo::getARMProductName() const
{
    auto entry = armRegistryEntry(QStringLiteral("product"));
    if (!entry)
        return std::nullopt;
    // The registry can be dereferenced here because armRegistryEntry returns nothing when it is
    // null.
    auto p = platform_.registry->properties(*entry);
    if (!p)
        return std::nullopt;
    auto bytes = props::bytes(*p, "product-name");
    if (!bytes)
        return std::nullopt;
    auto text = systemdetail::strictUtf8(*bytes);
    if (!text)
        return std::nullopt;
    return cal::trimControl(*text);
}

std::optional<QString> SystemInfo::getHostName() const
{
    return platform_.host ? platform_.host->localizedHostName() : std::nullopt;
}

// Dereferences platform_.host without a test; getModelName, which calls it, has already checked
// the pointer.
std::optional<QString> SystemInfo::lastResortName() const
{
    // Linux has no marketing-name tables; the firmware's product name is the nearest thing to one, and a
    // better name for the machine than its host name.
    const auto& host = *platform_.host;
    if (host.linuxPrettyName() || host.kernelRelease()) {
        if (auto p = platformExpertProperties()) {
            if (auto bytes = props::bytes(*p, "product-name")) {
                if (auto text = systemdetail::strictUtf8(*bytes); text && !cal::trimControl(*text).isEmpty())
                    return cal::trimControl(*text);
            }
        }
    }
    return host.localizedHostName();
}

// On arm64 the registry's product name is the whole answer, even when it is absent. Otherwise the
// names cached in the user's SystemProfiler preferences are searched, then a system table, and
// lastResortName closes the gaps. It needs serialNumber and model to be set.
std::optional<QString> SystemInfo::getModelName() const
{
    if (!platform_.host)
        return std::nullopt;
    const auto& host = *platform_.host;
    if (machineIsArm64(host.unameMachine()))
        return getARMProductName();

    std::optional<QString> found;
    // Each block below runs only if the ones before it succeeded. Once stop is set, the search
    // ends with lastResortName and the system table is not tried either.
    bool stop = !serialNumber.has_value();
    std::optional<PlistDictionary> prefs;
    std::optional<QString> region;
    const PlistDictionary* names = nullptr;
    if (!stop) {
        prefs = loadDictionary(host.homeDirectory() + QStringLiteral("/Library/Preferences/com.apple.SystemProfiler.plist"));
        stop = !prefs;
    }
    if (!stop) {
        region = host.regionCode();
        stop = !region;
    }
    if (!stop) {
        // names points into prefs, so prefs must stay alive and unchanged while names is in use.
        // One entry that is not a string discards the whole dictionary, so the loops below meet
        // only strings.
        auto it = prefs->find(QStringLiteral("CPU Names"));
        names = it == prefs->end() ? nullptr : it->second.dictionary();
        if (names) {
            for (const auto& [k, v] : *names)
                if (!v.isString()) {
                    names = nullptr;
                    break;
                }
        }
        stop = !names || names->empty();
    }
    if (stop)
        return lastResortName();

    const QString last4 = serialNumber->right(4);
    // Languages are tried in order of preference. With a serial number ending in "WXYZ", language
    // "en" and region "US", the exact key is "WXYZ-en_US". If it is missing, the first key
    // containing "en_US" is taken, before the next language gets its turn.
    for (const QString& language : host.preferredLanguages()) {
        const QString fragment = language + u'_' + *region;
        if (auto it = names->find(last4 + u'-' + fragment); it != names->end()) {
            found = it->second.string();
            break;
        }
        for (const auto& [k, v] : *names) {
            if (k.contains(fragment)) {
                found = v.string();
                break;
            }
        }
        if (found)
            break;
    }
    // Reached only when the preferences held usable names but none fitted a preferred language.
    // The first entry of the table is returned as it is, without the clean-up applied to found.
    if (!found) {
        if (auto language = host.languageCode()) {
            const QString path = host.systemInformationResources() + *language + QStringLiteral(".lproj/SPMarketingNames-")
                + marketingNamesSuffix() + QStringLiteral(".strings");
            if (auto table = loadDictionary(path); table && !table->empty()) {
                if (auto first = table->begin()->second.string())
                    return first;
            }
        }
    }
    if (found) {
        QString name = *found;
        name.remove(QStringLiteral(", two thunderbolt ports"));
        return name;
    }
    return lastResortName();
}

// MARK: construction

SystemInfo::SystemInfo(SystemPlatform platform) : originMap(makeOriginMap()), platform_(std::move(platform)) {}

void SystemInfo::construct()
{
    // Placeholders go in first, so a getter that reads a field before its turn sees a defined
    // value. It would still be the wrong one: serialNumber, for instance, holds the loading text
    // until it is read.
    const QString loading = texts::generalLoading();
    modelIdentifier.reset();
    serialNumber = loading;
    modelName = loading;
    manufactureTimeDescription = loading;
    cpuName = loading;
    osVersion = loading;
    hostName = loading;
    ramSizeString = loading;
    ramSize = 0;
    releaseDate = loading;
    releaseYear = 2010;
    manufactureDate = loading;
    manufactureOrigin = loading;
    isLegacySMC = false;
    coreNumber.reset();
    physicalCoreNumber.reset();
    cpuModel = loading;
    model = loading;
    isAppleCPU = false;
    cpuCores.clear();

    serialNumber = getSerialNumber();
    osVersion = getOSVersion();
    hostName = getHostName();
    cpuName = getCPUName();
    coreNumber = getCoreNumber();
    physicalCoreNumber = getPhysicalCoreNumber();
    cpuModel = (platform_.sysctl ? sysctlString(*platform_.sysctl, QStringLiteral("machdep.cpu.brand_string")) : std::nullopt)
                   .value_or(texts::generalUnknown());
    isAppleCPU = getIsAppleCPU();
    cpuCores = getCPUCores();
    std::tie(ramSize, ramSizeString) = getRAMSize();
    // These steps form a chain: getModel and getReleaseDate look up modelIdentifier, and
    // getModelName needs model for its file suffix and serialNumber for its key. Moving one ahead
    // of what it reads makes it work on a placeholder.
    modelIdentifier = getModelIdentifier();
    model = getModel();
    modelName = getModelName();
    // Without a date the year keeps its default of 2010, so releaseYear alone does not tell
    // whether the date is known.
    if (auto date = getReleaseDate()) {
        releaseYear = date->date().year();
        releaseDate = cal::capitalized(cal::formatDayMonthYear(*date));
    } else {
        releaseDate = texts::releaseDateUnknown();
    }
    manufactureTimeDescription = getManufactureTimeDescription();
    std::tie(manufactureDate, manufactureOrigin) = getManufactureInfo();
    // Must come after isAppleCPU is set above, since the getter returns early on that field.
    isLegacySMC = getIsLegacySMC();
}

std::unique_ptr<SystemInfo> SystemInfo::build(SystemPlatform platform)
{
    // The object is owned from the moment it exists, so an exception thrown by construct does not
    // leak it.
    std::unique_ptr<SystemInfo> info(new SystemInfo(std::move(platform)));
    info->construct();
    return info;
}

// Absent optional values are written as null, so every key is present in the output. An empty text
// stays an empty string, which keeps "read but empty" apart from "absent".
Json SystemInfo::toJson() const
{
    Json j = Json::object();
    auto opt = [&j](const char* key, const std::optional<QString>& v) {
        j[key] = v ? Json(v->toStdString()) : Json(nullptr);
    };
    opt("modelIdentifier", modelIdentifier);
    opt("serialNumber", serialNumber);
    opt("modelName", modelName);
    opt("manufactureTimeDescription", manufactureTimeDescription);
    j["cpuName"] = cpuName.toStdString();
    j["osVersion"] = osVersion.toStdString();
    opt("hostName", hostName);
    j["ramSizeString"] = ramSizeString.toStdString();
    j["ramSize"] = ramSize;
    j["releaseDate"] = releaseDate.toStdString();
    j["releaseYear"] = releaseYear;
    j["manufactureDate"] = manufactureDate.toStdString();
    j["manufactureOrigin"] = manufactureOrigin.toStdString();
    j["isLegacySMC"] = isLegacySMC;
    j["coreNumber"] = coreNumber ? Json(*coreNumber) : Json(nullptr);
    j["physicalCoreNumber"] = physicalCoreNumber ? Json(*physicalCoreNumber) : Json(nullptr);
    j["cpuModel"] = cpuModel.toStdString();
    j["model"] = model.toStdString();
    j["isAppleCPU"] = isAppleCPU;
    Json cores = Json::array();
    for (const auto& c : cpuCores) {
        Json core = {{"model", c.model.toStdString()}, {"kind", CPUCore::rawValue(c.kind).toStdString()},
                     {"name", c.localizedName().toStdString()}};
        // The index is the zero-based one, while the name beside it counts from one: index 0 goes
        // with "#1".
        core["index"] = c.index ? Json(*c.index) : Json(nullptr);
        cores.push_back(core);
    }
    j["cpuCores"] = cores;
    return j;
}

} // namespace mavrel
