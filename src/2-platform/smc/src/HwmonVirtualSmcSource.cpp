// The virtual SMC: the machine's hwmon sensors served under the keys of the temperature catalogues, so the
// catalogues, grouping and decoding above work unchanged on any Linux machine.
//
// Mapping (hwmon chip name / sensor label → SMC key; the first sensor to claim a key keeps it):
//   coretemp  "Package id N" (N 0–1)             → TC{N}D      CPU #N+1 Die
//   coretemp  "Core N" (N 0–7)                   → TC{N+1}C    CPU Core #N+1
//   k10temp   "Tdie", else "Tctl"                → TC0D        CPU #1 Die
//   k10temp   "Tccd1", "Tccd2"                   → TCAD, TCBD  CPU A/B Diode (one per chiplet)
//   nvme, drivetemp: first sensor of the n-th drive (n 0–3) → TH{n}P  Storage Proximity #n+1
//   acpitz    first sensor of the first zone     → Tm0P        Logic Board Proximity
//   amdgpu "edge", radeon/nouveau/i915/xe first sensor, first GPU only → TG0D  GPU #1 Die
//   pch_*     first sensor                       → TPCD        Platform Controller Hub Die
//   iwlwifi*  first sensor                       → TW0P        Airport Wireless
//   jc42, spd5118: n-th module (n 0–3)           → TM{n}p      SO-DIMM #n+1 Proximity
//   BAT*      first sensor of the n-th battery (n 0–3) → TB{n}T Battery Sensor #n+1
//   Super-I/O (nct*, it87*, it8*, f71*, w83*) "SYSTIN" → TA0P Ambient Air #1; "CPUTIN" → TC0P CPU #1 Proximity
//   fan<i>_input of every chip, in chip order, the k-th fan (k 0–5) → F{k}Ac;
//     fan<i>_min → F{k}Mn, fan<i>_max → F{k}Mx, fan<i>_target → F{k}Tg, fan<i>_label → F{k}ID ("{fds")
//   FNum ("ui8 "): the number of fans served.
// Temperatures are encoded as "sp78" (or "flt " for Apple processors), fan speeds as "flt " (or "fpe2" on a
// legacy SMC), so that the readers' choice of decoding matches. Sensors that cannot be read when the tree
// is enumerated, or that report a fault, are not served.
#include "SysfsSmcSource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace mavrel::platform {
namespace {

struct HwmonSensor {
    int index = 0;
    QString label; // the label file's text, else "temp<N>"
    QString input;
};

struct HwmonChip {
    QString name;
    QString folder;
    std::vector<HwmonSensor> temps;
    std::vector<HwmonSensor> fans;
};

QList<int> sensorIndices(const QDir& dir, const QString& prefix)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z]+(\\d+)_input$"));
    QList<int> out;
    for (const QString& f : dir.entryList({prefix + QStringLiteral("*_input")}, QDir::Files | QDir::System)) {
        auto m = pattern.match(f);
        if (m.hasMatch() && f.startsWith(prefix) && f.mid(prefix.size(), m.captured(1).size()) == m.captured(1))
            out.push_back(m.captured(1).toInt());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool readable(const QString& file)
{
    long long v = 0;
    return detail::readSysfsInteger(file.toLocal8Bit(), v) == SmcReadStatus::ok;
}

std::vector<HwmonSensor> collect(const QDir& dir, const QString& prefix, bool requireReadable)
{
    std::vector<HwmonSensor> out;
    for (int i : sensorIndices(dir, prefix)) {
        const QString stem = prefix + QString::number(i);
        const QString input = dir.filePath(stem + QStringLiteral("_input"));
        if (requireReadable && !readable(input))
            continue;
        const QString fault = detail::readSysfsText(dir.filePath(stem + QStringLiteral("_fault")));
        if (fault == QLatin1String("1"))
            continue;
        QString label = detail::readSysfsText(dir.filePath(stem + QStringLiteral("_label")));
        if (label.isEmpty())
            label = stem;
        out.push_back(HwmonSensor{i, label, input});
    }
    return out;
}

std::vector<HwmonChip> enumerate(const QString& sysRoot)
{
    std::vector<HwmonChip> chips;
    const QDir classDir(sysRoot + QStringLiteral("/class/hwmon"));
    static const QRegularExpression hwmonName(QStringLiteral("^hwmon(\\d+)$"));
    QList<std::pair<int, QString>> folders;
    for (const QString& n : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        auto m = hwmonName.match(n);
        if (m.hasMatch())
            folders.push_back({m.captured(1).toInt(), classDir.filePath(n)});
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& [_, folder] : folders) {
        QDir dir(folder);
        QString name = detail::readSysfsText(dir.filePath(QStringLiteral("name")));
        // Older drivers keep their attributes on the parent device.
        if (sensorIndices(dir, QStringLiteral("temp")).isEmpty() && sensorIndices(dir, QStringLiteral("fan")).isEmpty()
            && QFileInfo(dir.filePath(QStringLiteral("device"))).isDir()) {
            dir = QDir(dir.filePath(QStringLiteral("device")));
            if (name.isEmpty())
                name = detail::readSysfsText(dir.filePath(QStringLiteral("name")));
        }
        HwmonChip chip;
        chip.name = name;
        chip.folder = dir.path();
        chip.temps = collect(dir, QStringLiteral("temp"), true);
        chip.fans = collect(dir, QStringLiteral("fan"), false);
        chips.push_back(std::move(chip));
    }
    return chips;
}

bool startsWithAny(const QString& s, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (s.startsWith(QLatin1String(p)))
            return true;
    return false;
}

const HwmonSensor* findLabel(const HwmonChip& chip, const char* label)
{
    for (const auto& t : chip.temps)
        if (t.label == QLatin1String(label))
            return &t;
    return nullptr;
}

// The temperatures by chip, under the keys the machine's own sensors would have.
void serveHwmonTemperatures(detail::SysfsSmcSource& target, const std::vector<HwmonChip>& chips)
{
    auto serve = [&](const QString& key, const HwmonChip& chip, const HwmonSensor& s) {
        return target.addTemperature(key, s.input, VirtualSmcEntry{{}, {}, chip.name, s.label, {}});
    };
    static const QRegularExpression packageLabel(QStringLiteral("^Package id (\\d+)$"));
    static const QRegularExpression coreLabel(QStringLiteral("^Core (\\d+)$"));

    int drives = 0, memoryModules = 0, batteries = 0;
    bool boardTaken = false;
    for (const auto& chip : chips) {
        const QString& n = chip.name;
        if (chip.temps.empty())
            continue;
        const HwmonSensor& first = chip.temps.front();
        if (n == QLatin1String("coretemp")) {
            for (const auto& t : chip.temps) {
                if (auto m = packageLabel.match(t.label); m.hasMatch() && m.captured(1).toInt() <= 1)
                    serve(QStringLiteral("TC%1D").arg(m.captured(1).toInt()), chip, t);
                else if (auto c = coreLabel.match(t.label); c.hasMatch() && c.captured(1).toInt() <= 7)
                    serve(QStringLiteral("TC%1C").arg(c.captured(1).toInt() + 1), chip, t);
            }
        } else if (n == QLatin1String("k10temp")) {
            if (const auto* t = findLabel(chip, "Tdie"))
                serve(QStringLiteral("TC0D"), chip, *t);
            else if (const auto* t = findLabel(chip, "Tctl"))
                serve(QStringLiteral("TC0D"), chip, *t);
            if (const auto* t = findLabel(chip, "Tccd1"))
                serve(QStringLiteral("TCAD"), chip, *t);
            if (const auto* t = findLabel(chip, "Tccd2"))
                serve(QStringLiteral("TCBD"), chip, *t);
        } else if (n == QLatin1String("nvme") || n == QLatin1String("drivetemp")) {
            if (drives <= 3)
                serve(QStringLiteral("TH%1P").arg(drives), chip, first);
            ++drives;
        } else if (n == QLatin1String("acpitz")) {
            if (!boardTaken)
                boardTaken = serve(QStringLiteral("Tm0P"), chip, first);
        } else if (n == QLatin1String("amdgpu")) {
            const auto* edge = findLabel(chip, "edge");
            serve(QStringLiteral("TG0D"), chip, edge ? *edge : first);
        } else if (n == QLatin1String("radeon") || n == QLatin1String("nouveau") || n == QLatin1String("i915")
                   || n == QLatin1String("xe")) {
            serve(QStringLiteral("TG0D"), chip, first);
        } else if (n.startsWith(QLatin1String("pch_"))) {
            serve(QStringLiteral("TPCD"), chip, first);
        } else if (n.startsWith(QLatin1String("iwlwifi"))) {
            serve(QStringLiteral("TW0P"), chip, first);
        } else if (n == QLatin1String("jc42") || n == QLatin1String("spd5118")) {
            if (memoryModules <= 3)
                serve(QStringLiteral("TM%1p").arg(memoryModules), chip, first);
            ++memoryModules;
        } else if (n.startsWith(QLatin1String("BAT"))) {
            if (batteries <= 3)
                serve(QStringLiteral("TB%1T").arg(batteries), chip, first);
            ++batteries;
        } else if (startsWithAny(n, {"nct", "it87", "it8", "f71", "w83"})) {
            if (const auto* t = findLabel(chip, "SYSTIN"))
                serve(QStringLiteral("TA0P"), chip, *t);
            if (const auto* t = findLabel(chip, "CPUTIN"))
                serve(QStringLiteral("TC0P"), chip, *t);
        }
    }
}

// Up to six fans with their limits and names; answers how many.
int serveHwmonFans(detail::SysfsSmcSource& target, const std::vector<HwmonChip>& chips)
{
    int fanUnit = 0;
    for (const auto& chip : chips) {
        for (const auto& fan : chip.fans) {
            if (fanUnit > 5)
                break;
            const QString unit = QStringLiteral("F%1").arg(fanUnit);
            const QString stem = QStringLiteral("fan%1").arg(fan.index);
            const QDir dir(chip.folder);
            const VirtualSmcEntry entry{{}, {}, chip.name, fan.label, {}};
            target.addFanSpeed(unit + QStringLiteral("Ac"), fan.input, entry);
            const std::pair<const char*, const char*> extras[] = {{"_min", "Mn"}, {"_max", "Mx"}, {"_target", "Tg"}};
            for (const auto& [suffix, smcSuffix] : extras) {
                const QString file = dir.filePath(stem + QLatin1String(suffix));
                if (QFileInfo::exists(file))
                    target.addFanSpeed(unit + QLatin1String(smcSuffix), file, entry);
            }
            if (fan.label != stem) {
                const auto fds = smcEncode::fds(fan.label);
                target.addConstant(unit + QStringLiteral("ID"), smcTypeFds(), fds.data(), 16, entry);
            }
            ++fanUnit;
        }
    }
    return fanUnit;
}

} // namespace

std::shared_ptr<const SmcKeySource> makeHwmonVirtualSmcSource(const QString& sysRoot, SmcEncoding encoding)
{
    auto source = std::make_shared<detail::SysfsSmcSource>(QStringLiteral("hwmon"), encoding);
    const auto chips = enumerate(sysRoot);

    serveHwmonTemperatures(*source, chips);
    const uint8_t count = uint8_t(serveHwmonFans(*source, chips));
    source->addConstant(QStringLiteral("FNum"), smcTypeUi8(), &count, 1, VirtualSmcEntry{{}, {}, QString(), QStringLiteral("fan count"), {}});
    return source;
}

} // namespace mavrel::platform
