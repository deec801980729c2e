// A cache folder set aside names nothing below it, as a pure function of the settings: only the paths are made,
// nothing is scanned.
#include "mavrel/clean/CleanPaths.h"

#include "ChildTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace mavrel::clean;

// XDG_CACHE_HOME naming the home sets the cache folder aside: the developer caches that lie in it (pip's, Yarn's,
// Go's, ccache's, JetBrains') go with it rather than being looked for at the root of the file system ("/pip"); those
// in the home itself stay.
TEST(CleanPaths, ACacheFolderSetAsideHasNoDeveloperCacheBelowIt)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home/user";
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(qputenv("HOME", QFile::encodeName(home)));
    ASSERT_TRUE(qunsetenv("XDG_STATE_HOME"));
    for (const bool setAside : {false, true}) {
        SCOPED_TRACE(setAside ? "set aside" : "the default cache folder");
        if (setAside) {
            ASSERT_TRUE(qputenv("XDG_CACHE_HOME", QFile::encodeName(home)));
        } else {
            ASSERT_TRUE(qunsetenv("XDG_CACHE_HOME"));
        }
        const CleanPaths paths = CleanPaths::native();
        ASSERT_EQ(paths.cache.isEmpty(), setAside) << paths.cache.toStdString();
        QStringList tools, outside;
        for (const DeveloperCache& d : paths.developerCaches) {
            tools << d.tool;
            if (!cleanIsBelow(d.folder, home))
                outside << d.folder;
        }
        EXPECT_EQ(outside.join(" ").toStdString(), "") << "developer caches named outside the home";
        EXPECT_EQ(tools.contains("pip"), !setAside) << tools.join(", ").toStdString();
        EXPECT_EQ(tools.contains("JetBrains"), !setAside) << tools.join(", ").toStdString();
        for (const char* kept : {"npm", "Cargo", "Gradle", "Maven", "ccache"})
            EXPECT_TRUE(tools.contains(kept)) << kept << " not in " << tools.join(", ").toStdString();
    }
}
