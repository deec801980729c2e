#pragma once
// Every test process gets its own XDG state, configuration and cache folders (removed when it ends), so no test
// reads or writes the user's files, whatever it logs or stores.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace mavreltest {

class PrivateXdgFolders {
public:
    PrivateXdgFolders()
    {
        if (!dir_.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder for the test's XDG folders\n");
            std::exit(2);
        }
        for (const char* name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = dir_.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(folder);
            qputenv(name, QFile::encodeName(folder));
        }
    }

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/mavrel-test-XXXXXX")};
};

} // namespace mavreltest
