#pragma once
// What several registry providers read the same way.
#include "mavrel/platform/SysFs.h"
#include "mavrel/platform/SystemRoot.h"

#include <QString>

#include <optional>

namespace mavrel::platform::providers {

inline const QString dtDir = QStringLiteral("/proc/device-tree");

// Device-tree text properties end in NUL and may hold several NUL-separated texts; the first is the value.
inline std::optional<QString> readDeviceTreeText(const SystemRoot& root, const QString& path)
{
    auto bytes = sysfs::readBytes(root, path);
    if (!bytes)
        return std::nullopt;
    const qsizetype nul = bytes->indexOf('\0');
    const QString text = QString::fromUtf8(nul >= 0 ? bytes->left(nul) : *bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

inline std::optional<QString> readNonEmpty(const SystemRoot& root, const QString& path)
{
    auto t = sysfs::readText(root, path);
    if (!t || t->isEmpty())
        return std::nullopt;
    return t;
}

} // namespace mavrel::platform::providers
