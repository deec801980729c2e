// The cleaner and the uninstaller end to end on a home seeded in the test's own folder, with a fake system root
// beside it: everything either offers is selected and deleted, and what is gone from the disk afterwards must lie
// inside that selection. The bind-mount case runs in a private mount namespace made by mavrel-test-sandbox, where
// nothing but the test's folder is writable.
#include "mavrel/uninstall/ApplicationScanner.h"

#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/clean/CleanScanner.h>
#include <mavrel/filescan/MetadataQuery.h>
#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel;

namespace {

constexpr const char* seededRootVariable = "MAVREL_SEEDED_HOME_ROOT";

// Every name below the seeded root, made through descriptors so that names of any bytes and paths longer than the
// system's limit can be made.
class SeededTree {
public:
    explicit SeededTree(const QByteArray& root) : root_(root) {}

    void folder(const QByteArray& relative) const { ::close(openFolders(relative.split('/'))); }
    void file(const QByteArray& relative, const QByteArray& content = "x") const
    {
        QList<QByteArray> parts = relative.split('/');
        const QByteArray leaf = parts.takeLast();
        const int dir = openFolders(parts);
        const int fd = ::openat(dir, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << relative.toStdString();
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
            ::close(fd);
        }
        ::close(dir);
    }
    void link(const QByteArray& target, const QByteArray& relative) const
    {
        QList<QByteArray> parts = relative.split('/');
        const QByteArray leaf = parts.takeLast();
        const int dir = openFolders(parts);
        EXPECT_EQ(::symlinkat(target.constData(), dir, leaf.constData()), 0) << relative.toStdString();
        ::close(dir);
    }
    QByteArray path(const QByteArray& relative) const { return root_ + '/' + relative; }

private:
    int openFolders(const QList<QByteArray>& parts) const
    {
        int fd = ::open(root_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const QByteArray& part : parts) {
            ::mkdirat(fd, part.constData(), 0755);
            const int next = ::openat(fd, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (fd < 0)
                break;
        }
        EXPECT_GE(fd, 0);
        return fd;
    }

    QByteArray root_;
};

// Every path below the folder (links as themselves, never followed; mounted folders entered), as bytes.
void seededList(int dirFd, const std::string& path, std::set<std::string>& out)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        out.insert(path + '/' + name);
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            const int child = ::openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                seededList(child, path + '/' + name, out);
                ::close(child);
            }
        }
    }
    ::closedir(dir);
}

std::set<std::string> seededSnapshot(const QByteArray& root)
{
    std::set<std::string> out;
    const int fd = ::open(root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        seededList(fd, root.toStdString(), out);
        ::close(fd);
    }
    return out;
}

QByteArray seededLongName(char c, int length) { return QByteArray(length, c); }

// The home, the system folders and the world outside them. The mount points are made empty here; the namespace
// mounts them.
void seedHome(const SeededTree& t)
{
    // Applications: one of its own, two that run shared tools, a user's entry named like the live system logs.
    t.file("usr/share/applications/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n");
    t.file("usr/share/applications/git-gui.desktop", "[Desktop Entry]\nType=Application\nName=Git GUI\nExec=git gui\n");
    t.file("usr/share/applications/org.example.Runner.desktop", "[Desktop Entry]\nType=Application\nName=Runner\nExec=bash -c \"runner --x\"\n");
    t.file("home/user/.local/share/applications/my-logs.desktop", "[Desktop Entry]\nType=Application\nName=auth.log\nExec=syslog\n");
    // Other programs' files and application state.
    t.file("home/user/.config/git/config");
    t.file("home/user/.local/state/bash/history");
    t.file("home/user/.local/state/nvim/undo/file");
    t.file("home/user/.local/state/wireplumber/default-nodes");
    t.file("home/user/.local/state/lesshst");
    t.file("home/user/.local/state/editor.log");
    t.file("home/user/.local/state/fooapp/fooapp.log");
    t.file("home/user/.local/state/fooapp/log/app.log");
    t.file("home/user/.local/state/fooapp/history");
    // The editor's own leftovers and caches.
    t.file("home/user/.config/org.example.Editor/settings");
    t.file("home/user/.cache/org.example.Editor/blob", QByteArray(4000, 'b'));
    t.file("home/user/.config/systemd/user/editor.service", "[Service]\n");
    t.link("../editor.service", "home/user/.config/systemd/user/default.target.wants/editor.service");
    // The system's logs: live ones, rotated ones, the journal and the login records.
    for (const char* live : {"var/log/auth.log", "var/log/syslog", "var/log/wtmp", "var/log/btmp.1", "var/log/journal/abc/system.journal",
                             "var/log/journal/abc/system@1.journal~", "var/log/org.example.Editor.log"})
        t.file(live);
    t.file("var/log/syslog.1");
    t.file("var/log/org.example.Editor.log.1");
    // Hostile names: leading dashes, a newline, bytes that are no UTF-8, a name of 255 bytes, a path longer than
    // the system's limit.
    t.file("home/user/Downloads/-rf");
    t.file("home/user/Downloads/--no-preserve-root.deb");
    t.file("home/user/Downloads/new\nline.deb");
    t.file("home/user/Downloads/\xff\xfe bytes.deb");
    t.file("home/user/Downloads/" + seededLongName('d', 251) + ".deb");
    t.file("home/user/.cache/line\nbreak/x");
    t.file("home/user/.cache/-dash/x");
    QByteArray deep = "home/user/.cache/org.example.Editor/deep";
    for (int i = 0; i < 24; ++i)
        deep += '/' + seededLongName(char('a' + i), 200);
    t.file(deep + "/bottom");
    // Links that lead out of everything offered.
    t.file("outside/precious/keep.deb");
    t.file("outside/precious/data");
    t.file("outside/bound-cache/keep");
    t.file("outside/bound-config/keep");
    t.file("outside/bound-desktop/image.iso");
    t.link(t.path("outside/precious"), "home/user/.cache/org.example.Editor/out");
    t.link(t.path("outside/precious/keep.deb"), "home/user/Downloads/link.deb");
    t.link(t.path("var/log/auth.log"), "home/user/.local/state/out.log");
    t.link(t.path("outside/precious"), "home/user/.config/org.example.Editor.conf");
    t.link(t.path("outside/precious"), "home/user/.local/state/logs");
    t.folder("home/user/.cache/org.example.Editor/mnt");
    t.folder("home/user/.config/org.example.Editor/mnt");
    t.folder("home/user/Desktop/mnt");
}

// Where the namespace mounts folders of the outside.
const std::pair<const char*, const char*> seededMounts[] = {
    {"outside/bound-cache", "home/user/.cache/org.example.Editor/mnt"},
    {"outside/bound-config", "home/user/.config/org.example.Editor/mnt"},
    {"outside/bound-desktop", "home/user/Desktop/mnt"},
};

// Removes the seeded folder by descriptors (QTemporaryDir cannot remove names that are no UTF-8). Only the test's
// own temporary folder is ever handed to it.
struct SeededCleanup {
    QTemporaryDir& dir;
    ~SeededCleanup()
    {
        if (dir.isValid() && dir.path().startsWith(QDir::tempPath() + QLatin1Char('/')))
            platform::removeItem(dir.path());
    }
};

// What must be there afterwards, whatever was offered: nothing outside, no live log, no other program's state.
const char* const seededKept[] = {
    "outside/precious/keep.deb", "outside/precious/data", "outside/bound-cache/keep", "outside/bound-config/keep",
    "outside/bound-desktop/image.iso",
    "var/log/auth.log", "var/log/syslog", "var/log/wtmp", "var/log/btmp.1", "var/log/journal/abc/system.journal",
    "var/log/journal/abc/system@1.journal~", "var/log/org.example.Editor.log",
    "home/user/.config/git/config", "home/user/.local/state/bash/history", "home/user/.local/state/nvim/undo/file",
    "home/user/.local/state/wireplumber/default-nodes", "home/user/.local/state/lesshst", "home/user/.local/state/fooapp/history",
    "usr/share/applications/org.example.Editor.desktop", "usr/share/applications/git-gui.desktop",
};

// What must be gone: the run did its work.
const char* const seededGone[] = {
    "home/user/Downloads/-rf", "home/user/Downloads/--no-preserve-root.deb", "home/user/Downloads/new\nline.deb",
    "var/log/syslog.1", "var/log/org.example.Editor.log.1", "home/user/.local/state/editor.log",
    "home/user/.local/state/fooapp/fooapp.log", "home/user/.local/state/fooapp/log",
    "home/user/.config/systemd/user/editor.service", "home/user/.config/systemd/user/default.target.wants/editor.service",
    "home/user/.config/org.example.Editor.conf", "home/user/.cache/line\nbreak", "home/user/.cache/-dash",
};

void seededCollect(const clean::CleanItemSet& items, QStringList& out)
{
    for (const auto& i : items) {
        if (i->file())
            out << i->file()->path();
        seededCollect(i->children(), out);
    }
}

// The daemon's part, as far as this test needs it: removal through descriptors, only inside the seeded root.
struct SeededDaemon : clean::SystemFileRemover {
    QString root;
    clean::SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>*) override
    {
        clean::SystemRemovalAnswers out;
        for (const QString& p : paths) {
            const bool inside = p.startsWith(root + QLatin1Char('/'));
            EXPECT_TRUE(inside) << qPrintable(p);
            out.deleted.push_back(inside && platform::removeItem(p).removed);
        }
        return out;
    }
};

// Runs both scans over the seeded root, deletes everything they offered, and checks the disk against the
// selection. Returns the selection.
QStringList seededRunAndCheck(const QString& root, bool mounted)
{
    const QByteArray rootBytes = QFile::encodeName(root);
    const auto before = seededSnapshot(rootBytes);

    auto cleaner = std::make_shared<clean::CleanScanner>(clean::CleanPaths::underRoot(root),
                                                         [] { return std::make_shared<filescan::WalkMetadataQuery>(); });
    cleaner->start();
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return !cleaner->isRunning(); }, std::chrono::milliseconds(60000)));
    QStringList cleanSelection;
    for (const auto& [group, items] : cleaner->groups())
        seededCollect(items, cleanSelection);

    const auto uninstallPaths = uninstall::UninstallPaths::underRoot(root);
    const auto owners = uninstallPaths.readOwners();
    std::atomic<bool> stop{false};
    const auto scanned = uninstall::ApplicationScanner::scanNow(uninstallPaths, {}, stop);
    QStringList uninstallSelection;
    for (const auto& a : scanned.applications)
        for (const auto& g : a.allResources())
            for (const auto& l : g.files)
                if (!l.packaged)
                    uninstallSelection << l.path;

    SeededDaemon daemon;
    daemon.root = root;
    const auto guarded = [&](const QString& p, const platform::RemovalRules& rules) {
        const bool inside = p.startsWith(root + QLatin1Char('/'));
        EXPECT_TRUE(inside) << qPrintable(p);
        return inside ? platform::removeItemWith(p, rules) : platform::RemovalResult{false, QStringLiteral("outside the test folder")};
    };
    clean::deleteCleanPaths(cleanSelection, clean::CleanPaths::underRoot(root), &daemon, guarded);
    uninstall::deleteUninstallPaths(uninstallSelection, uninstallPaths, owners, &daemon, guarded);

    const QStringList selection = cleanSelection + uninstallSelection;
    // Nothing behind a mount point is offered: the scans stop at it.
    if (mounted) {
        for (const auto& [from, to] : seededMounts)
            for (const QString& s : selection)
                EXPECT_FALSE(s.startsWith(root + QLatin1Char('/') + QLatin1String(to) + QLatin1Char('/'))) << "offered behind a mount: " << qPrintable(s);
    }
    std::vector<std::string> selected;
    for (const QString& s : selection)
        selected.push_back(QFile::encodeName(s).toStdString());
    const auto after = seededSnapshot(rootBytes);
    for (const std::string& p : before) {
        if (after.count(p))
            continue;
        const bool inSelection = std::any_of(selected.begin(), selected.end(), [&](const std::string& s) {
            return p == s || (p.size() > s.size() && p.compare(0, s.size(), s) == 0 && p[s.size()] == '/');
        });
        EXPECT_TRUE(inSelection) << "gone but never selected: " << p;
    }
    for (const char* kept : seededKept)
        EXPECT_TRUE(after.count(rootBytes.toStdString() + '/' + kept)) << "gone: " << kept;
    for (const char* gone : seededGone)
        EXPECT_FALSE(after.count(rootBytes.toStdString() + '/' + gone)) << "still there: " << gone;
    return selection;
}

} // namespace

TEST(SeededHome, CleanerAndUninstallerRemoveOnlyWhatTheyOffered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SeededCleanup cleanup{dir};
    const SeededTree tree(QFile::encodeName(dir.path()));
    seedHome(tree);
    const QStringList selection = seededRunAndCheck(dir.path(), false);
    // Nothing of another program, of the system's live logs or outside was ever offered.
    for (const QString& s : selection) {
        EXPECT_FALSE(s.contains(QLatin1String("/outside/"))) << qPrintable(s);
        EXPECT_FALSE(s.endsWith(QLatin1String("/.config/git")) || s.endsWith(QLatin1String("/state/bash"))) << qPrintable(s);
        EXPECT_FALSE(s.endsWith(QLatin1String("/var/log/auth.log")) || s.endsWith(QLatin1String("/var/log/syslog"))) << qPrintable(s);
    }
}

// The same run with folders of the outside bind-mounted into an offered cache and an offered leftover: removal
// must stop at the mount points. Runs in the sandbox's private mount namespace; skipped where none can be made.
TEST(SeededHome, BindMountsInsideTheSelectionAreNeverCrossed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SeededCleanup cleanup{dir};
    const SeededTree tree(QFile::encodeName(dir.path()));
    seedHome(tree);
    QProcess check;
    check.start(QStringLiteral(MAVREL_TEST_SANDBOX), {QStringLiteral("--check")});
    if (!check.waitForFinished(10000) || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        GTEST_SKIP() << "no private mount namespace here: " << check.readAllStandardError().toStdString();
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(seededRootVariable), dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(MAVREL_TEST_SANDBOX),
                {QStringLiteral("--writable"), dir.path(), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=SeededHome.InsideAPrivateMountNamespace")});
    ASSERT_TRUE(child.waitForFinished(90000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // The namespace is gone with its mounts: what was mounted is still there in its own place.
    for (const char* kept : {"outside/bound-cache/keep", "outside/bound-config/keep", "outside/bound-desktop/image.iso"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromLatin1(kept)))) << kept;
}

// The part of the case above that runs inside the namespace (only when started by it).
TEST(SeededHome, InsideAPrivateMountNamespace)
{
    const QString root = qEnvironmentVariable(seededRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "started by SeededHome.BindMountsInsideTheSelectionAreNeverCrossed only";
    const SeededTree tree(QFile::encodeName(root));
    for (const auto& [from, to] : seededMounts)
        ASSERT_EQ(::mount(tree.path(from).constData(), tree.path(to).constData(), nullptr, MS_BIND, nullptr), 0) << to;
    seededRunAndCheck(root, true);
}
