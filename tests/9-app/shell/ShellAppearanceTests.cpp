// The main window follows a change of the theme at once: every text stays readable on the new background.
#include "mavrel/cleanui/CleanResultsScreen.h"
#include "mavrel/kit/Product.h"
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/items/SettingItems.h"
#include "mavrel/uninstallui/ApplicationCells.h"
#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QPainter>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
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
namespace appearancetest {

// A private session bus with a stand-in portal on it, made the application's session bus, and the application's
// appearance and theme managers over it with the theme left to the desktop (light at first). `skipped` tells why it
// could not be made.
struct DesktopWithPortal {
    QProcess bus;
    std::optional<QDBusConnection> portal;
    unsigned desktopScheme = 2; // light
    SettingsFile settings;
    std::unique_ptr<mavrel::AppearanceManager> appearance;
    std::unique_ptr<ThemeManager> themes;
    QString skipped;

    DesktopWithPortal()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            skipped = QStringLiteral("no dbus-daemon to run a private session bus");
            return;
        }
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        EXPECT_TRUE(bus.waitForStarted());
        EXPECT_TRUE(bus.waitForReadyRead(10000));
        const QByteArray address = bus.readLine().trimmed();
        EXPECT_FALSE(address.isEmpty());
        // The application's session bus is the one named when it is first used.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (!QDBusConnection::sessionBus().isConnected()) {
            skipped = QStringLiteral("this process reached its session bus before the test (ctest runs each test alone)");
            return;
        }
        // The stand-in portal owns the portal's name before the application starts, as on a desktop.
        portal = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("stand-in portal"));
        EXPECT_TRUE(portal->isConnected());
        EXPECT_TRUE(portal->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        appearance = std::make_unique<mavrel::AppearanceManager>([this](const char* key) -> std::optional<unsigned> {
            if (std::string_view(key) == "color-scheme")
                return desktopScheme;
            return std::nullopt;
        });
        themes = std::make_unique<ThemeManager>(settings.store, *appearance);
    }
    ~DesktopWithPortal()
    {
        themes.reset();
        appearance.reset();
        if (portal) {
            portal->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            portal.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("stand-in portal"));
        }
        if (bus.state() != QProcess::NotRunning) {
            bus.kill();
            bus.waitForFinished();
        }
    }

    static bool paletteIsDark() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

    // The desktop turns dark (1) or light (2): the portal announces it, and the palette follows once the
    // announcement has come through the bus daemon, however long that takes here.
    bool announce(unsigned scheme)
    {
        desktopScheme = scheme;
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        if (!portal->send(changed))
            return false;
        const bool dark = scheme == 1;
        const bool arrived = QTest::qWaitFor([&] { return paletteIsDark() == dark; }, 20000);
        // The widgets hear of the new palette on the next turn of the loop, before they paint again.
        QApplication::processEvents();
        return arrived;
    }
};

} // namespace appearancetest

TEST(AppearanceSwitchTest, TheDesktopsChangeReachesTheWindow)
{
    DesktopWithPortal desktop;
    if (!desktop.skipped.isEmpty())
        GTEST_SKIP() << desktop.skipped.toStdString();
    ASSERT_EQ(desktop.themes->theme(), Theme::system);
    Router router([] { return true; });
    PageRegistry pages;
    MainWindow window(router, pages, desktop.settings.store);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(DesktopWithPortal::paletteIsDark());
    for (const unsigned scheme : {1u, 2u}) {
        const bool dark = scheme == 1;
        EXPECT_TRUE(desktop.announce(scheme)) << (dark ? "to dark" : "to light");
        QLabel* row = window.sidebar()->item(AppRoute::cooling)->titleLabel;
        EXPECT_GE(contrast(textColour(row), QApplication::palette().color(QPalette::Window)), 3.0) << (dark ? "to dark" : "to light");
    }
}

namespace appearancetest {

// How well a drawn picture shows: the share of its square's pixels that stand out from the row's background (a
// contrast of 3 or more), the background read beside the picture.
double shareThatShows(const QImage& shot, const QRect& picture)
{
    const QColor background = shot.pixelColor(picture.right() + 4, picture.center().y());
    int showing = 0, all = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            ++all;
            if (contrast(shot.pixelColor(x, y), background) >= 3.0)
                ++showing;
        }
    return all ? double(showing) / all : 0;
}

// The pictures of a group list's rows, each in its window's coordinates.
std::vector<std::pair<QString, QRect>> groupRowPictures(QWidget* page)
{
    std::vector<std::pair<QString, QRect>> out;
    for (auto* row : page->findChildren<mavrel::ui::GroupResultViewItem*>())
        if (row->isVisible() && row->image()) {
            const int x = 10 + row->checkButton->sizeHint().width() + 8;
            out.emplace_back(row->titleLabel->text(), QRect(row->mapTo(page->window(), QPoint(x, (row->QWidget::height() - 32) / 2)), QSize(32, 32)));
        }
    return out;
}

} // namespace appearancetest

// With the theme left to the desktop and a results page on screen, the desktop turning dark and light again redraws
// the pictures for it: the cleaner's group pictures and the uninstaller's application pictures (the list's and
// the outline's) show on the new background at once. An application's own black picture shows on a dark row.
TEST(AppearanceSwitchTest, TheDesktopsChangeRedrawsTheResultsPictures)
{
    DesktopWithPortal desktop;
    if (!desktop.skipped.isEmpty())
        GTEST_SKIP() << desktop.skipped.toStdString();
    // No icon theme: the catalogue's line drawings stand in, tinted in the text colour.
    QTemporaryDir themes;
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName(), fallbackTheme = QIcon::fallbackThemeName();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    QIcon::setFallbackThemeName(QStringLiteral("none"));
    QIcon::setFallbackSearchPaths({});
    // An application's own icon that is black, like a terminal tool's.
    QImage black(48, 48, QImage::Format_ARGB32);
    black.fill(Qt::transparent);
    {
        QPainter p(&black);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 4, 40, 40), 8, 8);
    }
    const QString blackIcon = themes.filePath(QStringLiteral("black-tool.png"));
    ASSERT_TRUE(black.save(blackIcon));
    {
        QTemporaryDir home;
        auto scanner = std::make_shared<mavrel::clean::CleanScanner>(mavrel::clean::CleanPaths::underRoot(home.path()), [] {
            return std::make_shared<mavrel::filescan::FixtureMetadataQuery>(std::vector<mavrel::filescan::FileNode::Ptr>{});
        });
        mavrel::cleanui::CleanerSession cleaner(scanner, nullptr);
        mavrel::clean::CleanGroups groups;
        groups[mavrel::clean::CleanScanGroup::downloads] = {mavrel::clean::CleanScanItem::make(
            mavrel::filescan::FileNode::make(home.path() + QStringLiteral("/notes.txt"), nullptr, 1200, mavrel::filescan::NodeType::file))};
        groups[mavrel::clean::CleanScanGroup::userCache] = {mavrel::clean::CleanScanItem::make(
            mavrel::filescan::FileNode::make(home.path() + QStringLiteral("/.cache/thumbnails"), nullptr, 5000, mavrel::filescan::NodeType::directory))};
        cleaner.setResults(groups);
        mavrel::cleanui::CleanResultsScreen cleanPage(cleaner);
        cleanPage.resize(980, 612);
        cleanPage.show();

        mavrel::uninstallui::UninstallerSession uninstaller(mavrel::uninstall::UninstallPaths::underRoot(home.path()), nullptr, nullptr);
        auto application = [&](const QString& id, const QString& icon, quint64 size) {
            mavrel::uninstall::ApplicationLeftovers a;
            a.application.identifier = id;
            a.application.name = id.section('.', -1);
            a.application.source = mavrel::uninstall::ApplicationSource::user;
            a.application.iconName = icon;
            a.leftovers.push_back({home.path() + QStringLiteral("/.cache/") + id, mavrel::uninstall::ResourceCategory::caches, false, size});
            return a;
        };
        // The larger one first in the list, and so in the outline.
        uninstaller.setResults({application(QStringLiteral("org.example.Plain"), QString(), 300), application(QStringLiteral("org.example.Black"), blackIcon, 900)});
        mavrel::uninstallui::UninstallerPage uninstallPage(uninstaller);
        uninstallPage.resize(980, 612);
        uninstallPage.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();

        // Every picture of the two pages: the group lists' rows and the outline's application row.
        auto pictures = [&] {
            std::vector<std::tuple<QString, QWidget*, QRect>> out;
            for (QWidget* page : {static_cast<QWidget*>(&cleanPage), static_cast<QWidget*>(&uninstallPage)})
                for (const auto& [title, rect] : groupRowPictures(page))
                    out.emplace_back(QStringLiteral("list row ") + title, page, rect);
            auto* outline = uninstallPage.findChild<QTreeView*>();
            if (outline && outline->model()->rowCount() > 0) {
                const QModelIndex row = outline->model()->index(0, 0);
                const QRect bounds = outline->visualRect(row);
                mavrel::uninstallui::ApplicationItemCellView probe;
                probe.resize(bounds.size());
                probe.setup({QStringLiteral("probe"), QStringLiteral("1 KB"), nullptr, true, mavrel::uninstall::CheckState::off, false});
                // The cell draws its picture 6 points after its check box, centred in its height.
                const int side = mavrel::uninstallui::ApplicationItemCellView::iconSide;
                const QRect icon = QRect(probe.checkButton->geometry().right() + 1 + 6, (bounds.height() - side) / 2, side, side).translated(bounds.topLeft());
                out.emplace_back(QStringLiteral("outline's application row"), &uninstallPage,
                                 QRect(outline->viewport()->mapTo(&uninstallPage, icon.topLeft()), icon.size()));
            }
            return out;
        };
        ASSERT_GE(pictures().size(), 5u) << "two groups, two applications, the outline's row";
        for (const unsigned scheme : {1u, 2u}) {
            const char* when = scheme == 1 ? "to dark" : "to light";
            ASSERT_TRUE(desktop.announce(scheme)) << when;
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QImage cleanShot = cleanPage.grab().toImage(), uninstallShot = uninstallPage.grab().toImage();
            for (const auto& [name, page, rect] : pictures()) {
                const QImage& shot = page == &cleanPage ? cleanShot : uninstallShot;
                EXPECT_GE(shareThatShows(shot, rect), 0.05) << when << ": " << name.toStdString();
            }
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallbackTheme);
    QIcon::setFallbackSearchPaths(fallbackPaths);
}

namespace appearancetest {

// The monitor's strip as the application makes it: the default model's status items, drawn by the widgets' own
// views over fixed readings.
struct MonitorStrip {
    QTemporaryDir dir;
    mavrel::MonitorSettingsStore store{dir.path()};
    std::shared_ptr<mavrel::WidgetDataProvider> data = std::make_shared<mavrel::WidgetDataProvider>();
    std::shared_ptr<mavrel::WidgetViewFactory> views;
    tolvane::ManualScheduler clock;
    std::unique_ptr<mavrel::StripStatusBarHost> host;
    std::unique_ptr<mavrel::MonitorController> controller;

    MonitorStrip()
    {
        using S = mavrel::WidgetStatistic;
        mavrel::installWidgetKinds();
        views = mavrel::makeWidgetKindViews();
        store.setHardwareQuery([] { return mavrel::panelDefaults::MachineHardware{false, true, true}; });
        mavrel::monitorKeys::writeModel(store, mavrel::MonitorSettings(store.hardware()));
        auto value = [](S s, double v) { return mavrel::WidgetValueData::create(s, std::nullopt, {mavrel::WidgetValueReading(v, float(v), std::nullopt, 1)}); };
        data->setData({{S::cpuUserUsage, {{0, value(S::cpuUserUsage, 0.3)}}},
                       {S::cpuSystemUsage, {{0, value(S::cpuSystemUsage, 0.1)}}},
                       {S::memoryPressure, {{0, value(S::memoryPressure, 0.4)}}}});
        host = std::make_unique<mavrel::StripStatusBarHost>(data, std::make_shared<mavrel::PanelStyle>(), views);
        controller = std::make_unique<mavrel::MonitorController>(store, *host, data, views, clock);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    ~MonitorStrip()
    {
        controller.reset();
        host.reset();
        mavrel::widgetModelRegistry::reset();
    }
    QImage shot() const { return host->window()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace appearancetest

// The desktop turning dark and light, and the application's own theme set over it: each time the strip on screen is
// drawn as a strip made afresh in that scheme, its background and every status item's text and bars.
TEST(AppearanceSwitchTest, TheStripFollowsTheDesktopAndTheTheme)
{
    DesktopWithPortal desktop;
    if (!desktop.skipped.isEmpty())
        GTEST_SKIP() << desktop.skipped.toStdString();
    MonitorStrip strip;
    ASSERT_FALSE(strip.host->items().empty());
    ASSERT_FALSE(DesktopWithPortal::paletteIsDark());
    const QImage lightAtFirst = strip.shot();

    const std::vector<std::tuple<const char*, std::function<bool()>, bool>> steps{
        {"the desktop to dark", [&] { return desktop.announce(1); }, true},
        {"the desktop to light", [&] { return desktop.announce(2); }, false},
        {"the theme to dark over a light desktop", [&] { desktop.themes->setTheme(Theme::dark); return true; }, true},
        {"the theme to light", [&] { desktop.themes->setTheme(Theme::light); return true; }, false},
    };
    for (const auto& [when, step, dark] : steps) {
        ASSERT_TRUE(step()) << when;
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_EQ(DesktopWithPortal::paletteIsDark(), dark) << when;
        const QImage shown = strip.shot();
        MonitorStrip fresh;
        const QImage made = fresh.shot();
        ASSERT_EQ(shown.size(), made.size()) << when;
        EXPECT_EQ(shown.pixelColor(1, 1).lightness() < 128, dark) << when << ": the background";
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != made.pixel(x, y);
        EXPECT_EQ(differing, 0) << when << ": pixels drawn otherwise than in a strip made in this scheme";
        if (!dark) {
            EXPECT_EQ(shown, lightAtFirst) << when;
        }
    }
}
