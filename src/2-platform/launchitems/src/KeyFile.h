/*
 * Reads a whole key file into a map: it joins continued lines, tracks the current section and
 * appends each value under its key. Repeated keys keep all their values, and the caller decides
 * which one counts.
 */
#pragma once
// Key files (systemd units, desktop entries): "Section/Key" → values in file order.
#include <QFile>
#include <QStringList>

#include <map>

namespace mavrel::optimizerdetail {

inline std::map<QString, QStringList> parseKeyFile(const QString& path)
{
    std::map<QString, QStringList> values;
    QFile f(path);
    // A file that cannot be opened or is over 1 MiB looks like one without keys.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return values;
    QString section;
    QString pending;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QString line = pending + QString::fromUtf8(raw).trimmed();
        pending.clear();
        if (line.endsWith(QLatin1Char('\\'))) { // continued on the next line
            line.chop(1);
            pending = line + QLatin1Char(' ');
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first '=' splits the line, so "Exec=env A=B" gives the value "env A=B". An empty
        // value is stored as an empty string.
        if (eq > 0)
            values[section + QLatin1Char('/') + line.left(eq).trimmed()].append(line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace mavrel::optimizerdetail
