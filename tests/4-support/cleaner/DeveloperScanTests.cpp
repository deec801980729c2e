/*
 * Runs the developer cache scan over throwaway home folders and compares what it finds, by name
 * and byte size, with exact expectations. Each scan test lays out its files first, queues the
 * procedure, waits for it to finish and only then reads its output, where success() is tested as a
 * pointer before it is followed. The finds are also put to cleanPathRefusal, so that scan and
 * deletion rule agree. Core file names are checked separately, without a file system.
 */
#include "ScanTree.h"

#include "mavrel/clean/DeveloperScan.h"

#include <mavrel/operations/ProcedureQueue.h>

#include <QMap>

using namespace mavrel::clean;

namespace {

// Name → size of each top-level item, and of each find as "<item>/<find>".
QMap<QString, quint64> developerSizes(const CleanItemSet& items)
{
    // Flattening both levels into one map lets a single comparison catch a missing find, an
    // unexpected one and a wrong size.
    QMap<QString, quint64> out;
    for (const auto& item : items) {
        const QString top = item->name().value_or("?");
        out.insert(top, item->size());
        for (const auto& find : item->children())
            out.insert(top + "/" + find->name().value_or("?"), find->size());
    }
    return out;
}

} // namespace

TEST(DeveloperScan, CachesAndCoreDumpsAreFoundNamedAndMeasuredOnce)
{
    ScanTree t;
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    t.folder("home/user/.cache/pip/http/a");
    t.file("home/user/.cache/pip/http/a/blob", 300);
    t.folder("home/user/.cache/pip/wheels");
    t.file("home/user/.cache/pip/wheels/w.whl", 200);
    t.file("home/user/.cache/pip/selfcheck.json", 5);
    t.folder("home/user/.npm/_cacache/content-v2");
    t.file("home/user/.npm/_cacache/content-v2/c", 70);
    t.file("home/user/.npmrc", 9);                     // settings, never a find
    t.folder("home/user/.gradle/caches");              // empty: listed, size 0
    t.file("home/user/.gradle/gradle.properties", 9);
    // A link in a cache's place leads out of the home folder: neither scanned nor offered.
    t.folder("elsewhere/precious");
    t.file("elsewhere/precious/keep", 1000);
    t.folder("home/user/.cargo/registry");
    t.link(t.inside("elsewhere"), "home/user/.cargo/registry/cache");
    t.file("home/user/core", 11);
    t.file("home/user/core.4242", 13);
    t.file("home/user/core.txt", 17);                  // not a core file name
    t.folder("home/user/core.1");                      // a folder, not a dump
    t.folder("home/user/Projects");
    t.file("home/user/Projects/core", 19);             // only the top of the home folder is searched

    mavrel::ops::ProcedureQueue queue(1);
    auto scan = DeveloperCleanScanProcedure::make(paths);
    queue.add(scan);
    ASSERT_TRUE(scan->waitUntilFinished(10000));
    const auto out = scan->output();
    ASSERT_TRUE(out.success());
    // A tool's size is the sum of its finds: 300 + 200 + 5 = 505 for pip, and 11 + 13 = 24 for the
    // dumps. The decoys' sizes (9, 17, 19, 1000) appear nowhere.
    const QMap<QString, quint64> expected{
        {"pip Caches", 505}, {"pip Caches/http", 300}, {"pip Caches/wheels", 200}, {"pip Caches/selfcheck.json", 5},
        {"npm Caches", 70}, {"npm Caches/content-v2", 70},
        {"Gradle Caches", 0},
        {"Core Dumps", 24}, {"Core Dumps/core", 11}, {"Core Dumps/core.4242", 13},
    };
    EXPECT_EQ(developerSizes(*out.success()), expected);
    // What is found is what the one rule offers.
    for (const auto& item : *out.success()) {
        // A top-level item may stand for no single path and is then skipped; its finds are
        // followed unchecked, so each must have a file.
        if (item->file()) {
            EXPECT_FALSE(cleanPathRefusal(item->file()->path(), paths)) << item->file()->path().toStdString();
        }
        for (const auto& find : item->children())
            EXPECT_FALSE(cleanPathRefusal(find->file()->path(), paths)) << find->file()->path().toStdString();
    }
}

TEST(DeveloperScan, NothingThereGivesNoItemsAndACancelledScanNoOutput)
{
    ScanTree t;
    t.folder("home/user");
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    mavrel::ops::ProcedureQueue queue(1);
    auto empty = DeveloperCleanScanProcedure::make(paths);
    queue.add(empty);
    ASSERT_TRUE(empty->waitUntilFinished(10000));
    // Finding nothing is still a success: an empty set, not a null result.
    ASSERT_TRUE(empty->output().success());
    EXPECT_TRUE(empty->output().success()->empty());

    // Gives the second scan something to find, so its missing output comes from the cancel alone.
    t.folder("home/user/.cache/pip/http");
    auto cancelled = DeveloperCleanScanProcedure::make(paths);
    // Cancelled before it is queued, so the outcome does not hang on timing; it must still finish,
    // or the wait below fails.
    cancelled->cancel();
    queue.add(cancelled);
    ASSERT_TRUE(cancelled->waitUntilFinished(10000));
    EXPECT_FALSE(cancelled->output().success());
}

TEST(DeveloperScan, CoreDumpNames)
{
    // Accepted are the bare name, or the name with a dot and digits up to the end: "core." lacks
    // the digits, "core.1.gz" goes on after them.
    for (const char* yes : {"core", "core.1", "core.123456"})
        EXPECT_TRUE(isCoreDumpName(yes)) << yes;
    for (const char* no : {"core.", "core.txt", "Core", "xcore", "core.1.gz", "core-1", "cores"})
        EXPECT_FALSE(isCoreDumpName(no)) << no;
}
