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
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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

// With the theme left to the desktop, the desktop turning dark and light again reaches the window while it runs:
// the portal's announcement on the session bus (a private bus here, with a stand-in portal on it) goes through the
// appearance manager and the theme manager to every text.
TEST(AppearanceSwitchTest, TheDesktopsChangeReachesTheWindow)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // The application's session bus is the one named when it is first used.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    if (!QDBusConnection::sessionBus().isConnected()) {
        bus.kill();
        bus.waitForFinished();
        GTEST_SKIP() << "this process reached its session bus before the test (ctest runs each test alone)";
    }
    // The stand-in portal owns the portal's name before the application starts, as on a desktop.
    QDBusConnection portal = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("stand-in portal"));
    ASSERT_TRUE(portal.isConnected());
    ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    unsigned desktopScheme = 2; // light
    SettingsFile settings;
    mavrel::AppearanceManager appearance([&](const char* key) -> std::optional<unsigned> {
        if (std::string_view(key) == "color-scheme")
            return desktopScheme;
        return std::nullopt;
    });
    ThemeManager themes(settings.store, appearance);
    ASSERT_EQ(themes.theme(), Theme::system);
    Router router([] { return true; });
    PageRegistry pages;
    MainWindow window(router, pages, settings.store);
    window.show();
    QApplication::processEvents();
    auto announce = [&](unsigned scheme) {
        desktopScheme = scheme;
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        ASSERT_TRUE(portal.send(changed));
    };
    auto paletteIsDark = [] { return QApplication::palette().color(QPalette::Window).lightness() < 128; };
    EXPECT_FALSE(paletteIsDark());
    for (const unsigned scheme : {1u, 2u}) {
        const bool dark = scheme == 1;
        announce(scheme);
        // The announcement travels through the bus daemon: wait for it to arrive, however long that takes here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return paletteIsDark() == dark; }, 20000)) << (dark ? "to dark" : "to light");
        // The widgets hear of the new palette on the next turn of the loop, before they paint again.
        QApplication::processEvents();
        QLabel* row = window.sidebar()->item(AppRoute::cooling)->titleLabel;
        EXPECT_GE(contrast(textColour(row), QApplication::palette().color(QPalette::Window)), 3.0) << (dark ? "to dark" : "to light");
    }
    portal.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in portal"));
    bus.kill();
    bus.waitForFinished();
}
