#pragma once
// The small fixed summary of the machine that parts of the program need without the full description:
// processor facts, performance levels, computer name and the kind of device.
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Json.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace mavrel {

enum class DeviceType { macBook, macBookWithNotch, macMini, macStudio, iMac, macPro, macPro2013, macPro2019, unknown };

namespace deviceType {
QString rawValue(DeviceType t);
std::optional<DeviceType> fromRawValue(const QString& raw);
const std::array<DeviceType, 9>& allCases();
bool isPortable(DeviceType t);
// The kind of a model identifier through the type table (first case in declaration order whose type the
// model's type conforms to); unknown when there is no identifier or the table does not know it.
DeviceType fromModelIdentifier(const std::optional<QString>& modelIdentifier);
// As above; when that gives unknown, the firmware's chassis type (SMBIOS numbering) decides.
DeviceType fromModelIdentifier(const std::optional<QString>& modelIdentifier, std::optional<qint64> chassisType);
DeviceType fromChassisType(qint64 chassisType);
} // namespace deviceType

void to_json(tolvane::Json& j, DeviceType t);
void from_json(const tolvane::Json& j, DeviceType& t);

// The type table standing in for the system's type registry: device-model codes to types, and conformance.
class DeviceTypeTable {
public:
    static const DeviceTypeTable& standard();
    // The type carrying the model identifier as a device-model code; none when unknown.
    std::optional<QString> typeForModelCode(const QString& modelIdentifier) const;
    bool isDeclared(const QString& typeIdentifier) const;
    bool conforms(const QString& type, const QString& to) const;

private:
    DeviceTypeTable();
    struct Prefix {
        QString prefix;
        QString type;
    };
    std::vector<Prefix> exact_;
    std::vector<Prefix> prefixes_;
    std::map<QString, QStringList> parents_;
};

namespace kit {

struct PerformanceLevel {
    QString name;
    qint64 physicalCores = 0;
    qint64 logicalCores = 0;
    bool operator==(const PerformanceLevel&) const = default;
};

struct SystemInfo {
    bool isARM = false;
    QString cpuName;
    qint64 logicalCores = 0;
    qint64 physicalCores = 0;
    std::optional<QString> modelIdentifier;
    quint64 cpuFamily = 0;
    std::vector<PerformanceLevel> performanceLevels;
    QString computerName;
    DeviceType deviceType = DeviceType::unknown;
    bool operator==(const SystemInfo&) const = default;

    static SystemInfo read(const SystemPlatform& platform);
};

void to_json(tolvane::Json& j, const PerformanceLevel& v);
void from_json(const tolvane::Json& j, PerformanceLevel& v);
void to_json(tolvane::Json& j, const SystemInfo& v);
void from_json(const tolvane::Json& j, SystemInfo& v);
size_t qHash(const PerformanceLevel& v, size_t seed = 0);
size_t qHash(const SystemInfo& v, size_t seed = 0);

} // namespace kit
} // namespace mavrel
