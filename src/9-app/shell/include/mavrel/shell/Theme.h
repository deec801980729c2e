#pragma once
// The user's choice of light, dark or the desktop's appearance, kept in "settingsTheme".
#include "mavrel/shell/AppSettings.h"

#include <QPalette>

#include <array>

namespace mavrel::shell {

namespace theme {
const std::array<Theme, 3>& allCases();
QString rawValue(Theme t);
std::optional<Theme> fromRawValue(const QString& raw);
QString localizedName(Theme t);
} // namespace theme

class ThemeManager {
public:
    static ThemeManager& shared();
    explicit ThemeManager(AppSettings& store);

    Theme theme() const { return theme_; }
    // Stores the choice and applies it, also when it does not change.
    void setTheme(Theme t);
    void applyTheme();
    // Whether the applied appearance is dark.
    bool isDark() const;

    static QPalette palette(bool dark);

private:
    AppSettings& store_;
    Theme theme_ = Theme::system;
};

} // namespace mavrel::shell
