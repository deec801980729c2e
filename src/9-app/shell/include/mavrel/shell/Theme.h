#pragma once
// The user's choice of light, dark or the desktop's appearance, kept in "settingsTheme".
#include "mavrel/shell/AppSettings.h"

#include <QPalette>

#include <array>

namespace mavrel {
class AppearanceManager;
}

namespace mavrel::shell {

namespace theme {
const std::array<Theme, 3>& allCases();
QString rawValue(Theme t);
std::optional<Theme> fromRawValue(const QString& raw);
QString localizedName(Theme t);
} // namespace theme

class ThemeManager {
public:
    // Applies the stored choice at once; with "system" the palette follows `appearance` (the desktop's).
    ThemeManager(AppSettings& store, AppearanceManager& appearance);
    ~ThemeManager();
    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

    Theme theme() const { return theme_; }
    // Stores the choice and applies it, also when it does not change.
    void setTheme(Theme t);
    void applyTheme();
    // Whether the applied appearance is dark.
    bool isDark() const;

    static QPalette palette(bool dark);

private:
    AppSettings& store_;
    AppearanceManager& appearance_;
    Theme theme_ = Theme::system;
    QMetaObject::Connection followDesktop_;
};

} // namespace mavrel::shell
