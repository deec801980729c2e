// The main window follows a change of the theme at once: every text stays readable on the new background.
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/items/SettingItems.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace mavrel::shell;
using shelltest::SettingsFile;

namespace appearancetest {

std::optional<unsigned> withoutPortal(const char*) { return std::nullopt; }

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a label's text is drawn in (its palette's colour of its own text role).
QColor textColour(const QLabel* label) { return label->palette().color(label->foregroundRole()); }

struct Place {
    const char* name;
    AppRoute route;
    // The label to read on the shown window.
    std::function<QLabel*(MainWindow&)> label;
};

QLabel* labelWithText(QWidget* root, const QString& text)
{
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text && l->isVisible())
            return l;
    return nullptr;
}

} // namespace appearancetest

using namespace appearancetest;

// Light to dark and back through the settings page's own choice: the sidebar's rows and captions, the settings
// page's rows and captions, the navigation title and other pages' texts keep a readable contrast with the window.
TEST(AppearanceSwitchTest, EveryTextFollowsTheThemeAtOnce)
{
    SettingsFile settings;
    settings.store.setValue(SettingsKeys::settingsTheme(), QStringLiteral("light"));
    mavrel::AppearanceManager appearance(withoutPortal);
    ThemeManager themes(settings.store, appearance);
    mavrel::kit::Updater updater;
    Router router([] { return true; });
    PageRegistry pages;
    pages.registerPage(AppRoute::settings, [&] { return new SettingsPage(settings.store, themes, updater); });
    MainWindow window(router, pages, settings.store);
    window.show();
    QApplication::processEvents();

    const std::vector<Place> places{
        {"sidebar row", AppRoute::dashboard, [](MainWindow& w) { return w.sidebar()->item(AppRoute::cooling)->titleLabel; }},
        {"sidebar selected row", AppRoute::dashboard, [](MainWindow& w) { return w.sidebar()->item(AppRoute::dashboard)->titleLabel; }},
        {"sidebar caption", AppRoute::dashboard,
         [](MainWindow& w) {
             auto headers = w.sidebar()->list()->findChildren<mavrel::ui::SidebarMenuHeaderView*>();
             return headers.isEmpty() ? nullptr : headers.front()->findChild<QLabel*>();
         }},
        {"navigation title", AppRoute::storage, [](MainWindow& w) { return labelWithText(&w, QStringLiteral("Storage")); }},
        {"settings row", AppRoute::settings,
         [](MainWindow& w) {
             auto rows = w.content()->currentPage()->findChildren<mavrel::ui::SettingViewItem*>();
             return rows.isEmpty() ? nullptr : rows.front()->titleLabel;
         }},
        {"settings caption", AppRoute::settings, [](MainWindow& w) { return labelWithText(w.content()->currentPage(), QStringLiteral("General")); }},
        {"feedback title", AppRoute::feedback, [](MainWindow& w) { return labelWithText(w.content()->currentPage(), QStringLiteral("Mavrel Feedback")); }},
    };

    // The user picks a theme on the settings page's own pop-up where it shows, through the theme manager elsewhere
    // (the main menu's way); the page on screen stays the one built before the change.
    auto pick = [&](Theme t) {
        auto* box = window.content()->currentPage()->findChild<QComboBox*>(QStringLiteral("theme"));
        if (box)
            Q_EMIT box->activated(int(t));
        else
            themes.setTheme(t);
        QApplication::processEvents();
    };
    // Each text after the change is drawn as in a window built in the new theme, and readable on its background.
    auto check = [&](const Place& place, const char* when) {
        const QColor background = QApplication::palette().color(QPalette::Window);
        QLabel* label = place.label(window);
        ASSERT_NE(label, nullptr) << place.name;
        EXPECT_GE(contrast(textColour(label), background), 3.0)
            << when << ": " << place.name << " " << qPrintable(textColour(label).name()) << " on " << qPrintable(background.name());
        Router freshRouter([] { return true; });
        MainWindow fresh(freshRouter, pages, settings.store);
        fresh.show();
        freshRouter.navigate(place.route);
        QApplication::processEvents();
        QLabel* built = place.label(fresh);
        ASSERT_NE(built, nullptr) << place.name;
        EXPECT_EQ(textColour(label).name(QColor::HexArgb), textColour(built).name(QColor::HexArgb)) << when << ": " << place.name;
    };
    for (const Place& place : places)
        for (const auto& [from, to, when] : {std::tuple{Theme::light, Theme::dark, "light to dark"}, std::tuple{Theme::dark, Theme::light, "dark to light"}}) {
            pick(from);
            router.navigate(place.route);
            QApplication::processEvents();
            const QWidget* page = window.content()->currentPage();
            pick(to);
            EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, to == Theme::dark);
            check(place, when);
            // The page on screen was not rebuilt by the change.
            EXPECT_EQ(window.content()->currentPage(), page) << place.name;
        }
}
