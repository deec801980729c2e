/*
 * Keeps unit states in a text file. A query parses the file afresh and nothing is cached, so two
 * backends on one path see each other's writes. A switch reads the whole map, changes the named
 * units and replaces the file in one go; the map is sorted by unit name, so the order of earlier
 * calls does not show in the file.
 */
#include "mavrel/optimizer/LaunchItems.h"

#include "tolvane/AtomicFile.h"

#include <QMap>

namespace mavrel {

namespace {

class FileSystemdUnitBackend final : public SystemdUnitBackend {
public:
    explicit FileSystemdUnitBackend(QString path) : path_(std::move(path)) {}

    Result setUnitFilesEnabled(Bus, const QStringList& units, bool enabled) override
    {
        QMap<QString, QString> states = readStates();
        for (const QString& u : units) {
            // A bad name returns before the write below, so a list holding one leaves the file as
            // it was, even for the units handled ahead of it.
            if (!isSystemdUnitName(u))
                return {false, QStringLiteral("Not a unit name: ") + u};
            states[u] = enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
        }
        QByteArray text;
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            text += it.key().toUtf8() + ' ' + it.value().toUtf8() + '\n';
        const auto written = tolvane::atomicfile::replace(path_, text);
        return {written.ok(), written.message};
    }

    Result stopUnit(Bus, const QString& unit) override
    {
        if (!isSystemdUnitName(unit))
            return {false, QStringLiteral("Not a unit name: ") + unit};
        return {true, {}};
    }

    QString unitFileState(Bus, const QString& unit) override
    {
        return readStates().value(unit, QStringLiteral("disabled"));
    }

private:
    QMap<QString, QString> readStates() const
    {
        QMap<QString, QString> states;
        const auto read = tolvane::atomicfile::read(path_, 1024 * 1024);
        for (const QByteArray& line : read.bytes.split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            // Blank lines and lines without exactly two words are skipped, and so vanish at the
            // next switch.
            if (parts.size() == 2)
                states.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
        }
        return states;
    }

    QString path_;
};

} // namespace

std::unique_ptr<SystemdUnitBackend> makeFileSystemdUnitBackend(const QString& stateFile)
{
    return std::make_unique<FileSystemdUnitBackend>(stateFile);
}

} // namespace mavrel
