#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include <mavrel/filescan/DiskScanner.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace mavrel::uninstall;

namespace {

void looseWrite(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray looseEntry(const QString& name, const QString& exec)
{
    return ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n").toUtf8();
}

const ApplicationItem* looseFind(const std::vector<ApplicationItem>& all, const QString& id)
{
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& a) { return a.identifier() == id; });
    return it == all.end() ? nullptr : &*it;
}

QStringList looseBinaries(const ApplicationItem& item, const QString& root)
{
    QStringList out;
    for (const auto& f : item.binaries.files)
        out << f.path.mid(root.size());
    out.sort();
    return out;
}

UninstallScanResult looseScan(const UninstallPaths& paths)
{
    std::atomic<bool> stop{false};
    mavrel::filescan::DiskScanner sizer;
    return ApplicationScanner::scanNow(paths, {}, stop, &sizer);
}

} // namespace

// Applications kept in the user's folders: AppImages and desktop entries down to five levels, copies of one
// identifier merged into one application whose binaries list every copy, a copy of an installed application
// joining it, links and deeper files left out; the program a user's entry runs from the home folder goes with it,
// a shell it runs or a system program never does.
TEST(OtherApplicationsScanProcedure, FindsApplicationsKeptInTheUsersFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto paths = UninstallPaths::underRoot(root);
    const QString h = paths.home;
    const QString hh = h.mid(root.size());
    looseWrite(h + "/Downloads/Tool-1.2.0-x86_64.AppImage", QByteArray(1000, 'a'));
    looseWrite(h + "/Applications/tools/Tool-1.3.0-x86_64.AppImage", QByteArray(2000, 'a'));
    looseWrite(h + "/Downloads/1/2/3/4/Deep.AppImage", "deep");
    looseWrite(h + "/Downloads/1/2/3/4/5/TooDeep.AppImage", "too deep");
    looseWrite(h + "/Documents/notes.txt", "not an application");
    looseWrite(h + "/Desktop/org.example.Notes.desktop", looseEntry("Notes", h + "/.local/bin/notes"));
    // A shortcut to a web page and a menu folder are entries of no application.
    looseWrite(h + "/Desktop/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n");
    looseWrite(h + "/Documents/menu.desktop", "[Desktop Entry]\nType=Directory\nName=Menu\n");
    looseWrite(h + "/.local/bin/notes", QByteArray(500, 'n'));
    // A link in a loose folder stands for something kept elsewhere.
    looseWrite(h + "/elsewhere/Linked.AppImage", "elsewhere");
    ASSERT_TRUE(QFile::link(h + "/elsewhere/Linked.AppImage", h + "/Documents/Linked.AppImage"));
    // The user's own entry: its program in ~/.local/bin is its own; a shell's or a system program is not.
    looseWrite(h + "/.local/share/applications/com.example.Mine.desktop", looseEntry("Mine", "mine --start"));
    looseWrite(h + "/.local/bin/mine", "#!/bin/sh\n");
    looseWrite(h + "/.local/share/applications/com.example.Script.desktop", looseEntry("Script", "sh -c " + h + "/.local/bin/script"));
    looseWrite(h + "/.local/bin/script", "#!/bin/sh\n");
    looseWrite(h + "/.local/share/applications/com.example.Sys.desktop", looseEntry("Sys", "/usr/bin/systool"));
    looseWrite(root + "/usr/bin/systool", "system");
    // An installed application with a copy of its entry on the desktop.
    looseWrite(root + "/usr/share/applications/org.example.Editor.desktop", looseEntry("Editor", "editor"));
    looseWrite(root + "/usr/bin/editor", QByteArray(300, 'e'));
    looseWrite(root + "/var/lib/dpkg/info/editor.list", "/usr/bin/editor\n/usr/share/applications/org.example.Editor.desktop\n");
    looseWrite(h + "/Desktop/org.example.Editor.desktop", looseEntry("Editor", "editor"));

    const auto result = looseScan(paths);
    QStringList ids;
    for (const auto& a : result.applications)
        ids << a.identifier();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"Deep", "Tool", "com.example.Mine", "com.example.Script", "com.example.Sys", "org.example.Editor",
                                "org.example.Notes"}));

    const ApplicationItem* tool = looseFind(result.applications, "Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->application.source, ApplicationSource::user);
    EXPECT_EQ(looseBinaries(*tool, root), QStringList({hh + "/Applications/tools/Tool-1.3.0-x86_64.AppImage", hh + "/Downloads/Tool-1.2.0-x86_64.AppImage"}));
    EXPECT_EQ(tool->totalSize(), 3000u);
    const ApplicationItem* notes = looseFind(result.applications, "org.example.Notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(looseBinaries(*notes, root), QStringList({hh + "/.local/bin/notes", hh + "/Desktop/org.example.Notes.desktop"}));
    const ApplicationItem* mine = looseFind(result.applications, "com.example.Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(looseBinaries(*mine, root), QStringList({hh + "/.local/bin/mine", hh + "/.local/share/applications/com.example.Mine.desktop"}));
    for (const char* id : {"com.example.Script", "com.example.Sys"}) {
        const ApplicationItem* a = looseFind(result.applications, id);
        ASSERT_TRUE(a) << id;
        EXPECT_EQ(a->binaries.files.size(), 1u) << id; // its entry alone
    }
    const ApplicationItem* editor = looseFind(result.applications, "org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->application.source, ApplicationSource::package);
    EXPECT_EQ(looseBinaries(*editor, root),
              QStringList({hh + "/Desktop/org.example.Editor.desktop", "/usr/bin/editor", "/usr/share/applications/org.example.Editor.desktop"}));
    for (const auto& f : editor->binaries.files)
        EXPECT_EQ(f.packaged, !f.path.startsWith(h)) << qPrintable(f.path);

    // What was offered may be removed by the one rule; the user's other files may not.
    const PackageOwners owners = paths.readOwners();
    for (const auto& a : result.applications)
        for (const auto& f : a.binaries.files)
            if (!f.packaged) {
                EXPECT_FALSE(uninstallPathRefusal(f.path, paths, owners)) << qPrintable(f.path);
            }
}

// The rule of the files a user keeps as part of an application, as a pure function of the path.
TEST(OtherApplicationsScanProcedure, UsersOwnApplicationFilesAreAppImagesEntriesAndOwnPrograms)
{
    const auto paths = UninstallPaths::underRoot(QStringLiteral("/fixture"));
    const QString h = paths.home;
    const std::pair<QString, bool> cases[] = {
        {h + "/Downloads/Tool.AppImage", true},
        {h + "/Downloads/tool.appimage", true},
        {h + "/Desktop/org.a.B.desktop", true},
        {h + "/Applications/1/2/3/4/Tool.AppImage", true},
        {h + "/Applications/1/2/3/4/5/Tool.AppImage", false},
        {h + "/Documents/notes.txt", false},
        {h + "/Documents/.AppImage", false},
        {h + "/Downloads/../.bashrc.desktop", false},
        {h + "/.local/bin/tool", true},
        {h + "/.local/bin/sub/tool", false},
        {h + "/Music/Tool.AppImage", false},
        {h + "/Downloads", false},
    };
    for (const auto& [path, own] : cases)
        EXPECT_EQ(isUsersOwnApplicationFile(path, paths), own) << qPrintable(path);
    const std::pair<const char*, const char*> names[] = {
        {"Tool-1.2.0-x86_64.AppImage", "Tool"}, {"Tool_v2_amd64.AppImage", "Tool"}, {"Tool.x86_64.AppImage", "Tool"},
        {"Big-Tool-latest.AppImage", "Big-Tool"}, {"Tool.AppImage", "Tool"}, {"3D-Viewer-2.0.appimage", "3D-Viewer"},
    };
    for (const auto& [file, name] : names)
        EXPECT_EQ(appImageApplicationName(QString::fromLatin1(file)), QString::fromLatin1(name)) << file;
}

// The package of the program a package's entry runs belongs to the application: found through the package lists,
// following the program's links (an alternative) below the system root; never a shell's or an interpreter's.
TEST(ApplicationScanProcedure, ThePackageOfTheProgramAnEntryRunsBelongsToTheApplication)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto paths = UninstallPaths::underRoot(root);
    const QString info = root + "/var/lib/dpkg/info/";
    looseWrite(root + "/usr/share/applications/vim.desktop", looseEntry("Vim", "vim %F"));
    looseWrite(root + "/usr/share/vim/doc.txt", QByteArray(100, 'd'));
    looseWrite(info + "vim-common.list", "/usr/share/applications/vim.desktop\n/usr/share/vim\n/usr/share/vim/doc.txt\n");
    looseWrite(root + "/usr/bin/vim.basic", QByteArray(4000, 'v'));
    looseWrite(info + "vim.list", "/usr/bin\n/usr/bin/vim.basic\n");
    // The alternative: /usr/bin/vim → /etc/alternatives/vim → /usr/bin/vim.basic, both links absolute.
    QDir().mkpath(root + "/etc/alternatives");
    ASSERT_TRUE(QFile::link("/etc/alternatives/vim", root + "/usr/bin/vim"));
    ASSERT_TRUE(QFile::link("/usr/bin/vim.basic", root + "/etc/alternatives/vim"));
    // An entry that runs its program through an interpreter's link claims no interpreter's package.
    looseWrite(root + "/usr/share/applications/tool.desktop", looseEntry("Tool", "/usr/bin/tool"));
    looseWrite(info + "tool.list", "/usr/share/applications/tool.desktop\n");
    looseWrite(root + "/usr/bin/python3.11", QByteArray(7000, 'p'));
    looseWrite(info + "python3.11.list", "/usr/bin/python3.11\n");
    ASSERT_TRUE(QFile::link("python3.11", root + "/usr/bin/tool"));

    const auto result = looseScan(paths);
    const ApplicationItem* vim = looseFind(result.applications, "vim");
    ASSERT_TRUE(vim);
    EXPECT_EQ(vim->application.package, QStringLiteral("vim-common"));
    EXPECT_EQ(vim->application.programPackage, QStringLiteral("vim"));
    EXPECT_EQ(looseBinaries(*vim, root), QStringList({"/usr/bin/vim.basic", "/usr/share/applications/vim.desktop", "/usr/share/vim/doc.txt"}));
    EXPECT_GE(vim->totalSize(), 4100u);
    const ApplicationItem* tool = looseFind(result.applications, "tool");
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool->application.programPackage.isEmpty());
    EXPECT_EQ(looseBinaries(*tool, root), QStringList({"/usr/share/applications/tool.desktop"}));
}
