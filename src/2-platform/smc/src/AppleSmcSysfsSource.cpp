// applesmc backend: on a Mac running Linux the driver names each temperature by its real SMC key
// (temp<N>_label) and gives the value in millidegrees; fans are fan<N>_input/_min/_max/_output/_label.
#include "SysfsSmcSource.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace mavrel::platform {

// Walks the "applesmc*" folders in name order and takes the first that really holds sensor
// attributes.
std::optional<QString> findAppleSmcFolder(const QString& sysRoot)
{
    const QDir platformDir(sysRoot + QStringLiteral("/devices/platform"));
    const auto names = platformDir.entryList({QStringLiteral("applesmc*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names) {
        const QString folder = platformDir.filePath(n);
        // Either file is enough, so a machine with fans but no labelled temperatures still counts;
        // a folder with neither is passed over and the search goes on.
        if (QFileInfo::exists(folder + QStringLiteral("/temp1_label")) || QFileInfo::exists(folder + QStringLiteral("/fan1_input")))
            return folder;
    }
    return std::nullopt;
}

namespace {

// Cuts the number out of names of the form prefix, number, suffix: "temp12_input" less 4 and 6
// characters leaves "12". Names with anything but digits in the middle are skipped. The sort is
// numeric, so 2 comes before 10, which a sort by name would reverse.
QList<int> indices(const QDir& dir, const QString& prefix, const QString& suffix)
{
    static const QRegularExpression digits(QStringLiteral("^(\\d+)$"));
    QList<int> out;
    const auto files = dir.entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files | QDir::System);
    for (const QString& f : files) {
        const QString middle = f.mid(prefix.size(), f.size() - prefix.size() - suffix.size());
        if (digits.match(middle).hasMatch())
            out.push_back(middle.toInt());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::shared_ptr<const SmcKeySource> makeAppleSmcSysfsSource(const QString& sysRoot, SmcEncoding encoding)
{
    const auto folder = findAppleSmcFolder(sysRoot);
    // The null result is what makes openSystemSmcTransport fall back to the hwmon source.
    if (!folder)
        return nullptr;
    auto source = std::make_shared<detail::SysfsSmcSource>(QStringLiteral("applesmc"), encoding);
    const QDir dir(*folder);
    const QString chip = QStringLiteral("applesmc");

    for (int i : indices(dir, QStringLiteral("temp"), QStringLiteral("_input"))) {
        const QString stem = QStringLiteral("temp%1").arg(i);
        const QString key = detail::readSysfsText(dir.filePath(stem + QStringLiteral("_label")));
        // An SMC key is exactly four characters, so a sensor whose label has another length (or is
        // empty) has no key to be served under.
        if (key.size() != 4)
            continue;
        source->addTemperature(key, dir.filePath(stem + QStringLiteral("_input")), VirtualSmcEntry{{}, {}, chip, key, {}});
    }

    int fanCount = 0;
    for (int i : indices(dir, QStringLiteral("fan"), QStringLiteral("_input"))) {
        // The files count fans from 1 and the keys from 0: fan1 becomes F0 and fan6 becomes F5.
        // The range also keeps the unit to one digit, without which "F0Ac" and its siblings would
        // not be four characters long.
        if (i < 1 || i > 6)
            continue;
        const QString unit = QStringLiteral("F%1").arg(i - 1);
        const QString stem = QStringLiteral("fan%1").arg(i);
        const QString label = detail::readSysfsText(dir.filePath(stem + QStringLiteral("_label")));
        auto entry = [&](const QString& file) { return VirtualSmcEntry{{}, {}, chip, label.isEmpty() ? stem : label, file}; };
        source->addFanSpeed(unit + QStringLiteral("Ac"), dir.filePath(stem + QStringLiteral("_input")), entry(stem));
        const std::pair<const char*, const char*> limits[] = {{"_min", "Mn"}, {"_max", "Mx"}, {"_output", "Tg"}};
        for (const auto& [suffix, smcSuffix] : limits) {
            const QString file = dir.filePath(stem + QLatin1String(suffix));
            // The speed key is added for each fan in range, but a limit or target key only when
            // its file exists.
            if (QFileInfo::exists(file))
                source->addFanSpeed(unit + QLatin1String(smcSuffix), file, entry(stem));
        }
        // A fan without a label gets no ID key; its stem, such as "fan1", serves only as the label
        // in the diagnostic entry.
        if (!label.isEmpty()) {
            const auto fds = smcEncode::fds(label);
            source->addConstant(unit + QStringLiteral("ID"), smcTypeFds(), fds.data(), 16, entry(stem));
        }
        ++fanCount;
    }
    const uint8_t count = uint8_t(fanCount);
    // FNum is added even when the count is 0, so a reader can tell "no fans" from a missing key.
    source->addConstant(QStringLiteral("FNum"), smcTypeUi8(), &count, 1, VirtualSmcEntry{{}, {}, chip, QStringLiteral("fan count"), {}});
    return source;
}

} // namespace mavrel::platform
