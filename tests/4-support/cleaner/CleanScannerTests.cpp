#include "ScanTree.h"

#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanResults.h"
#include "mavrel/clean/CleanScanner.h"

#include <tolvane/Dispatch.h>

#include <QSet>

using namespace mavrel::clean;
using mavrel::filescan::FileNode;

namespace {

// Records what a listener hears, in order.
struct RecordingListener : CleanScannerListener {
    std::vector<QString> events;
    std::vector<double> fractions;
    qint64 lastItems = 0;
    void scanDidStart() override { events.push_back("start"); }
    void scanDidFinish() override { events.push_back("finish"); }
    void scanDidStop() override { events.push_back("stop"); }
    void progressUpdate(double f, const QString&) override { fractions.push_back(f); }
    void scanProgress(const mavrel::filescan::ScanProgress& p) override { lastItems = std::max(lastItems, p.items); }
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
    t.folder("home/user/Downloads/inner");
    t.file("home/user/Downloads/tool.deb", 300);
    t.file("home/user/Downloads/distro.iso", 500);
    t.file("home/user/Downloads/notes.txt", 20);
    t.file("home/user/Downloads/inner/deep.deb", 20);
    t.folder("home/user/Desktop/d1");
    t.file("home/user/Desktop/d1/app.AppImage", 70);
    t.folder("home/user/Videos");
    t.file("home/user/Videos/movie.mkv", 100'000'001);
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
    EXPECT_GT(listener.lastItems, 10);
    const CleanGroups g = scanner->groups();
    EXPECT_EQ(g.size(), 9u);
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::userCache)), (QSet<QString>{"Editor Caches", "loose.bin"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::userLogs)), (QSet<QString>{"editor-logs"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::systemLogs)), (QSet<QString>{"syslog.1", "history.log.2.gz"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::downloads)), (QSet<QString>{"notes.txt"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::packages)), (QSet<QString>{"tool.deb", "deep.deb", "app.AppImage", "Setup.pkg"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::diskImages)), (QSet<QString>{"distro.iso"}));
    EXPECT_EQ(cleanNames(g.at(CleanScanGroup::largeFiles)), (QSet<QString>{"movie.mkv"}));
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
    // The cache folder was listed with size 0 and measured afterwards.
    for (const auto& i : g.at(CleanScanGroup::userCache)) {
        if (i->name() == QString("Editor Caches"))
            EXPECT_EQ(i->size(), 4000u);
    }
    scanner->removeListener(&listener);
}

TEST(CleanScanner, StopAlwaysStopsAndTheScannerStartsAgain)
{
    ScanTree t;
    buildCleanHome(t);
    auto scanner = makeCleanScanner(t);
    RecordingListener listener;
    scanner->addListener(&listener);
    scanner->start();
    scanner->stop();
    EXPECT_FALSE(scanner->isRunning());
    EXPECT_TRUE(scanner->groups().empty());
    scanner->start();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(listener.events, (std::vector<QString>{"stop", "start", "finish"}));
    EXPECT_EQ(scanner->groups().size(), 9u);
    scanner->removeListener(&listener);
}

namespace {

struct FakeSystemRemover : SystemFileRemover {
    QStringList asked;
    std::vector<bool> answers;
    std::vector<bool> deleteFiles(const QStringList& paths) override
    {
        asked = paths;
        return answers;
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
    const auto guardedRemove = [&](const QString& p) {
        EXPECT_TRUE(p.startsWith(t.root() + "/")) << p.toStdString();
        if (!p.startsWith(t.root() + "/"))
            return mavrel::platform::RemovalResult{false, "outside the test folder"};
        return mavrel::platform::removeItem(p);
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

TEST(CleanResults, AFailedDeletionLeavesItsItemsAndSaysWhich)
{
    const auto node = [](const char* p, qint64 s) { return FileNode::make(p, nullptr, s, mavrel::filescan::NodeType::file); };
    CleanGroups groups;
    groups[CleanScanGroup::downloads] = {CleanScanItem::make(node("/h/Downloads/a", 10)), CleanScanItem::make(node("/h/Downloads/b", 20))};
    groups[CleanScanGroup::mailAttachments] = {
        CleanScanItem::make(nullptr, {CleanScanItem::make(node("/m/1/x", 5)), CleanScanItem::make(node("/m/2/x", 7))}, QString("x (2 copies)"))};
    CleanResults results(groups);
    EXPECT_FALSE(results.canConfirm());
    results.setGroupChecked(0, true);
    results.setGroupChecked(1, true); // groups come largest first: downloads, then mail
    EXPECT_TRUE(results.canConfirm());
    EXPECT_EQ(results.checkedSize(), 42u);
    EXPECT_EQ(results.checkedPaths().size(), 4);
    DeletionReport report;
    report.deleted = {"/h/Downloads/b", "/m/1/x"};
    report.failed = {{"/h/Downloads/a", "busy"}, {"/m/2/x", "busy"}};
    results.apply(report);
    ASSERT_EQ(results.groups()[0].entries.size(), 1u);
    EXPECT_EQ(results.groups()[0].entries[0].item->file()->path(), "/h/Downloads/a");
    EXPECT_TRUE(results.groups()[0].entries[0].checked);
    ASSERT_EQ(results.groups()[1].entries.size(), 1u);
    EXPECT_EQ(results.groups()[1].group, CleanScanGroup::mailAttachments);
    EXPECT_EQ(results.groups()[1].entries[0].item->size(), 7u);
    EXPECT_EQ(results.groups()[2].entries.size(), 0u);
    EXPECT_EQ(results.lastFailures().size(), 2u);
}
