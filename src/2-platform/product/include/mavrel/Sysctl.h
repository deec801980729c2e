#pragma once
// Kernel variables by name, with the buffer semantics callers rely on, and `System`, machine facts read once.
// On Linux each name maps to its counterpart (see platform::LinuxSysctl); a name without one reads as none.
// Each function has an overload over an explicit source; the plain ones read the installed source
// (mavrel/platform/PlatformContext.h).
#include "mavrel/platform/SysctlSource.h"
#include "tolvane/Json.h"

#include <QString>

#include <optional>
#include <vector>

namespace mavrel {

// 8-byte zeroed buffer: a 4-byte variable arrives zero-extended. Text and time values give none.
std::optional<qint64> sysctlInt(const QString& name);
std::optional<quint64> sysctlUInt(const QString& name);
std::optional<quint64> sysctlUInt64(const QString& name);
// 4-byte buffer: only 4-byte variables fit.
std::optional<qint32> sysctlInt32(const QString& name);
// Text up to the first NUL (UTF-8, invalid sequences replaced); an empty value gives the empty text.
std::optional<QString> sysctlString(const QString& name);
// A time value: seconds plus microseconds / 1,000,000 after 1970-01-01.
std::optional<tolvane::Date> sysctlTime(const QString& name);

std::optional<qint64> sysctlInt(const platform::SysctlSource& source, const QString& name);
std::optional<quint64> sysctlUInt(const platform::SysctlSource& source, const QString& name);
std::optional<quint64> sysctlUInt64(const platform::SysctlSource& source, const QString& name);
std::optional<qint32> sysctlInt32(const platform::SysctlSource& source, const QString& name);
std::optional<QString> sysctlString(const platform::SysctlSource& source, const QString& name);
std::optional<tolvane::Date> sysctlTime(const platform::SysctlSource& source, const QString& name);

// Machine facts, read once per installed sysctl source (thread-safe) and kept.
class System {
public:
    struct PerformanceLevel {
        QString name;
        qint64 physicalCores = 0;
        qint64 logicalCores = 0;
        bool operator==(const PerformanceLevel&) const = default;
    };

    // "hw.cputype" read as 32 bits equals 0x0100000C (64-bit ARM); writable.
    static bool isARM();
    static void setIsARM(bool value);
    static QString cpuName();          // "machdep.cpu.brand_string"; empty when unreadable
    static qint64 logicalCores();      // "hw.ncpu" as 32 bits; 0
    static qint64 physicalCores();     // "hw.physicalcpu" as 32 bits; 0
    static quint64 ramSizeBytes();     // "hw.memsize"; 0
    static QString modelIdentifier();  // "hw.model"; empty when unreadable
    static quint64 cpuFamily();        // "hw.cpufamily"; 0
    static std::vector<PerformanceLevel> performanceLevels();

    // The same facts read now from a given source, without caching (what the once-values are built from).
    struct Facts {
        bool isARM = false;
        QString cpuName;
        qint64 logicalCores = 0;
        qint64 physicalCores = 0;
        quint64 ramSizeBytes = 0;
        QString modelIdentifier;
        quint64 cpuFamily = 0;
        std::vector<PerformanceLevel> performanceLevels;
    };
    static Facts read(const platform::SysctlSource& source);
    static std::vector<PerformanceLevel> readPerformanceLevels(const platform::SysctlSource& source);
};

inline constexpr qint32 cpuTypeARM64 = 0x0100000C;

} // namespace mavrel
