#include "ScanTree.h"

#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanScanner.h"
#include "mavrel/clean/ScanGapsNotice.h"

#include <mavrel/strings/Localized.h>

#include <tolvane/Dispatch.h>

#include <QSet>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;
using mavrel::filescan::FileNode;

namespace {

// Records what a listener hears, in order.
struct RecordingListener : CleanScannerListener {
    std::vector<QString> events;
    std::vector<double> fractions;
    qint64 lastItems = 0;
    qint64 lastBytes = 0;
    QString lastFolder;
    void scanDidStart() override { events.push_back("start"); }
    void scanDidFinish() override { events.push_back("finish"); }
    void scanDidStop() override { events.push_back("stop"); }
    void progressUpdate(double f, const QString&) override { fractions.push_back(f); }
    void scanProgress(const mavrel::filescan::ScanProgress& p) override
    {
        lastItems = std::max(lastItems, p.items);
        lastBytes = std::max(lastBytes, p.bytes);
        if (!p.folder.isEmpty())
            lastFolder = p.folder;
    }
};

QSet<QString> cleanNames(const CleanItemSet& items)
{
    QSet<QString> out;
    for (const auto& i : items)
        out.insert(i->name().value_or("?"));
    return out;
}

// A home with caches and logs of an installed application, downloads, a desktop, a large file and hidden
// folders that must never be offered; a system log folder with live, rotated and protected files.
void buildCleanHome(const ScanTree& t)
{
    t.folder("usr/share/applications");
    QFile entry(QFile::decodeName(t.inside("usr/share/applications/org.example.Editor.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Editor\nIcon=editor\nExec=editor %F\n");
    entry.close();
    t.folder("home/user/.cache/org.example.Editor/sub");
    t.file("home/user/.cache/org.example.Editor/sub/blob", 4000);
    t.file("home/user/.cache/loose.bin", 10);
    t.folder("home/user/.local/state/editor-logs");
    // Application state beside the logs: never offered as a log.
    t.folder("home/user/.local/state/wireplumber");
    t.file("home/user/.local/state/wireplumber/default-nodes", 20);
    t.folder("home/user/.local/state/nvim/undo");
    t.file("home/user/.local/state/lesshst", 3);
    t.folder("home/user/Downloads/inner");
    t.file("home/user/Downloads/tool.deb", 300);
    t.file("home/user/Downloads/distro.iso", 500);
    t.file("home/user/Downloads/notes.txt", 20);
    t.file("home/user/Downloads/inner/deep.deb", 20);
    t.folder("home/user/Desktop/d1");
    // The user's applications, small and large: the uninstaller's, never offered here.
    t.file("home/user/Desktop/d1/app.AppImage", 70);
    t.file("home/user/Downloads/Tool-1.0-x86_64.AppImage", 80);
    t.file("home/user/Downloads/Big-2.0.AppImage", 100'000'003);
    t.file("home/user/Downloads/org.example.Notes.desktop", 90);
    t.folder("home/user/Videos");
    t.file("home/user/Videos/movie.mkv", 100'000'001);
    // An AppImage nowhere the user keeps applications: a large file like any other.
    t.file("home/user/Videos/Stray.AppImage", 100'000'004);
    t.file("home/user/Videos/exact.bin", 100'000'000);
    t.file("home/user/Videos/Setup.pkg", 100'000'002);
    t.folder("home/user/.cache/pip/wheels");
    t.file("home/user/.cache/pip/wheels/w.whl", 60);
    t.folder("home/user/.gradle/caches/modules");
    t.file("home/user/.gradle/caches/modules/m.jar", 40);
    t.file("home/user/core.77", 30);
    t.folder("home/user/.ssh");
    t.file("home/user/.ssh/huge.key", 200'000'000);
    t.folder("var/log/journal/abc");
    t.file("var/log/journal/abc/system.journal.1", 5);
    t.file("var/log/syslog", 5);
    t.file("var/log/syslog.1", 6);
    t.file("var/log/auth.log", 9); // live: never taken for a rotated log
    t.file("var/log/wtmp.1", 7);
    t.folder("var/log/apt");
    t.file("var/log/apt/history.log.2.gz", 8);
    // The mail client's store (two folders of one account) and downloads; a folder that an identifier
    // climbing out of the store would reach.
    t.folder("home/user/Library/Mail/V8/ABC-1/box/Attachments/1");
    t.file("home/user/Library/Mail/V8/ABC-1/box/Attachments/1/report.pdf", 10);
    t.file("home/user/Library/Mail/V8/ABC-1/box/message.emlx", 3);
    t.folder("home/user/Library/Mail/V8/DEF/Attachments/2");
    t.file("home/user/Library/Mail/V8/DEF/Attachments/2/report.pdf", 20);
    t.folder("home/user/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/sub");
    t.file("home/user/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/sub/dl.zip", 40);
    t.file("home/user/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/.DS_Store", 1);
    t.folder("home/user/Documents/Attachments");
    t.file("home/user/Documents/Attachments/secret.pdf", 50);
    // Links that lead out of the scanned folders: nothing behind them may be found, measured or offered.
    t.folder("outside/big");
    t.file("outside/big/leak.deb", 100'000'010);
    t.file("outside/big/leak.iso", 30);
    t.folder("outside/big/Attachments");
    t.file("outside/big/Attachments/leak.pdf", 5);
    const QByteArray outside = QFile::encodeName(t.root()) + "/outside/big";
    t.link(outside, "home/user/Downloads/linked");
    t.link(outside + "/leak.deb", "home/user/Downloads/linked.deb");
    t.link(outside, "home/user/Desktop/linked");
    t.link(outside, "home/user/Videos/linked");
    t.link(outside, "home/user/.cache/org.example.Editor/linked");
    t.link(outside, "home/user/.cache/pip/linked");
    t.link(outside, "var/log/apt/linked");
    t.link(outside, "home/user/Library/Mail/V8/ABC-1/box/Attachments/linked");
    t.link(outside, "home/user/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/linked");
}

// Every path an item (or a container's child) stands for.
void cleanCollectPaths(const CleanItemSet& items, QStringList& out)
{
    for (const auto& i : items) {
        if (i->file())
            out << i->file()->path();
        cleanCollectPaths(i->children(), out);
    }
}

std::shared_ptr<CleanScanner> makeCleanScanner(const ScanTree& t)
{
    return std::make_shared<CleanScanner>(CleanPaths::underRoot(t.root()), [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                          [] { return std::vector<MailAccount>{{"Work", {"ABC-1", "../../..", "..", "DEF", "DEF/../.."}}}; });
}

} // namespace

TEST(CleanScanner, ThePlanEndToEndOnAFixtureHome)
{
    ScanTree t;
    buildCleanHome(t);
    auto scanner = makeCleanScanner(t);
    RecordingListener listener;
    scanner->addListener(&listener);
    scanner->addListener(&listener); // registered once
    scanner->start();
    scanner->start(); // refused while running
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(listener.events, (std::vector<QString>{"start", "finish"}));
    EXPECT_EQ(listener.fractions, (std::vector<double>{0.05, 0.15, 0.25, 0.35, 0.45, 0.65, 0.8, 0.8, 1.0}));
    // Progress tells the items and bytes found so far and the folder being read, all inside the fixture.
    EXPECT_GT(listener.lastItems, 10);
    EXPECT_GT(listener.lastBytes, 100'000'000);
    EXPECT_TRUE(listener.lastFolder.startsWith(t.root() + "/")) << listener.lastFolder.toStdString();
    const CleanGroups g = scanner->groups();
    EXPECT_EQ(g.size(), 9u);
    for (const auto& [group, items] : g) {
        QStringList paths;
        cleanCollectPaths(items, paths);
        for (const QString& p : paths) {
            EXPECT_FALSE(p.contains("/outside/")) << p.toStdString();
            EXPECT_FALSE(p.contains("linked")) << p.toStdString();
        }
    }
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::userCache)), (QSet<QString>{"Editor Caches", "loose.bin"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::userLogs)), (QSet<QString>{"editor-logs"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::systemLogs)), (QSet<QString>{"syslog.1", "history.log.2.gz"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::downloads)), (QSet<QString>{"notes.txt"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::packages)), (QSet<QString>{"tool.deb", "deep.deb", "Setup.pkg"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::diskImages)), (QSet<QString>{"distro.iso"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::largeFiles)), (QSet<QString>{"movie.mkv", "Stray.AppImage"}));
    // A tool's cache in the cache folder is the tool's, listed once.
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::developer)), (QSet<QString>{"pip Caches", "Gradle Caches", "Core Dumps"}));
    // One account's two store folders make one item; copies of a name are one entry; nothing outside the store.
    const auto& mail = g.at(CleanScanGroup::mailAttachments);
    EXPECT_EQ(cleanNames(mail), (QSet<QString>{"Work", "Mail Downloads"}));
    for (const auto& account : mail) {
        if (account->name() == QString("Work")) {
            ASSERT_EQ(account->children().size(), 1u);
            EXPECT_EQ(account->children()[0]->name(), QString("report.pdf (2 copies)"));
            EXPECT_EQ(account->size(), 30u);
        } else {
            EXPECT_EQ(cleanNames(account->children()), (QSet<QString>{"dl.zip"}));
        }
    }
    // Every finding with a file has its picture named by the scan: the results look up no types.
    std::function<void(const CleanItemSet&)> named = [&](const CleanItemSet& items) {
        for (const auto& i : items) {
            if (i->file()) {
                EXPECT_FALSE(i->iconName().isEmpty()) << i->file()->path().toStdString();
            }
            named(i->children());
        }
    };
    for (const auto& [group, items] : g)
        named(items);
    // The cache folder was listed with size 0 and measured afterwards.
    for (const auto& i : g.at(CleanScanGroup::userCache)) {
        if (i->name() == QString("Editor Caches")) {
            EXPECT_EQ(i->size(), 4000u);
        }
    }
    scanner->removeListener(&listener);
}

// The logs applications keep in their own folders of the state folder are found beside those lying there, each
// measured whole; their state is not, and nothing behind a link.
TEST(CleanScanner, UserLogsAreTheLogsTheApplicationsKeepInTheStateFolder)
{
    ScanTree t;
    t.folder("home/user/.local/state/fooapp/log");
    t.file("home/user/.local/state/fooapp/log/app.log", 700);
    t.file("home/user/.local/state/fooapp/log/app.log.1", 300);
    t.file("home/user/.local/state/fooapp/fooapp.log", 50);
    t.file("home/user/.local/state/fooapp/history", 9);
    t.folder("home/user/.local/state/editor-logs");
    t.file("home/user/.local/state/editor-logs/today.log", 20);
    t.file("home/user/.local/state/session.log", 5);
    t.folder("home/user/.local/state/nvim/undo");
    t.file("home/user/.local/state/nvim/undo/file", 4);
    t.folder("outside/app");
    t.file("outside/app/app.log", 1);
    t.link(QFile::encodeName(t.root()) + "/outside/app", "home/user/.local/state/linked");
    auto scanner = makeCleanScanner(t);
    scanner->start();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    const CleanGroups g = scanner->groups();
    std::map<QString, quint64> sizes;
    for (const auto& i : g.at(CleanScanGroup::userLogs))
        sizes[i->name().value_or("?")] = i->size();
    const std::map<QString, quint64> expected{{"fooapp/log", 1000}, {"fooapp/fooapp.log", 50}, {"editor-logs", 20}, {"session.log", 5}};
    EXPECT_EQ(sizes, expected);
}

TEST(CleanScanner, FindingsAreGivenTheirFilesPicturesUnlessTheyHaveTheirOwn)
{
    using mavrel::filescan::NodeType;
    auto file = [](const char* path, NodeType type = NodeType::file) { return FileNode::make(QString::fromUtf8(path), nullptr, 1, type); };
    const auto notes = CleanScanItem::make(file("/t/notes.txt"));
    const auto folder = CleanScanItem::make(file("/t/cache", NodeType::directory));
    const auto app = CleanScanItem::make(file("/t/app-cache", NodeType::directory), {}, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"));
    const auto copy = CleanScanItem::make(file("/t/a/photo.png"));
    const auto copies = CleanScanItem::make(nullptr, {copy}, QStringLiteral("photo.png (2 copies)"));
    CleanGroups groups{{CleanScanGroup::downloads, {notes, folder}}, {CleanScanGroup::userCache, {app}}, {CleanScanGroup::mailAttachments, {copies}}};
    nameFileIcons(groups);
    const struct {
        CleanScanItem::Ptr item;
        const char* icon;
    } cases[] = {
        {notes, "text-plain"},
        {folder, "folder"},
        {app, "org.example.Editor"}, // its own is kept
        {copy, "image-png"},         // a container's child
        {copies, ""},                // a container has no file
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item->iconName(), QString::fromUtf8(c.icon)) << c.icon;
}

TEST(CleanScanner, StopAlwaysStopsAndTheScannerStartsAgain)
{
    ScanTree t;
    buildCleanHome(t);
    auto scanner = makeCleanScanner(t);
    RecordingListener listener;
    scanner->addListener(&listener);
    for (int round = 0; round < 3; ++round) {
        scanner->start();
        // Let the run get under way (a scan step reading), then stop it.
        tolvane::processMainEventsUntil([&] { return listener.lastItems > 0; }, std::chrono::milliseconds(round * 20));
        scanner->stop();
        EXPECT_FALSE(scanner->isRunning());
        EXPECT_TRUE(scanner->groups().empty());
    }
    scanner->start();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    // The stopped runs tell nothing after their stop: only the last run starts and finishes.
    ASSERT_GE(listener.events.size(), 5u);
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), QString("stop")), 3);
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), QString("finish")), 1);
    EXPECT_EQ(listener.events.back(), "finish");
    EXPECT_EQ(scanner->groups().size(), 9u);
    scanner->removeListener(&listener);
}

TEST(CleanScanner, ListenersAreTheirOwnObjectsNotEqualValues)
{
    ScanTree t;
    auto scanner = makeCleanScanner(t);
    // Two pages' listeners alike in every field: the new one registers before the old one leaves.
    RecordingListener oldPage, newPage;
    scanner->addListener(&oldPage);
    scanner->addListener(&newPage);
    scanner->removeListener(&oldPage);
    scanner->start();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(newPage.events, (std::vector<QString>{"start", "finish"}));
    EXPECT_TRUE(oldPage.events.empty());
    scanner->removeListener(&newPage);
}

namespace {

struct FakeSystemRemover : SystemFileRemover {
    QStringList asked;
    std::vector<bool> answers;
    const std::atomic<bool>* stop = nullptr; // the stop the call was given
    SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>* given) override
    {
        asked = paths;
        stop = given;
        return {answers, QStringLiteral("no answer")};
    }
};

} // namespace

TEST(CleanDeletion, DeletesOwnFilesKeepsFailuresAndSendsOnlySystemLogsToTheHelper)
{
    ScanTree t;
    ScanTree elsewhere;
    buildCleanHome(t);
    elsewhere.folder("victim");
    elsewhere.file("victim/keep.txt", 1);
    // A file outside every allowed root, in a folder of this test's own (never a live system file).
    elsewhere.file("passwd", 1);
    const QString outsideRoots = elsewhere.root() + "/passwd";
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    // A folder swapped for a link after the scan: removal must fail rather than follow it.
    t.folder("home/user/Downloads/swapped");
    const QString inVictim = paths.downloads + "/swapped/keep.txt";
    ASSERT_TRUE(QDir(paths.downloads + "/swapped").removeRecursively());
    t.link(QFile::encodeName(elsewhere.root()) + "/victim", "home/user/Downloads/swapped");

    const QStringList asked{paths.downloads + "/tool.deb", paths.cache + "/org.example.Editor", inVictim, paths.systemLogs + "/syslog.1",
                            paths.systemLogs + "/wtmp.1", paths.home + "/.ssh/huge.key", outsideRoots};
    FakeSystemRemover helper;
    helper.answers = {false};
    // Every path that reaches the removal must lie inside this test's folder, whatever the rule decided.
    const auto guardedRemove = [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
        EXPECT_TRUE(p.startsWith(t.root() + "/")) << p.toStdString();
        if (!p.startsWith(t.root() + "/"))
            return mavrel::platform::RemovalResult{false, "outside the test folder"};
        return mavrel::platform::removeItemWith(p, rules);
    };
    const DeletionReport report = deleteCleanPaths(asked, paths, &helper, guardedRemove);
    EXPECT_EQ(report.deleted, (QStringList{paths.downloads + "/tool.deb", paths.cache + "/org.example.Editor"}));
    QStringList failed;
    for (const auto& [path, why] : report.failed)
        failed << path;
    EXPECT_EQ(failed, (QStringList{inVictim, paths.systemLogs + "/wtmp.1", paths.home + "/.ssh/huge.key", outsideRoots, paths.systemLogs + "/syslog.1"}));
    EXPECT_EQ(helper.asked, (QStringList{paths.systemLogs + "/syslog.1"}));
    EXPECT_FALSE(QFileInfo::exists(paths.downloads + "/tool.deb"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.root() + "/victim/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(paths.home + "/.ssh/huge.key"));
    EXPECT_TRUE(QFileInfo::exists(outsideRoots));
}

TEST(CleanDeletion, OnlyPathsTheHelpersAnswerReachesAsDeletedCountAsDeleted)
{
    // Named paths only: the helper is a stand-in and the own-file removal is never reached (all are system logs).
    const CleanPaths paths = CleanPaths::underRoot(QStringLiteral("/nonexistent-test-root"));
    const QStringList logs{paths.systemLogs + "/syslog.1", paths.systemLogs + "/kern.log.2.gz", paths.systemLogs + "/auth.log.1"};
    struct Case {
        const char* what;
        std::vector<bool> answers;
        QStringList deleted;
    };
    const Case cases[] = {
        {"every path answered", {true, false, true}, {logs[0], logs[2]}},
        {"one answer for three paths", {true}, {logs[0]}},
        {"no answer", {}, {}},
        {"more answers than paths", {false, true, true, true}, {logs[1], logs[2]}},
    };
    for (const Case& c : cases) {
        FakeSystemRemover helper;
        helper.answers = c.answers;
        const auto neverOwn = [](const QString& p, const mavrel::platform::RemovalRules&) {
            ADD_FAILURE() << "removed as the user's own: " << p.toStdString();
            return mavrel::platform::RemovalResult{false, "not expected"};
        };
        const DeletionReport report = deleteCleanPaths(logs, paths, &helper, neverOwn);
        EXPECT_EQ(helper.asked, logs) << c.what;
        EXPECT_EQ(report.deleted, c.deleted) << c.what;
        EXPECT_EQ(report.deleted.size() + static_cast<qsizetype>(report.failed.size()), logs.size()) << c.what;
    }
}

// A stop reaches the daemon's call, and the removal of a folder of the user's; once set, nothing more is removed or
// asked of the daemon, and every path left says it was stopped.
TEST(CleanDeletion, AStopReachesTheDaemonAndEndsWhatIsLeft)
{
    // Named paths only: neither the helper nor the own-file removal is real.
    const CleanPaths paths = CleanPaths::underRoot(QStringLiteral("/nonexistent-test-root"));
    const QStringList own{paths.downloads + "/a.deb", paths.downloads + "/b.deb"};
    const QString log = paths.systemLogs + "/syslog.1";
    struct Case {
        const char* what;
        bool stoppedBefore;
        bool stopDuringFirst;
        QStringList removed; // what the own removal was asked for
        QStringList asked; // what the daemon was asked for
    };
    const Case cases[] = {
        {"never stopped", false, false, own, {log}},
        {"stopped before", true, false, {}, {}},
        {"stopped while the first is removed", false, true, {own[0]}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{c.stoppedBefore};
        FakeSystemRemover helper;
        helper.answers = {true};
        QStringList removed;
        const auto removeOwn = [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
            removed << p;
            if (c.stopDuringFirst)
                stop = true;
            // The removal of a folder asks the same stop before each of its entries.
            EXPECT_TRUE(rules.stop && rules.stop() == stop.load());
            return mavrel::platform::RemovalResult{true, {}};
        };
        const DeletionReport report = deleteCleanPaths(own + QStringList{log}, paths, &helper, removeOwn, &stop);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(helper.asked, c.asked);
        EXPECT_EQ(helper.stop, c.asked.isEmpty() ? nullptr : &stop);
        EXPECT_EQ(report.deleted.size() + static_cast<qsizetype>(report.failed.size()), 3);
        for (const auto& [path, why] : report.failed)
            EXPECT_EQ(why, path == log ? mavrel::Localized::daemonErrorStopped() : mavrel::platform::removalStoppedText()) << path.toStdString();
    }
}

TEST(ScanningStatusMessages, SeventeenPhrasesInOrderAndRandomPicksOnlyThose)
{
    const auto& phrases = ScanningStatusMessages::phrases();
    ASSERT_EQ(phrases.size(), 17);
    const std::pair<int, const char*> expected[] = {{0, "Digging through"}, {8, "Exploring"}, {10, "Scanning…"}, {16, "Collecting"}};
    for (const auto& [index, text] : expected)
        EXPECT_EQ(phrases.at(index), QString::fromUtf8(text)) << index;
    EXPECT_EQ(QSet<QString>(phrases.begin(), phrases.end()).size(), 17) << "no phrase twice";

    QSet<QString> seen;
    for (int i = 0; i < 400; ++i) {
        const QString phrase = ScanningStatusMessages::random();
        EXPECT_TRUE(phrases.contains(phrase)) << phrase.toStdString();
        seen.insert(phrase);
    }
    EXPECT_GT(seen.size(), 1) << "a choice, not one fixed phrase";
}

// Each step of the plan passes on what its scan could not read, each place counted once though the walk of the
// home folder reads some of them again: a name that is not UTF-8 (in every run, root included) or a folder
// without permission (only where permissions apply, not as root).
TEST(CleanScanner, WhatTheScansCouldNotReadIsSummedOverThePlan)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> badNames; // files whose names are not UTF-8
        QByteArray lockedFolder; // a folder made unreadable; empty: none
    };
    const Case cases[] = {
        {"everything read", {}, {}},
        {"a download", {"home/user/Downloads/bad\xff.deb"}, {}},
        {"the top of the home folder", {"home/user/bad\xff"}, {}},
        {"inside an application's cache folder", {"home/user/.cache/org.example.Editor/sub/bad\xfe"}, {}},
        {"inside a development tool's cache", {"home/user/.gradle/caches/modules/bad\xff.jar"}, {}},
        {"among the system logs", {"var/log/apt/bad\xff.1"}, {}},
        {"in the mail store", {"home/user/Library/Mail/V8/DEF/Attachments/2/bad\xff.pdf"}, {}},
        {"one in each place",
         {"home/user/Downloads/bad\xff.deb", "home/user/Desktop/d1/bad\xff", "home/user/.cache/org.example.Editor/sub/bad\xfe",
          "home/user/.gradle/caches/modules/bad\xff.jar", "var/log/apt/bad\xff.1", "home/user/Videos/bad\xfe"},
         {}},
        {"a system log folder without permission", {}, "var/log/apt/locked"},
        {"a cache folder without permission", {}, "home/user/.cache/org.example.Editor/locked"},
        {"a download folder without permission", {}, "home/user/Downloads/locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.lockedFolder.isEmpty() && ::geteuid() == 0)
            continue; // root reads every folder
        ScanTree t;
        buildCleanHome(t);
        for (const auto& bad : c.badNames)
            t.file(bad, 11);
        if (!c.lockedFolder.isEmpty()) {
            t.folder(c.lockedFolder);
            t.file(c.lockedFolder + "/hidden", 5);
            ASSERT_EQ(::chmod(t.inside(c.lockedFolder).constData(), 0), 0);
        }
        auto scanner = makeCleanScanner(t);
        scanner->start();
        const bool ended = tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000));
        if (!c.lockedFolder.isEmpty())
            ::chmod(t.inside(c.lockedFolder).constData(), 0755); // the temporary folder can go again
        ASSERT_TRUE(ended);
        const auto gaps = scanner->gaps();
        EXPECT_EQ(gaps.undecodableNames, qint64(c.badNames.size())) << gaps.description().toStdString();
        EXPECT_EQ(gaps.foldersDenied, c.lockedFolder.isEmpty() ? 0 : 1) << gaps.description().toStdString();
        EXPECT_EQ(gaps.foldersOutOfDescriptors + gaps.foldersMoved + gaps.foldersFailed, 0) << gaps.description().toStdString();
        // A new run starts from nothing.
        scanner->cleanup();
        EXPECT_TRUE(scanner->gaps().complete());
    }
}

TEST(ScanGapsNotice, OneLineNamesEachCauseWithItsCount)
{
    using mavrel::filescan::ScanGaps;
    struct Case {
        const char* name;
        ScanGaps gaps;
        QString line;
    };
    const Case cases[] = {
        {"complete", ScanGaps{}, QString()},
        {"permission and names", ScanGaps{12, 0, 0, 0, 3},
         "Some items could not be read: 12 folders without permission, 3 names that are not valid text. Sizes leave them out."},
        {"one of each", ScanGaps{1, 1, 1, 1, 1},
         "Some items could not be read: 1 folder without permission, 1 folder not opened (too many open files), 1 folder moved or "
         "removed during the scan, 1 folder that could not be read, 1 name that is not valid text. Sizes leave them out."},
        {"moved and failed", ScanGaps{0, 0, 2, 5, 0},
         "Some items could not be read: 2 folders moved or removed during the scan, 5 folders that could not be read. Sizes leave them out."},
        {"out of descriptors", ScanGaps{0, 4, 0, 0, 0},
         "Some items could not be read: 4 folders not opened (too many open files). Sizes leave them out."},
        // A folder not read is named with what was found on the way; one the rule cannot name is counted.
        {"a folder not read", ScanGaps{0, 0, 0, 0, 0, 0, 0, 1, {"the folder \"/srv/team\" may be changed by another user or group, so it is not read"}},
         "Some items could not be read: the folder \"/srv/team\" may be changed by another user or group, so it is not read. Sizes "
         "leave them out."},
        {"two behind links, one named", ScanGaps{0, 0, 0, 0, 0, 0, 0, 2, {"the links on the way to \"/home/u/.cache\" lead round in a loop, so it is not read"}},
         "Some items could not be read: 1 folder behind a link that is not yours, the links on the way to \"/home/u/.cache\" lead round in a "
         "loop, so it is not read. Sizes leave them out."},
        // A folder setting set aside is no folder unread: said after what could not be read, or alone.
        {"a setting set aside alone", ScanGaps{0, 0, 0, 0, 0, 0, 0, 0, {}, {"XDG_CACHE_HOME names \"/\", set aside."}}, "XDG_CACHE_HOME names \"/\", set aside."},
        {"a setting set aside and a folder denied", ScanGaps{1, 0, 0, 0, 0, 0, 0, 0, {}, {"A.", "B."}},
         "Some items could not be read: 1 folder without permission. Sizes leave them out. A. B."},
        // A mount point left out is no folder unread either: named last.
        {"a mount point after a folder of the user's own entries", ScanGaps{0, 0, 0, 0, 0, 0, 0, 0, {}, {}, {"Own."}, {"Mount."}}, "Own. Mount."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanGapsNotice(c.gaps).toStdString(), c.line.toStdString());
    }
}
