#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include "../../4-support/uninstaller/OutsideMachine.h"
#include "ChildTest.h"
#include "OpenedEntries.h"
#include "TestFiles.h"

#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/ui/presentation/Overlays.h>
#include <mavrel/uninstall/UninstallerTree.h>

#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace mavrel;
using namespace mavrel::uninstall;

namespace {

// Deletes what is checked and waits for the session's report; none when it never came.
std::optional<clean::DeletionReport> sessionDeleteChecked(uninstallui::UninstallerSession& session)
{
    std::optional<clean::DeletionReport> report;
    const auto heard = QObject::connect(&session, &uninstallui::UninstallerSession::deletionFinished,
                                        [&](const clean::DeletionReport& r) { report = r; });
    session.deleteChecked();
    tolvane::processMainEventsUntil([&] { return report.has_value(); }, std::chrono::milliseconds(10000));
    QObject::disconnect(heard);
    return report;
}

} // namespace

// A scan of a fixture machine, the whole application checked, one removal failing: what went leaves the tree, the
// failed entry stays with its category and its application, and the scanner can run again.
TEST(UninstallerSession, ScanDeleteKeepsWhatFailed)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString h = paths.home;
    writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    writeTestFile(h + "/.config/com.example.Tool/a", "12345");
    writeTestFile(h + "/.cache/com.example.Tool/b", "123");
    const QString failing = h + "/.cache/com.example.Tool";
    QStringList tried;
    uninstallui::UninstallerSession session(paths, nullptr, nullptr, [&](const QString& p, const platform::RemovalRules& rules) {
        tried << p;
        if (p == failing)
            return platform::RemovalResult{false, QStringLiteral("busy")};
        return platform::removeItemWith(p, rules); // inside the temporary folder only: the rule refused everything else
    });
    uninstallui::UninstallerPage page(session);
    page.confirm = [](int, const QString&) { return true; };
    QString alerted;
    page.alert = [&](const QString& title, const QString&) { alerted = title; };

    for (int run = 0; run < 2; ++run) {
        session.startScan();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning() && session.hasResults(); }, std::chrono::milliseconds(10000)));
    }
    auto& state = session.state();
    ASSERT_EQ(state.allGroups.size(), 1u);
    auto tool = state.allGroups[0];
    EXPECT_EQ(tool->identifier, QStringLiteral("com.example.Tool"));
    EXPECT_EQ(tool->descendants().size(), 6u); // three categories, three entries
    tool->setChecked(true);
    const auto report = sessionDeleteChecked(session);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->deleted.size(), 2);
    ASSERT_EQ(report->failed.size(), 1u);
    EXPECT_EQ(alerted, QStringLiteral("Unable to delete items"));
    ASSERT_EQ(state.allGroups.size(), 1u);
    ASSERT_EQ(tool->children().size(), 1u);
    EXPECT_EQ(tool->children()[0]->title(), QStringLiteral("Caches"));
    ASSERT_EQ(tool->children()[0]->children().size(), 1u);
    EXPECT_EQ(tool->children()[0]->children()[0]->path, failing);
    EXPECT_EQ(tool->size, 3u);
    EXPECT_TRUE(QFileInfo::exists(failing));
    EXPECT_FALSE(QFileInfo::exists(h + "/.config/com.example.Tool"));
    for (const QString& p : tried)
        EXPECT_TRUE(p.startsWith(dir.path() + "/")) << qPrintable(p);
}

// What a deletion kept of other accounts' entries, with the user's real removal as an ordinary account beside
// another: a leftover of which nothing of the user's is left leaves the list, one that kept a file of the user's too
// shows what is left of the user's; both still fail.
TEST(UninstallerSession, ALeftoverPartlyRemovedShowsWhatIsLeftOfTheUsersOrGoes)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString settings = m.home + "/.config/org.example.Mine";
    ownedFolder(settings, outsideUser, outsideUser, 01777);
    ownedFile(settings + "/team.ini", outsideOther, outsideOther, 0644, "theirs");
    ownedFile(settings + "/settings.ini", outsideUser, outsideUser, 0644, QByteArray(100, 'x'));
    const QString cache = m.home + "/.cache/org.example.Mine";
    ownedFolder(cache + "/open", outsideUser, outsideUser, 01777);
    ownedFolder(cache + "/locked", outsideUser, outsideUser, 0755);
    ASSERT_EQ(::chown(QFile::encodeName(cache).constData(), outsideUser, outsideUser), 0);
    ownedFile(cache + "/open/mal.bin", outsideOther, outsideOther, 0644, "theirs");
    ownedFile(cache + "/open/own.bin", outsideUser, outsideUser, 0644, QByteArray(100, 'x'));
    ownedFile(cache + "/locked/stuck.bin", outsideUser, outsideUser, 0644, QByteArray(40, 'x'));
    ASSERT_EQ(::chmod(QFile::encodeName(cache + "/locked").constData(), 0555), 0);

    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const QString root = m.root;
    uninstallui::UninstallerSession session(UninstallPaths::native(), nullptr, nullptr, [root](const QString& p, const platform::RemovalRules& rules) {
        if (!p.startsWith(root + "/"))
            return platform::RemovalResult{false, QStringLiteral("outside the test folder")};
        return platform::removeItemWith(p, rules);
    });
    session.startScan();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning() && session.hasResults(); }, std::chrono::milliseconds(20000)));
    auto& state = session.state();
    ASSERT_EQ(state.allGroups.size(), 1u);
    const auto mine = state.allGroups[0];
    const auto leftovers = uninstall::nodesForPaths(state.allGroups, {settings, cache});
    ASSERT_EQ(leftovers.size(), 2u);
    for (const auto& n : leftovers) {
        EXPECT_EQ(n->size, n->path == settings ? 100u : 140u) << n->path.toStdString();
        n->setChecked(true);
    }
    const auto report = sessionDeleteChecked(session);
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->deleted.isEmpty()) << report->deleted.join(", ").toStdString();
    EXPECT_EQ(report->failed.size(), 2u) << mavreltest::failuresOf(*report);
    EXPECT_TRUE(QFileInfo::exists(settings + "/team.ini"));
    EXPECT_FALSE(QFileInfo::exists(cache + "/open/own.bin"));
    EXPECT_TRUE(uninstall::nodesForPaths(state.allGroups, {settings}).empty());
    const auto left = uninstall::nodesForPaths(state.allGroups, {cache});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->size, 40u);
    EXPECT_EQ(left[0]->parent()->size, 40u);
}

namespace {

// Records what it was asked to remove; never touches the system's packages.
class FakePackageBackend : public PackageBackend {
public:
    std::map<QString, QString> refusals; // package → the system's message
    QStringList removed;
    bool available = true;
    mutable std::atomic<int> availabilityAsked{0};
    bool isAvailable() const override
    {
        ++availabilityAsked;
        return available;
    }
    std::optional<QString> removePackage(const QString& package, const std::atomic<bool>&) override
    {
        if (auto it = refusals.find(package); it != refusals.end())
            return it->second;
        removed << package;
        return std::nullopt;
    }
};

ApplicationLeftovers packagedApp(const QString& id, const QString& package)
{
    ApplicationLeftovers a;
    a.application.identifier = id;
    a.application.name = id.section('.', -1);
    a.application.source = ApplicationSource::package;
    a.application.package = package;
    return a;
}

} // namespace

// Wholly checked package-managed applications are removed through the package backend after a confirmation;
// one the backend refuses stays listed and its message is shown; unchecked ones are never asked for.
TEST(UninstallerSession, PackageRemovalGoesThroughTheBackendAndKeepsWhatFailed)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    FakePackageBackend backend;
    backend.refusals["pkg-held"] = QStringLiteral("Package is required by the desktop");
    uninstallui::UninstallerSession session(paths, nullptr, &backend, [&](const QString& p, const platform::RemovalRules&) {
        ADD_FAILURE() << "no file removal expected: " << p.toStdString();
        return platform::RemovalResult{false, QStringLiteral("refused by the test")};
    });
    session.setResults({packagedApp("com.example.Gone", "pkg-gone"), packagedApp("com.example.Held", "pkg-held"),
                        packagedApp("com.example.Kept", "pkg-kept")});
    uninstallui::UninstallerPage page(session);
    QStringList asked;
    page.confirmPackages = [&](const QStringList& names) {
        asked = names;
        return true;
    };
    QString alerted;
    page.alert = [&](const QString&, const QString& text) { alerted = text; };
    auto& state = session.state();
    ASSERT_EQ(state.allGroups.size(), 3u);
    for (const auto& g : state.allGroups)
        if (g->identifier != "com.example.Kept")
            g->setChecked(true);
    session.notifyChecksChanged();
    EXPECT_EQ(checkedPackageApplications(state.allGroups, session.applications()).size(), 2u);

    bool finished = false;
    clean::DeletionReport report;
    QObject::connect(&session, &uninstallui::UninstallerSession::deletionFinished, [&](const clean::DeletionReport& r) {
        report = r;
        finished = true;
    });
    page.findChild<resultsui::GroupedResultsViewController*>()->deleteButton()->click();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(asked, (QStringList{"Gone (pkg-gone)", "Held (pkg-held)"}));
    EXPECT_EQ(backend.removed, QStringList{"pkg-gone"});
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].first, "com.example.Held");
    EXPECT_TRUE(alerted.contains("Package is required by the desktop"));
    QStringList left;
    for (const auto& g : state.allGroups)
        left << g->identifier;
    EXPECT_EQ(left, (QStringList{"com.example.Held", "com.example.Kept"}));
    ASSERT_EQ(session.applications().size(), 2u);

    // A declined confirmation removes nothing.
    page.confirmPackages = [](const QStringList&) { return false; };
    state.allGroups[0]->setChecked(true);
    session.notifyChecksChanged();
    backend.removed.clear();
    page.findChild<resultsui::GroupedResultsViewController*>()->deleteButton()->click();
    EXPECT_FALSE(session.isDeleting());
    EXPECT_TRUE(backend.removed.isEmpty());
}

// Only what the running package service will do is promised: without it, and for Flatpak and snap applications,
// nothing is asked of it; the line under the list names the command that removes each before anything is tried,
// and such an application alone gives nothing to delete.
TEST(UninstallerSession, NoPromiseWhereThePackageServiceCannotRemove)
{
    struct Case {
        ApplicationSource source;
        bool serviceRunning;
        const char* said;
    };
    const Case cases[] = {
        {ApplicationSource::package, false, "App will not be removed: no package service is running"},
        {ApplicationSource::flatpak, true, "App will not be removed: it is a Flatpak application: remove it with \u201cflatpak uninstall com.example.App\u201d."},
        {ApplicationSource::snap, true, "App will not be removed: it is a snap: remove it with \u201csnap remove pkg-app\u201d."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        QTemporaryDir dir;
        FakePackageBackend backend;
        backend.available = c.serviceRunning;
        uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &backend, [&](const QString& p, const platform::RemovalRules&) {
            ADD_FAILURE() << "no file removal expected: " << p.toStdString();
            return platform::RemovalResult{false, QStringLiteral("refused by the test")};
        });
        auto a = packagedApp("com.example.App", c.source == ApplicationSource::flatpak ? "com.example.App" : "pkg-app");
        a.application.source = c.source;
        session.setResults({a});
        uninstallui::UninstallerPage page(session);
        bool promised = false;
        page.confirmPackages = [&](const QStringList&) { return promised = true; };
        page.alert = [&](const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); };
        session.state().allGroups[0]->setChecked(true);
        session.notifyChecksChanged();
        bool said = false;
        for (const auto* label : page.findChildren<QLabel*>())
            said = said || (!label->isHidden() && label->text().startsWith(QString::fromUtf8(c.said)));
        EXPECT_TRUE(said);
        auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
        EXPECT_FALSE(browser->deleteButton()->isEnabled());
        session.deleteChecked();
        EXPECT_FALSE(session.isDeleting());
        EXPECT_FALSE(promised);
        EXPECT_TRUE(backend.removed.isEmpty());
        EXPECT_EQ(session.state().allGroups.size(), 1u); // still installed: still listed
    }
}

// Two entries of one package (the program both run): the package is asked for once, and when it stays, refused or
// its removal stopped, both applications fail with the reason, each said once under its own identifier, and both
// stay listed. One that is removed takes both out of the list.
TEST(UninstallerSession, ApplicationsSharingAPackageShareItsOutcome)
{
    struct Case {
        const char* name;
        std::optional<QString> answer; // the package service's, for the shared package
    };
    const Case cases[] = {
        {"refused", QStringLiteral("Package is required by the desktop")},
        {"stopped", QStringLiteral("stopped before the package service finished; it may still remove the package")},
        {"removed", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        struct CountingPackages : FakePackageBackend {
            QStringList asked;
            std::optional<QString> removePackage(const QString& package, const std::atomic<bool>& stop) override
            {
                asked << package;
                return FakePackageBackend::removePackage(package, stop);
            }
        } backend;
        if (c.answer)
            backend.refusals["office"] = *c.answer;
        uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &backend, [&](const QString& p, const platform::RemovalRules&) {
            ADD_FAILURE() << "no file removal expected: " << p.toStdString();
            return platform::RemovalResult{false, QStringLiteral("refused by the test")};
        });
        session.setResults({packagedApp("org.example.Writer", "office"), packagedApp("org.example.Calc", "office"),
                            packagedApp("org.example.Other", "other")});
        uninstallui::UninstallerPage page(session);
        page.confirmPackages = [](const QStringList&) { return true; };
        QString alerted;
        page.alert = [&](const QString&, const QString& text) { alerted = text; };
        for (const auto& g : session.state().allGroups)
            if (g->identifier != "org.example.Other")
                g->setChecked(true);
        session.notifyChecksChanged();
        const auto report = sessionDeleteChecked(session);
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(backend.asked, QStringList{"office"});
        QStringList left;
        for (const auto& g : session.state().allGroups)
            left << g->identifier;
        left.sort();
        if (!c.answer) {
            EXPECT_TRUE(report->failed.empty());
            EXPECT_EQ(left, QStringList{"org.example.Other"});
            continue;
        }
        EXPECT_EQ(report->failed, (std::vector<std::pair<QString, QString>>{{"org.example.Writer", *c.answer}, {"org.example.Calc", *c.answer}}));
        EXPECT_EQ(left, (QStringList{"org.example.Calc", "org.example.Other", "org.example.Writer"}));
        EXPECT_EQ(session.applications().size(), 3u);
        // Each line names the application once.
        EXPECT_TRUE(alerted.contains("\norg.example.Writer: " + *c.answer)) << qPrintable(alerted);
        EXPECT_TRUE(alerted.contains("\norg.example.Calc: " + *c.answer)) << qPrintable(alerted);
    }
}

namespace {

ApplicationLeftovers userApp(const QString& id, const QString& name, const QString& file, quint64 size)
{
    ApplicationLeftovers a;
    a.application.identifier = id;
    a.application.name = name;
    a.application.source = ApplicationSource::user;
    a.leftovers = {{file, ResourceCategory::caches, false, size}};
    return a;
}

} // namespace

// The search keeps the highlight on its group while it is shown and clears it when hidden; a deletion takes
// only what the list shows; "New Scan" forgets the results.
TEST(UninstallerSession, SearchHighlightVisibleDeletionAndNewScan)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString cache = paths.home + "/.cache/";
    QStringList removed;
    uninstallui::UninstallerSession session(paths, nullptr, nullptr, [&](const QString& p, const platform::RemovalRules& rules) {
        removed << p;
        return platform::RemovalResult{false, QStringLiteral("refused by the test")};
    });
    session.setResults({userApp("org.x.Safari", "Safari", cache + "org.x.Safari", 300), userApp("org.x.Maps", "Maps", cache + "org.x.Maps", 200),
                        userApp("org.x.Safe", "Safe", cache + "org.x.Safe", 100)});
    auto& state = session.state();
    ASSERT_EQ(state.groups.size(), 3u);
    state.highlightedGroupIndex = 2; // Maps
    session.setFilter(QStringLiteral("SAF"));
    ASSERT_EQ(state.groups.size(), 2u);
    EXPECT_FALSE(state.highlightedGroupIndex.has_value()); // Maps is hidden
    state.highlightedGroupIndex = 2; // Safe
    session.setFilter(QStringLiteral("safe"));
    ASSERT_EQ(state.groups.size(), 1u);
    EXPECT_EQ(state.highlightedGroupIndex, 1); // still Safe, now the first row
    session.setFilter(QString());
    EXPECT_EQ(state.groups.size(), 3u);
    EXPECT_EQ(state.highlightedGroup()->title(), QStringLiteral("Safe"));

    // Maps checked, then hidden by the search: deleting asks only for what is shown.
    state.allGroups[1]->setChecked(true);
    state.allGroups[2]->setChecked(true);
    session.setFilter(QStringLiteral("safe"));
    bool finished = false;
    QObject::connect(&session, &uninstallui::UninstallerSession::deletionFinished, [&](const clean::DeletionReport&) { finished = true; });
    session.deleteChecked();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(removed, QStringList{cache + "org.x.Safe"});

    session.clearResults();
    EXPECT_FALSE(session.hasResults());
    EXPECT_TRUE(session.state().allGroups.empty());
    EXPECT_TRUE(session.filter().isEmpty());
}

// The session goes (the program quits) while its deletion runs: the removal in progress is waited for and
// nothing after it is removed; nothing reaches the GUI thread afterwards.
TEST(UninstallerSession, AGoingSessionCancelsAndWaitsForItsDeletion)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString h = paths.home;
    writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    writeTestFile(h + "/.config/com.example.Tool/a", "12345");
    writeTestFile(h + "/.cache/com.example.Tool/b", "123");
    struct Slow {
        std::mutex mutex;
        std::condition_variable changed;
        QStringList asked;
        std::atomic<bool> firstReturned{false};
    };
    auto slow = std::make_shared<Slow>();
    // Removes nothing: records, and takes a moment over the first path.
    auto session = std::make_unique<uninstallui::UninstallerSession>(paths, nullptr, nullptr, [slow](const QString& p, const platform::RemovalRules&) {
        std::unique_lock lock(slow->mutex);
        slow->asked << p;
        slow->changed.notify_all();
        if (slow->asked.size() == 1) {
            slow->changed.wait_for(lock, std::chrono::milliseconds(300), [] { return false; });
            slow->firstReturned = true;
        }
        return platform::RemovalResult{true, {}};
    });
    session->startScan();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session->isScanning() && session->hasResults(); }, std::chrono::milliseconds(10000)));
    ASSERT_EQ(session->state().allGroups.size(), 1u);
    session->state().allGroups[0]->setChecked(true);
    bool reported = false;
    QObject::connect(session.get(), &uninstallui::UninstallerSession::deletionFinished, [&] { reported = true; });

    session->deleteChecked();
    ASSERT_TRUE(session->isDeleting());
    {
        std::unique_lock lock(slow->mutex);
        slow->changed.wait(lock, [&] { return !slow->asked.isEmpty(); });
    }
    session.reset();
    EXPECT_TRUE(slow->firstReturned.load());
    {
        std::lock_guard lock(slow->mutex);
        EXPECT_EQ(slow->asked.size(), 1);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}

namespace {

// Removes nothing: waits, during the first package, for the stop the quit sends, as the package service does
// while it waits for an administrator. The guard only keeps a broken build from hanging.
struct WaitingPackages : PackageBackend {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList asked;
    bool sawStop = false;
    bool isAvailable() const override { return true; }
    std::optional<QString> removePackage(const QString& package, const std::atomic<bool>& stop) override
    {
        {
            std::lock_guard lock(mutex);
            asked << package;
        }
        changed.notify_all();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop.load() && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex);
        sawStop = stop.load();
        return sawStop ? std::optional(QStringLiteral("stopped")) : std::nullopt;
    }
};

} // namespace

// The program quits while the first of three checked packages is being removed: the quit does not wait for the
// package service (the backend is told to stop and returns), and no package after it is asked for.
TEST(UninstallerSession, AQuitStopsPackageRemovalsAndAsksForNoMore)
{
    QTemporaryDir dir;
    // The package lists the deletion reads once the packages are done: after the quit it reads none.
    for (int i = 0; i < 50; ++i)
        writeTestFile(dir.path() + "/var/lib/dpkg/info/pkg" + QString::number(i) + ".list", "/usr/lib/pkg" + QByteArray::number(i) + "\n");
    mavreltest::OpenedEntries listsRead(".list");
    ASSERT_TRUE(listsRead.watch(dir.path() + "/var/lib/dpkg/info"));
    WaitingPackages backend;
    auto session = std::make_unique<uninstallui::UninstallerSession>(UninstallPaths::underRoot(dir.path()), nullptr, &backend,
                                                                     [](const QString& p, const platform::RemovalRules&) {
                                                                         ADD_FAILURE() << "no file removal expected: " << p.toStdString();
                                                                         return platform::RemovalResult{false, QStringLiteral("refused by the test")};
                                                                     });
    session->setResults({packagedApp("com.example.One", "pkg-one"), packagedApp("com.example.Two", "pkg-two"),
                         packagedApp("com.example.Three", "pkg-three")});
    for (const auto& g : session->state().allGroups)
        g->setChecked(true);
    bool reported = false;
    QObject::connect(session.get(), &uninstallui::UninstallerSession::deletionFinished, [&] { reported = true; });
    session->deleteChecked();
    ASSERT_TRUE(session->isDeleting());
    {
        std::unique_lock lock(backend.mutex);
        backend.changed.wait(lock, [&] { return !backend.asked.isEmpty(); });
    }
    session.reset(); // what the quit does
    std::lock_guard lock(backend.mutex);
    EXPECT_TRUE(backend.sawStop);
    EXPECT_EQ(backend.asked.size(), 1);
    EXPECT_EQ(listsRead.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}

// A scan stopped part way (the stop button, or a quit) does not wait for the system bus to tell whether the
// package service runs, as a scan that ended does: its results ask when they need to.
TEST(UninstallerSession, AStoppedScanDoesNotAskThePackageService)
{
    FakePackageBackend backend;
    UninstallScanResult stopped;
    stopped.stopped = true;
    EXPECT_EQ(uninstallui::packageServiceAfterScan(stopped, &backend), std::nullopt);
    EXPECT_EQ(backend.availabilityAsked.load(), 0);
    EXPECT_EQ(uninstallui::packageServiceAfterScan(UninstallScanResult{}, &backend), std::optional(true));
    EXPECT_EQ(backend.availabilityAsked.load(), 1);
    EXPECT_EQ(uninstallui::packageServiceAfterScan(UninstallScanResult{}, nullptr), std::optional(false));
}

namespace {

// The user's service manager as far as the uninstaller asks it: records each call with whether the unit's file was
// still there, and, as systemd does, disabling takes away the links that enable the unit.
class FakeUserServices : public SystemdUnitBackend {
public:
    QString units;
    QString refuseStop;
    QStringList calls;
    Result setUnitFilesEnabled(Bus bus, const QStringList& names, bool enabled) override
    {
        EXPECT_EQ(bus, Bus::session);
        for (const QString& u : names) {
            calls << QStringLiteral("%1 %2%3").arg(enabled ? "enable" : "disable", u, QFileInfo::exists(units + "/" + u) ? "" : " (file gone)");
            if (!enabled)
                QFile::remove(units + "/default.target.wants/" + u); // inside the test's folder
        }
        return {true, {}};
    }
    QString unitFileState(Bus, const QString&) override { return {}; }
    Result stopUnit(Bus bus, const QString& unit) override
    {
        EXPECT_EQ(bus, Bus::session);
        calls << QStringLiteral("stop %1%2").arg(unit, QFileInfo::exists(units + "/" + unit) ? "" : " (file gone)");
        if (unit == refuseStop)
            return {false, QStringLiteral("Access denied")};
        return {true, {}};
    }
};

} // namespace

// Uninstalling an application with a service of its own: the service is stopped and disabled on the user's bus
// before its file goes, and its drop-in folder goes with it; when it cannot be stopped, everything of the
// service stays and the report says why, while the application's other files go.
TEST(UninstallerSession, AServiceIsStoppedAndDisabledBeforeItsFilesGo)
{
    struct Case {
        const char* name;
        QString refuseStop;
        QStringList calls;
        bool serviceStays;
    };
    const Case cases[] = {
        {"stopped", {}, {"stop tool.service", "disable tool.service"}, false},
        {"cannot be stopped", "tool.service", {"stop tool.service"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString h = paths.home;
        const QString units = h + "/.config/systemd/user";
        writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
        writeTestFile(h + "/.config/com.example.Tool/a", "12345");
        writeTestFile(units + "/tool.service", "[Service]\nExecStart=tool\n");
        writeTestFile(units + "/tool.service.d/override.conf", "[Service]\n");
        QDir().mkpath(units + "/default.target.wants");
        ASSERT_TRUE(QFile::link("../tool.service", units + "/default.target.wants/tool.service"));
        const QStringList service{units + "/tool.service", units + "/tool.service.d", units + "/default.target.wants/tool.service"};
        FakeUserServices services;
        services.units = units;
        services.refuseStop = c.refuseStop;
        uninstallui::UninstallerSession session(paths, nullptr, nullptr, [&](const QString& p, const platform::RemovalRules&) {
            EXPECT_TRUE(p.startsWith(dir.path() + "/")) << qPrintable(p);
            return platform::removeItem(p); // inside the temporary folder only
        });
        session.setUserServices(&services);
        session.startScan();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning() && session.hasResults(); }, std::chrono::milliseconds(10000)));
        ASSERT_EQ(session.state().allGroups.size(), 1u);
        QStringList offered;
        for (const auto& n : session.state().allGroups[0]->descendants())
            offered << n->path;
        for (const QString& p : service)
            EXPECT_TRUE(offered.contains(p)) << qPrintable(p);
        session.state().allGroups[0]->setChecked(true);
        const auto done = sessionDeleteChecked(session);
        ASSERT_TRUE(done.has_value());
        const clean::DeletionReport& report = *done;
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_FALSE(QFileInfo::exists(h + "/.config/com.example.Tool"));
        QStringList failed;
        for (const auto& [path, why] : report.failed) {
            failed << path;
            EXPECT_TRUE(why.contains("Access denied")) << qPrintable(why);
        }
        failed.sort();
        QStringList expectedFailed = c.serviceStays ? service : QStringList{};
        expectedFailed.sort();
        EXPECT_EQ(failed, expectedFailed);
        for (const QString& p : service) {
            EXPECT_EQ(QFileInfo(p).exists() || QFileInfo(p).isSymLink(), c.serviceStays) << qPrintable(p);
            EXPECT_EQ(report.deleted.contains(p), !c.serviceStays) << qPrintable(p);
        }
    }
}

// After a scan the page says, in one line, what measuring the leftovers could not read; a scan that read
// everything says nothing.
TEST(UninstallerPage, AScanThatCouldNotReadEverythingSaysSo)
{
    struct Case {
        const char* name;
        QByteArray badName; // a file in the application's cache whose name is not UTF-8; empty: none
        QString line;
    };
    const Case cases[] = {
        {"everything read", {}, QString()},
        {"a name that is not text", "bad\xff", "Some items could not be read: 1 name that is not valid text. Sizes leave them out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString h = paths.home;
        writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
        writeTestFile(h + "/.cache/com.example.Tool/b", "123");
        if (!c.badName.isEmpty()) {
            // Raw bytes: a QString cannot hold such a name.
            const QByteArray path = QFile::encodeName(h + "/.cache/com.example.Tool/") + c.badName;
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        uninstallui::UninstallerSession session(paths, nullptr, nullptr, [](const QString&, const platform::RemovalRules&) {
            return platform::RemovalResult{false, QStringLiteral("nothing is removed here")};
        });
        uninstallui::UninstallerPage page(session);
        session.startScan();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning() && session.hasResults(); }, std::chrono::milliseconds(10000)));
        ASSERT_EQ(session.state().allGroups.size(), 1u);
        QStringList shown;
        for (const auto* label : page.findChildren<QLabel*>())
            if (label->text().startsWith("Some items could not be read") && !label->isHidden())
                shown << label->text();
        EXPECT_EQ(shown, c.line.isEmpty() ? QStringList{} : QStringList{c.line});
    }
}

// A scan covers the browser with the kit's loading overlay: "Scanning…" over the radar, then the scanner's stage
// and fraction at every report, the radar started once; the overlay goes when the scan ends.
TEST(UninstallerPage, AScanShowsTheLoadingOverlayWithItsStage)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    writeTestFile(paths.home + "/.local/share/applications/com.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    writeTestFile(paths.home + "/.config/com.example.Tool/a", "12345");
    uninstallui::UninstallerSession session(paths, nullptr, nullptr);
    uninstallui::UninstallerPage page(session);
    page.resize(800, 500);
    page.show();
    ASSERT_TRUE(session.isScanning());
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    ASSERT_NE(browser, nullptr);
    auto overlayView = [&]() -> ui::overlays::LoadingOverlayView* {
        auto* container = ui::overlays::presentedOverlay(browser);
        return container ? container->findChild<ui::overlays::LoadingOverlayView*>() : nullptr;
    };
    ui::overlays::LoadingOverlayView* view = overlayView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel->text(), Localized::cleanScanning());
    EXPECT_EQ(view->animationView->animation(), std::optional(MavrelAnimation::radar));

    int reports = 0;
    bool followed = true;
    QObject::connect(&session, &uninstallui::UninstallerSession::progressChanged, &page, [&] {
        auto* v = overlayView();
        if (!v || !session.isScanning())
            return;
        ++reports;
        followed = followed && v == view && v->messageLabel->text() == session.message() && v->progressValue() == 100 * session.fraction();
    });
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning(); }, std::chrono::milliseconds(10000)));
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(followed);
    EXPECT_EQ(view->animationView->playCount(), 1);
    EXPECT_EQ(ui::overlays::presentedOverlay(browser), nullptr);
}
