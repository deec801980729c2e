/*
 * Checks the steps that lead from a process to its application's name. Unit names are unescaped,
 * an application id is taken from cgroup text or from the environment, and the id is then looked
 * up as a desktop entry file whose name is read.
 */
#include "mavrel/support/DesktopApplications.h"
#include "mavrel/support/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

TEST(DesktopApplications, UnitNameEscapesAreBytesOfUtf8)
{
    struct Row {
        const char* escaped;
        QString plain;
    };
    // The doubled backslash puts a literal \x2d into the input: four characters that must come
    // back as one hyphen.
    const Row rows[] = {
        {"firefox\\x2desr", QStringLiteral("firefox-esr")},
        // "é" is two bytes, "日" three, "😀" four: each escaped byte by byte.
        {"caf\\xc3\\xa9", QStringLiteral("café")},
        {"\\xe6\\x97\\xa5\\xe8\\xa8\\x98", QStringLiteral("日記")},
        {"a\\xf0\\x9f\\x98\\x80b", QString::fromUtf8("a\xf0\x9f\x98\x80" "b")},
        {"upper\\xC3\\xA9", QStringLiteral("upperé")},
        {"not\\xzz", QStringLiteral("not\\xzz")}, // no hex digits: kept as written
        {"cut\\x4", QStringLiteral("cut\\x4")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(desktopapp::unescapeUnitName(QString::fromLatin1(r.escaped)), r.plain) << r.escaped;
}

TEST(DesktopApplications, ApplicationIdsFromCgroupUnits)
{
    struct Row {
        const char* text;
        std::optional<QString> id;
    };
    // The id is what remains without the "app-" prefix, a launcher part such as "gnome-" or
    // "flatpak-", and the ending "-4242.scope" or "@0a1b.service". Units without the prefix, such
    // as session-2.scope, give no id.
    const Row rows[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Caf\\xc3\\xa9-4242.scope\n",
         QStringLiteral("org.example.Café")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.example.Viewer-99.scope",
         QStringLiteral("org.example.Viewer")},
        // A v1 controller line is skipped; the unified line counts.
        {"1:name=systemd:/app-gnome-wrong-1.scope\n0::/user.slice/app.slice/app-org.kde.konsole@0a1b.service\n", QStringLiteral("org.kde.konsole")},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/system.slice/cron.service\n", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(desktopapp::applicationIdFromCgroup(QString::fromUtf8(r.text)), r.id) << r.text;

    QByteArray environ("A=1");
    // The entries are separated by NUL bytes, which are appended singly because a string literal
    // would be cut off at the first one.
    environ += '\0';
    environ += "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Viewer.desktop";
    environ += '\0';
    EXPECT_EQ(desktopapp::applicationIdFromEnvironment(environ), QStringLiteral("org.example.Viewer"));
    // The file named must be a .desktop file to give an id.
    EXPECT_FALSE(desktopapp::applicationIdFromEnvironment("GIO_LAUNCHED_DESKTOP_FILE=/tmp/x.txt"));
}

TEST(DesktopApplications, EntriesAndTheirNames)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/b");
    QFile f(dir.path() + "/b/org.example.Editor.desktop");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name=Outside\n[Desktop Entry]\nName=Example Editor\n[Desktop Action x]\nName=Other\n");
    f.close();
    // Folder "a" is never created, so the lookup has to pass over a missing folder and go on to
    // "b".
    const QStringList dirs{dir.path() + "/a", dir.path() + "/b"};
    EXPECT_EQ(desktopapp::desktopEntryPath(dirs, "org.example.Editor"), dir.path() + "/b/org.example.Editor.desktop");
    EXPECT_FALSE(desktopapp::desktopEntryPath(dirs, "org.example.Missing"));
    // Simply joined to folder "b", this id would reach the existing file, so it must be refused
    // for its form.
    EXPECT_FALSE(desktopapp::desktopEntryPath(dirs, "../b/org.example.Editor"));
    EXPECT_EQ(DesktopEntry::parse("Name=Outside\n[Desktop Entry]\nName=Example Editor\n[Desktop Action x]\nName=Other\n")->name, "Example Editor");
    // An entry without a Name still parses and has an empty name.
    EXPECT_EQ(DesktopEntry::parse("[Desktop Entry]\nType=Application\n")->name, "");
}
