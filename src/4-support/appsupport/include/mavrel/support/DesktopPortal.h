#pragma once
// The desktop portal on the session bus: its one service and object path, and the settings it answers. The
// appearance, the folder chooser and the wallpaper all talk to it through these names.
#include <QString>
#include <QVariant>

#include <optional>

namespace mavrel::desktopportal {

inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* path = "/org/freedesktop/portal/desktop";
inline constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

// One setting of the portal (`ns`, `key`), unwrapped from the variants it comes in; nothing without a session
// bus, a portal or such a setting. Blocks for at most half a second per call.
std::optional<QVariant> readSetting(const QString& ns, const QString& key);

} // namespace mavrel::desktopportal
