// What the rule of who else may change an item asks of the name service: who holds a group, from one pass over what
// the service lists, the answers kept and gathered again apart, and the system's own service as it lists and logs in.
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/paths/Ownership.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A namespace of its own: these short names stay out of the other tests built in one unit with them.
namespace name_service_tests {

using namespace mavrel::paths;

constexpr uid_t user = 1000;
constexpr gid_t usersGroup = 1000;

// `count` accounts besides alice, each with its private group, as a machine listing many accounts has them; with
// `directoryEntry`, one more group that only the login of the last account shows, naming it.
mavreltest::FakeNames manyAccounts(int count, bool directoryEntry)
{
    mavreltest::FakeNames names;
    names.user("root", 0, 0).user("alice", user, usersGroup);
    for (int i = 0; i < count; ++i)
        names.user("u" + std::to_string(i), 20000 + i, 20000 + i);
    if (directoryEntry)
        names.loginOnly("lab", 30000, {"u" + std::to_string(count - 1)});
    return names;
}

// The system's name service is asked again once its answers are a few seconds old, and not before; the kept answer
// is given while the new one is gathered apart.
TEST(OwnershipRule, TheNameServicesAnswersAreKeptAFewSeconds)
{
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20, false));
    std::chrono::steady_clock::time_point now{};
    std::vector<std::function<void()>> gatherings;
    const KeptNameService kept(names, [&] { return now; }, [&](std::function<void()> gather) { gatherings.push_back(std::move(gather)); });
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    names->group("alias", usersGroup, {"u0"});
    now += std::chrono::seconds(4);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept)) << "asked again within the seconds it keeps";
    EXPECT_TRUE(gatherings.empty());
    now += std::chrono::seconds(2);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept)) << "the kept answer not given while the new one is gathered";
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    ASSERT_EQ(gatherings.size(), 1u) << "gathered again, once";
    gatherings.front()();
    EXPECT_FALSE(isPrivateGroup(usersGroup, user, kept)) << "the second entry not seen";
}

// A scan begins the first gathering beside its walk: the first item that asks takes that gathering's answer
// rather than gathering again, and once an answer is kept, beginning asks nothing.
TEST(OwnershipRule, TheFirstGatheringBegunBeforeItIsAskedIsTheOneAnswered)
{
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20, false));
    std::chrono::steady_clock::time_point now{};
    std::vector<std::function<void()>> gatherings;
    const KeptNameService kept(names, [&] { return now; }, [&](std::function<void()> gather) { gatherings.push_back(std::move(gather)); });
    kept.prepare();
    kept.prepare();
    ASSERT_EQ(gatherings.size(), 1u) << "one gathering begun, however often asked to begin";
    EXPECT_EQ(names->asked.listings, 0) << "gathered on the caller's thread";
    gatherings.front()();
    EXPECT_EQ(names->asked.listings, 1);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    EXPECT_FALSE(isPrivateGroup(usersGroup, 20000, kept));
    kept.prepare();
    EXPECT_EQ(names->asked.listings, 1) << "the begun gathering's answer not the one given";
    EXPECT_EQ(gatherings.size(), 1u) << "begun again while an answer is kept";
}

// Who holds a group is decided from one pass over the listing, however many accounts it lists and however many
// groups are asked of: no account's groups at login are asked where the listing shows them, and where it cannot
// (a directory's entries only a login shows) each listed account's are asked once per gathering, not per question.
TEST(OwnershipRule, WhoHoldsAGroupIsDecidedFromOnePassOverTheListing)
{
    for (const bool directoryEntry : {false, true}) {
        auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(1000, directoryEntry));
        std::chrono::steady_clock::time_point now{};
        const KeptNameService kept(names, [&] { return now; }, [](std::function<void()> gather) { gather(); });
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
            for (int i = 0; i < 1000; i += 50)
                EXPECT_TRUE(isPrivateGroup(20000 + i, 20000 + i, kept)) << i;
            EXPECT_FALSE(isPrivateGroup(usersGroup, 20000, kept));
        }
        EXPECT_EQ(names->asked.listings, 1) << directoryEntry;
        EXPECT_EQ(names->asked.logins, directoryEntry ? 1002 : 0);
        if (directoryEntry) {
            // The directory's group made the last account's own: it holds it alone.
            auto held = std::make_shared<mavreltest::FakeNames>(manyAccounts(1000, true));
            held->account("labuser", 30001, 30000).group("labuser", 30000);
            const KeptNameService keptHeld(held, [&] { return now; });
            EXPECT_FALSE(isPrivateGroup(30000, 30001, keptHeld)) << "u999 holds it at login";
        }
    }
}

// Writes a fixture's file into the test's folder.
void writeFixture(const std::string& at, const char* name, const std::string& text)
{
    QFile f(QString::fromStdString(at + "/" + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
}

// In a test run through runTestInChild(true), as root: the system's name service reads the accounts and groups of
// a fixture bound over /etc/passwd and /etc/group, with `nsswitch` bound over /etc/nsswitch.conf, and a tmpfs over
// /run, so that no daemon answers from the real ones. alice, bob, frank and quinn have their private groups, gina
// frank's as her primary group; "team" names alice and bob.
void useFixtureNames(const std::string& at, const std::string& nsswitch)
{
    writeFixture(at, "passwd", "root:x:0:0::/root:/bin/sh\nalice:x:1000:1000::/home/alice:/bin/sh\nbob:x:1001:1001::/home/bob:/bin/sh\n"
                               "frank:x:1005:1005::/:/bin/sh\ngina:x:1006:1005::/:/bin/sh\nquinn:x:1015:1015::/:/bin/sh\n");
    writeFixture(at, "group", "root:x:0:\nalice:x:1000:\nbob:x:1001:\nfrank:x:1005:\nquinn:x:1015:\nteam:x:2000:alice,bob\n");
    writeFixture(at, "nsswitch.conf", nsswitch);
    for (const char* name : {"passwd", "group", "nsswitch.conf"}) {
        const std::string target = std::string("/etc/") + name;
        ASSERT_EQ(::mount((at + "/" + name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0) << target << ": " << std::strerror(errno);
    }
    ASSERT_EQ(::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
}

// systemd's record that bob holds quinn's group at login, which neither the listing nor the first entry of the id
// shows (a drop-in, read by the module itself where no daemon answers).
void addMembershipRecord(const std::string& at)
{
    ASSERT_EQ(::mkdir("/run/userdb", 0755), 0);
    writeFixture(at, "membership", "{}\n");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(at + "/membership"), QStringLiteral("/run/userdb/bob:quinn.membership")));
}

std::vector<gid_t> sorted(std::vector<gid_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The system's own name service, as its files list and log in: its listings, an account's groups at login, and
// systemd's membership records, asked of the group itself, as the rule reads them.
TEST(OwnershipRule, TheSystemsNameServiceIsAskedAsItListsAndLogsIn)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = QFile::encodeName(dir.path()).toStdString();
    ASSERT_NO_FATAL_FAILURE(useFixtureNames(at, "passwd: files\ngroup: files systemd\n"));

    const auto names = mavrel::paths::testing::systemNames();
    const auto listed = names->groups();
    const auto team = std::find_if(listed->begin(), listed->end(), [](const GroupEntry& e) { return e.name == "team"; });
    ASSERT_NE(team, listed->end());
    EXPECT_EQ(team->gid, 2000u);
    EXPECT_EQ(team->members, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(names->accounts()->size(), 6u);
    EXPECT_EQ(sorted(names->groupsOf({"bob", 1001, 1001})), (std::vector<gid_t>{1001, 2000}));
    EXPECT_TRUE(names->listingShowsLogins());
    EXPECT_TRUE(isPrivateGroup(1000, 1000, *names));
    EXPECT_FALSE(isPrivateGroup(1005, 1005, *names)) << "gina's primary group too";
    EXPECT_FALSE(isPrivateGroup(2000, 1000, *names));
    EXPECT_TRUE(isPrivateGroup(1015, 1015, *names));

    if (!::dlopen("libnss_systemd.so.2", RTLD_LAZY))
        GTEST_SKIP() << "no systemd module of the name service here";
    ASSERT_NO_FATAL_FAILURE(addMembershipRecord(at));
    const auto held = names->groupsOf({"bob", 1001, 1001});
    ASSERT_NE(std::find(held.begin(), held.end(), 1015u), held.end()) << "bob holds quinn's group at login";
    EXPECT_FALSE(isPrivateGroup(1015, 1015, *names)) << "bob's membership record not seen";
    EXPECT_TRUE(isPrivateGroup(1000, 1000, *names));
}

// Where nsswitch.conf has a line of its own for the groups of a login, the listing may not show them: each listed
// account's login is asked of the sources but the files (whose groups are all listed), as the C library asks them.
TEST(OwnershipRule, ALoginsGroupsTheListingMayNotShowAreAskedOfTheirSources)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount needs root";
    if (!::dlopen("libnss_systemd.so.2", RTLD_LAZY))
        GTEST_SKIP() << "no systemd module of the name service here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = QFile::encodeName(dir.path()).toStdString();
    ASSERT_NO_FATAL_FAILURE(useFixtureNames(at, "passwd: files\ngroup: files systemd\ninitgroups: files [SUCCESS=continue] systemd\n"));
    const auto names = mavrel::paths::testing::systemNames();
    EXPECT_FALSE(names->listingShowsLogins());
    EXPECT_EQ(sorted(names->groupsBeyondListing({"bob", 1001, 1001})), (std::vector<gid_t>{1001})) << "the files' team is listed";
    EXPECT_TRUE(isPrivateGroup(1015, 1015, *names));
    ASSERT_NO_FATAL_FAILURE(addMembershipRecord(at));
    EXPECT_EQ(sorted(names->groupsBeyondListing({"bob", 1001, 1001})), (std::vector<gid_t>{1001, 1015}));
    EXPECT_EQ(sorted(names->groupsOf({"bob", 1001, 1001})), (std::vector<gid_t>{1001, 1015, 2000})) << "the C library's own login";
    const auto holders = GroupHolders::of(*names);
    EXPECT_EQ(holders->loginsAsked(), 6u);
    const auto& quinns = holders->accounts(1015);
    EXPECT_NE(std::find(quinns.begin(), quinns.end(), 1001u), quinns.end()) << "bob holds quinn's group at login";
    EXPECT_FALSE(isPrivateGroup(1015, 1015, *names));
    EXPECT_TRUE(isPrivateGroup(1000, 1000, *names));
}

// A listing that costs seconds to gather is kept for ten times as long: the service is never asked more often
// than its own cost allows.
TEST(OwnershipRule, AListingIsKeptTenTimesWhatGatheringItCost)
{
    struct SlowListing final : NameService {
        std::shared_ptr<mavreltest::FakeNames> names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20, false));
        std::chrono::steady_clock::time_point* now = nullptr;
        std::optional<Account> account(uid_t uid) const override { return names->account(uid); }
        std::optional<GroupEntry> group(gid_t gid) const override { return names->group(gid); }
        std::shared_ptr<const std::vector<Account>> accounts() const override
        {
            *now += std::chrono::seconds(2);
            return names->accounts();
        }
        std::shared_ptr<const std::vector<GroupEntry>> groups() const override { return names->groups(); }
        std::vector<gid_t> groupsOf(const Account& a) const override { return names->groupsOf(a); }
        std::vector<GroupEntry> entriesOf(gid_t gid) const override { return names->entriesOf(gid); }
        bool listingShowsLogins() const override { return names->listingShowsLogins(); }
    };
    auto slow = std::make_shared<SlowListing>();
    std::chrono::steady_clock::time_point now{};
    slow->now = &now;
    int gathered = 0;
    const KeptNameService kept(slow, [&] { return now; }, [&](std::function<void()> gather) {
        ++gathered;
        gather();
    });
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    now += std::chrono::seconds(19);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    EXPECT_EQ(gathered, 0) << "gathered again before ten times its cost";
    now += std::chrono::seconds(2);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    EXPECT_EQ(gathered, 1);
}

} // namespace name_service_tests
