#include "mavrel/system/SystemSummary.h"

#include "SystemInternal.h"

#include "mavrel/Sysctl.h"

#include <QHash>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
namespace strict = systemdetail::strict;

// MARK: device type

const std::array<DeviceType, 9>& deviceType::allCases()
{
    static const std::array<DeviceType, 9> all{DeviceType::macBook, DeviceType::macBookWithNotch, DeviceType::macMini,
                                                DeviceType::macStudio, DeviceType::iMac, DeviceType::macPro,
                                                DeviceType::macPro2013, DeviceType::macPro2019, DeviceType::unknown};
    return all;
}

QString deviceType::rawValue(DeviceType t)
{
    switch (t) {
    case DeviceType::macBook: return QStringLiteral("com.apple.mac.laptop");
    case DeviceType::macBookWithNotch: return QStringLiteral("com.apple.mac.notched-laptop");
    case DeviceType::macMini: return QStringLiteral("com.apple.macmini");
    case DeviceType::macStudio: return QStringLiteral("com.apple.macstudio");
    case DeviceType::iMac: return QStringLiteral("com.apple.imac");
    case DeviceType::macPro: return QStringLiteral("com.apple.macpro");
    case DeviceType::macPro2013: return QStringLiteral("com.apple.macpro-cylinder");
    case DeviceType::macPro2019: return QStringLiteral("com.apple.macpro-2019");
    case DeviceType::unknown: return QStringLiteral("unknown");
    }
    return {};
}

std::optional<DeviceType> deviceType::fromRawValue(const QString& raw)
{
    for (auto t : allCases())
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

bool deviceType::isPortable(DeviceType t)
{
    return t == DeviceType::macBook || t == DeviceType::macBookWithNotch;
}

DeviceTypeTable::DeviceTypeTable()
{
    const QString laptop = deviceType::rawValue(DeviceType::macBook);
    const QString notched = deviceType::rawValue(DeviceType::macBookWithNotch);
    const QString mini = deviceType::rawValue(DeviceType::macMini);
    const QString studio = deviceType::rawValue(DeviceType::macStudio);
    const QString imac = deviceType::rawValue(DeviceType::iMac);
    const QString pro = deviceType::rawValue(DeviceType::macPro);
    const QString cylinder = deviceType::rawValue(DeviceType::macPro2013);
    const QString pro2019 = deviceType::rawValue(DeviceType::macPro2019);
    const QString mac = QStringLiteral("com.apple.mac");

    // Identifiers whose family name does not tell the kind.
    for (const char* id : {"MacBookPro18,1", "MacBookPro18,2", "MacBookPro18,3", "MacBookPro18,4", "Mac14,2", "Mac14,5",
                           "Mac14,6", "Mac14,9", "Mac14,10", "Mac14,15", "Mac15,3", "Mac15,6", "Mac15,7", "Mac15,8",
                           "Mac15,9", "Mac15,10", "Mac15,11", "Mac15,12", "Mac15,13"})
        exact_.push_back({QString::fromLatin1(id), notched});
    for (const char* id : {"Mac14,3", "Mac14,12"})
        exact_.push_back({QString::fromLatin1(id), mini});
    for (const char* id : {"Mac13,1", "Mac13,2", "Mac14,13", "Mac14,14"})
        exact_.push_back({QString::fromLatin1(id), studio});
    exact_.push_back({QStringLiteral("Mac14,8"), pro});

    prefixes_ = {
        {QStringLiteral("MacBook"), laptop}, // MacBook, MacBookAir, MacBookPro
        {QStringLiteral("Macmini"), mini},
        {QStringLiteral("iMac"), imac},      // iMac, iMacPro
        {QStringLiteral("MacPro6,"), cylinder},
        {QStringLiteral("MacPro7,"), pro2019},
        {QStringLiteral("MacPro"), pro},
    };
    parents_[notched] = {laptop, mac};
    parents_[laptop] = {mac};
    parents_[mini] = {mac};
    parents_[studio] = {mac};
    parents_[imac] = {mac};
    parents_[pro] = {mac};
    parents_[cylinder] = {mac};
    parents_[pro2019] = {mac};
    parents_[mac] = {};
}

const DeviceTypeTable& DeviceTypeTable::standard()
{
    static const DeviceTypeTable table;
    return table;
}

std::optional<QString> DeviceTypeTable::typeForModelCode(const QString& id) const
{
    for (const auto& e : exact_)
        if (e.prefix == id)
            return e.type;
    for (const auto& p : prefixes_)
        if (id.startsWith(p.prefix))
            return p.type;
    return std::nullopt;
}

bool DeviceTypeTable::isDeclared(const QString& type) const
{
    return parents_.count(type) > 0;
}

bool DeviceTypeTable::conforms(const QString& type, const QString& to) const
{
    if (type == to)
        return true;
    auto it = parents_.find(type);
    if (it == parents_.end())
        return false;
    for (const auto& parent : it->second)
        if (conforms(parent, to))
            return true;
    return false;
}

DeviceType deviceType::fromModelIdentifier(const std::optional<QString>& id)
{
    if (!id)
        return DeviceType::unknown;
    const auto& table = DeviceTypeTable::standard();
    auto type = table.typeForModelCode(*id);
    if (!type)
        return DeviceType::unknown;
    for (auto t : allCases()) {
        if (t == DeviceType::unknown)
            continue;
        const QString declared = rawValue(t);
        if (!table.isDeclared(declared))
            continue;
        if (table.conforms(*type, declared))
            return t;
    }
    return DeviceType::unknown;
}

DeviceType deviceType::fromChassisType(qint64 chassis)
{
    switch (chassis) {
    case 8:  // portable
    case 9:  // laptop
    case 10: // notebook
    case 14: // sub notebook
    case 31: // convertible
    case 32: // detachable
        return DeviceType::macBook;
    case 13: // all in one
        return DeviceType::iMac;
    case 35: // mini PC
        return DeviceType::macMini;
    default:
        return DeviceType::unknown;
    }
}

DeviceType deviceType::fromModelIdentifier(const std::optional<QString>& id, std::optional<qint64> chassis)
{
    const DeviceType t = fromModelIdentifier(id);
    if (t != DeviceType::unknown || !chassis)
        return t;
    return fromChassisType(*chassis);
}

void to_json(Json& j, DeviceType t) { j = deviceType::rawValue(t).toStdString(); }
void from_json(const Json& j, DeviceType& t)
{
    const QString raw = strict::toText(j, "deviceType");
    auto v = deviceType::fromRawValue(raw);
    if (!v)
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize DeviceType from invalid String value " + raw.toStdString());
    t = *v;
}

namespace kit {

// MARK: reading

SystemInfo SystemInfo::read(const SystemPlatform& platform)
{
    SystemInfo s;
    static const platform::FixtureSysctl none({});
    const platform::SysctlSource& src = platform.sysctl ? *platform.sysctl : static_cast<const platform::SysctlSource&>(none);
    s.isARM = mavrel::sysctlInt32(src, QStringLiteral("hw.cputype")).value_or(0) == cpuTypeARM64;
    s.cpuName = mavrel::sysctlString(src, QStringLiteral("machdep.cpu.brand_string")).value_or(QString());
    s.logicalCores = mavrel::sysctlInt(src, QStringLiteral("hw.ncpu")).value_or(0);
    s.physicalCores = mavrel::sysctlInt(src, QStringLiteral("hw.physicalcpu")).value_or(0);
    s.modelIdentifier = mavrel::sysctlString(src, QStringLiteral("hw.model"));
    s.cpuFamily = mavrel::sysctlUInt64(src, QStringLiteral("hw.cpufamily")).value_or(0);
    const qint64 count = mavrel::sysctlInt(src, QStringLiteral("hw.nperflevels")).value_or(2);
    for (qint64 i = 0; i < count && i < 64; ++i) {
        const QString prefix = QStringLiteral("hw.perflevel") + QString::number(i);
        auto name = mavrel::sysctlString(src, prefix + QStringLiteral(".name"));
        if (!name)
            continue;
        auto physical = mavrel::sysctlInt(src, prefix + QStringLiteral(".physicalcpu"));
        if (!physical)
            continue;
        auto logical = mavrel::sysctlInt(src, prefix + QStringLiteral(".logicalcpu"));
        if (!logical)
            continue;
        s.performanceLevels.push_back({*name, *physical, *logical});
    }
    std::optional<QString> computer = platform.host ? platform.host->computerName() : std::nullopt;
    if (!computer && platform.host)
        computer = platform.host->localizedHostName();
    s.computerName = computer.value_or(QStringLiteral("Unknown"));

    std::optional<qint64> chassis;
    if (platform.registry) {
        auto services = platform.registry->servicesMatching(QStringLiteral("IOPlatformExpertDevice"));
        if (!services.empty())
            if (auto p = platform.registry->properties(services.front()))
                chassis = systemdetail::props::integer(*p, "chassis-type");
    }
    s.deviceType = deviceType::fromModelIdentifier(s.modelIdentifier, chassis);
    return s;
}

// MARK: coding and hashing

void to_json(Json& j, const PerformanceLevel& v)
{
    j = Json{{"name", v.name}, {"physicalCores", v.physicalCores}, {"logicalCores", v.logicalCores}};
}

void from_json(const Json& j, PerformanceLevel& v)
{
    strict::required(j, "name", v.name);
    strict::required(j, "physicalCores", v.physicalCores);
    strict::required(j, "logicalCores", v.logicalCores);
}

void to_json(Json& j, const SystemInfo& v)
{
    j = Json::object();
    j["isARM"] = v.isARM;
    j["cpuName"] = v.cpuName;
    j["logicalCores"] = v.logicalCores;
    j["physicalCores"] = v.physicalCores;
    tolvane::coding::encodeIfPresent(j, "modelIdentifier", v.modelIdentifier);
    j["cpuFamily"] = v.cpuFamily;
    Json levels = Json::array();
    for (const auto& l : v.performanceLevels)
        levels.push_back(l);
    j["performanceLevels"] = levels;
    j["computerName"] = v.computerName;
    j["deviceType"] = v.deviceType;
}

void from_json(const Json& j, SystemInfo& v)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode a keyed record for SystemInfo");
    SystemInfo out;
    strict::required(j, "isARM", out.isARM);
    strict::required(j, "cpuName", out.cpuName);
    strict::required(j, "logicalCores", out.logicalCores);
    strict::required(j, "physicalCores", out.physicalCores);
    strict::optional(j, "modelIdentifier", out.modelIdentifier);
    strict::required(j, "cpuFamily", out.cpuFamily);
    const Json& levels = tolvane::coding::require(j, "performanceLevels");
    if (!levels.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"performanceLevels\"");
    for (const auto& l : levels) {
        PerformanceLevel level;
        from_json(l, level);
        out.performanceLevels.push_back(level);
    }
    strict::required(j, "computerName", out.computerName);
    from_json(tolvane::coding::require(j, "deviceType"), out.deviceType);
    v = std::move(out);
}

size_t qHash(const PerformanceLevel& v, size_t seed)
{
    return ::qHashMulti(seed, v.name, v.physicalCores, v.logicalCores);
}

size_t qHash(const SystemInfo& v, size_t seed)
{
    size_t h = ::qHashMulti(seed, v.isARM, v.cpuName, v.logicalCores, v.physicalCores, v.modelIdentifier.has_value(),
                            v.modelIdentifier.value_or(QString()), v.cpuFamily);
    h = ::qHashMulti(h, quint64(v.performanceLevels.size()));
    for (const auto& l : v.performanceLevels)
        h = qHash(l, h);
    return ::qHashMulti(h, v.computerName, deviceType::rawValue(v.deviceType));
}

} // namespace kit
} // namespace mavrel
