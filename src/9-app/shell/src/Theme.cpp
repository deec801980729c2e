#include "mavrel/shell/Theme.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QStyle>

namespace mavrel::shell {

namespace theme {
const std::array<Theme, 3>& allCases()
{
    static const std::array<Theme, 3> all{Theme::system, Theme::light, Theme::dark};
    return all;
}

QString rawValue(Theme t)
{
    switch (t) {
    case Theme::system: return QStringLiteral("system");
    case Theme::light: return QStringLiteral("light");
    case Theme::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<Theme> fromRawValue(const QString& raw)
{
    for (Theme t : allCases())
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

QString localizedName(Theme t)
{
    switch (t) {
    case Theme::system: return Localized::settingsThemeSystem();
    case Theme::light: return Localized::settingsThemeLight();
    case Theme::dark: return Localized::settingsThemeDark();
    }
    return {};
}
} // namespace theme

ThemeManager::ThemeManager(AppSettings& store, AppearanceManager& appearance) : store_(store), appearance_(appearance)
{
    theme_ = theme::fromRawValue(store_.value(SettingsKeys::settingsTheme())).value_or(Theme::system);
    applyTheme();
    // Following the desktop: when it turns light or dark, the palette follows (the views draw with it). Without a
    // stated preference the appearance is the palette's own, which leaves nothing to follow.
    followDesktop_ = QObject::connect(&appearance_, &AppearanceManager::appearanceChanged, &appearance_, [this] {
        const auto style = appearance_.style();
        if (theme_ == Theme::system && style && (*style == AppearanceManager::Style::dark) != AppearanceManager::paletteIsDark())
            applyTheme();
    });
}

ThemeManager::~ThemeManager() { QObject::disconnect(followDesktop_); }

void ThemeManager::setTheme(Theme t)
{
    theme_ = t;
    store_.setValue(SettingsKeys::settingsTheme(), theme::rawValue(t));
    applyTheme();
}

bool ThemeManager::isDark() const
{
    switch (theme_) {
    case Theme::light: return false;
    case Theme::dark: return true;
    case Theme::system: break;
    }
    const auto style = AppearanceManager::resolveStyle(appearance_.readSetting("color-scheme"), false);
    return style == AppearanceManager::Style::dark;
}

void ThemeManager::applyTheme()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Once: the platform's style with check-box frames that stay visible in dark.
    if (!QApplication::style()->property("mavrelApplicationStyle").toBool()) {
        QStyle* style = mavrel::applicationStyle();
        style->setProperty("mavrelApplicationStyle", true);
        QApplication::setStyle(style);
    }
    QApplication::setPalette(palette(isDark()));
    appearance_.update();
}

QPalette ThemeManager::palette(bool dark)
{
    // One owner of the application's colours: the palette the panels draw with.
    const QPalette standard = QApplication::style()->standardPalette();
    return mavrel::palette(dark ? ColorScheme::dark : ColorScheme::light, standard);
}

} // namespace mavrel::shell
