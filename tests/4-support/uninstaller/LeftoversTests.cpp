#include "mavrel/uninstall/ApplicationScanner.h"

#include "ChildTest.h"
#include "TestFiles.h"

#include <mavrel/clean/ScanGapsNotice.h>

#include <mavrel/filescan/DiskScanner.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

QByteArray entry(const char* name, const char* exec)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\nIcon=x\n";
}

InstalledApplication app(const char* id, const char* name, const char* program)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), {}, QString::fromLatin1(program), {}, ApplicationSource::unmanaged, {}, {}};
}

QStringList leftoverNames(const ApplicationLeftovers& a)
{
    QStringList out;
    for (const auto& l : a.leftovers)
        out << l.path.section(QLatin1Char('/'), -2);
    return out;
}

} // namespace

TEST(UninstallMatching, IdentifierRunsAndExactNamesOnly)
{
    const auto maps = app("org.gnome.Maps", "Maps", "gnome-maps");
    struct Case { const char* entry; bool desktop; bool match; };
    const Case cases[] = {
        {"org.gnome.Maps", false, true},
        {"org.gnome.Maps.conf", false, true},
        {"flatpak.org.gnome.Maps", false, true},
        {"org.gnome.MapsExtra", false, false}, // not a whole token
        {"org.gnome.Map", false, false},
        {"gnome-maps", false, true}, // exact program
        {"gnome-maps-old", false, false}, // never a substring
        {"Maps", false, true}, // exact name
        {"maps", false, false},
        {"org.gnome.Maps.desktop", true, true},
        {"org.gnome.Maps", true, false}, // an autostart folder holds desktop files only
        {"..", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leftoverMatchStrength(QString::fromLatin1(c.entry), maps, c.desktop) > 0, c.match) << c.entry;
    EXPECT_FALSE(isDistinctIdentifier(QStringLiteral("a")));
    EXPECT_FALSE(isDistinctIdentifier(QStringLiteral("a..b")));
    EXPECT_FALSE(isDistinctIdentifier(QStringLiteral(".a")));
    EXPECT_TRUE(isDistinctIdentifier(QStringLiteral("a.b")));
}

TEST(UninstallMatching, EntriesBelongToOneApplication)
{
    const std::vector<InstalledApplication> apps = {app("org.foo", "Foo", "foo"), app("org.foo.Bar", "Bar", "bar"),
                                                    app("com.x.One", "Same", "one"), app("com.x.Two", "Same", "two")};
    EXPECT_EQ(owningApplication(QStringLiteral("org.foo.Bar.cache"), apps, false), 1u); // the longer identifier
    EXPECT_EQ(owningApplication(QStringLiteral("org.foo.Baz"), apps, false), 0u);
    EXPECT_FALSE(owningApplication(QStringLiteral("Same"), apps, false).has_value()); // two claim it equally
    EXPECT_FALSE(owningApplication(QStringLiteral("unrelated"), apps, false).has_value());
    // The entry named as one's identifier belongs to it, though another runs the same program.
    const std::vector<InstalledApplication> monitors = {app("gnome-system-monitor-kde", "System Monitor (KDE)", "gnome-system-monitor"),
                                                        app("gnome-system-monitor", "System Monitor", "gnome-system-monitor")};
    EXPECT_EQ(owningApplication(QStringLiteral("gnome-system-monitor"), monitors, false), 1u);
    EXPECT_FALSE(owningApplication(QStringLiteral("gnome-system-monitor.conf"), monitors, false).has_value());
}

TEST(PackageOwnersTest, ReadsListsAsPureLookup)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath(QStringLiteral("info/maps.list")), "/.\n/usr\n/usr/share/applications/org.gnome.Maps.desktop\n/etc/xdg/maps\n/etc/xdg/maps/x.conf\n");
    writeTestFile(dir.filePath(QStringLiteral("info/libc6:amd64.list")), "/usr\n/lib/x86_64-linux-gnu/libc.so.6\n");
    writeTestFile(dir.filePath(QStringLiteral("info/maps.md5sums")), "/not/a/list\n");
    const auto owners = PackageOwners::readDpkg(dir.filePath(QStringLiteral("info")));
    EXPECT_EQ(owners.owner(QStringLiteral("/usr/share/applications/org.gnome.Maps.desktop")), QStringLiteral("maps"));
    EXPECT_EQ(owners.owner(QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6")), QStringLiteral("libc6:amd64"));
    EXPECT_FALSE(owners.owner(QStringLiteral("/not/a/list")).has_value());
    EXPECT_TRUE(owners.ownsAnythingWithin(QStringLiteral("/etc/xdg/maps")));
    EXPECT_TRUE(owners.ownsAnythingWithin(QStringLiteral("/etc/xdg")));
    EXPECT_FALSE(owners.ownsAnythingWithin(QStringLiteral("/etc/xdg/map")));
    EXPECT_TRUE(owners.ownsAnythingWithin(QStringLiteral("/")));
    // A path two lists name is the first list's; each list's paths come in its order.
    EXPECT_EQ(owners.owner(QStringLiteral("/usr")), QStringLiteral("libc6:amd64"));
    EXPECT_EQ(owners.filesOf(QStringLiteral("maps")), (QStringList{"/", "/usr", "/usr/share/applications/org.gnome.Maps.desktop", "/etc/xdg/maps",
                                                                  "/etc/xdg/maps/x.conf"}));
    auto more = owners;
    more.add(QStringLiteral("extra"), QStringLiteral("/opt/extra/"));
    more.add(QStringLiteral("extra"), QStringLiteral("/usr"));
    EXPECT_EQ(more.owner(QStringLiteral("/opt/extra")), QStringLiteral("extra"));
    EXPECT_EQ(more.owner(QStringLiteral("/usr")), QStringLiteral("libc6:amd64"));
    EXPECT_FALSE(owners.owner(QStringLiteral("/opt/extra")).has_value());
    EXPECT_TRUE(PackageOwners::readDpkg(dir.filePath(QStringLiteral("absent"))).isEmpty());
}

namespace {

// A machine below a temporary folder: a packaged app, a user app, a Flatpak app, a hostile user entry, and
// leftovers (and decoys) in every root.
struct Machine {
    QTemporaryDir dir;
    UninstallPaths paths;
    QString home, root;
    Machine()
    {
        root = dir.path();
        paths = UninstallPaths::underRoot(root);
        home = paths.home;
        writeTestFile(root + "/usr/share/applications/org.gnome.Maps.desktop", entry("Maps", "gnome-maps %U"));
        writeTestFile(root + "/var/lib/dpkg/info/gnome-maps.list", "/usr/share/applications/org.gnome.Maps.desktop\n/etc/xdg/autostart/org.gnome.Maps.desktop\n");
        writeTestFile(home + "/.local/share/applications/com.example.Tool.desktop", entry("Tool", "/home/user/bin/tool"));
        writeTestFile(home + "/.local/share/applications/a.desktop", entry("Utilities", "../../.."));
        writeTestFile(home + "/.local/share/flatpak/exports/share/applications/org.app.Flat.desktop", entry("Flat", "flatpak run org.app.Flat"));
        writeTestFile(home + "/.config/org.gnome.Maps/settings", "x");
        writeTestFile(home + "/.config/com.example.Tool.conf", "12345");
        writeTestFile(home + "/.config/Utilities/keep", "x");
        writeTestFile(home + "/.config/a/keep", "x");
        writeTestFile(home + "/.config/autostart/com.example.Tool.desktop", "x");
        writeTestFile(home + "/.cache/tool/keep", "x"); // the program is "tool": exact name
        writeTestFile(home + "/.cache/toolbox/keep", "x");
        writeTestFile(home + "/.local/share/applications/other.desktop", "x");
        writeTestFile(home + "/.var/app/org.app.Flat/data", "abc");
        writeTestFile(root + "/etc/xdg/autostart/org.gnome.Maps.desktop", "x"); // owned by the package
        // Owned by no package: the administrator's settings, which the daemon does not remove.
        writeTestFile(root + "/etc/xdg/org.gnome.Maps/maps.conf", "x");
        writeTestFile(root + "/etc/xdg/autostart/org.gnome.Maps-helper.desktop", "x");
        writeTestFile(root + "/var/cache/org.gnome.Maps/tiles", "1234567890");
        QDir().mkpath(root + "/outside/org.gnome.Maps");
        QFile::link(root + "/outside/org.gnome.Maps", home + "/.cache/org.gnome.Maps");
        QFile::link(root + "/outside", home + "/.cache/com.example.Tool..");
    }
};

template <typename Found>
const Found* uninstallFind(const std::vector<Found>& all, const char* id)
{
    for (const auto& a : all)
        if (a.application.identifier == QLatin1String(id))
            return &a;
    return nullptr;
}

} // namespace

TEST(UninstallScan, FindsApplicationsAndOnlyTheirOwnLeftovers)
{
    Machine m;
    writeTestFile(m.root + "/usr/share/icons/hicolor/48x48/apps/x.png", "png");
    const auto owners = m.paths.readOwners();
    const auto apps = findApplications(m.paths, owners);
    const auto all = matchLeftovers(apps, m.paths, owners);
    const auto* maps = uninstallFind(all, "org.gnome.Maps");
    const auto* tool = uninstallFind(all, "com.example.Tool");
    const auto* flat = uninstallFind(all, "org.app.Flat");
    const auto* hostile = uninstallFind(all, "a");
    ASSERT_TRUE(maps && tool && flat && hostile);
    EXPECT_EQ(maps->application.source, ApplicationSource::package);
    EXPECT_EQ(maps->application.package, QStringLiteral("gnome-maps"));
    EXPECT_EQ(maps->application.iconName, m.root + "/usr/share/icons/hicolor/48x48/apps/x.png"); // found without a theme
    EXPECT_EQ(tool->application.source, ApplicationSource::user);
    EXPECT_EQ(flat->application.source, ApplicationSource::flatpak);
    // The link is offered as itself (removal never follows it); the package's autostart file is not offered.
    // A packaged application's own files come first: its package's, listed but never deleted by us.
    EXPECT_EQ(leftoverNames(*maps), QStringList({"applications/org.gnome.Maps.desktop", "autostart/org.gnome.Maps.desktop", ".config/org.gnome.Maps",
                                                 ".cache/org.gnome.Maps", "cache/org.gnome.Maps"}));
    EXPECT_EQ(leftoverNames(*tool), QStringList({"applications/com.example.Tool.desktop", ".config/com.example.Tool.conf",
                                                 "autostart/com.example.Tool.desktop", ".cache/tool"}));
    EXPECT_EQ(leftoverNames(*flat), QStringList({"app/org.app.Flat"}));
    // Identifier "a", name "Utilities", program "..": nothing but its own entry.
    EXPECT_EQ(leftoverNames(*hostile), QStringList({"applications/a.desktop"}));
}

TEST(UninstallScan, RefusalRule)
{
    Machine m;
    const auto owners = m.paths.readOwners();
    const QString h = m.home;
    const QStringList refused = {h + "/.config", h + "/.config/autostart", h + "/.config/a/keep", h + "/.config/../x",
                                 h + "/.config/applications", m.root + "/etc/xdg/autostart/org.gnome.Maps.desktop",
                                 m.root + "/etc/xdg/org.gnome.Maps", m.root + "/etc/xdg/autostart/org.gnome.Maps-helper.desktop",
                                 m.root + "/usr/share/applications/org.gnome.Maps.desktop", h, "/", "relative/x"};
    for (const QString& p : refused)
        EXPECT_TRUE(uninstallPathRefusal(p, m.paths, owners).has_value()) << qPrintable(p);
    for (const QString& p : {h + "/.config/org.gnome.Maps", h + "/.local/share/applications/com.example.Tool.desktop",
                             m.root + "/var/cache/org.gnome.Maps"})
        EXPECT_FALSE(uninstallPathRefusal(p, m.paths, owners).has_value()) << qPrintable(p);
    EXPECT_TRUE(needsSystemUninstall(m.root + "/var/cache/org.gnome.Maps", m.paths));
}

// What the uninstaller hands the daemon lies where the daemon removes as root: anywhere else the daemon removes
// only what the user could, and a leftover of the system's there would never go.
TEST(UninstallScan, TheSystemsLeftoversLieWhereTheDaemonRemoves)
{
    QTemporaryDir dir;
    for (const UninstallPaths& paths : {UninstallPaths::native(), UninstallPaths::underRoot(dir.path())}) {
        const QStringList areas = mavrel::platform::systemRemovalAreas();
        for (const auto& root : paths.leftoverRoots) {
            const bool inArea = std::any_of(areas.begin(), areas.end(), [&](const QString& area) {
                const QString folder = paths.systemRoot + area;
                return root.path == folder || root.path.startsWith(folder + QLatin1Char('/'));
            });
            EXPECT_TRUE(inArea || !root.system) << qPrintable(root.path);
        }
    }
}

namespace {

struct FakeSystemRemover : mavrel::clean::SystemFileRemover {
    QStringList asked;
    mavrel::clean::SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>*) override
    {
        asked = paths;
        return {std::vector<bool>(size_t(paths.size()), false), {}};
    }
};

struct FakePackages : PackageBackend {
    bool running = true;
    QStringList removed;
    // Called while a package is being removed, as a quit arriving then would.
    std::function<void(const QString&)> during;
    bool isAvailable() const override { return running; }
    QStringList refused; // answered with the system's message
    QStringList asked;
    bool answersStop = false; // a stop during a removal leaves its package, as the package service's cancel does
    std::optional<QString> removePackage(const QString& p, const std::atomic<bool>& stop) override
    {
        asked << p;
        if (during)
            during(p);
        if (refused.contains(p))
            return QStringLiteral("Package is required by the desktop");
        if (answersStop && stop.load())
            return QStringLiteral("stopped before the package service finished");
        removed << p;
        return std::nullopt;
    }
};

const std::atomic<bool> neverStopped{false};

} // namespace

TEST(UninstallDelete, RemovesOnlyWhatTheRuleAllowsInsideTheSandbox)
{
    Machine m;
    const auto owners = m.paths.readOwners();
    FakeSystemRemover system;
    const QString h = m.home;
    const auto report = deleteUninstallPaths({h + "/.config/org.gnome.Maps", h + "/.cache/org.gnome.Maps", h + "/.config",
                                              m.root + "/var/cache/org.gnome.Maps"},
                                             m.paths, owners, &system);
    EXPECT_EQ(report.deleted, QStringList({h + "/.config/org.gnome.Maps", h + "/.cache/org.gnome.Maps"}));
    EXPECT_EQ(report.failed.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(h + "/.config/org.gnome.Maps"));
    EXPECT_TRUE(QFileInfo::exists(m.root + "/outside/org.gnome.Maps")); // the link went, not its target
    EXPECT_EQ(system.asked, QStringList({m.root + "/var/cache/org.gnome.Maps"}));
    EXPECT_TRUE(QFileInfo::exists(h + "/.config/a/keep"));
}

// A package's own entry in a leftover folder (its cache folder, a rotated log, a folder it ships in the home's
// .var/app) is its package manager's: the rule refuses it, and a deletion handed it neither removes it nor hands it
// to the daemon.
TEST(UninstallDelete, APackagesOwnEntryIsNeitherRemovedNorSentToTheDaemon)
{
    Machine m;
    const QString h = m.home;
    writeTestFile(m.root + "/var/lib/dpkg/info/maps-data.list",
                   "/var/cache/maps-data\n/var/cache/maps-data/index\n/var/log/maps-data.log.1\n"
                   "/home/user/.var/app/org.gnome.Maps.Data\n/home/user/.var/app/org.gnome.Maps.Data/data\n");
    writeTestFile(m.root + "/var/cache/maps-data/index", "x");
    writeTestFile(m.root + "/var/log/maps-data.log.1", "x");
    writeTestFile(h + "/.var/app/org.gnome.Maps.Data/data", "x");
    const QStringList owned = {m.root + "/var/cache/maps-data", m.root + "/var/log/maps-data.log.1", h + "/.var/app/org.gnome.Maps.Data"};
    const auto owners = m.paths.readOwners();
    for (const QString& p : owned) {
        // Only the package's ownership refuses it: owned by none, it would be offered.
        EXPECT_FALSE(uninstallPathRefusal(p, m.paths, PackageOwners()).has_value()) << qPrintable(p);
        EXPECT_EQ(uninstallPathRefusal(p, m.paths, owners), std::optional<QString>(QStringLiteral("installed by the system"))) << qPrintable(p);
    }

    FakeSystemRemover system;
    QStringList handedOwn;
    const QString unowned = h + "/.config/org.gnome.Maps";
    const auto report = deleteUninstallPaths(owned + QStringList{unowned}, m.paths, owners, &system,
                                             [&](const QString& p, const mavrel::platform::RemovalRules&) {
                                                 handedOwn << p;
                                                 return mavrel::platform::RemovalResult{false, QStringLiteral("refused by the test")};
                                             });
    EXPECT_TRUE(system.asked.isEmpty()) << qPrintable(system.asked.join(", "));
    EXPECT_EQ(handedOwn, QStringList{unowned});
    EXPECT_TRUE(report.deleted.isEmpty());
    QStringList refused;
    for (const auto& [path, why] : report.failed)
        if (why == QLatin1String("installed by the system"))
            refused << path;
    EXPECT_EQ(refused, owned);
    for (const QString& p : owned)
        EXPECT_TRUE(QFileInfo::exists(p)) << qPrintable(p);
}

// A stop that arrives while one package is being removed: that one ends as its backend says, no package after it
// is asked for, and each of those is reported as not removed.
TEST(UninstallDelete, AStopLeavesThePackagesAfterItAndSaysSo)
{
    std::vector<InstalledApplication> apps;
    for (const auto& [id, name, program] : {std::tuple{"org.example.One", "One", "one"}, std::tuple{"org.example.Two", "Two", "two"},
                                            std::tuple{"org.example.Three", "Three", "three"}}) {
        auto a = app(id, name, program);
        a.source = ApplicationSource::package;
        a.package = QStringLiteral("pkg-") + QLatin1String(program);
        apps.push_back(a);
    }
    std::atomic<bool> stop{false};
    FakePackages backend;
    backend.during = [&](const QString& p) {
        if (p == "pkg-one")
            stop = true;
    };
    const auto failed = removeManagedApplications(apps, &backend, stop);
    EXPECT_EQ(backend.removed, QStringList{"pkg-one"});
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].first, "org.example.Two");
    EXPECT_EQ(failed[1].first, "org.example.Three");
    for (const auto& [id, why] : failed)
        EXPECT_TRUE(why.contains("not removed, the removal was stopped")) << qPrintable(why);
}

// An entry whose program is another package's ("vim" for vim-common's entry) removes both packages, each once
// however many entries run it; each one not removed is reported with the application, naming the package.
TEST(UninstallDelete, TheProgramsPackageGoesWithTheEntrysPackageOnce)
{
    auto packaged = [](const char* id, const char* name, const char* package, const char* programPackage) {
        auto a = app(id, name, "vim");
        a.source = ApplicationSource::package;
        a.package = QString::fromLatin1(package);
        a.programPackage = QString::fromLatin1(programPackage);
        return a;
    };
    const auto vim = packaged("vim", "Vim", "vim-common", "vim");
    const auto gvim = packaged("gvim", "GVim", "vim-gui-common", "vim");
    struct Case {
        const char* name;
        QStringList refused;
        const char* stopDuring; // the package during whose removal a quit arrives
        QStringList removed;
        std::vector<std::pair<QString, QString>> failed; // identifier, a part of its reason
    };
    const Case cases[] = {
        {"all removed", {}, "", {"vim-common", "vim", "vim-gui-common"}, {}},
        {"the program's package refused", {"vim"}, "", {"vim-common", "vim-gui-common"},
         {{"vim", QStringLiteral("the package \u201cvim\u201d was not removed: Package is required")},
          {"gvim", QStringLiteral("the package \u201cvim\u201d was not removed: Package is required")}}},
        {"a stop during the entry's package", {}, "vim-common", {"vim-common"},
         {{"vim", QStringLiteral("the package \u201cvim\u201d was not removed, the removal was stopped")},
          {"gvim", QStringLiteral("not removed, the removal was stopped")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        FakePackages backend;
        backend.refused = c.refused;
        backend.during = [&](const QString& p) {
            if (p == QLatin1String(c.stopDuring))
                stop = true;
        };
        const auto failed = removeManagedApplications({vim, gvim}, &backend, stop);
        EXPECT_EQ(backend.removed, c.removed);
        ASSERT_EQ(failed.size(), c.failed.size());
        // The report's line names the application: its reason does not again.
        for (size_t i = 0; i < failed.size(); ++i) {
            EXPECT_EQ(failed[i].first, c.failed[i].first);
            EXPECT_TRUE(failed[i].second.startsWith(c.failed[i].second)) << qPrintable(failed[i].second);
        }
    }
    // What is said before is what happens: both packages, in the promise and in the command given without the service.
    EXPECT_EQ(vim.packages(), QStringList({"vim-common", "vim"}));
    EXPECT_TRUE(managedRemoval(vim, true).text.contains(QStringLiteral("removes the packages \u201cvim-common\u201d and \u201cvim\u201d")))
        << qPrintable(managedRemoval(vim, true).text);
    EXPECT_TRUE(managedRemoval(vim, false).text.contains(QStringLiteral("(apt remove vim-common vim)"))) << qPrintable(managedRemoval(vim, false).text);
}

// Two entries of one package: it is asked for once, and when it stays (refused, or its removal stopped) each of
// them fails with the reason; a stop before it leaves both, saying so.
TEST(UninstallDelete, ApplicationsSharingAPackageBothFailWhenItStays)
{
    auto entry = [](const char* id, const char* name) {
        auto a = app(id, name, "office");
        a.source = ApplicationSource::package;
        a.package = QStringLiteral("office");
        return a;
    };
    const std::vector<InstalledApplication> apps{entry("org.example.Writer", "Writer"), entry("org.example.Calc", "Calc")};
    struct Case {
        const char* name;
        bool refused;
        bool stopDuring;
        bool stopBefore;
        QString reason; // both applications', empty when the package went
    };
    const Case cases[] = {
        {"removed", false, false, false, {}},
        {"refused", true, false, false, QStringLiteral("Package is required by the desktop")},
        {"stopped during its removal", false, true, false, QStringLiteral("stopped before the package service finished")},
        {"stopped before it", false, false, true, QStringLiteral("not removed, the removal was stopped before it.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{c.stopBefore};
        FakePackages backend;
        backend.answersStop = true;
        if (c.refused)
            backend.refused << QStringLiteral("office");
        if (c.stopDuring)
            backend.during = [&](const QString&) { stop = true; };
        const auto failed = removeManagedApplications(apps, &backend, stop);
        EXPECT_EQ(backend.asked, c.stopBefore ? QStringList{} : QStringList{"office"});
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(failed.empty());
            continue;
        }
        EXPECT_EQ(failed, (std::vector<std::pair<QString, QString>>{{"org.example.Writer", c.reason}, {"org.example.Calc", c.reason}}));
    }
}

TEST(UninstallDelete, ManagedApplicationsGoThroughTheBackend)
{
    auto a = app("org.gnome.Maps", "Maps", "gnome-maps");
    a.source = ApplicationSource::package;
    a.package = QStringLiteral("gnome-maps");
    FakePackages backend;
    EXPECT_TRUE(removeManagedApplications({a}, &backend, neverStopped).empty());
    EXPECT_EQ(backend.removed, QStringList({"gnome-maps"}));
    // Without the package service, and for Flatpak and snap applications, nothing is asked of it: each fails with
    // plain words naming what would remove it.
    auto flat = app("org.app.Flat", "Flat", "flat");
    flat.source = ApplicationSource::flatpak;
    flat.package = QStringLiteral("org.app.Flat");
    auto snap = app("io.snap.Tool", "Snappy", "snappy");
    snap.source = ApplicationSource::snap;
    snap.package = QStringLiteral("snappy");
    backend.removed.clear();
    const auto notAsked = removeManagedApplications({flat, snap}, &backend, neverStopped);
    EXPECT_TRUE(backend.removed.isEmpty());
    ASSERT_EQ(notAsked.size(), 2u);
    EXPECT_TRUE(notAsked[0].second.contains(QStringLiteral("flatpak uninstall org.app.Flat"))) << qPrintable(notAsked[0].second);
    EXPECT_TRUE(notAsked[1].second.contains(QStringLiteral("snap remove snappy"))) << qPrintable(notAsked[1].second);
    backend.running = false;
    const auto failed = removeManagedApplications({a}, &backend, neverStopped);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].second.contains(QStringLiteral("no package service is running"))) << qPrintable(failed[0].second);
    EXPECT_TRUE(failed[0].second.contains(QStringLiteral("gnome-maps"))) << qPrintable(failed[0].second);
    EXPECT_TRUE(backend.removed.isEmpty());
    EXPECT_EQ(removeManagedApplications({a}, nullptr, neverStopped).size(), 1u);
    // What the confirmation promises is what happens.
    EXPECT_TRUE(managedRemoval(a, true).byPackageService);
    for (const auto& [who, running] : {std::pair{a, false}, std::pair{flat, true}, std::pair{snap, true}})
        EXPECT_FALSE(managedRemoval(who, running).byPackageService) << qPrintable(who.identifier);
}

TEST(UninstallScanner, RunsEndAndCanRunAgain)
{
    Machine m;
    ApplicationScanner scanner(m.paths);
    for (int run = 0; run < 2; ++run) {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        UninstallScanResult got;
        std::vector<double> fractions;
        ASSERT_TRUE(scanner.start([&](double f, const QString&) { fractions.push_back(f); }, [&](const UninstallScanResult& r) {
            std::lock_guard l(mu);
            got = r;
            done = true;
            cv.notify_all();
        }));
        {
            std::unique_lock l(mu);
            cv.wait(l, [&] { return done; });
        }
        scanner.wait();
        EXPECT_FALSE(scanner.isRunning());
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        const auto* maps = uninstallFind(got.applications, "org.gnome.Maps");
        ASSERT_TRUE(maps);
        quint64 total = 0;
        for (const auto& g : maps->allResources())
            total += g.totalSize();
        EXPECT_EQ(total, maps->totalSize());
        EXPECT_GE(total, 11u); // "x" and the ten bytes of tiles
    }
}

// A run that fails still ends: the failure reaches the finished call, the scanner is idle again and starts anew.
TEST(UninstallScanner, AFailedRunStillEndsAndTheNextOneRuns)
{
    int calls = 0;
    ApplicationScanner scanner(UninstallPaths::underRoot(QStringLiteral("/nonexistent-fixture-root")),
                               [&](const UninstallPaths&, const ApplicationScanner::Progress&, const std::atomic<bool>&, mavrel::filescan::DiskScanner*) {
                                   if (++calls == 1)
                                       throw std::runtime_error("listing failed");
                                   return UninstallScanResult{};
                               });
    for (const char* expected : {"listing failed", ""}) {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        QString failure = QStringLiteral("unset");
        ASSERT_TRUE(scanner.start({}, [&](const UninstallScanResult& r) {
            std::lock_guard l(mu);
            failure = r.failure;
            done = true;
            cv.notify_all();
        }));
        std::unique_lock l(mu);
        cv.wait(l, [&] { return done; });
        l.unlock();
        scanner.wait();
        EXPECT_FALSE(scanner.isRunning());
        EXPECT_EQ(failure, QString::fromLatin1(expected));
    }
    EXPECT_EQ(calls, 2);
}

// The stages are reported in order, named by their category, and never reach 1 (the end is the finished call).
TEST(UninstallScanner, ProgressNamesTheStages)
{
    Machine m;
    std::atomic<bool> stop{false};
    std::vector<std::pair<double, QString>> reports;
    const auto result = ApplicationScanner::scanNow(m.paths, [&](double f, const QString& c) { reports.emplace_back(f, c); }, stop);
    ASSERT_GE(reports.size(), 5u);
    const std::vector<std::pair<double, QString>> first = {
        {0.05, QStringLiteral("Binaries")}, {0.15, QStringLiteral("Support Files")}, {0.25, QStringLiteral("Logs")}, {0.35, QStringLiteral("Containers")}};
    EXPECT_EQ(std::vector(reports.begin(), reports.begin() + 4), first);
    EXPECT_DOUBLE_EQ(reports.back().first, 0.85);
    EXPECT_EQ(reports.back().second, QStringLiteral("Support Files"));
    EXPECT_FALSE(result.applications.empty());
    const QString message = uninstallProgressMessage(QStringLiteral("Caches"));
    EXPECT_TRUE(message.endsWith(QStringLiteral(" Caches..."))) << qPrintable(message);
    EXPECT_GT(message.size(), QStringLiteral(" Caches...").size());
}

// A root replaced by a link to another folder offers nothing of that folder.
// A leftover folder reached through a link is offered as the removal reaches it: through the user's own link
// (owned by the user or root, in a folder no one else may write) its entries are offered; through any other link
// nothing is.
TEST(UninstallScan, ALinkedRootOffersOnlyThroughTheUsersOwnLink)
{
    struct Case {
        const char* name;
        void (*prepare)(const QString& home);
        bool offered;
        bool needsRoot;
    };
    const Case cases[] = {
        {"the user's own link", [](const QString&) {}, true, false},
        {"another user's link",
         [](const QString& h) { ASSERT_EQ(::lchown(QFile::encodeName(h + "/.local/state").constData(), 65534, 65534), 0); }, false, true},
        {"a link in a folder others may write",
         [](const QString& h) { ASSERT_EQ(::chmod(QFile::encodeName(h + "/.local").constData(), 0777), 0); }, false, false},
        {"a link in another user's folder",
         [](const QString& h) { ASSERT_EQ(::chown(QFile::encodeName(h + "/.local").constData(), 65534, 65534), 0); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        Machine m;
        writeTestFile(m.root + "/elsewhere/org.gnome.Maps/x", "x");
        writeTestFile(m.root + "/elsewhere/com.example.Tool.log", "x");
        ASSERT_TRUE(QDir().mkpath(m.home + "/.local"));
        for (const QString& f : {m.home + "/..", m.home, m.home + "/.local", m.root + "/elsewhere"})
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
        // Through the test's own folder only, not the shared temporary folder an absolute link would pass.
        ASSERT_TRUE(QFile::link(QDir(m.home + "/.local").relativeFilePath(m.root + "/elsewhere"), m.home + "/.local/state"));
        c.prepare(m.home);
        const auto owners = m.paths.readOwners();
        const auto all = matchLeftovers(findApplications(m.paths, owners), m.paths, owners);
        QStringList linked;
        for (const auto& a : all)
            for (const auto& l : a.leftovers)
                if (l.path.startsWith(m.home + "/.local/state/"))
                    linked << a.application.identifier + ": " + l.path.section(QLatin1Char('/'), -1);
        linked.sort();
        EXPECT_EQ(linked, c.offered ? QStringList({"com.example.Tool: com.example.Tool.log", "org.gnome.Maps: org.gnome.Maps"}) : QStringList());
        QStringList maps = leftoverNames(*uninstallFind(all, "org.gnome.Maps"));
        maps.removeAll(QStringLiteral("state/org.gnome.Maps"));
        EXPECT_EQ(maps, QStringList({"applications/org.gnome.Maps.desktop", "autostart/org.gnome.Maps.desktop", ".config/org.gnome.Maps",
                                     ".cache/org.gnome.Maps", "cache/org.gnome.Maps"}));
    }
}

// The user's entry of an identifier the system also installs overrides it: the application stays the system's
// (removed by its package manager), and the user's entry is offered with its leftovers.
TEST(UninstallScan, AUserOverrideOfASystemApplicationGoesWithIt)
{
    Machine m;
    writeTestFile(m.home + "/.local/share/applications/org.gnome.Maps.desktop", entry("My Maps", "gnome-maps --mine"));
    const auto owners = m.paths.readOwners();
    const auto apps = findApplications(m.paths, owners);
    const auto all = matchLeftovers(apps, m.paths, owners);
    const auto* maps = uninstallFind(all, "org.gnome.Maps");
    ASSERT_TRUE(maps);
    EXPECT_EQ(std::count_if(apps.begin(), apps.end(), [](const auto& a) { return a.identifier == QLatin1String("org.gnome.Maps"); }), 1);
    EXPECT_EQ(maps->application.source, ApplicationSource::package);
    EXPECT_EQ(maps->application.package, QStringLiteral("gnome-maps"));
    EXPECT_TRUE(maps->application.isSystemManaged());
    ASSERT_FALSE(maps->leftovers.empty());
    EXPECT_EQ(maps->leftovers.front().path, m.home + "/.local/share/applications/org.gnome.Maps.desktop");
    EXPECT_EQ(maps->leftovers.front().category, ResourceCategory::binaries);
    // A user-only application keeps its own entry; the hostile one too, and nothing else.
    EXPECT_EQ(uninstallFind(all, "com.example.Tool")->application.source, ApplicationSource::user);
    EXPECT_EQ(leftoverNames(*uninstallFind(all, "a")), QStringList({"applications/a.desktop"}));
}

namespace {

// Counts how many scanner threads are inside its rule at once, across every scan that shares it.
class ConcurrencyProbe : public mavrel::filescan::FileCollector {
public:
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    bool isLockFree() const override { return true; }
    bool evaluate(const mavrel::filescan::FileNode&) override
    {
        const int now = inside.fetch_add(1) + 1;
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);)
            ;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        inside.fetch_sub(1);
        return false;
    }
};

} // namespace

// Several measurements at once (the uninstaller's and the cleaner's scanners each have their own) never use
// more scanner threads together than the one process-wide cap.
TEST(UninstallScanner, ConcurrentMeasurementsShareTheProcessWideThreadCap)
{
    QTemporaryDir dir;
    for (int f = 0; f < 48; ++f)
        for (int i = 0; i < 6; ++i)
            writeTestFile(dir.filePath(QStringLiteral("d%1/e%2/f%3").arg(f % 8).arg(f).arg(i)), "x");
    auto probe = std::make_shared<ConcurrencyProbe>();
    std::vector<std::thread> scans;
    for (int s = 0; s < 4; ++s)
        scans.emplace_back([&] {
            mavrel::filescan::DiskScanner scanner;
            scanner.scan(dir.path(), {probe}, {});
        });
    for (auto& t : scans)
        t.join();
    RecordProperty("peak", probe->peak.load());
    EXPECT_GE(probe->peak.load(), 1);
    EXPECT_LE(probe->peak.load(), mavrel::filescan::DiskScanner::threadCap());
}

// A leftover whose name is not text cannot be named again to delete it: like the cleaner's scans, the uninstaller
// leaves it out and counts it among the scan's gaps, by the same rule.
TEST(UninstallScan, NamesThatAreNotTextAreLeftOutAndCountedAsTheCleanerCountsThem)
{
    Machine m;
    // Matched by its identifier run, were it read as text with a replacement character.
    const QByteArray bad = QFile::encodeName(m.home + "/.config/com.example.Tool.") + "\xff";
    const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::atomic<bool> stop{false};
    const auto scanned = ApplicationScanner::scanNow(m.paths, {}, stop);
    for (const auto& a : scanned.applications)
        for (const auto& g : a.allResources())
            for (const auto& l : g.files)
                EXPECT_FALSE(l.path.contains(QChar::ReplacementCharacter)) << qPrintable(l.path);
    EXPECT_EQ(scanned.gaps.undecodableNames, 1);
    qint64 counted = 0;
    mavrel::filescan::folderEntryNames(m.home + "/.config", counted);
    EXPECT_EQ(counted, 1);
}

// A scanned folder is never removed, also where it lies directly in another (a cache folder set inside the
// settings folder); what lies in it may be.
TEST(UninstallScan, AScannedFolderInsideAnotherIsNeverRemoved)
{
    Machine m;
    const auto owners = m.paths.readOwners();
    const QString nested = m.home + "/.config/cache";
    for (auto& root : m.paths.leftoverRoots)
        if (root.path == m.home + "/.cache")
            root.path = nested;
    EXPECT_TRUE(uninstallPathRefusal(nested, m.paths, owners).has_value());
    EXPECT_FALSE(uninstallPathRefusal(nested + "/org.gnome.Maps", m.paths, owners).has_value());
}

// A configuration, cache, data or state folder the user set to the home or a folder holding it, however spelled, is
// no such folder: a folder at the top of the home named like an application is no leftover of it (nor may it be
// removed as one), and the scan's notice names the setting set aside. The application's leftover in its usual
// folder is found as ever. Folders outside the test's own ("/") are only listed.
TEST(UninstallScan, AFolderSettingThatIsTheHomeOrHoldsItMakesNoLeftoverOfTheHomesFolders)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    const char* settings[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    const char* spellings[] = {"$HOME", "$HOME/", "$HOME/Documents/..", "%1/home-link", "%1/home", "/"};
    for (const char* setting : settings) {
        for (const char* spelling : spellings) {
            SCOPED_TRACE(std::string(setting) + "=" + spelling);
            QTemporaryDir dir;
            const QString root = dir.path();
            const QString home = root + "/home/user";
            writeTestFile(root + "/usr/share/applications/org.example.Editor.desktop", entry("Editor", "editor"));
            writeTestFile(home + "/org.example.Editor/notes.txt", "mine");
            writeTestFile(home + "/Editor/draft.txt", "mine");
            writeTestFile(home + "/Documents/report.txt", "mine");
            QDir().mkpath(home + "/.local/share");
            for (const QString& f : {root, root + "/home", home})
                ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
            ASSERT_TRUE(QFile::link(home, root + "/home-link"));
            ASSERT_TRUE(qputenv("HOME", QFile::encodeName(home)));
            ASSERT_TRUE(qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/usr/share")));
            for (const char* v : settings)
                ASSERT_TRUE(qunsetenv(v));
            const QString value = QString::fromLatin1(spelling).replace("%1", root).replace("$HOME", home);
            ASSERT_TRUE(qputenv(setting, QFile::encodeName(value)));
            const UninstallPaths paths = UninstallPaths::native();
            EXPECT_EQ(paths.setAside.size(), 1) << paths.setAside.join(" ").toStdString();
            EXPECT_TRUE(paths.setAside.join(" ").startsWith(QString(setting) + " names \"")) << paths.setAside.join(" ").toStdString();
            for (const auto& r : paths.leftoverRoots)
                EXPECT_FALSE(r.path == home || home.startsWith(r.path + "/") || r.path == "/") << r.path.toStdString();
            const auto owners = paths.readOwners();
            for (const QString& p : {home + "/org.example.Editor", home + "/Editor", home + "/Documents"})
                EXPECT_TRUE(uninstallPathRefusal(p, paths, owners).has_value()) << p.toStdString();
            if (value == "/")
                continue;
            writeTestFile(home + (QString(setting) == "XDG_CONFIG_HOME" ? "/.cache" : "/.config") + "/org.example.Editor/settings", "x");
            const auto all = matchLeftovers(findApplications(paths, owners), paths, owners);
            const auto* editor = uninstallFind(all, "org.example.Editor");
            ASSERT_TRUE(editor);
            QStringList found;
            for (const auto& l : editor->leftovers)
                found << l.path;
            for (const QString& p : {home + "/org.example.Editor", home + "/Editor", home + "/Documents"})
                EXPECT_FALSE(found.contains(p)) << found.join(", ").toStdString();
            EXPECT_TRUE(found.contains(home + (QString(setting) == "XDG_CONFIG_HOME" ? "/.cache" : "/.config") + "/org.example.Editor"))
                << found.join(", ").toStdString();
            std::atomic<bool> stop{false};
            EXPECT_TRUE(mavrel::clean::scanGapsNotice(ApplicationScanner::scanNow(paths, {}, stop).gaps).contains(QString(setting) + " names \""));
        }
    }
}
