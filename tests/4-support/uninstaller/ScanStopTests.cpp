// A stop asked while a step of the uninstaller's scan is under way ends the run within that step, not after it:
// every step looks at the stop before each of its items. Each row's machine makes one step long (many package
// lists, entries, loose applications, folders of unit links, leftovers or applications to match); the stop answers
// true once that step is seen under way, and the run must end without doing the rest of the step. A step is seen
// under way by the files it opens, which inotify tells as they are opened, or, for the matching that opens nothing,
// by the progress report that comes before it and the one that would come after it.
#include "mavrel/uninstall/ApplicationScanner.h"

#include "OpenedEntries.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

using namespace mavrel::uninstall;

namespace {

QByteArray scanStopEntry(const QByteArray& name, const QByteArray& exec)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nIcon=" + exec + "\n";
}

constexpr int scanStopItems = 120;

// The package database's lists of as many packages.
void scanStopLists(const UninstallPaths& p, const QString& root)
{
    (void)p;
    for (int i = 0; i < scanStopItems; ++i)
        writeTestFile(root + "/var/lib/dpkg/info/pkg" + QString::number(i) + ".list", "/.\n/usr\n/usr/lib/pkg" + QByteArray::number(i) + "\n");
}

// As many applications of the system's entry folder, each looking for its icon.
void scanStopSystemEntries(const UninstallPaths& p, const QString& root)
{
    (void)p;
    for (int i = 0; i < scanStopItems; ++i)
        writeTestFile(root + "/usr/share/applications/org.example.App" + QString::number(i) + ".desktop",
                      scanStopEntry("App " + QByteArray::number(i), "app" + QByteArray::number(i)));
}

// As many desktop entries the user keeps in the Downloads folder.
void scanStopLooseEntries(const UninstallPaths& p, const QString& root)
{
    (void)root;
    for (int i = 0; i < scanStopItems; ++i)
        writeTestFile(p.home + "/Downloads/mine.Tool" + QString::number(i) + ".desktop",
                      scanStopEntry("Tool " + QByteArray::number(i), "tool" + QByteArray::number(i)));
}

// As many targets' folders of links among the user's units.
void scanStopUnitLinkFolders(const UninstallPaths& p, const QString& root)
{
    (void)root;
    for (int i = 0; i < scanStopItems; ++i)
        QDir().mkpath(p.home + "/.config/systemd/user/t" + QString::number(i) + ".target.wants");
}

// As many leftovers in the user's configuration folder, of one application.
void scanStopLeftovers(const UninstallPaths& p, const QString& root)
{
    writeTestFile(root + "/usr/share/applications/org.example.Tool.desktop", scanStopEntry("Tool", "tool"));
    for (int i = 0; i < scanStopItems; ++i)
        writeTestFile(p.home + "/.config/org.example.Tool.part" + QString::number(i), "x");
}

} // namespace

// Each row: the step, its machine, the folder whose openings show it under way and the suffix of what it opens
// there, and how many openings it makes before the ones of the step (those of the steps before it).
TEST(UninstallScanStop, AStopWhileAStepIsUnderWayEndsTheRunWithinThatStep)
{
    const struct {
        const char* step;
        void (*build)(const UninstallPaths&, const QString&);
        const char* watched; // below the machine's root
        const char* suffix;
        int before; // openings of the watched kind made before the step begins
    } rows[] = {
        {"the package lists", scanStopLists, "/var/lib/dpkg/info", ".list", 0},
        {"the listing of the entries", scanStopSystemEntries, "/usr/share/applications", ".desktop", 0},
        // Each entry is read again from the file judged the system's, then its icon is looked for.
        {"the judging of the entries", scanStopSystemEntries, "/usr/share/applications", ".desktop", scanStopItems},
        {"the loose applications", scanStopLooseEntries, "/home/user/Downloads", ".desktop", 0},
        {"the folders of unit links", scanStopUnitLinkFolders, "/home/user/.config/systemd/user", ".wants", 0},
    };
    constexpr int underWay = 3; // openings of the step seen when the stop is asked
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        QTemporaryDir dir;
        const UninstallPaths paths = UninstallPaths::underRoot(dir.path());
        ASSERT_NO_FATAL_FAILURE(row.build(paths, dir.path()));
        // Unstopped, the step opens one of each of its items at least.
        int whole = 0;
        {
            mavreltest::OpenedEntries opened(row.suffix);
            ASSERT_TRUE(opened.watch(dir.path() + row.watched));
            // Read at every look: the kernel joins an opening to the one before it while that is unread.
            const auto result = ApplicationScanner::scanNow(paths, {}, [&opened] {
                opened.count();
                return false;
            });
            EXPECT_FALSE(result.stopped);
            whole = opened.count();
            ASSERT_GE(whole, row.before + scanStopItems);
        }
        mavreltest::OpenedEntries opened(row.suffix);
        ASSERT_TRUE(opened.watch(dir.path() + row.watched));
        int asked = 0;
        const auto result = ApplicationScanner::scanNow(paths, {}, [&] {
            ++asked;
            return opened.count() >= row.before + underWay;
        });
        EXPECT_TRUE(result.stopped);
        EXPECT_TRUE(result.applications.empty());
        // What was under way when the stop was asked may end; nothing after it begins.
        EXPECT_LE(opened.count(), row.before + underWay + 1) << "the step went on after the stop, of " << whole << " openings";
        EXPECT_GT(asked, 0);
    }
}

// The matching opens nothing: each listed entry is weighed against every application in memory, and then each
// application's own files are gathered. The stop answers true at its tenth look once the listing has reported its
// end, and the report that follows the matching must not come: the looks of the steps around it are fewer.
TEST(UninstallScanStop, AStopWhileTheMatchingIsUnderWayEndsTheRunBeforeTheMatchingEnds)
{
    const struct {
        const char* items;
        void (*build)(const UninstallPaths&, const QString&);
    } rows[] = {
        {"leftovers of one application", scanStopLeftovers},
        {"applications without leftovers", scanStopSystemEntries},
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const UninstallPaths paths = UninstallPaths::underRoot(dir.path());
        ASSERT_NO_FATAL_FAILURE(row.build(paths, dir.path()));
        for (const bool stopping : {false, true}) {
            SCOPED_TRACE(std::string(row.items) + (stopping ? ", stopped" : ", unstopped"));
            double last = 0;
            int looksAfterListing = 0;
            const auto result = ApplicationScanner::scanNow(
                paths, [&](double fraction, const QString&) { last = std::max(last, fraction); },
                [&] { return stopping && last >= 0.25 && ++looksAfterListing >= 10; });
            EXPECT_EQ(result.stopped, stopping);
            if (stopping) {
                EXPECT_LT(last, 0.35) << "the matching ended before the stop was seen";
            } else {
                EXPECT_GE(last, 0.85);
            }
        }
    }
}

// A quit while the package lists are read: the scanner goes as the page's session takes it down at a quit (its
// stop, then its going, which waits for the run), while its run waits, inside the step, for that quit to come. The
// step ends at the next list, and the scanner's going returns without the rest read.
TEST(UninstallScanStop, AQuitWhileThePackageListsAreReadEndsThemAtTheNextList)
{
    QTemporaryDir dir;
    const UninstallPaths paths = UninstallPaths::underRoot(dir.path());
    scanStopLists(paths, dir.path());
    mavreltest::OpenedEntries opened(".list");
    ASSERT_TRUE(opened.watch(dir.path() + "/var/lib/dpkg/info"));
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    bool stoppedSeen = false;
    auto scanner = std::make_unique<ApplicationScanner>(
        paths, [&](const UninstallPaths& p, const ApplicationScanner::Progress& progress, const std::atomic<bool>& stopFlag,
                   mavrel::filescan::DiskScanner* sizer) {
            return ApplicationScanner::scanNow(p, progress, [&] {
                if (opened.count() < 3 || stopFlag.load())
                    return stopFlag.load();
                std::unique_lock lock(mutex);
                waiting = true;
                changed.notify_all();
                // Bounded, so that a quit that never stops the run fails the test rather than hang it.
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return stopFlag.load(); });
                return stoppedSeen = stopFlag.load();
            }, sizer);
        });
    UninstallScanResult heard;
    ASSERT_TRUE(scanner->start({}, [&](const UninstallScanResult& r) { heard = r; }));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting; });
    }
    // The quit, as the session's going does it: the stop, then the wait for the run.
    scanner->stop();
    {
        std::lock_guard lock(mutex);
        changed.notify_all();
    }
    scanner.reset();
    EXPECT_TRUE(stoppedSeen);
    EXPECT_TRUE(heard.stopped);
    EXPECT_EQ(opened.count(), 3);
}
