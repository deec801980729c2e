/*
 * Checks the optimizer's model in three layers: the functions that turn login items and launch
 * jobs into sorted card sections, the controller that loads those lists and switches cards, and
 * the system services working on real files in a temporary folder. The controller tests put a
 * recording fake behind the controller and pass in a runner that decides when background work
 * happens: inside the call, or from a queue the test empties. Cards are addressed by the
 * identifiers that sections() gives, so those tests reload before they switch anything. The
 * fixture tests write unit and desktop files first, then load them, and check the resulting cards,
 * files or recorded calls.
 */
#include "OptimizerTestSupport.h"

#include "mavrel/optimizerui/OptimizerModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::optimizerui;
using namespace optimizeruitest;

namespace {

// Derives the paths from the label, so a test can predict them: "alpha" gives the file
// alpha.service, the path /units/alpha.service and the program /usr/bin/alpha. Nothing is created
// on disk.
LaunchItem optJob(QString label, LaunchItem::JobType type, bool disabled = false)
{
    LaunchItem i;
    i.label = label;
    i.type = type;
    i.disabled = disabled;
    i.fileName = label + QStringLiteral(".service");
    i.path = QStringLiteral("/units/") + i.fileName;
    i.program = LaunchItem::Program::fromPath(QStringLiteral("/usr/bin/") + label);
    i.runAtLoad = true;
    return i;
}

// The identifier is the name behind a fixed prefix, so "Chat" becomes org.example.Chat, the value
// the fake records when the item is switched.
LoginAppItem optLogin(QString name, bool enabled = true)
{
    LoginAppItem i;
    i.name = name;
    i.identifier = QStringLiteral("org.example.") + name;
    i.isEnabled = enabled;
    i.url = QStringLiteral("/autostart/") + i.identifier + QStringLiteral(".desktop");
    return i;
}

// Returns one string per card in card order. A card without a subtitle gives an empty string
// rather than being skipped, so positions still line up with s.cards.
std::vector<QString> optTitles(const OptimizerSection& s, bool subtitles = false)
{
    std::vector<QString> out;
    for (const auto& c : s.cards)
        out.push_back(subtitles ? c.subtitle.value_or(QString()) : c.title);
    return out;
}

// Serves both lists from memory and records each switch without applying it: after setLoginItem or
// setLaunchItem the lists are unchanged, so the next load returns the old positions unless the
// test edits them.
class FakeOptimizerServices : public OptimizerServices {
public:
    std::vector<LoginAppItem> logins;
    std::vector<LaunchItem> jobs;
    // Counts loadLoginItems() calls only; the tests read it as the number of reloads.
    int loads = 0;
    // Both setters return this, so changing it between two switches makes the second one fail.
    SwitchOutcome answer{true, {}};
    // Login items are recorded by identifier and launch jobs by path, each with the requested
    // position.
    std::vector<std::pair<QString, bool>> calls;

    std::vector<LoginAppItem> loadLoginItems() override
    {
        ++loads;
        return logins;
    }
    std::vector<LaunchItem> loadLaunchItems() override { return jobs; }
    SwitchOutcome setLoginItem(const LoginAppItem& item, bool enabled) override
    {
        calls.emplace_back(item.identifier, enabled);
        return answer;
    }
    SwitchOutcome setLaunchItem(const LaunchItem& item, bool enabled) override
    {
        calls.emplace_back(item.path, enabled);
        return answer;
    }
};

} // namespace

// Code point order after normalisation: upper case before lower case, a composed and a decomposed é equal, and a
// character beyond the basic plane after every one inside it (UTF-16 units would put it before U+FF5E).
TEST(OptimizerSections, TextOrder)
{
    // 'Z' is U+005A and 'a' is U+0061, so a plain code point comparison puts "Zeta" first; a
    // case-insensitive one would reverse the pair.
    EXPECT_TRUE(optimizerTextLess(QStringLiteral("Zeta"), QStringLiteral("alpha")));
    EXPECT_FALSE(optimizerTextLess(QStringLiteral("alpha"), QStringLiteral("Zeta")));
    const QString composed = QString(QChar(0x00E9));
    const QString decomposed = QStringLiteral("e") + QChar(0x0301);
    // Equality is checked as "not less" in both directions, which is how a sort recognises
    // equivalent keys.
    EXPECT_FALSE(optimizerTextLess(composed, decomposed));
    EXPECT_FALSE(optimizerTextLess(decomposed, composed));
    // U+1F600 is stored as a surrogate pair starting with 0xD83D, which is below 0xFF5E, so
    // comparing stored units would fail here.
    EXPECT_TRUE(optimizerTextLess(QString(QChar(0xFF5E)), QString::fromUcs4(U"\U0001F600")));
}

TEST(OptimizerSections, EmptyListsGiveNoSection)
{
    EXPECT_TRUE(optimizerSections({}, {}).empty());
    // The jobs are passed as b, a so that the expected a, b can only come from sorting.
    const auto only = optimizerSections({}, {optJob("b", LaunchItem::JobType::daemon), optJob("a", LaunchItem::JobType::daemon)});
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].identifier, "launch daemons");
    EXPECT_EQ(optTitles(only[0], true), (std::vector<QString>{"a", "b"}));
}

// User and system agents share one section in one label order; daemons have their own; login items by name.
// A job's switch shows whether it is enabled; identifiers carry the position, so a switched card is set up again.
TEST(OptimizerSections, ThreeSectionsInOrder)
{
    // Both lists are given out of order and the two agent types are mixed, so grouping by type
    // inside the section would show up as a wrong order. Beta comes before alpha because 'B' is
    // U+0042 and 'a' is U+0061.
    const auto s = optimizerSections({optLogin("mail"), optLogin("Chat", false)},
                                     {optJob("zeta", LaunchItem::JobType::userAgent), optJob("Beta", LaunchItem::JobType::agent),
                                      optJob("alpha", LaunchItem::JobType::userAgent, true), optJob("sshd", LaunchItem::JobType::daemon)});
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].identifier, "login items");
    EXPECT_EQ(s[1].identifier, "launch agents");
    EXPECT_EQ(s[2].identifier, "launch daemons");
    EXPECT_EQ(optTitles(s[0]), (std::vector<QString>{"Chat", "mail"}));
    EXPECT_EQ(optTitles(s[1], true), (std::vector<QString>{"Beta", "alpha", "zeta"}));
    EXPECT_FALSE(s[0].cards[0].isOn);
    EXPECT_TRUE(s[0].cards[1].isOn);
    EXPECT_FALSE(s[1].cards[1].isOn); // alpha is disabled
    EXPECT_EQ(s[1].cards[1].tooltip, "/units/alpha.service");
    EXPECT_NE(optimizerSections({}, {optJob("alpha", LaunchItem::JobType::userAgent, false)})[0].cards[0].identifier, s[1].cards[1].identifier);
}

TEST(OptimizerSections, ToggledMessage)
{
    EXPECT_EQ(optimizerToggledMessage(QStringLiteral("Chat")), "Chat was toggled");
    const QString shown = optimizerToggledMessage(QString(200, QLatin1Char('x')));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 was toggled")));
    // " was toggled" is 12 characters long, so the shortened name, ellipsis included, may take up
    // to 60 of the 72.
    EXPECT_LE(shown.size(), 60 + 12);
}

TEST(OptimizerController, SwitchReportsAndReloads)
{
    auto services = std::make_shared<FakeOptimizerServices>();
    services->logins = {optLogin("Chat")};
    services->jobs = {optJob("backup", LaunchItem::JobType::daemon)};
    // The inline runner finishes the work before reload() or setCard() returns, so the checks can
    // follow directly without an event loop.
    OptimizerController c(services, inlineRunner());
    int changed = 0;
    QStringList switched, failed;
    QObject::connect(&c, &OptimizerController::itemsChanged, [&] { ++changed; });
    QObject::connect(&c, &OptimizerController::switched, [&](const QString& m) { switched << m; });
    QObject::connect(&c, &OptimizerController::switchFailed, [&](const QString&, const QString& m) { failed << m; });
    c.reload();
    ASSERT_TRUE(c.hasLoaded());
    EXPECT_EQ(changed, 1);
    const auto sections = c.sections();
    // There are no agents, and an empty group gets no section, so index 0 is the login items and
    // index 1 the daemons.
    ASSERT_EQ(sections.size(), 2u);

    EXPECT_TRUE(c.setCard(sections[0].cards[0].identifier, false));
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0], "Chat was toggled");
    EXPECT_EQ(services->calls.back(), std::make_pair(QStringLiteral("org.example.Chat"), false));
    EXPECT_EQ(services->loads, 2); // reloaded after the switch

    services->answer = {false, QStringLiteral("Access denied by polkit")};
    // setCard() returning true means the request was accepted, not that it succeeded; the refusal
    // arrives through switchFailed. The identifier from the earlier copy still matches because the
    // fake left the job's position unchanged.
    EXPECT_TRUE(c.setCard(sections[1].cards[0].identifier, false));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0], "Access denied by polkit");
    EXPECT_EQ(switched.count(), 1); // nothing reported as done
    EXPECT_EQ(services->loads, 3);  // a failure reloads too

    // An identifier that belongs to no card is refused by the return value.
    EXPECT_FALSE(c.setCard(QStringLiteral("nothing#on"), true));
}

// One switch at a time: a second one while the first is under way is refused, not queued behind it.
TEST(OptimizerController, OneSwitchAtATime)
{
    auto services = std::make_shared<FakeOptimizerServices>();
    services->logins = {optLogin("A"), optLogin("B")};
    // Declared before the controller because the runner keeps a pointer to this object.
    HeldRunner held;
    OptimizerController c(services, held.runner());
    c.reload();
    // The first reading is held too, so sections() has no card to switch until the queue has run.
    held.runAll();
    const auto cards = c.sections()[0].cards;
    EXPECT_TRUE(c.setCard(cards[0].identifier, false));
    EXPECT_TRUE(c.isSwitching());
    EXPECT_FALSE(c.setCard(cards[1].identifier, false));
    // runAll() loops until the queue is empty, so work that is queued while it runs is also
    // finished here.
    held.runAll();
    EXPECT_FALSE(c.isSwitching());
    EXPECT_EQ(services->calls.size(), 1u);
}

// A slow reading that ends after a newer one does not replace it.
TEST(OptimizerController, StaleReadingDropped)
{
    auto services = std::make_shared<FakeOptimizerServices>();
    HeldRunner held;
    OptimizerController c(services, held.runner());
    services->logins = {optLogin("Old")};
    c.reload();
    auto first = std::move(held.queue.front());
    // Moving the function out left an emptied entry in the queue. It has to go, or runAll() would
    // call it; the first reading is now run by hand after the second.
    held.queue.clear();
    services->logins = {optLogin("New")};
    c.reload();
    held.runAll();
    first();
    ASSERT_EQ(c.loginItems().size(), 1u);
    EXPECT_EQ(c.loginItems()[0].name, "New");
}

TEST(OptimizerController, TimerOnlyWhileVisible)
{
    auto services = std::make_shared<FakeOptimizerServices>();
    OptimizerController c(services, inlineRunner());
    c.setVisible(true);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(services->loads, 1);
    c.setVisible(false);
    EXPECT_FALSE(c.isVisible());
    c.setVisible(true);
    // The count rises from 1 to 2 over hiding and showing together, so exactly one reading was
    // added.
    EXPECT_EQ(services->loads, 2); // coming back reads at once
}

// The machine's services on fixture folders: the user's units go to the session bus backend (a state file
// here), system units to the daemon function, whose reason comes back unchanged; autostart entries are switched
// through the user's folder.
TEST(SystemOptimizerServices, RoutesEachKindToItsSwitch)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // section(0, -2) drops the last path part, leaving the parent folder to create. The QFile
    // closes at the end of the lambda, so the text is on disk before anything loads it.
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const LaunchFolders folders{root + "/home/.config/systemd/user", root + "/etc/systemd/user", root + "/etc/systemd/system"};
    const QByteArray unit = "[Unit]\nDescription=x\n[Service]\nExecStart=/usr/bin/tool\n[Install]\nWantedBy=default.target\n";
    // Both units have the same text; apart from the file name, the folder is what tells a user's
    // unit from a daemon.
    write(folders.userAgents + "/mine.service", unit);
    write(folders.daemons + "/backup.service", unit);
    write(root + "/xdg/autostart/org.example.Chat.desktop", "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat\n");
    std::vector<std::pair<QString, bool>> daemonCalls;
    // Captured by reference below, so filling it later makes the next daemon call throw. An empty
    // string means the daemon agrees.
    QString refusal;
    SystemOptimizerServices services(LoginItemsManager(root + "/home/.config/autostart", {root + "/xdg/autostart"}), LaunchAgentsManager(folders),
                                     makeFileSystemdUnitBackend(root + "/units.state"), [&](const QString& path, bool on) {
                                         daemonCalls.emplace_back(path, on);
                                         if (!refusal.isEmpty())
                                             throw std::runtime_error(refusal.toStdString());
                                     });
    const auto jobs = services.loadLaunchItems();
    ASSERT_EQ(jobs.size(), 2u);
    for (const auto& j : jobs) {
        EXPECT_TRUE(services.setLaunchItem(j, true).ok) << j.path.toStdString();
    }
    // Two jobs were switched but one call arrived here; the other went to the state file checked
    // below.
    ASSERT_EQ(daemonCalls.size(), 1u);
    EXPECT_EQ(daemonCalls[0].first, folders.daemons + "/backup.service");
    QFile state(root + "/units.state");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_TRUE(state.readAll().contains("mine.service enabled"));

    refusal = QStringLiteral("not authorised");
    // Avoids relying on the load order: with one job of each kind, if the first is not the daemon
    // the second is.
    const auto daemonJob = jobs[0].type == LaunchItem::JobType::daemon ? jobs[0] : jobs[1];
    const SwitchOutcome r = services.setLaunchItem(daemonJob, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "not authorised");

    const auto logins = services.loadLoginItems();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(services.setLoginItem(logins[0], false).ok);
    // The entry came from the xdg folder. Switching it off writes a file of the same name in the
    // user's folder, which takes precedence at the next load, so the item stays listed but
    // disabled.
    EXPECT_TRUE(QFile::exists(root + "/home/.config/autostart/org.example.Chat.desktop"));
    EXPECT_FALSE(services.loadLoginItems()[0].isEnabled);
}

// A job whose program an installed application's entry runs shows as that application; one that runs what many
// entries run (a shell) stays under its own name.
TEST(SystemOptimizerServices, ALaunchJobShowsAsTheApplicationItsProgramBelongsTo)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The entry names the program as "syncd" with arguments while the unit runs /usr/bin/syncd, so
    // the match cannot be a comparison of whole command lines.
    write(root + "/apps/org.example.Sync.desktop", "[Desktop Entry]\nType=Application\nName=Sync\nIcon=org.example.Sync\nExec=syncd --ui %U\n");
    write(root + "/apps/runner.desktop", "[Desktop Entry]\nType=Application\nName=Runner\nIcon=runner\nExec=sh -c \"cleanup\"\n");
    const LaunchFolders folders{root + "/home/.config/systemd/user", root + "/etc/systemd/user", root + "/etc/systemd/system"};
    write(folders.userAgents + "/syncd.service", "[Unit]\nDescription=Sync service\n[Service]\nExecStart=/usr/bin/syncd\n[Install]\nWantedBy=default.target\n");
    write(folders.userAgents + "/cleanup.service", "[Unit]\nDescription=Clean up\n[Service]\nExecStart=/bin/sh -c cleanup\n[Install]\nWantedBy=default.target\n");
    const QStringList appFolders{root + "/apps"};
    // No card is switched in this test, so the daemon function is left empty.
    SystemOptimizerServices services(LoginItemsManager(root + "/home/.config/autostart", {}),
                                     LaunchAgentsManager(folders, readSystemdUnit, [appFolders] { return optimizerParentApplications(appFolders); }),
                                     makeFileSystemdUnitBackend(root + "/units.state"), {});
    const auto sections = optimizerSections({}, services.loadLaunchItems());
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(sections[0].cards.size(), 2u);
    // The first row keeps the unit's own description and the generic tool icon; the second shows
    // the application's name and icon in place of "Sync service". Both subtitles remain the unit's
    // file name.
    struct Expect {
        const char* title;
        const char* subtitle;
        const char* icon;
    } expects[] = {{"Clean up", "cleanup.service", "command-tool-icon"}, {"Sync", "syncd.service", "org.example.Sync"}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sections[0].cards[i].title, expects[i].title);
        EXPECT_EQ(sections[0].cards[i].subtitle.value_or(QString()), expects[i].subtitle);
        EXPECT_EQ(sections[0].cards[i].iconName, expects[i].icon);
    }
}
