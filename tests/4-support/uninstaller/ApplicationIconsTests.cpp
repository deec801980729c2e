/*
 * Lays out throw-away desktop entries and icons in a temporary folder, then checks which icon
 * files the uninstaller picks, in what order, and how early it stops. The fixture fills the
 * sources each test hands on, and its folders all lie below one temporary root. The tests go from
 * the counts of a whole scan, through entries that give no icon, to counting stop checks and
 * opened entries.
 */
#include "mavrel/uninstall/ApplicationIcons.h"

#include "OpenedEntries.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Entries and icons inside the test's own folder: user entries u<n>, system entries s<n>, icons in hicolor.
struct IconTree {
    QTemporaryDir root;
    uninstall::ApplicationIconSources sources;

    IconTree()
    {
        sources.userEntryDirs = {root.filePath("user/applications")};
        sources.systemEntryDirs = {root.filePath("system/applications")};
        // Both roots are searched for icons, but files are written only below the system one, so
        // user entries find their icons there too.
        sources.iconDataDirs = {root.filePath("user"), root.filePath("system")};
        for (const auto& d : sources.userEntryDirs + sources.systemEntryDirs)
            QDir().mkpath(d);
        QDir().mkpath(root.filePath("system/icons/hicolor/48x48/apps"));
    }
    QString icon(const QString& name)
    {
        const QString p = root.filePath("system/icons/hicolor/48x48/apps/" + name + ".png");
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(p));
        return p;
    }
    // The extra text lands behind the Icon line and so stays in the [Desktop Entry] group. A
    // failed open returns from this helper only; the calling test goes on.
    void entry(const QString& dir, const QString& id, const QString& iconKey, const QString& extra = {})
    {
        QFile f(dir + "/" + id + ".desktop");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Desktop Entry]\nType=Application\nName=" + id + "\nIcon=" + iconKey + "\n" + extra).toUtf8());
    }
    void apps(const QString& dir, const QString& prefix, int n)
    {
        // Padding to three digits makes file-name order the number order: 2 becomes "002" and
        // sorts before "010". This holds up to 1000 entries.
        for (int i = 0; i < n; ++i) {
            const QString id = prefix + QString::number(i).rightJustified(3, u'0');
            icon(id);
            entry(dir, id, id);
        }
    }
};

} // namespace

TEST(ApplicationIcons, UserEntriesFirstThenSystemOnesUpToSeventy)
{
    struct Case {
        int user;
        int system;
        int expected;
        int fromSystem;
    };
    // With 10 user entries the system fills the remaining 60 of seventy. 90 user entries are all
    // kept, so the limit bounds only what the system adds.
    const Case cases[] = {{10, 100, 70, 60}, {90, 5, 90, 0}, {0, 0, 0, 0}, {3, 4, 7, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        IconTree t;
        t.apps(t.sources.userEntryDirs[0], "u", c.user);
        t.apps(t.sources.systemEntryDirs[0], "s", c.system);
        const QStringList files = uninstall::ApplicationIconsScanProcedure(t.sources).iconFiles();
        ASSERT_EQ(files.size(), c.expected);
        int system = 0;
        for (int i = 0; i < files.size(); ++i) {
            const bool isSystem = QFileInfo(files[i]).fileName().startsWith('s');
            system += isSystem;
            // The user's come first, each list in file-name order.
            EXPECT_EQ(isSystem, i >= c.user);
        }
        EXPECT_EQ(system, c.fromSystem);
        // With 10 user entries, index 10 is the first system icon. The guard skips {90, 5}, where
        // no system icon is listed and index 90 is past the end.
        if (c.system > 0 && c.fromSystem > 0) {
            EXPECT_TRUE(files[c.user].endsWith("s000.png"));
        }
    }
}

TEST(ApplicationIcons, HostileAndHiddenEntriesGiveNoIcon)
{
    IconTree t;
    const QString dir = t.sources.userEntryDirs[0];
    const QString plain = t.icon("plain");
    t.icon("hidden");
    t.entry(dir, "a-plain", "plain");
    t.entry(dir, "b-traversal", "../../../../../../etc/passwd");
    t.entry(dir, "c-dotfile", ".hidden");
    // This entry's icon does exist, so NoDisplay alone keeps it out.
    t.entry(dir, "d-nodisplay", "hidden", "NoDisplay=true\n");
    t.entry(dir, "e-absolute", plain);
    t.entry(dir, "f-missing", "nothing-by-this-name");
    t.entry(dir, "g-absolute-missing", t.root.filePath("gone.png"));
    const QStringList files = uninstall::applicationIconFilesIn({dir}, t.sources);
    // The name and the absolute path lead to the same file, and it is listed for each entry:
    // duplicates stay.
    EXPECT_EQ(files, (QStringList{plain, plain}));
    // The missing file is passed over instead of leaving an empty image: three paths give two
    // images.
    const auto images = uninstall::loadApplicationIcons(files + QStringList{t.root.filePath("gone.png")}, 32);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size(), QSize(32, 32));
}

// The page's going stops the listing before the next entry and the reading before the next file; and the system's
// entries are read only as far as the list of seventy needs them, not all of them for a few.
TEST(ApplicationIcons, AStopEndsTheListingAndTheReadingAndTheSystemsEntriesAreReadAsFarAsNeeded)
{
    IconTree t;
    t.apps(t.sources.userEntryDirs[0], "u", 20);
    t.apps(t.sources.systemEntryDirs[0], "s", 120);
    const QStringList all = uninstall::applicationIconFilesIn(t.sources.systemEntryDirs, t.sources);
    ASSERT_EQ(all.size(), 120);
    int looks = 0;
    // Making a new answer resets the shared counter, so it must be read before the next one is
    // made. With n = 5 the first five looks say go on and the sixth says stop: five files, six
    // looks.
    const auto answeringTrueAfter = [&looks](int n) {
        looks = 0;
        return [&looks, n] { return ++looks > n; };
    };
    EXPECT_EQ(uninstall::applicationIconFilesIn(t.sources.systemEntryDirs, t.sources, answeringTrueAfter(5)).size(), 5);
    EXPECT_EQ(looks, 6);
    EXPECT_EQ(uninstall::loadApplicationIcons(all, 16, answeringTrueAfter(3)).size(), 3u);
    EXPECT_EQ(looks, 4);

    mavreltest::OpenedEntries opened(".desktop");
    ASSERT_TRUE(opened.watch(t.sources.systemEntryDirs[0]));
    EXPECT_EQ(uninstall::ApplicationIconsScanProcedure(t.sources).iconFiles().size(), 70);
    // The 20 user entries leave 50 of seventy places, so 70 of the 120 system entries stay
    // unopened.
    EXPECT_EQ(opened.count(), 50) << "system entries read";
}
