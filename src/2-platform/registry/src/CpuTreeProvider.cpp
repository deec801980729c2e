// The processor topology and the processor tree with its cpuN entries.
#include "mavrel/platform/LinuxRegistry.h"

#include "ProviderSupport.h"
#include "mavrel/platform/SysFs.h"

#include <algorithm>
#include <set>

namespace mavrel::platform {

using tolvane::Json;
namespace fs = sysfs;
using providers::dtDir;
using providers::readDeviceTreeText;
using providers::readNonEmpty;

namespace {

const QString cpuDir = QStringLiteral("/sys/devices/system/cpu");

} // namespace

// Ids come from the present list, or from the cpuN directory names when that list is missing or
// empty. Each id gets its online state, topology ids, capacity and a provisional core kind. The
// kinds are settled only after the loop, because both the PMU pair and the capacity classes can be
// judged only with all processors read.
CpuTopology CpuTopology::read(const SystemRoot& root)
{
    CpuTopology t;
    QList<int> ids;
    if (auto present = fs::readText(root, cpuDir + QStringLiteral("/present")))
        ids = fs::parseCpuList(*present);
    if (ids.isEmpty()) {
        for (const QString& entry : fs::listDir(root, cpuDir)) {
            if (!entry.startsWith(QLatin1String("cpu")))
                continue;
            // Entries such as cpufreq or cpuidle share the prefix; what follows it is no number,
            // so they are skipped, while "cpu12" gives 12.
            bool ok = false;
            const int n = entry.mid(3).toInt(&ok);
            if (ok && n >= 0)
                ids.append(n);
        }
        // Sorted as numbers, so cpu2 comes before cpu10 whatever order the directory was listed
        // in.
        std::sort(ids.begin(), ids.end());
    }
    QList<int> online;
    if (auto text = fs::readText(root, cpuDir + QStringLiteral("/online")))
        online = fs::parseCpuList(*text);

    // Hybrid x86 processors list their two core kinds as two PMUs.
    std::set<int> atom, core;
    if (auto t1 = fs::readText(root, QStringLiteral("/sys/devices/cpu_atom/cpus")))
        for (int c : fs::parseCpuList(*t1))
            atom.insert(c);
    if (auto t2 = fs::readText(root, QStringLiteral("/sys/devices/cpu_core/cpus")))
        for (int c : fs::parseCpuList(*t2))
            core.insert(c);

    for (int id : ids) {
        const QString base = cpuDir + QStringLiteral("/cpu") + QString::number(id);
        Cpu cpu;
        cpu.id = id;
        // A non-empty online list decides for all processors, and the per-processor file is asked
        // only without one. If that file is missing too, as it often is for cpu0, the default of
        // cpu.online stands.
        if (!online.isEmpty())
            cpu.online = online.contains(id);
        else if (auto o = fs::readInt(root, base + QStringLiteral("/online")))
            cpu.online = *o != 0;
        cpu.package = fs::readInt(root, base + QStringLiteral("/topology/physical_package_id"));
        cpu.core = fs::readInt(root, base + QStringLiteral("/topology/core_id"));
        cpu.capacity = fs::readInt(root, base + QStringLiteral("/cpu_capacity"));
        // Provisional: these kinds are kept only if both PMU lists turn out to have members.
        if (core.count(id))
            cpu.kind = Kind::performance;
        else if (atom.count(id))
            cpu.kind = Kind::efficiency;
        t.cpus.push_back(cpu);
    }

    const bool hybridPmus = !atom.empty() && !core.empty();
    // One PMU list alone does not show two core kinds, so whatever it marked is cleared before the
    // capacities are tried.
    if (!hybridPmus) {
        for (auto& c : t.cpus)
            c.kind = Kind::unknown;
        // Capacity classes: the lowest is the efficiency kind, every higher one the performance kind.
        std::set<qint64> classes;
        for (const auto& c : t.cpus)
            if (c.capacity)
                classes.insert(*c.capacity);
        // Capacities of 400, 800 and 1024 make the 400 processors efficiency and both other
        // classes performance. A single processor without a capacity leaves all kinds unknown;
        // this condition is also what makes dereferencing c.capacity in the loop below valid.
        const bool allKnown = std::all_of(t.cpus.begin(), t.cpus.end(), [](const Cpu& c) { return c.capacity.has_value(); });
        if (classes.size() >= 2 && allKnown) {
            const qint64 lowest = *classes.begin();
            for (auto& c : t.cpus)
                c.kind = *c.capacity == lowest ? Kind::efficiency : Kind::performance;
        }
    }
    // Both kinds must really occur. A processor in neither PMU list stays unknown and counts for
    // neither side.
    t.heterogeneous = std::any_of(t.cpus.begin(), t.cpus.end(), [](const Cpu& c) { return c.kind == Kind::efficiency; })
                   && std::any_of(t.cpus.begin(), t.cpus.end(), [](const Cpu& c) { return c.kind == Kind::performance; });
    return t;
}

int CpuTopology::onlineCount() const
{
    return int(std::count_if(cpus.begin(), cpus.end(), [](const Cpu& c) { return c.online; }));
}

// Counts distinct (package, core) pairs among the online processors, so hardware threads of one
// core collapse: (0,0), (0,0) and (0,1) give 2. The package belongs in the key because core ids
// may repeat from one package to the next. A core whose threads are all offline is not counted.
int CpuTopology::physicalCount(std::optional<Kind> kind) const
{
    std::set<std::pair<qint64, qint64>> cores;
    int unknown = 0;
    for (const auto& c : cpus) {
        if (!c.online || (kind && c.kind != *kind))
            continue;
        if (c.package && c.core)
            cores.emplace(*c.package, *c.core);
        else
            ++unknown; // no topology: count the processor as its own core
    }
    return int(cores.size()) + unknown;
}

// Takes the same online and kind filter as physicalCount, but counts each hardware thread, so the
// three processors of the example there give 3.
int CpuTopology::logicalCount(std::optional<Kind> kind) const
{
    return int(std::count_if(cpus.begin(), cpus.end(), [&](const Cpu& c) { return c.online && (!kind || c.kind == *kind); }));
}

QString machineArchitecture(const SystemRoot& root); // LinuxSysctl.cpp

CpuTreeProvider::CpuTreeProvider(SystemRoot root) : root_(std::move(root)) {}

// Yields nothing on a non-ARM machine with uniform cores. Otherwise the expert entry comes first,
// followed by one child per processor, offline ones included, and a product entry if the device
// tree names a model.
std::vector<RegistryNode> CpuTreeProvider::enumerate() const
{
    std::vector<RegistryNode> out;
    const QString arch = machineArchitecture(root_);
    const bool arm = arch == QLatin1String("aarch64") || arch == QLatin1String("arm64");
    const CpuTopology topology = CpuTopology::read(root_);
    if (!arm && !topology.heterogeneous)
        return out;

    RegistryNode pe;
    pe.className = QStringLiteral("AppleARMPE");
    pe.superclasses = {QStringLiteral("IOPlatformExpert"), QStringLiteral("IOService")};
    pe.name = QStringLiteral("AppleARMPE");
    pe.paths = {QStringLiteral("IOService:/AppleARMPE")};
    pe.parentPath = QStringLiteral("IODeviceTree:/");
    // Copied rather than moved, since pe.paths is still read below as the parent path of the
    // children.
    out.push_back(pe);

    for (const auto& cpu : topology.cpus) {
        RegistryNode node;
        node.className = QStringLiteral("IOPlatformDevice");
        node.superclasses = {QStringLiteral("IOService")};
        node.name = QStringLiteral("cpu") + QString::number(cpu.id);
        node.paths = {QStringLiteral("IOService:/AppleARMPE/") + node.name};
        node.parentPath = pe.paths.front();
        Json& p = node.properties;
        // An unknown kind leaves the property out, so readers must expect it to be absent on
        // uniform ARM machines.
        if (cpu.kind != CpuTopology::Kind::unknown)
            p["cluster-type"] = registryCString(cpu.kind == CpuTopology::Kind::performance ? QStringLiteral("P") : QStringLiteral("E"));
        const qint32 id = cpu.id;
        // The id as four bytes, lowest first, independent of the host's byte order: 258 becomes 02
        // 01 00 00.
        QByteArray le(4, '\0');
        for (int i = 0; i < 4; ++i)
            le[i] = char((quint32(id) >> (8 * i)) & 0xFF);
        p["cpu-id"] = registryData(le);
        p["logical-cpu-id"] = cpu.id;
        if (cpu.capacity)
            p["cpu-capacity"] = *cpu.capacity;
        // The model: the device tree's compatible list where there is one, else the hybrid PMU's core kind.
        const QString dtCpu = cpuDir + QStringLiteral("/cpu") + QString::number(cpu.id) + QStringLiteral("/of_node/compatible");
        // The bytes are passed on raw, so a list of several compatible texts keeps its NUL
        // separators. An ARM processor without this file gets no such property, because the
        // fallback names apply to x86 core kinds.
        if (auto compatible = fs::readBytes(root_, dtCpu); compatible && !compatible->isEmpty())
            p["compatible"] = registryData(*compatible);
        else if (!arm && cpu.kind != CpuTopology::Kind::unknown)
            p["compatible"] = registryCString(cpu.kind == CpuTopology::Kind::performance ? QStringLiteral("intel,core") : QStringLiteral("intel,atom"));
        p["state"] = registryCString(cpu.online ? QStringLiteral("running") : QStringLiteral("offline"));
        out.push_back(std::move(node));
    }

    // The model decides whether the entry exists at all; the compatible list is only an addition
    // to it.
    if (auto model = readDeviceTreeText(root_, dtDir + QStringLiteral("/model"))) {
        RegistryNode product;
        product.className = QStringLiteral("IOService");
        product.name = QStringLiteral("product");
        product.paths = {QStringLiteral("IOService:/AppleARMPE/product")};
        product.parentPath = pe.paths.front();
        product.properties["product-name"] = registryCString(*model);
        if (auto compatible = fs::readBytes(root_, dtDir + QStringLiteral("/compatible")))
            product.properties["compatible"] = registryData(*compatible);
        out.push_back(std::move(product));
    }
    return out;
}

} // namespace mavrel::platform
