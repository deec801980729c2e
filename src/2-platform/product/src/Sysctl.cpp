/*
 * Reads typed values from a sysctl source and builds the machine facts that System reports. The
 * overloads taking a source do the conversion, and those taking just a name forward to them with
 * the source installed in the platform context. A missing name or an unsuitable kind gives
 * nullopt. System's getters go through fact(), which reads all facts in one pass and keeps them,
 * under a mutex, until a different source is installed.
 */
#include "mavrel/Sysctl.h"

#include "mavrel/platform/PlatformContext.h"

#include <mutex>

namespace mavrel {

using platform::SysctlSource;
using platform::SysctlValue;

std::optional<qint64> sysctlInt(const SysctlSource& source, const QString& name)
{
    auto v = source.read(name);
    if (!v)
        return std::nullopt;
    switch (v->kind) {
    // Widened without sign extension: a stored -1 reads as 4294967295 here, while sysctlInt32()
    // returns -1.
    case SysctlValue::Kind::int32: return qint64(quint32(qint32(v->integer))); // the upper half stays zero
    case SysctlValue::Kind::int64: return v->integer;
    default: return std::nullopt; // does not fit 8 bytes / not a number
    }
}

// Reinterprets the bits of sysctlInt(): an int64 of -1 becomes 2^64 - 1, whereas an int32 arrives
// already zero-extended.
std::optional<quint64> sysctlUInt(const SysctlSource& source, const QString& name)
{
    auto v = sysctlInt(source, name);
    return v ? std::optional<quint64>(quint64(*v)) : std::nullopt;
}

std::optional<quint64> sysctlUInt64(const SysctlSource& source, const QString& name) { return sysctlUInt(source, name); }

// Strict about width: an int64 value gives nullopt even if the number would fit 32 bits.
std::optional<qint32> sysctlInt32(const SysctlSource& source, const QString& name)
{
    auto v = source.read(name);
    if (!v || v->kind != SysctlValue::Kind::int32)
        return std::nullopt;
    return qint32(v->integer);
}

std::optional<QString> sysctlString(const SysctlSource& source, const QString& name)
{
    auto v = source.read(name);
    if (!v || v->kind != SysctlValue::Kind::string)
        return std::nullopt;
    QByteArray bytes = v->text;
    // A QByteArray can hold bytes past a NUL, and fromUtf8 would carry them into the result, so
    // the text is cut there first.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

std::optional<tolvane::Date> sysctlTime(const SysctlSource& source, const QString& name)
{
    auto v = source.read(name);
    if (!v || v->kind != SysctlValue::Kind::timeval)
        return std::nullopt;
    // Whole seconds plus a fraction: 1500 s and 250000 µs give 1500.25.
    return tolvane::Date::fromUnix(double(v->integer) + double(v->microseconds) / 1'000'000.0);
}

namespace {
std::shared_ptr<const SysctlSource> installedSysctl() { return platform::platformContext()->sysctl; }
} // namespace

// The temporary shared pointer lives until the full expression ends, so the source outlives the
// read even if another one is installed meanwhile.
std::optional<qint64> sysctlInt(const QString& name) { return sysctlInt(*installedSysctl(), name); }
std::optional<quint64> sysctlUInt(const QString& name) { return sysctlUInt(*installedSysctl(), name); }
std::optional<quint64> sysctlUInt64(const QString& name) { return sysctlUInt64(*installedSysctl(), name); }
std::optional<qint32> sysctlInt32(const QString& name) { return sysctlInt32(*installedSysctl(), name); }
std::optional<QString> sysctlString(const QString& name) { return sysctlString(*installedSysctl(), name); }
std::optional<tolvane::Date> sysctlTime(const QString& name) { return sysctlTime(*installedSysctl(), name); }

// ---- System ------------------------------------------------------------------------------------------------

std::vector<System::PerformanceLevel> System::readPerformanceLevels(const SysctlSource& source)
{
    std::vector<PerformanceLevel> out;
    // Without a count, levels 0 and 1 are still probed; those that do not exist drop out below.
    const qint64 count = sysctlInt(source, QStringLiteral("hw.nperflevels")).value_or(2);
    for (qint64 i = 0; i < count; ++i) {
        const QString prefix = QStringLiteral("hw.perflevel") + QString::number(i);
        auto name = sysctlString(source, prefix + QStringLiteral(".name"));
        // A level missing its name or either count is skipped whole, so a position in the result
        // is not necessarily the sysctl level number: if level 0 has no name, level 1 comes first.
        if (!name || name->isEmpty())
            continue;
        auto physical = sysctlInt(source, prefix + QStringLiteral(".physicalcpu"));
        if (!physical)
            continue;
        auto logical = sysctlInt(source, prefix + QStringLiteral(".logicalcpu"));
        if (!logical)
            continue;
        out.push_back({*name, *physical, *logical});
    }
    return out;
}

System::Facts System::read(const SysctlSource& source)
{
    Facts f;
    // An absent value compares unequal to the constant, so a source without this name reads as not
    // ARM.
    f.isARM = sysctlInt32(source, QStringLiteral("hw.cputype")) == cpuTypeARM64;
    f.cpuName = sysctlString(source, QStringLiteral("machdep.cpu.brand_string")).value_or(QString());
    f.logicalCores = sysctlInt32(source, QStringLiteral("hw.ncpu")).value_or(0);
    f.physicalCores = sysctlInt32(source, QStringLiteral("hw.physicalcpu")).value_or(0);
    f.ramSizeBytes = sysctlUInt64(source, QStringLiteral("hw.memsize")).value_or(0);
    f.modelIdentifier = sysctlString(source, QStringLiteral("hw.model")).value_or(QString());
    // Read through the zero-extending path, so a 32-bit identifier with its top bit set stays a
    // positive 32-bit number.
    f.cpuFamily = sysctlUInt64(source, QStringLiteral("hw.cpufamily")).value_or(0);
    f.performanceLevels = readPerformanceLevels(source);
    return f;
}

namespace {
// The facts of the installed sysctl source, read once per source: installing another machine reaches them.
struct Once {
    std::mutex mutex;
    // Owning the source keeps its address from being reused, which makes the pointer comparison in
    // fact() a reliable test for a changed source.
    std::shared_ptr<const SysctlSource> source;
    System::Facts facts;
    std::optional<bool> isARMOverride;
};
Once& once()
{
    // Allocated once and not deleted, so the getters still work while static objects are being
    // destroyed.
    static Once* o = new Once;
    return *o;
}
template <class T>
T fact(T System::Facts::*member)
{
    auto source = installedSysctl();
    auto& o = once();
    // Held during the read, so concurrent callers wait for complete facts. The mutex is not
    // recursive: a source's read() must not call the System getters.
    std::lock_guard lock(o.mutex);
    if (o.source != source) {
        o.facts = System::read(*source);
        // Recorded after the read succeeds; if the read throws, the old source stays recorded and
        // the next call tries again.
        o.source = std::move(source);
    }
    // The copy is made before the lock is released, so callers hold no reference into the shared
    // facts.
    return o.facts.*member;
}
} // namespace

bool System::isARM()
{
    {
        // This scope must end before fact() is called, because fact() locks the same mutex.
        auto& o = once();
        std::lock_guard lock(o.mutex);
        if (o.isARMOverride)
            return *o.isARMOverride;
    }
    return fact(&Facts::isARM);
}

// The override takes precedence over the facts of whichever source is installed, and it stays in
// force when the source changes.
void System::setIsARM(bool value)
{
    auto& o = once();
    std::lock_guard lock(o.mutex);
    o.isARMOverride = value;
}

QString System::cpuName() { return fact(&Facts::cpuName); }
qint64 System::logicalCores() { return fact(&Facts::logicalCores); }
qint64 System::physicalCores() { return fact(&Facts::physicalCores); }
quint64 System::ramSizeBytes() { return fact(&Facts::ramSizeBytes); }
QString System::modelIdentifier() { return fact(&Facts::modelIdentifier); }
quint64 System::cpuFamily() { return fact(&Facts::cpuFamily); }
std::vector<System::PerformanceLevel> System::performanceLevels() { return fact(&Facts::performanceLevels); }

} // namespace mavrel
