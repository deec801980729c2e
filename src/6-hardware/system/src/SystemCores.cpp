// The processor cores of the machine description: kinds, indices, models and their order.
#include "mavrel/system/SystemInfo.h"

#include "SystemInternal.h"
#include "Texts.h"

#include <algorithm>

namespace mavrel {

using tolvane::Json;
namespace props = systemdetail::props;
namespace cal = systemdetail::cal;
namespace texts = systemdetail::texts;

// MARK: cores

QString SystemInfo::CPUCore::rawValue(Kind k)
{
    switch (k) {
    case Kind::efficiency: return QStringLiteral("efficiency");
    case Kind::performance: return QStringLiteral("performance");
    case Kind::unknown: return QStringLiteral("unknown");
    }
    return {};
}

// The inverse of rawValue: it compares the text with each kind's raw value, so the two cannot
// drift apart. The match is exact and case-sensitive. "unknown" gives Kind::unknown, while a text
// that matches no kind gives nothing.
std::optional<SystemInfo::CPUCore::Kind> SystemInfo::CPUCore::kindFromRawValue(const QString& raw)
{
    for (auto k : {Kind::efficiency, Kind::performance, Kind::unknown})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString SystemInfo::CPUCore::name(Kind k)
{
    switch (k) {
    case Kind::efficiency: return QStringLiteral("Efficiency Core");
    case Kind::performance: return QStringLiteral("Performance Core");
    case Kind::unknown: return QStringLiteral("Unknown Core");
    }
    return {};
}

// Indices count from zero and the shown number from one, so an efficiency core with index 0 reads
// "Efficiency Core #1". Without an index the bare kind name is used.
QString SystemInfo::CPUCore::localizedName() const
{
    if (!index)
        return name(kind);
    return name(kind) + QStringLiteral(" #") + QString::number(*index + 1);
}

SystemInfo::CPUCore::Kind SystemInfo::coreKind(const Json& properties)
{
    auto bytes = props::bytes(properties, "cluster-type");
    if (!bytes)
        return CPUCore::Kind::unknown;
    auto text = systemdetail::strictUtf8(*bytes);
    if (!text)
        return CPUCore::Kind::unknown;
    // The property is raw bytes that may carry a terminating NUL. Trimming turns "P\0" into "P",
    // without which neither comparison below would match.
    const QString t = cal::trimControl(*text);
    if (t == QLatin1String("P"))
        return CPUCore::Kind::performance;
    if (t == QLatin1String("E"))
        return CPUCore::Kind::efficiency;
    return CPUCore::Kind::unknown;
}

// Returns -1 when the number is missing, which sorts such a core ahead of those numbered from
// zero.
qint64 SystemInfo::coreIndex(const Json& properties)
{
    auto bytes = props::bytes(properties, "cpu-id");
    // A value shorter than four bytes cannot hold the number: treat it as missing.
    if (!bytes || bytes->size() < 4)
        return -1;
    // The bytes are joined lowest first, whatever the host's byte order: 04 00 00 00 gives 4.
    // Going through qint32 keeps the sign, so FF FF FF FF gives -1.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->constData());
    const quint32 u = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    return qint64(qint32(u));
}

QString SystemInfo::coreModel(const Json& properties)
{
    auto bytes = props::bytes(properties, "compatible");
    if (!bytes)
        return texts::generalUnknown();
    auto text = systemdetail::strictUtf8(*bytes);
    if (!text)
        return texts::generalUnknown();
    // The value is a list of NUL-separated names, and only the first is used. Its last
    // comma-separated part is the model: "apple,firestorm\0ARM,v8\0" gives "apple,firestorm", then
    // "firestorm", then "Firestorm".
    const QStringList pieces = text->split(QChar(0), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return texts::generalUnknown();
    const QStringList parts = pieces.first().split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return texts::generalUnknown();
    return cal::capitalized(parts.last());
}

// Sorts by index, then renumbers the second kind so that each kind counts from its own start. With
// efficiency cores 0 to 3 and performance cores 4 to 7, n is 4 and the performance cores become 0
// to 3.
std::vector<SystemInfo::CPUCore> SystemInfo::orderedCores(std::vector<CPUCore> cores)
{
    std::stable_sort(cores.begin(), cores.end(),
                     [](const CPUCore& a, const CPUCore& b) { return a.index.value_or(-1) < b.index.value_or(-1); });
    // The lowest-numbered core decides which kind keeps its numbers. If its kind is unknown there
    // is nothing to count against, so the list is only sorted.
    if (cores.empty() || cores.front().kind == CPUCore::Kind::unknown)
        return cores;
    const auto first = cores.front().kind;
    const qint64 n = std::count_if(cores.begin(), cores.end(), [first](const CPUCore& c) { return c.kind == first; });
    const auto other = first == CPUCore::Kind::efficiency ? CPUCore::Kind::performance : CPUCore::Kind::efficiency;
    for (auto& c : cores)
        if (c.kind == other && c.index)
            c.index = *c.index - n;
    return cores;
}

std::vector<SystemInfo::CPUCore> SystemInfo::getCPUCores() const
{
    std::vector<CPUCore> cores;
    if (!platform_.registry)
        return cores;
    auto& reg = *platform_.registry;
    for (auto service : reg.servicesMatching(QStringLiteral("AppleARMPE"))) {
        for (auto child : reg.children(service)) {
            auto name = reg.name(child);
            // Keeps children such as "cpu0" and skips the container node "cpus", which shares the
            // prefix.
            if (!name || !name->startsWith(QLatin1String("cpu")) || *name == QLatin1String("cpus"))
                continue;
            auto properties = reg.properties(child);
            if (!properties)
                continue;
            cores.push_back(CPUCore{coreModel(*properties), coreKind(*properties), coreIndex(*properties)});
        }
    }
    return orderedCores(std::move(cores));
}

} // namespace mavrel
