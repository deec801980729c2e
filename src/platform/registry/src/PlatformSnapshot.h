#pragma once
// Stand-ins made from one section of the snapshot file named by MAVREL_PLATFORM_SNAPSHOT (tests and captures).
#include "tolvane/Json.h"
#include "tolvane/Log.h"

#include <QFile>
#include <QString>

#include <exception>
#include <memory>

namespace mavrel::platform {

// What `make` builds of the `section` value of the snapshot; nullptr when no snapshot is named, the file cannot
// be read, is not a JSON object or lacks the section. A section `make` refuses (throws) is logged, naming `what`.
template <class T, class Make>
std::shared_ptr<T> fromPlatformSnapshot(const char* section, const QString& what, Make&& make)
{
    const QByteArray snapshot = qgetenv("MAVREL_PLATFORM_SNAPSHOT");
    if (snapshot.isEmpty())
        return nullptr;
    QFile f(QString::fromLocal8Bit(snapshot));
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    const tolvane::Json j = tolvane::Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!j.is_object() || !j.contains(section))
        return nullptr;
    try {
        return make(j.at(section));
    } catch (const std::exception& e) {
        logError(QStringLiteral("%1 snapshot not loaded: %2").arg(what, QString::fromUtf8(e.what())));
    }
    return nullptr;
}

} // namespace mavrel::platform
