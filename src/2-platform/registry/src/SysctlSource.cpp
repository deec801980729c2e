#include "mavrel/platform/SysctlSource.h"

#include "mavrel/platform/LinuxRegistry.h"
#include "mavrel/platform/SysFs.h"
#include "tolvane/Log.h"

#include <QFile>

#include <sys/utsname.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <set>

namespace mavrel::platform {

using tolvane::CodingError;
using tolvane::Json;
namespace fs = sysfs;

// ---- value coding ------------------------------------------------------------------------------------------

Json SysctlValue::toJson() const
{
    switch (kind) {
    case Kind::int32: return Json{{"int32", integer}};
    case Kind::int64: return Json{{"int64", integer}};
    case Kind::string: return text.toStdString();
    case Kind::timeval: return Json{{"timeval", Json::array({integer, microseconds})}};
    }
    return nullptr;
}

std::optional<SysctlValue> SysctlValue::fromJson(const Json& j)
{
    if (j.is_string())
        return string(QByteArray::fromStdString(j.get<std::string>()));
    if (j.is_number_integer())
        return int64(j.get<qint64>());
    if (j.is_object() && j.size() == 1) {
        if (j.contains("int32") && j.at("int32").is_number_integer()) {
            const qint64 v = j.at("int32").get<qint64>();
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
                return std::nullopt;
            return int32(qint32(quint32(v)));
        }
        if (j.contains("int64") && j.at("int64").is_number_integer())
            return int64(j.at("int64").get<qint64>());
        if (j.contains("timeval") && j.at("timeval").is_array() && j.at("timeval").size() == 2
            && j.at("timeval")[0].is_number_integer() && j.at("timeval")[1].is_number_integer())
            return timeval(j.at("timeval")[0].get<qint64>(), j.at("timeval")[1].get<qint32>());
    }
    return std::nullopt;
}

// ---- fixture -----------------------------------------------------------------------------------------------

std::shared_ptr<FixtureSysctl> FixtureSysctl::fromJson(const Json& object)
{
    if (!object.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "sysctl values must be an object");
    std::map<QString, SysctlValue> values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto v = SysctlValue::fromJson(it.value());
        if (!v)
            throw CodingError(CodingError::Kind::typeMismatch, "Malformed sysctl value for " + it.key());
        values.emplace(QString::fromStdString(it.key()), *v);
    }
    return std::make_shared<FixtureSysctl>(std::move(values));
}

std::optional<SysctlValue> FixtureSysctl::read(const QString& name) const
{
    auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

QStringList FixtureSysctl::knownNames() const
{
    QStringList out;
    for (const auto& [k, v] : values_)
        out.append(k);
    return out;
}

// ---- Linux -------------------------------------------------------------------------------------------------

// The machine name: procfs first (works inside a fixture root), uname() on the real machine.
QString machineArchitecture(const SystemRoot& root)
{
    if (auto arch = fs::readText(root, QStringLiteral("/proc/sys/kernel/arch")); arch && !arch->isEmpty())
        return *arch;
    if (root.isRealMachine()) {
        struct utsname u {};
        if (uname(&u) == 0)
            return QString::fromLatin1(u.machine);
    }
    return {};
}

namespace {

std::optional<QString> unameField(const SystemRoot& root, const char* procFile, int field)
{
    if (auto t = fs::readText(root, QStringLiteral("/proc/sys/kernel/") + QLatin1String(procFile)); t && !t->isEmpty())
        return *t;
    if (root.isRealMachine()) {
        struct utsname u {};
        if (uname(&u) != 0)
            return std::nullopt;
        const char* fields[] = {u.sysname, u.nodename, u.release, u.version, u.machine};
        return QString::fromUtf8(fields[field]);
    }
    return std::nullopt;
}

// Fields of the first processor block of /proc/cpuinfo.
std::map<QString, QString> cpuInfo(const SystemRoot& root)
{
    std::map<QString, QString> out;
    auto bytes = fs::readBytes(root, QStringLiteral("/proc/cpuinfo"), 16 * fs::defaultMaxBytes);
    if (!bytes)
        return out;
    for (const QString& line : QString::fromUtf8(*bytes).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1Char(':'));
        if (at <= 0)
            continue;
        const QString key = line.left(at).trimmed();
        if (!out.count(key))
            out.emplace(key, line.mid(at + 1).trimmed());
    }
    return out;
}

std::optional<quint64> memoryFromBlocks(const SystemRoot& root)
{
    const QString dir = QStringLiteral("/sys/devices/system/memory");
    auto blockText = fs::readText(root, dir + QStringLiteral("/block_size_bytes"));
    if (!blockText)
        return std::nullopt;
    bool ok = false;
    const quint64 blockSize = blockText->toULongLong(&ok, 16);
    if (!ok || blockSize == 0)
        return std::nullopt;
    quint64 blocks = 0;
    for (const QString& entry : fs::listDir(root, dir)) {
        if (!entry.startsWith(QLatin1String("memory")))
            continue;
        bool isNumber = false;
        entry.mid(6).toULongLong(&isNumber);
        if (!isNumber)
            continue;
        const QString base = dir + QLatin1Char('/') + entry;
        if (auto state = fs::readText(root, base + QStringLiteral("/state"))) {
            if (*state != QLatin1String("online"))
                continue;
        } else if (auto online = fs::readInt(root, base + QStringLiteral("/online")); online && *online == 0) {
            continue;
        }
        ++blocks;
    }
    if (blocks == 0 || blocks > std::numeric_limits<quint64>::max() / blockSize)
        return std::nullopt;
    return blocks * blockSize;
}

std::optional<quint64> memoryFromMeminfo(const SystemRoot& root)
{
    const auto values = fs::readKeyValues(root, QStringLiteral("/proc/meminfo"), QLatin1Char(':'));
    auto it = values.find(QStringLiteral("MemTotal"));
    if (it == values.end())
        return std::nullopt;
    QString v = it->second;
    v.remove(QStringLiteral("kB"));
    auto kb = fs::parseUInt(v);
    if (!kb || *kb > std::numeric_limits<quint64>::max() / 1024)
        return std::nullopt;
    return *kb * 1024;
}

// A cache of cpu0 by level and type ("Data", "Instruction", "Unified").
std::optional<quint64> cacheSize(const SystemRoot& root, int level, const QStringList& types)
{
    const QString dir = QStringLiteral("/sys/devices/system/cpu/cpu0/cache");
    for (const QString& entry : fs::listDir(root, dir)) {
        if (!entry.startsWith(QLatin1String("index")))
            continue;
        const QString base = dir + QLatin1Char('/') + entry;
        auto l = fs::readInt(root, base + QStringLiteral("/level"));
        auto t = fs::readText(root, base + QStringLiteral("/type"));
        if (!l || *l != level || !t || !types.contains(*t))
            continue;
        if (auto size = fs::readText(root, base + QStringLiteral("/size")))
            return fs::parseSize(*size);
    }
    return std::nullopt;
}

std::optional<qint64> cacheLineSize(const SystemRoot& root)
{
    const QString dir = QStringLiteral("/sys/devices/system/cpu/cpu0/cache");
    for (const QString& entry : fs::listDir(root, dir))
        if (entry.startsWith(QLatin1String("index")))
            if (auto v = fs::readInt(root, dir + QLatin1Char('/') + entry + QStringLiteral("/coherency_line_size")))
                return v;
    return std::nullopt;
}

std::optional<qint32> cpuType(const QString& arch)
{
    // The processor-type codes of the other system: 64-bit ARM, x86-64, x86, 32-bit ARM.
    if (arch == QLatin1String("aarch64") || arch == QLatin1String("arm64"))
        return 0x0100000C;
    if (arch == QLatin1String("x86_64") || arch == QLatin1String("amd64"))
        return 0x01000007;
    if (arch == QLatin1String("i386") || arch == QLatin1String("i486") || arch == QLatin1String("i586")
        || arch == QLatin1String("i686"))
        return 7;
    if (arch.startsWith(QLatin1String("armv")) || arch == QLatin1String("arm"))
        return 12;
    return std::nullopt;
}

// The processor's nominal clock in hertz: the driver's base frequency, else its highest (both in kHz).
std::optional<quint64> nominalCpuFrequency(const SystemRoot& root)
{
    for (const char* file : {"base_frequency", "cpuinfo_max_freq"})
        if (auto khz = fs::readUInt(root, QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/") + QLatin1String(file)); khz && *khz > 0)
            return *khz * 1000;
    return std::nullopt;
}

std::optional<QString> brandString(const SystemRoot& root)
{
    const auto info = cpuInfo(root);
    for (const char* key : {"model name", "Model Name", "cpu model", "Processor"}) {
        auto it = info.find(QLatin1String(key));
        if (it != info.end() && !it->second.isEmpty())
            return it->second;
    }
    // ARM without a model name: the device tree's compatible text of the first processor.
    if (auto bytes = fs::readBytes(root, QStringLiteral("/sys/devices/system/cpu/cpu0/of_node/compatible"))) {
        const QString first = QString::fromUtf8(bytes->left(bytes->indexOf('\0') >= 0 ? bytes->indexOf('\0') : bytes->size()));
        if (!first.isEmpty())
            return first;
    }
    return std::nullopt;
}

std::optional<QString> hardwareModel(const SystemRoot& root)
{
    if (auto bytes = fs::readBytes(root, QStringLiteral("/proc/device-tree/model"))) {
        const qsizetype nul = bytes->indexOf('\0');
        const QString model = QString::fromUtf8(nul >= 0 ? bytes->left(nul) : *bytes).trimmed();
        if (!model.isEmpty())
            return model;
    }
    if (auto product = fs::readText(root, QStringLiteral("/sys/class/dmi/id/product_name")); product && !product->isEmpty())
        return *product;
    return std::nullopt;
}

// The performance levels: index 0 the performance kind, 1 the efficiency kind (only when there are two kinds).
struct PerfLevel {
    QString name;
    int physical = 0;
    int logical = 0;
};
std::vector<PerfLevel> perfLevels(const SystemRoot& root)
{
    const CpuTopology t = CpuTopology::read(root);
    if (!t.heterogeneous)
        return {};
    using K = CpuTopology::Kind;
    return {{QStringLiteral("Performance"), t.physicalCount(K::performance), t.logicalCount(K::performance)},
            {QStringLiteral("Efficiency"), t.physicalCount(K::efficiency), t.logicalCount(K::efficiency)}};
}

using Reader = std::function<std::optional<SysctlValue>(const SystemRoot&)>;

std::optional<SysctlValue> someInt32(std::optional<qint64> v)
{
    if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return SysctlValue::int32(qint32(*v));
}
std::optional<SysctlValue> someInt64(std::optional<quint64> v)
{
    if (!v || *v > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return SysctlValue::int64(qint64(*v));
}
std::optional<SysctlValue> someText(std::optional<QString> v)
{
    if (!v)
        return std::nullopt;
    return SysctlValue::string(v->toUtf8());
}

const std::vector<std::pair<QString, Reader>>& table()
{
    static const std::vector<std::pair<QString, Reader>> t = [] {
        std::vector<std::pair<QString, Reader>> r;
        auto add = [&](const char* name, Reader reader) { r.emplace_back(QString::fromLatin1(name), std::move(reader)); };
        auto logical = [](const SystemRoot& root) -> std::optional<SysctlValue> {
            const int n = CpuTopology::read(root).onlineCount();
            return n > 0 ? someInt32(n) : std::nullopt;
        };
        auto physical = [](const SystemRoot& root) -> std::optional<SysctlValue> {
            const int n = CpuTopology::read(root).physicalCount();
            return n > 0 ? someInt32(n) : std::nullopt;
        };
        add("hw.ncpu", logical);
        add("hw.logicalcpu", logical);
        add("hw.activecpu", logical);
        add("hw.physicalcpu", physical);
        add("hw.logicalcpu_max", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            const int n = int(CpuTopology::read(root).cpus.size());
            return n > 0 ? someInt32(n) : std::nullopt;
        });
        add("hw.packages", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            std::set<qint64> packages;
            for (const auto& c : CpuTopology::read(root).cpus)
                if (c.package)
                    packages.insert(*c.package);
            return packages.empty() ? std::nullopt : someInt32(qint64(packages.size()));
        });
        add("hw.memsize", [](const SystemRoot& root) {
            auto m = memoryFromBlocks(root);
            return someInt64(m ? m : memoryFromMeminfo(root));
        });
        add("hw.pagesize", [](const SystemRoot&) { return someInt64(quint64(sysconf(_SC_PAGESIZE))); });
        add("hw.cachelinesize", [](const SystemRoot& root) { return someInt64(cacheLineSize(root)); });
        add("hw.l1icachesize", [](const SystemRoot& root) { return someInt64(cacheSize(root, 1, {QStringLiteral("Instruction")})); });
        add("hw.l1dcachesize", [](const SystemRoot& root) { return someInt64(cacheSize(root, 1, {QStringLiteral("Data")})); });
        add("hw.l2cachesize", [](const SystemRoot& root) { return someInt64(cacheSize(root, 2, {QStringLiteral("Unified"), QStringLiteral("Data")})); });
        add("hw.l3cachesize", [](const SystemRoot& root) { return someInt64(cacheSize(root, 3, {QStringLiteral("Unified"), QStringLiteral("Data")})); });
        add("hw.model", [](const SystemRoot& root) { return someText(hardwareModel(root)); });
        add("hw.cpufrequency", [](const SystemRoot& root) { return someInt64(nominalCpuFrequency(root)); });
        add("hw.machine", [](const SystemRoot& root) {
            const QString a = machineArchitecture(root);
            return someText(a.isEmpty() ? std::nullopt : std::optional<QString>(a));
        });
        add("hw.cputype", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            auto t = cpuType(machineArchitecture(root));
            return t ? std::optional<SysctlValue>(SysctlValue::int32(*t)) : std::nullopt;
        });
        add("hw.nperflevels", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            const auto levels = perfLevels(root);
            return levels.empty() ? std::nullopt : someInt32(qint64(levels.size()));
        });
        for (int i = 0; i < 2; ++i) {
            const std::string prefix = "hw.perflevel" + std::to_string(i);
            add((prefix + ".name").c_str(), [i](const SystemRoot& root) -> std::optional<SysctlValue> {
                const auto levels = perfLevels(root);
                return size_t(i) < levels.size() ? someText(levels[i].name) : std::nullopt;
            });
            add((prefix + ".physicalcpu").c_str(), [i](const SystemRoot& root) -> std::optional<SysctlValue> {
                const auto levels = perfLevels(root);
                return size_t(i) < levels.size() ? someInt32(levels[i].physical) : std::nullopt;
            });
            add((prefix + ".logicalcpu").c_str(), [i](const SystemRoot& root) -> std::optional<SysctlValue> {
                const auto levels = perfLevels(root);
                return size_t(i) < levels.size() ? someInt32(levels[i].logical) : std::nullopt;
            });
        }
        add("machdep.cpu.brand_string", [](const SystemRoot& root) { return someText(brandString(root)); });
        add("machdep.cpu.vendor", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            const auto info = cpuInfo(root);
            auto it = info.find(QStringLiteral("vendor_id"));
            return it == info.end() ? std::nullopt : someText(it->second);
        });
        add("machdep.cpu.core_count", physical);
        add("machdep.cpu.thread_count", logical);
        add("kern.ostype", [](const SystemRoot& root) { return someText(unameField(root, "ostype", 0)); });
        add("kern.hostname", [](const SystemRoot& root) { return someText(unameField(root, "hostname", 1)); });
        add("kern.osrelease", [](const SystemRoot& root) { return someText(unameField(root, "osrelease", 2)); });
        add("kern.version", [](const SystemRoot& root) { return someText(unameField(root, "version", 3)); });
        // The build of the running system: the kernel's build line is the nearest counterpart.
        add("kern.osversion", [](const SystemRoot& root) { return someText(unameField(root, "version", 3)); });
        add("kern.osproductversion", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
                const auto values = fs::readKeyValues(root, QString::fromLatin1(file), QLatin1Char('='));
                auto it = values.find(QStringLiteral("VERSION_ID"));
                if (it != values.end() && !it->second.isEmpty())
                    return someText(it->second);
            }
            return std::nullopt;
        });
        add("kern.boottime", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            const auto values = fs::readKeyValues(root, QStringLiteral("/proc/stat"), QLatin1Char(' '));
            auto it = values.find(QStringLiteral("btime"));
            if (it == values.end())
                return std::nullopt;
            auto seconds = fs::parseInt(it->second);
            if (!seconds || *seconds <= 0)
                return std::nullopt;
            return SysctlValue::timeval(*seconds, 0);
        });
        add("kern.bootfile", [](const SystemRoot& root) -> std::optional<SysctlValue> {
            auto cmdline = fs::readText(root, QStringLiteral("/proc/cmdline"));
            if (!cmdline)
                return std::nullopt;
            for (const QString& arg : cmdline->split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (arg.startsWith(QLatin1String("BOOT_IMAGE=")))
                    return someText(arg.mid(11));
            return std::nullopt;
        });
        return r;
    }();
    return t;
}

} // namespace

LinuxSysctl::LinuxSysctl(SystemRoot root) : root_(std::move(root)) {}

std::optional<SysctlValue> LinuxSysctl::read(const QString& name) const
{
    for (const auto& [n, reader] : table())
        if (n == name)
            return reader(root_);
    return std::nullopt;
}

QStringList LinuxSysctl::knownNames() const
{
    QStringList out;
    for (const auto& [n, reader] : table())
        out.append(n);
    return out;
}

} // namespace mavrel::platform
