#pragma once
// The machine's identity: its UUID, operating system version and model, read from the system platform.
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Json.h"

#include <QString>

#include <optional>

namespace mavrel {

struct DeviceInfo {
    QString uuid;
    QString osVersion;
    QString model;

    // None when the machine's UUID cannot be read (it is readable by root only on most systems).
    static std::optional<DeviceInfo> current(const SystemPlatform& platform = SystemPlatform::current());
    // "<name> <major>.<minor>[.<patch>] (<build>)": the build is the last blank-separated word of the version
    // text, trimmed of punctuation.
    static QString formatVersion(const QString& systemName, qint64 major, qint64 minor, qint64 patch, const QString& versionString);
    QString debugDescription() const;
    bool operator==(const DeviceInfo&) const = default;
};
void to_json(tolvane::Json& j, const DeviceInfo& d);
void from_json(const tolvane::Json& j, DeviceInfo& d);

} // namespace mavrel
