/*
 * Locates platform fixtures under a folder fixed at compile time, and lays out text files below a
 * root that a test supplies.
 */
#pragma once
#include "mavrel/platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace platformtest {

inline QString fixture(const QString& name) { return QStringLiteral(MAVREL_FIXTURES_DIR "/platform/") + name; }
inline mavrel::platform::SystemRoot fixtureRoot(const QString& name) { return mavrel::platform::SystemRoot(fixture(name)); }

// Writes a text file (creating its folders) under a root.
inline void writeFile(const QString& root, const QString& path, const QByteArray& content)
{
    // Joined with no separator, so `path` brings its own leading slash: "/tmp/a" with "etc/x"
    // would give "/tmp/aetc/x".
    const QString full = root + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

} // namespace platformtest
