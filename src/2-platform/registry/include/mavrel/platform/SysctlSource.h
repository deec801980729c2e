#pragma once
// Kernel variables by name. The Linux source answers the names the program reads, each from its Linux
// counterpart (see LinuxSysctl::knownNames); the fixture source answers from a snapshot. A name with no source
// reads as absent.
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace mavrel::platform {

struct SysctlValue {
    // The width the kernel would hand over: a 4-byte or 8-byte integer, a NUL-terminated text, or a 16-byte
    // time value (signed 64-bit seconds, signed 32-bit microseconds).
    enum class Kind { int32, int64, string, timeval };
    Kind kind = Kind::int64;
    qint64 integer = 0;   // int32 (sign kept) and int64; for timeval the seconds
    qint32 microseconds = 0;
    QByteArray text;      // string, without its terminating NUL

    static SysctlValue int32(qint32 v) { return {Kind::int32, v, 0, {}}; }
    static SysctlValue int64(qint64 v) { return {Kind::int64, v, 0, {}}; }
    static SysctlValue string(const QByteArray& t) { return {Kind::string, 0, 0, t}; }
    static SysctlValue timeval(qint64 seconds, qint32 micros) { return {Kind::timeval, seconds, micros, {}}; }

    // {"int32": n} | {"int64": n} | "text" | {"timeval": [s, us]}; a bare number is int64.
    tolvane::Json toJson() const;
    static std::optional<SysctlValue> fromJson(const tolvane::Json& j);
};

class SysctlSource {
public:
    virtual ~SysctlSource() = default;
    virtual std::optional<SysctlValue> read(const QString& name) const = 0;
    // The names this source can answer (some may still be absent on a given machine).
    virtual QStringList knownNames() const = 0;
};

// The Linux mapping. Reads only files under its root (procfs, sysfs), so a fixture tree describes a whole machine.
class LinuxSysctl final : public SysctlSource {
public:
    explicit LinuxSysctl(SystemRoot root);
    std::optional<SysctlValue> read(const QString& name) const override;
    QStringList knownNames() const override;

private:
    SystemRoot root_;
};

class FixtureSysctl final : public SysctlSource {
public:
    explicit FixtureSysctl(std::map<QString, SysctlValue> values) : values_(std::move(values)) {}
    // A JSON object name → value (SysctlValue::toJson layout); malformed values throw CodingError.
    static std::shared_ptr<FixtureSysctl> fromJson(const tolvane::Json& object);
    std::optional<SysctlValue> read(const QString& name) const override;
    QStringList knownNames() const override;

private:
    std::map<QString, SysctlValue> values_;
};

} // namespace mavrel::platform
