/*
 * Runs the readers and switches for startup jobs and login items against throwaway folder trees,
 * with systemd replaced by small fake backends. A typical test writes property lists, unit files
 * or desktop entries into a temporary directory, passes those folders to a reader or manager, and
 * compares the items that come back. A manager's list is filled by loadItems, so the tests call it
 * before looking at items and again after a switch that changed files. Unit switching goes through
 * the SystemdUnitBackend interface: one fake records the requests, another reports a chosen state
 * afterwards. Desktop entries are switched by writing or removing files in the user's folder,
 * which the tests then read back.
 */
#include "mavrel/optimizer/LaunchItems.h"
#include "mavrel/optimizer/LoginItems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Returns void because ASSERT_TRUE needs that. A failed open therefore leaves only this helper and
// marks the test failed, while the calling test runs on. The file is closed when f goes out of
// scope, so a reader called afterwards sees the full text.
void launchWrite(const QString& path, const QByteArray& text)
{
    // QFile does not create missing folders, and mkpath succeeds when the folder is already there,
    // so callers can write into any path of the tree in any order.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The body has to be ready-made key and value elements for the top-level dict; nothing is escaped
// here.
QByteArray launchPlist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// A file that cannot be opened reads as empty, so a check for expected text fails in the ordinary
// way when the file is missing.
QByteArray launchFileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One isolated set of job folders. The folders themselves are not created here, only named; a test
// makes those it needs, and the whole tree is deleted when the object goes out of scope.
struct LaunchTree {
    QTemporaryDir dir;
    LaunchFolders folders;
    // The values are positional: the user's agents, the system-wide agents, then the daemons.
    // Swapping two of them would change the job type the readers derive from a file's folder.
    LaunchTree() { folders = {dir.filePath("user"), dir.filePath("agents"), dir.filePath("daemons")}; }
};

// Stands in for systemd in the switching test: it notes what was asked and on which bus, then
// answers as the succeed flag says.
class FakeUnitBackend : public SystemdUnitBackend {
public:
    Result setUnitFilesEnabled(Bus bus, const QStringList& units, bool enabled) override
    {
        // Recorded before the answer is made, so a refused request counts in calls just as a
        // successful one does.
        calls.push_back({bus, units, enabled});
        return {succeed, succeed ? QString() : QStringLiteral("Access denied")};
    }
    // An empty state means systemd could not be asked, in which case setEnabled goes by the result
    // of the enabling call alone.
    QString unitFileState(Bus, const QString&) override { return {}; }
    Result stopUnit(Bus, const QString&) override { return {false, QStringLiteral("not asked here")}; }
    struct Call {
        Bus bus;
        QStringList units;
        bool enabled;
    };
    std::vector<Call> calls;
    // Can be changed between two calls, so that one fake serves both the successful and the
    // refused switch.
    bool succeed = true;
};

} // namespace

// Covers which property lists are accepted and how their program is found. A KeepAlive dict with
// SuccessfulExit makes a job run at load even without a RunAtLoad key, while a plain KeepAlive of
// true gets the file refused. Without a Program key the first argument is the program, unless an
// argument names an application: /usr/bin/open -a /Applications/Tool.app gives
// /Applications/Tool.app.
TEST(LaunchJobPropertyList, RunAtLoadProgramAndFolderRules)
{
    LaunchTree t;
    struct Case {
        const char* name;
        const char* folder;
        QByteArray body;
        // When this is false, the two expectations after it are not looked at.
        bool read;
        bool runAtLoad;
        QString program;
    } cases[] = {
        {"run at load false", "user", "<key>Label</key><string>a</string><key>Program</key><string>/usr/bin/a</string><key>RunAtLoad</key><false/>", true, false, "/usr/bin/a"},
        {"keep-alive successful exit", "agents", "<key>Label</key><string>b</string><key>Program</key><string>/b</string><key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>", true, true, "/b"},
        {"keep-alive boolean", "agents", "<key>Label</key><string>c</string><key>Program</key><string>/c</string><key>KeepAlive</key><true/>", false, false, ""},
        {"arguments with an application", "daemons", "<key>Label</key><string>d</string><key>ProgramArguments</key><array><string>/usr/bin/open</string><string>-a</string><string>/Applications/Tool.app</string></array><key>RunAtLoad</key><true/>", true, true, "/Applications/Tool.app"},
        {"arguments without", "daemons", "<key>Label</key><string>e</string><key>ProgramArguments</key><array><string>/usr/local/bin/tool</string><string>--daemon</string></array><key>RunAtLoad</key><true/>", true, true, "/usr/local/bin/tool"},
        {"no label", "user", "<key>Program</key><string>/f</string><key>RunAtLoad</key><true/>", false, false, ""},
        {"other folder", "elsewhere", "<key>Label</key><string>g</string><key>Program</key><string>/g</string><key>RunAtLoad</key><true/>", false, false, ""},
    };
    for (const auto& c : cases) {
        // The folder is part of the input: "elsewhere" is none of the three known folders, so a
        // list that is otherwise complete gives no item.
        const QString path = t.dir.filePath(QString::fromLatin1(c.folder) + "/" + c.name + ".plist");
        launchWrite(path, launchPlist(c.body));
        const auto item = readLaunchJobPropertyList(path, t.folders);
        // A mismatch here ends the whole test, including the cases still to come; the checks below
        // it let the loop go on.
        ASSERT_EQ(item.has_value(), c.read) << c.name;
        if (item) {
            EXPECT_EQ(item->runAtLoad, c.runAtLoad) << c.name;
            EXPECT_EQ(item->program.path, c.program) << c.name;
        }
    }
}

// Checks that the value type of Disabled counts, and that the icon is chosen from the program's
// path.
TEST(LaunchJobPropertyList, DisabledOnlyAsBooleanAndIconsByPath)
{
    LaunchTree t;
    const QString path = t.dir.filePath("user/x.plist");
    launchWrite(path, launchPlist("<key>Label</key><string>x</string><key>Program</key><string>/usr/local/bin/tool.sh</string>"
                                  "<key>RunAtLoad</key><true/><key>Disabled</key><string>true</string>"));
    const auto item = readLaunchJobPropertyList(path, t.folders);
    ASSERT_TRUE(item);
    // The key holds the string "true", not the boolean element, so it does not switch the job off.
    EXPECT_FALSE(item->disabled);
    EXPECT_EQ(item->type, LaunchItem::JobType::userAgent);
    EXPECT_EQ(item->program.displayName, "tool.sh");
    // The file extension decides: tool.sh does not get the command tool icon, while the same path
    // without .sh does.
    EXPECT_NE(item->program.iconName, "command-tool-icon");
    EXPECT_EQ(LaunchItem::Program::fromPath("/usr/local/bin/tool").iconName, "command-tool-icon");
}

// A unit is listed when it has an [Install] section and an acceptable name of its own; it is on
// when a .wants folder beside it holds a link of that name. The folder is filled with units that
// each miss one of these conditions, so the list below shows which of them matter.
TEST(SystemdUnits, ReadingStateFromInstallSectionAndWantsLinks)
{
    LaunchTree t;
    // The leading "-" is a systemd prefix on the command, not part of the path. The reader has to
    // drop it and the arguments, so "-/usr/bin/backup --quiet" becomes /usr/bin/backup.
    launchWrite(t.dir.filePath("daemons/on.service"),
                "[Unit]\nDescription=Backup job\n[Service]\nExecStart=-/usr/bin/backup --quiet\n[Install]\nWantedBy=multi-user.target\n");
    // Same target as on.service but no link in the .wants folder: listed, and switched off.
    launchWrite(t.dir.filePath("daemons/off.service"), "[Service]\nExecStart=/usr/bin/off\n[Install]\nWantedBy=multi-user.target\n");
    // Without an [Install] section there is nothing to enable or disable, so the unit is left out.
    launchWrite(t.dir.filePath("daemons/static.service"), "[Service]\nExecStart=/usr/bin/static\n");
    // Apart from its name this unit meets the conditions for being listed, so its absence below
    // comes from the name.
    launchWrite(t.dir.filePath("daemons/org.tolvane.MavrelDaemon.service"), "[Service]\nExecStart=/x\n[Install]\nWantedBy=multi-user.target\n");
    launchWrite(t.dir.filePath("daemons/bad name.service"), "[Service]\nExecStart=/x\n[Install]\nWantedBy=multi-user.target\n");
    QDir().mkpath(t.dir.filePath("daemons/multi-user.target.wants"));
    // QFile::link takes the target first and the new link second. It does not create folders,
    // which is why the .wants folder is made beforehand.
    ASSERT_TRUE(QFile::link(t.dir.filePath("daemons/on.service"), t.dir.filePath("daemons/multi-user.target.wants/on.service")));
    // Has no Description, so the display name falls back to the file name.
    launchWrite(t.dir.filePath("user/mine.timer"), "[Timer]\nOnCalendar=daily\n[Install]\nWantedBy=timers.target\n");
    // An alias link (as enabling a unit with Alias= makes) names the same unit again: not listed. A unit linked
    // in under its own name is.
    launchWrite(t.dir.filePath("vendor/timesyncd.service"), "[Service]\nExecStart=/usr/lib/timesyncd\n[Install]\nWantedBy=sysinit.target\nAlias=dbus-timesync.service\n");
    // The link's name differs from its target's file name, which is what marks it as an alias.
    ASSERT_TRUE(QFile::link(t.dir.filePath("vendor/timesyncd.service"), t.dir.filePath("daemons/dbus-timesync.service")));
    launchWrite(t.dir.filePath("vendor/linked.service"), "[Service]\nExecStart=/usr/bin/linked\n[Install]\nWantedBy=multi-user.target\n");
    ASSERT_TRUE(QFile::link(t.dir.filePath("vendor/linked.service"), t.dir.filePath("daemons/linked.service")));

    LaunchAgentsManager manager(t.folders);
    manager.loadItems();
    const auto daemons = manager.daemons();
    // Has to be an ASSERT, since the indexes below rely on it. The expected order is by label:
    // linked, off, on.
    ASSERT_EQ(daemons.size(), 3u); // static, legacy, badly named and alias units are not listed
    EXPECT_EQ(daemons[0].label, "linked.service");
    // The link sits in the unit folder itself, not in a .wants folder: it makes the unit known but
    // does not enable it.
    EXPECT_TRUE(daemons[0].disabled);
    EXPECT_EQ(daemons[1].label, "off.service");
    EXPECT_TRUE(daemons[1].disabled);
    EXPECT_EQ(daemons[2].label, "on.service");
    EXPECT_FALSE(daemons[2].disabled);
    EXPECT_EQ(daemons[2].program.path, "/usr/bin/backup");
    // The unit's Description is preferred over its file name.
    EXPECT_EQ(daemons[2].program.displayName, "Backup job");
    ASSERT_EQ(manager.userAgents().size(), 1u);
    EXPECT_EQ(manager.userAgents()[0].program.displayName, "mine.timer");
    EXPECT_TRUE(manager.agents().empty());
}

// First the name check by itself, then the switch that relies on it: the job type picks the bus,
// the backend's answer is passed on, and a bad name stops the request early.
TEST(SystemdUnits, NamesAndSwitchingThroughTheBackend)
{
    for (const char* ok : {"a.service", "getty@tty1.service", "fstrim.timer", "x-y_z:1.service"})
        EXPECT_TRUE(isValidLaunchUnitName(ok)) << ok;
    // Rejected are an empty name, a suffix with nothing before it, another unit type, a path, a
    // space, a shell character and a trailing newline. The newline needs care: in many regular
    // expression dialects "$" also matches just before it.
    for (const char* bad : {"", ".service", "a.socket", "../a.service", "a b.service", "a;rm.service", "a.service\n"})
        EXPECT_FALSE(isValidLaunchUnitName(bad)) << bad;

    FakeUnitBackend backend;
    LaunchItem daemon;
    daemon.fileName = "on.service";
    daemon.type = LaunchItem::JobType::daemon;
    EXPECT_TRUE(LaunchAgentsManager::setEnabled(backend, daemon, false).ok);
    // A copy that keeps the file name, so the type alone accounts for the different bus.
    LaunchItem user = daemon;
    user.type = LaunchItem::JobType::userAgent;
    // From here on the fake refuses, and its message has to reach the caller unchanged.
    backend.succeed = false;
    const auto failed = LaunchAgentsManager::setEnabled(backend, user, true);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Access denied");
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[0].bus, SystemdUnitBackend::Bus::system);
    EXPECT_FALSE(backend.calls[0].enabled);
    EXPECT_EQ(backend.calls[1].bus, SystemdUnitBackend::Bus::session);
    LaunchItem bad = daemon;
    bad.fileName = "x;y.service";
    // The fake is still refusing, so the failed result alone would not prove that the name was
    // checked. The unchanged number of calls does.
    EXPECT_FALSE(LaunchAgentsManager::setEnabled(backend, bad, true).ok);
    EXPECT_EQ(backend.calls.size(), 2u) << "a bad name never reaches systemd";
}

// Follows one system entry through off and on again, then switches on an entry that is off by
// default. A change is made through a file of the same name in the user's folder, which takes
// precedence over the system's.
TEST(LoginItems, UserCopiesShadowSystemEntriesAndSwitchingNeverEditsThem)
{
    QTemporaryDir dir;
    const QString user = dir.filePath("home/autostart");
    const QString system = dir.filePath("etc/autostart");
    const QByteArray systemText = "[Desktop Entry]\nType=Application\nName=Clipboard\nExec=clip\nIcon=clip\n";
    launchWrite(system + "/org.example.Clip.desktop", systemText);
    launchWrite(system + "/off.desktop", "[Desktop Entry]\nType=Application\nName=Off\nExec=off\nX-GNOME-Autostart-enabled=false\n");
    // Creates the home folder but not home/autostart inside it, so the first switch has to make
    // that folder itself.
    launchWrite(dir.filePath("home/placeholder"), "");
    LoginItemsManager manager(user, {system});
    manager.loadItems();
    ASSERT_EQ(manager.loginItems().size(), 2u);
    // A copy, because later loads replace the manager's list. The index follows the file names,
    // where off comes before org.example.Clip, not the names shown to the user.
    const LoginAppItem clip = manager.loginItems()[1];
    EXPECT_EQ(clip.name, "Clipboard");
    // Taken from the middle of the reversed domain in the file name: org.example.Clip gives
    // "example".
    EXPECT_EQ(clip.vendor, "example");
    EXPECT_TRUE(clip.isEnabled);
    // Here X-GNOME-Autostart-enabled=false switches the entry off without removing it from the
    // list.
    EXPECT_FALSE(manager.loginItems()[0].isEnabled);

    // Switching off writes a user copy with Hidden=true and leaves the system file byte for byte
    // as it was.
    ASSERT_TRUE(manager.setLoginItem(clip, false).ok);
    EXPECT_EQ(launchFileText(system + "/org.example.Clip.desktop"), systemText);
    EXPECT_TRUE(launchFileText(user + "/org.example.Clip.desktop").contains("Hidden=true"));
    manager.loadItems();
    EXPECT_FALSE(manager.loginItems()[1].isEnabled);
    // Even with the user copy in place, the item still names the system entry it shadows.
    EXPECT_EQ(manager.loginItems()[1].parentAppUrl, system + "/org.example.Clip.desktop");

    // Takes the freshly loaded item, which knows about the override. The system entry is on by
    // itself, so removing the user copy is enough.
    ASSERT_TRUE(manager.setLoginItem(manager.loginItems()[1], true).ok);
    EXPECT_FALSE(QFile::exists(user + "/org.example.Clip.desktop")) << "the override is removed";
    manager.loadItems();
    EXPECT_TRUE(manager.loginItems()[1].isEnabled);

    // A system entry that is off by itself gets a user copy that turns it on.
    ASSERT_TRUE(manager.setLoginItem(manager.loginItems()[0], true).ok);
    manager.loadItems();
    EXPECT_TRUE(manager.loginItems()[0].isEnabled);

    LoginAppItem gone = clip;
    // An item whose file is not there must report failure rather than create an entry.
    gone.url = system + "/missing.desktop";
    EXPECT_FALSE(manager.setLoginItem(gone, false).ok);
    // The path starts with the system folder's text but leads out of it through "..", and is
    // refused.
    gone.url = system + "/../x";
    EXPECT_FALSE(manager.setLoginItem(gone, false).ok);
}

// A user unit can be enabled from two places: the user's own folder and the system-wide agents
// folder. A link in either one is enough, and a mask in the user's folder overrules both the unit
// and its link.
TEST(SystemdUnits, AUserUnitIsOnByTheLinksOfBothUserFoldersUnlessTheUsersFolderMasksIt)
{
    const QByteArray unit = "[Service]\nExecStart=/usr/bin/sync-notes\n[Install]\nWantedBy=default.target\n";
    // Says where the default.target.wants link is placed. The last value also puts a mask into the
    // user's folder.
    enum Link { none, userLink, systemWideLink, both, userMaskOverSystemWideLink };
    struct Case {
        const char* name;
        LaunchItem::JobType type;
        Link link;
        bool disabled;
    };
    const std::vector<Case> cases{
        {"system-wide, no link", LaunchItem::JobType::agent, none, true},
        {"system-wide, enabled by the user (as the switch writes)", LaunchItem::JobType::agent, userLink, false},
        {"system-wide, enabled for every user", LaunchItem::JobType::agent, systemWideLink, false},
        {"system-wide, linked in both", LaunchItem::JobType::agent, both, false},
        {"system-wide, masked by the user", LaunchItem::JobType::agent, userMaskOverSystemWideLink, true},
        {"the user's own, linked in the user's folder", LaunchItem::JobType::userAgent, userLink, false},
        {"the user's own, no link", LaunchItem::JobType::userAgent, none, true},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so links of an earlier case cannot enable the unit of a
        // later one.
        LaunchTree t;
        // The unit file's folder is what gives the item its type, so it has to agree with the type
        // expected.
        const QString home = c.type == LaunchItem::JobType::agent ? t.folders.agents : t.folders.userAgents;
        launchWrite(home + "/notes.service", unit);
        // The target stays the unit in its home folder even when the link goes into the other
        // folder. An ASSERT inside the lambda leaves only the lambda.
        auto linkIn = [&](const QString& folder) {
            QDir().mkpath(folder + "/default.target.wants");
            ASSERT_TRUE(QFile::link(home + "/notes.service", folder + "/default.target.wants/notes.service"));
        };
        if (c.link == userLink || c.link == both)
            linkIn(t.folders.userAgents);
        if (c.link == systemWideLink || c.link == both || c.link == userMaskOverSystemWideLink)
            linkIn(t.folders.agents);
        if (c.link == userMaskOverSystemWideLink) {
            // No link went into the user's folder in this case, so the folder does not exist yet.
            QDir().mkpath(t.folders.userAgents);
            // A link to /dev/null under the unit's own name is how systemd masks a unit. The
            // system-wide link stays in place, so "disabled" shows that the mask wins.
            ASSERT_TRUE(QFile::link("/dev/null", t.folders.userAgents + "/notes.service"));
        }
        const auto item = readSystemdUnit(home + "/notes.service", t.folders);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->type, c.type) << c.name;
        EXPECT_EQ(item->disabled, c.disabled) << c.name;
        // The pure rule says the same as the reader.
        EXPECT_EQ(launchUnitEnabled(t.folders, c.type, "notes.service", {"default.target"}), !c.disabled) << c.name;
    }
    // A system unit's state comes from the system folder alone.
    LaunchTree t;
    launchWrite(t.folders.daemons + "/backup.service", "[Service]\nExecStart=/usr/bin/backup\n[Install]\nWantedBy=multi-user.target\n");
    QDir().mkpath(t.folders.userAgents + "/multi-user.target.wants");
    // The only link is in the user's folder, where it would enable a user unit; for a daemon it
    // has no effect.
    ASSERT_TRUE(QFile::link(t.folders.daemons + "/backup.service", t.folders.userAgents + "/multi-user.target.wants/backup.service"));
    EXPECT_TRUE(readSystemdUnit(t.folders.daemons + "/backup.service", t.folders)->disabled);
}

// Tests which autostart entries get listed at all, as opposed to listed but switched off.
TEST(LoginItems, EntriesTheDesktopHidesAreNotOffered)
{
    struct Case {
        const char* name;
        QByteArray keys; // lines added to the system entry
        // Handed to the manager's constructor, so the result does not depend on the desktop the
        // tests run under.
        QStringList desktops;
        bool listed;
    };
    // One matching desktop name is enough: {ubuntu, GNOME} against "KDE;GNOME;" lists the entry.
    // With no desktop known, OnlyShowIn can match nothing and the entry is hidden.
    const std::vector<Case> cases{
        {"plain", "", {"GNOME"}, true},
        {"NoDisplay", "NoDisplay=true\n", {"GNOME"}, false},
        {"NoDisplay false", "NoDisplay=false\n", {"GNOME"}, true},
        {"Hidden system entry", "Hidden=true\n", {"GNOME"}, false},
        {"OnlyShowIn this desktop", "OnlyShowIn=KDE;GNOME;\n", {"ubuntu", "GNOME"}, true},
        {"OnlyShowIn another desktop", "OnlyShowIn=KDE;\n", {"GNOME"}, false},
        {"OnlyShowIn, no desktop known", "OnlyShowIn=KDE;\n", {}, false},
        {"NotShowIn this desktop", "NotShowIn=GNOME;\n", {"GNOME"}, false},
        {"NotShowIn another desktop", "NotShowIn=KDE;\n", {"GNOME"}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString system = dir.filePath("etc/autostart");
        // The extra keys come last and so fall into the [Desktop Entry] group, the only one in the
        // file.
        launchWrite(system + "/entry.desktop", "[Desktop Entry]\nType=Application\nName=Entry\nExec=entry\n" + c.keys);
        // The user folder is never created in this loop, so a missing one has to count as empty.
        LoginItemsManager manager(dir.filePath("home/autostart"), {system}, c.desktops);
        manager.loadItems();
        EXPECT_EQ(manager.loginItems().size(), c.listed ? 1u : 0u) << c.name;
    }

    // The user's own Hidden=true is the page's switch: still listed, switched off. A user copy the desktop hides
    // shadows the system entry of its name.
    QTemporaryDir dir;
    const QString user = dir.filePath("home/autostart");
    const QString system = dir.filePath("etc/autostart");
    launchWrite(system + "/clip.desktop", "[Desktop Entry]\nType=Application\nName=Clip\nExec=clip\n");
    launchWrite(user + "/clip.desktop", "[Desktop Entry]\nHidden=true\nType=Application\nName=Clip\nExec=clip\n");
    launchWrite(system + "/dirs.desktop", "[Desktop Entry]\nType=Application\nName=Dirs\nExec=dirs\n");
    // The system entry of the same name is plain and would be listed. Since the user copy shadows
    // it, hiding the copy hides both.
    launchWrite(user + "/dirs.desktop", "[Desktop Entry]\nType=Application\nName=Dirs\nExec=dirs\nNoDisplay=true\n");
    LoginItemsManager manager(user, {system}, {"GNOME"});
    manager.loadItems();
    ASSERT_EQ(manager.loginItems().size(), 1u);
    EXPECT_EQ(manager.loginItems()[0].name, "Clip");
    EXPECT_FALSE(manager.loginItems()[0].isEnabled);
}

// The enabling call may report success although the unit's state did not change. setEnabled
// therefore asks for the state afterwards and turns a mismatch into a failure whose message
// depends on the job type.
TEST(SystemdUnits, ASwitchTheServiceManagerDidNotTakeIsAFailure)
{
    class StatefulBackend : public SystemdUnitBackend {
    public:
        QString after;
        // Reports success whatever is asked, so a failure in the result can only come from the
        // state check.
        Result setUnitFilesEnabled(Bus, const QStringList&, bool) override { return {true, {}}; }
        QString unitFileState(Bus, const QString&) override { return after; }
        Result stopUnit(Bus, const QString&) override { return {false, QStringLiteral("not asked here")}; }
    };
    struct Case {
        const char* name;
        LaunchItem::JobType type;
        bool wanted;
        QString after;
        bool ok;
        // Part of the expected message. An empty text is contained in any string, so it checks
        // nothing for the successful cases.
        QString says;
    };
    // "enabled-runtime" counts as on and "masked" as off. For a system-wide agent that stays on,
    // the message speaks of every user, since the user's own switch cannot undo that link. An
    // empty state gives no verdict, so the call's own success stands.
    const std::vector<Case> cases{
        {"off, and off", LaunchItem::JobType::agent, false, "disabled", true, ""},
        {"off, still on for every user", LaunchItem::JobType::agent, false, "enabled", false, "every user"},
        {"the user's own, still on", LaunchItem::JobType::userAgent, false, "enabled-runtime", false, "still switched on"},
        {"on, and on", LaunchItem::JobType::userAgent, true, "enabled", true, ""},
        {"on, but masked", LaunchItem::JobType::agent, true, "masked", false, "still switched off"},
        {"systemd cannot be asked", LaunchItem::JobType::agent, false, "", true, ""},
    };
    for (const Case& c : cases) {
        StatefulBackend backend;
        backend.after = c.after;
        LaunchItem item;
        item.fileName = "notes.service";
        item.type = c.type;
        const auto r = LaunchAgentsManager::setEnabled(backend, item, c.wanted);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_TRUE(r.message.contains(c.says)) << c.name << ": " << r.message.toStdString();
    }
}

// Matches a job's program to an installed application. Two full paths must be the same file after
// cleaning; if one side is a bare name, the file names are compared.
TEST(LaunchJobParentApplication, TheEntryRunningTheSameProgram)
{
    using Parent = LaunchItem::ParentApplication;
    const Parent sync{"syncthing-start", "Start Syncthing", "syncthing", "syncthing"};
    const Parent optFoo{"foo", "Foo", "foo-icon", "/opt/foo/bin/foo"};
    const Parent shellRun{"runner", "Runner", "runner", ""}; // runs a shell: no program of its own
    const Parent second{"syncthing-ui", "Syncthing Web UI", "syncthing-ui", "/usr/bin/syncthing"};
    // The order matters: sync and second both fit /usr/bin/syncthing, and the earlier one is
    // expected. shellRun comes first, so an empty program that matched would show at once.
    const std::vector<Parent> apps{shellRun, sync, optFoo, second};
    // /opt/foo/bin/../bin/foo cleans to /opt/foo/bin/foo and matches, and so does the bare name
    // foo. /usr/local/bin/foo is a full path to another file and does not, despite the equal file
    // name.
    struct Case {
        const char* name;
        QString program;
        std::optional<QString> parent;
    } cases[] = {
        {"bare entry program, job path", "/usr/bin/syncthing", QString("syncthing-start")},
        {"both paths, same file", "/opt/foo/bin/../bin/foo", QString("foo")},
        {"both paths, other folder", "/usr/local/bin/foo", std::nullopt},
        {"bare job program", "foo", QString("foo")},
        {"prefix of a name is not the name", "/usr/bin/sync", std::nullopt},
        {"file name case matters", "/usr/bin/Syncthing", std::nullopt},
        {"empty program", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parent = launchParentApplication(c.program, apps);
        // Presence is compared first, so the expected value is read below only when there is one.
        ASSERT_EQ(parent.has_value(), c.parent.has_value()) << c.name;
        if (parent) {
            EXPECT_EQ(parent->identifier, *c.parent) << c.name;
        }
    }
    EXPECT_FALSE(launchParentApplication("/bin/sh", {shellRun}));
}

// Puts the matching to use in a full load: a job whose program belongs to an application takes
// over its name and icon.
TEST(LaunchJobParentApplication, AJobShowsAsItsApplication)
{
    LaunchTree t;
    launchWrite(t.dir.filePath("user/sync.service"),
                "[Unit]\nDescription=Sync daemon\n[Service]\nExecStart=/usr/bin/syncthing serve\n[Install]\nWantedBy=default.target\n");
    launchWrite(t.dir.filePath("user/plain.service"),
                "[Unit]\nDescription=Plain job\n[Service]\nExecStart=/usr/bin/plain\n[Install]\nWantedBy=default.target\n");
    launchWrite(t.dir.filePath("user/noicon.service"), "[Service]\nExecStart=/usr/bin/noicon\n[Install]\nWantedBy=default.target\n");
    // Counts how often the manager asks for the application list; the lambda below holds it by
    // reference.
    int reads = 0;
    LaunchAgentsManager manager(t.folders, readSystemdUnit, [&reads] {
        ++reads;
        // The second application has no icon, so its job takes the name but keeps the icon it had.
        return std::vector<LaunchItem::ParentApplication>{{"syncthing-start", "Start Syncthing", "syncthing", "syncthing"},
                                                           {"noicon-app", "No Icon", "", "/usr/bin/noicon"}};
    });
    manager.loadItems();
    // One request serves the whole load, although three jobs are matched against the list.
    EXPECT_EQ(reads, 1);
    const auto items = manager.userAgents();
    ASSERT_EQ(items.size(), 3u);
    struct Expect {
        const char* label;
        const char* displayName;
        const char* iconName;
        const char* parent;
    } expects[] = {
        {"noicon.service", "No Icon", "command-tool-icon", "noicon-app"},
        {"plain.service", "Plain job", "command-tool-icon", ""},
        {"sync.service", "Start Syncthing", "syncthing", "syncthing-start"},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const Expect& e = expects[i];
        EXPECT_EQ(items[i].label, e.label);
        // For sync.service the application's name replaces the unit's own Description, "Sync
        // daemon".
        EXPECT_EQ(items[i].program.displayName, e.displayName) << e.label;
        EXPECT_EQ(items[i].program.iconName, e.iconName) << e.label;
        EXPECT_EQ(items[i].program.parentApplication ? items[i].program.parentApplication->identifier : QString(), e.parent) << e.label;
    }
}
