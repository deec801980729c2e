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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <atomic>

#include <dlfcn.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A namespace of its own: these short names stay out of the other tests built in one unit with them.
namespace name_service_tests {

// A question of a kept service waits for the gathering under way: each test that asks one runs in a child of its
// own, killed past this bound (its work takes milliseconds), so that a rule broken into a gathering that never ends
// fails the test rather than hanging it, and several such fail within a run's limit.
constexpr std::chrono::seconds keptServiceBound{30};

using namespace mavrel::paths;

constexpr uid_t user = 1000;
constexpr gid_t usersGroup = 1000;

// `count` accounts besides alice, each with its private group, as a machine listing many accounts has them.
mavreltest::FakeNames manyAccounts(int count)
{
    mavreltest::FakeNames names;
    names.user("root", 0, 0).user("alice", user, usersGroup);
    for (int i = 0; i < count; ++i)
        names.user("u" + std::to_string(i), 20000 + i, 20000 + i);
    return names;
}

// The system's name service is asked again once its answers are a few seconds old, and not before: a question
// asked once the kept answer is old waits for the new one.
TEST(OwnershipRule, TheNameServicesAnswersAreKeptAFewSeconds)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
    std::chrono::steady_clock::time_point now{};
    std::vector<std::function<void()>> gatherings;
    const KeptNameService kept(names, [&] { return now; }, [&](std::function<void()> gather) { gatherings.push_back(std::move(gather)); });
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    names->group("alias", usersGroup, {"u0"});
    now += std::chrono::seconds(4);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept)) << "asked again within the seconds it keeps";
    EXPECT_TRUE(gatherings.empty());
    now += std::chrono::seconds(2);
    EXPECT_FALSE(isPrivateGroup(usersGroup, user, kept)) << "the second entry not seen";
    EXPECT_FALSE(isPrivateGroup(usersGroup, user, kept));
    EXPECT_EQ(names->asked.listings, 2) << "gathered again, once";
    EXPECT_TRUE(gatherings.empty()) << "the question did not wait for its own gathering";
}

// A scan begins the first gathering beside its walk: the first item that asks takes that gathering's answer
// rather than gathering again, and once an answer is kept, beginning asks nothing.
TEST(OwnershipRule, TheFirstGatheringBegunBeforeItIsAskedIsTheOneAnswered)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
    std::chrono::steady_clock::time_point now{};
    std::vector<std::function<void()>> gatherings;
    const KeptNameService kept(names, [&] { return now; }, [&](std::function<void()> gather) { gatherings.push_back(std::move(gather)); });
    // The user's new items are group-writable: the rule will ask.
    const mode_t mask = ::umask(002);
    kept.prepare();
    kept.prepare();
    ::umask(mask);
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
// groups are asked of (one call per listed account, each gathering, would cost seconds).
TEST(OwnershipRule, WhoHoldsAGroupIsDecidedFromOnePassOverTheListing)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(1000));
    std::chrono::steady_clock::time_point now{};
    const KeptNameService kept(names, [&] { return now; }, [](std::function<void()> gather) { gather(); });
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
        for (int i = 0; i < 1000; i += 50)
            EXPECT_TRUE(isPrivateGroup(20000 + i, 20000 + i, kept)) << i;
        EXPECT_FALSE(isPrivateGroup(usersGroup, 20000, kept));
    }
    EXPECT_EQ(names->asked.listings, 1);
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
// `more` accounts besides, each with its private group.
void useFixtureNames(const std::string& at, const std::string& nsswitch, int more = 0)
{
    std::string passwd = "root:x:0:0::/root:/bin/sh\nalice:x:1000:1000::/home/alice:/bin/sh\nbob:x:1001:1001::/home/bob:/bin/sh\n"
                         "frank:x:1005:1005::/:/bin/sh\ngina:x:1006:1005::/:/bin/sh\nquinn:x:1015:1015::/:/bin/sh\n";
    std::string group = "root:x:0:\nalice:x:1000:\nbob:x:1001:\nfrank:x:1005:\nquinn:x:1015:\nteam:x:2000:alice,bob\n";
    for (int i = 0; i < more; ++i) {
        const std::string id = std::to_string(20000 + i);
        passwd += "u" + std::to_string(i) + ":x:" + id + ":" + id + "::/:/bin/sh\n";
        group += "u" + std::to_string(i) + ":x:" + id + ":\n";
    }
    writeFixture(at, "passwd", passwd);
    writeFixture(at, "group", group);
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

// The groups the C library's own login gives an account: what the fixture makes of it, which the rule does not ask.
std::vector<gid_t> loginGroups(const char* name, gid_t primary)
{
    std::vector<gid_t> out(64);
    int count = static_cast<int>(out.size());
    if (::getgrouplist(name, primary, out.data(), &count) < 0)
        return {};
    out.resize(static_cast<std::size_t>(count));
    return out;
}

// The system's own name service, as its files list and log in: its listings, and systemd's membership records
// (which a login reads), asked of the group itself, as the rule reads them.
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
    EXPECT_TRUE(isPrivateGroup(1000, 1000, *names));
    EXPECT_FALSE(isPrivateGroup(1005, 1005, *names)) << "gina's primary group too";
    EXPECT_FALSE(isPrivateGroup(2000, 1000, *names));
    EXPECT_TRUE(isPrivateGroup(1015, 1015, *names));

    if (!::dlopen("libnss_systemd.so.2", RTLD_LAZY))
        GTEST_SKIP() << "no systemd module of the name service here";
    ASSERT_NO_FATAL_FAILURE(addMembershipRecord(at));
    const auto held = loginGroups("bob", 1001);
    ASSERT_NE(std::find(held.begin(), held.end(), 1015u), held.end()) << "bob holds quinn's group at login";
    EXPECT_FALSE(isPrivateGroup(1015, 1015, *names)) << "bob's membership record not seen";
    EXPECT_TRUE(isPrivateGroup(1000, 1000, *names));
}

// Where nsswitch.conf has a line of its own for the groups of a login, the listing may not show them: the group is
// asked of each of those sources alone but the files (whose groups are all listed), not each listed account's login.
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
    const auto members = [&](gid_t gid) {
        std::vector<std::string> out;
        for (const GroupEntry& e : names->entriesOf(gid))
            out.insert(out.end(), e.members.begin(), e.members.end());
        return out;
    };
    EXPECT_EQ(members(2000), std::vector<std::string>{}) << "the files' team is listed";
    EXPECT_TRUE(isPrivateGroup(1015, 1015, *names));
    ASSERT_NO_FATAL_FAILURE(addMembershipRecord(at));
    EXPECT_EQ(members(1015), std::vector<std::string>{"bob"});
    EXPECT_EQ(sorted(loginGroups("bob", 1001)), (std::vector<gid_t>{1001, 1015, 2000})) << "the C library's own login";
    EXPECT_FALSE(isPrivateGroup(1015, 1015, *names)) << "bob holds quinn's group at login";
    EXPECT_TRUE(isPrivateGroup(1000, 1000, *names));
}

// A listing that costs seconds to gather is kept for ten times as long: the service is never asked more often
// than its own cost allows.
TEST(OwnershipRule, AListingIsKeptTenTimesWhatGatheringItCost)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    struct SlowListing final : NameService {
        std::shared_ptr<mavreltest::FakeNames> names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
        std::chrono::steady_clock::time_point* now = nullptr;
        std::optional<Account> account(uid_t uid) const override { return names->account(uid); }
        std::optional<GroupEntry> group(gid_t gid) const override { return names->group(gid); }
        std::shared_ptr<const std::vector<Account>> accounts(const std::atomic<bool>* stop) const override
        {
            *now += std::chrono::seconds(2);
            return names->accounts(stop);
        }
        std::shared_ptr<const std::vector<GroupEntry>> groups(const std::atomic<bool>* stop) const override { return names->groups(stop); }
        std::vector<GroupEntry> entriesOf(gid_t gid) const override { return names->entriesOf(gid); }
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
    EXPECT_EQ(slow->names->asked.listings, 1) << "gathered again before ten times its cost";
    now += std::chrono::seconds(2);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    EXPECT_EQ(slow->names->asked.listings, 2);
    EXPECT_EQ(gathered, 0) << "the question did not wait for its own gathering";
}

// A listing older than its keeping is never the answer: after the process idled 8 or 30 seconds, the first question
// waits for a new gathering, which a scan's start begins; and each answer asked by id or of the group's sources
// alone is asked again once five seconds old, not before.
TEST(OwnershipRule, NoAnswerOlderThanItsKeepingIsGiven)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    for (const int idle : {8, 30}) {
        auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
        std::chrono::steady_clock::time_point now{};
        std::vector<std::function<void()>> gatherings;
        const KeptNameService kept(names, [&] { return now; }, [&](std::function<void()> gather) { gatherings.push_back(std::move(gather)); });
        EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
        names->group("alias", usersGroup, {"u0"});
        now += std::chrono::seconds(idle);
        EXPECT_FALSE(isPrivateGroup(usersGroup, user, kept)) << "the listing of " << idle << " s ago answered";

        // A scan's start after the idle begins the gathering its first question takes.
        names->group("alias2", 20001, {"u0"});
        now += std::chrono::seconds(idle);
        const int listings = names->asked.listings;
        const mode_t mask = ::umask(002);
        kept.prepare();
        ::umask(mask);
        ASSERT_EQ(gatherings.size(), 1u) << "no gathering begun at a scan's start after " << idle << " s";
        gatherings.front()();
        EXPECT_FALSE(isPrivateGroup(20001, 20001, kept));
        EXPECT_EQ(names->asked.listings, listings + 1) << "the begun gathering not the one answered";
    }

    // The listing, gathered at no cost: kept for five seconds from the gathering's end, gathered again at five.
    {
        auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
        std::chrono::steady_clock::time_point now{};
        const KeptNameService kept(names, [&] { return now; }, [](std::function<void()> gather) { gather(); });
        EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
        names->group("alias", usersGroup, {"u0"});
        now += std::chrono::milliseconds(4999);
        EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept)) << "gathered again before five seconds";
        EXPECT_EQ(names->asked.listings, 1);
        now += std::chrono::milliseconds(1);
        EXPECT_FALSE(isPrivateGroup(usersGroup, user, kept)) << "the listing of five seconds ago answered";
        EXPECT_EQ(names->asked.listings, 2);
    }

    // By id and of the sources alone: kept for five seconds, asked again at five.
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
    std::chrono::steady_clock::time_point now{};
    const KeptNameService kept(names, [&] { return now; }, [](std::function<void()> gather) { gather(); });
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept));
    const int entries = names->asked.entries;
    // A directory's second entry of the id, found only when its sources are asked for it, given after the answer.
    names->group("alice-lab", usersGroup, {"u1"}, false);
    now += std::chrono::milliseconds(4999);
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept)) << "asked again before five seconds";
    EXPECT_EQ(names->asked.entries, entries);
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(isPrivateGroup(usersGroup, user, kept)) << "the sources' answer of five seconds ago given";
    EXPECT_EQ(names->asked.entries, entries + 1);
}

// The system's listings of accounts and groups end between two entries once asked to stop, as a quit asks the
// gathering under way: a stop already raised gives no entry, and a pass over them gives nothing to use.
TEST(OwnershipRule, TheSystemsListingsEndWhenAskedToStop)
{
    const auto names = mavrel::paths::testing::systemNames();
    const std::atomic<bool> going{false}, stopped{true};
    const auto accounts = names->accounts(&going);
    const auto groups = names->groups(&going);
    if (accounts->empty() || groups->empty())
        GTEST_SKIP() << "the system lists no accounts or no groups here";
    EXPECT_EQ(names->accounts(&stopped)->size(), 0u) << "the accounts listed on after the stop";
    EXPECT_EQ(names->groups(&stopped)->size(), 0u) << "the groups listed on after the stop";
    const auto held = GroupHolders::of(*names, &stopped);
    EXPECT_EQ(held->listedAccounts()->size(), 0u);
    EXPECT_EQ(held->listedGroups()->size(), 0u);
    EXPECT_EQ(names->accounts(&going)->size(), accounts->size()) << "a listing after a stopped one";
}

// Gathered apart on a thread of the kept service's own, again and again: each gatherer is joined before the next.
TEST(OwnershipRule, EachGatheringApartIsJoinedBeforeTheNext)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(50));
    std::atomic<long> seconds{0};
    const KeptNameService kept(names, [&] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds.load()); });
    const mode_t old = ::umask(002);
    for (int round = 0; round < 4; ++round) {
        kept.prepare();
        EXPECT_TRUE(isPrivateGroup(usersGroup, user, kept)) << round;
        EXPECT_FALSE(isPrivateGroup(usersGroup, 20000, kept)) << round;
        seconds += 60;
    }
    ::umask(old);
    EXPECT_EQ(names->asked.listings, 4);
}

// A scan's start begins a gathering only where the rule will ask: where the user's new items are group-writable
// (umask 002), not where no group may write them (umask 022).
TEST(OwnershipRule, AScanBeginsAGatheringOnlyWhereItsItemsAreGroupWritable)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, keptServiceBound));
        return;
    }
    auto names = std::make_shared<mavreltest::FakeNames>(manyAccounts(20));
    std::chrono::steady_clock::time_point now{};
    int begun = 0;
    const KeptNameService kept(names, [&] { return now; }, [&](std::function<void()> gather) {
        ++begun;
        gather();
    });
    const mode_t old = ::umask(022);
    kept.prepare();
    EXPECT_EQ(begun, 0) << "begun under umask 022";
    EXPECT_EQ(names->asked.listings, 0);
    ::umask(002);
    kept.prepare();
    ::umask(old);
    EXPECT_EQ(begun, 1) << "not begun under umask 002";
}

// The tests' own name-service module (libnss_mavrelfix.so.2), standing for a directory, handed to a child test:
// its group file, how long each call takes, whether it lists its groups, and the file counting its calls, in the
// test's folder.
class FixtureModule {
public:
    // `listDelayUs` below 0: it lists nothing.
    FixtureModule(const std::string& at, const std::string& groups, int delayUs, int listDelayUs)
        : calls_(at + "/module-calls")
    {
        writeFixture(at, "directory", groups);
        set("LD_LIBRARY_PATH", MAVREL_NSS_FIXTURE_DIR);
        set("MAVREL_NSS_FIXTURE", at + "/directory");
        set("MAVREL_NSS_FIXTURE_CALLS", calls_);
        set("MAVREL_NSS_FIXTURE_DELAY_US", std::to_string(delayUs));
        if (listDelayUs >= 0) {
            set("MAVREL_NSS_FIXTURE_LISTS", "1");
            set("MAVREL_NSS_FIXTURE_LIST_DELAY_US", std::to_string(listDelayUs));
        }
        set("MAVREL_FIXTURE_FOLDER", at);
    }
    void set(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~FixtureModule()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            const auto& [name, value] = *it;
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    FixtureModule(const FixtureModule&) = delete;
    FixtureModule& operator=(const FixtureModule&) = delete;
    // How many calls of a kind were made: 'g' a group by id or name, 'e' a listed entry, 'i' a login's groups.
    long calls(char kind) const { return callsIn(calls_, kind); }
    static long callsIn(const std::string& file, char kind)
    {
        std::ifstream in(file);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return static_cast<long>(std::count(all.begin(), all.end(), kind));
    }

private:
    std::string calls_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A quit while the name service is being gathered apart, during its listing or its asks of the logins of 20,000
// listed accounts: the gathering stops between two entries and is joined before anything it uses is gone (under
// the sanitizers: no use after free).
TEST(OwnershipRule, AQuitDuringAGatheringStopsItBeforeWhatItUsesIsGone)
{
    constexpr int many = 2000;
    if (!mavreltest::inChildTest()) {
        for (const bool slowListing : {false, true}) {
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const std::string at = QFile::encodeName(dir.path()).toStdString();
            // Listed slowly, or asked quickly for many logins (a few entries).
            std::string groups;
            for (int i = 0; i < (slowListing ? many : 3); ++i)
                groups += "lab" + std::to_string(i) + ":x:" + std::to_string(40000 + i) + ":bob\n";
            FixtureModule module(at, groups, 0, slowListing ? 1000 : -1);
            module.set("MAVREL_FIXTURE_ROW", slowListing ? "listing" : "logins");
            const auto outcome = mavreltest::runTestInChild(true);
            if (outcome.exitCode == mavreltest::kNoPrivateMounts || outcome.output.find("[  SKIPPED ]") != std::string::npos)
                GTEST_SKIP() << outcome.output;
            EXPECT_EQ(outcome.exitCode, 0) << slowListing << outcome.output;
            EXPECT_NE(outcome.output.find("quitting during the gathering"), std::string::npos) << outcome.output;
            EXPECT_EQ(outcome.output.find("AddressSanitizer"), std::string::npos) << outcome.output;
            if (slowListing) {
                EXPECT_GT(module.calls('e'), 0) << "the gathering had not begun";
                EXPECT_LT(module.calls('e'), many) << "the quit waited for the whole listing";
            }
        }
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount needs root";
    const bool slowListing = std::string(std::getenv("MAVREL_FIXTURE_ROW")) == "listing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = QFile::encodeName(dir.path()).toStdString();
    ASSERT_NO_FATAL_FAILURE(useFixtureNames(at, "passwd: files\ngroup: files mavrelfix\n", slowListing ? 0 : 10 * many));
    ::umask(002);
    // The service asked before the scan, then what an application keeps besides: at the quit that is taken apart
    // after whatever the gathering makes, and before the service.
    EXPECT_TRUE(systemGroups().account(0));
    static const std::vector<std::string> kept(200000, std::string(40, 'x'));
    systemGroups().prepare();
    // Until the module has been called a few times, if it is: the gathering runs. The listing always calls it, and
    // where it never does the parent finds no call; logins are not asked, and where the quit lands in that row
    // decides nothing checked.
    const std::string calls = std::string(std::getenv("MAVREL_FIXTURE_FOLDER")) + "/module-calls";
    for (int waited = 0; waited < (slowListing ? 20000 : 2000) && FixtureModule::callsIn(calls, slowListing ? 'e' : 'i') < 3; ++waited)
        ::usleep(1000);
    std::printf("quitting during the gathering\n");
    std::fflush(stdout);
    std::exit(0);
}

// A directory that answers a group by its id but lists nothing, its module called for each login's groups in the
// C library's login: the rule asks it for the group it decides on, never for each listed account's login; and
// nsswitch.conf is read again once it changes.
TEST(OwnershipRule, ADirectoryIsAskedForTheGroupNotForEachLogin)
{
    if (!mavreltest::inChildTest()) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string at = QFile::encodeName(dir.path()).toStdString();
        const FixtureModule module(at, "quinn-lab:x:1015:bob\nlab:x:3000:alice,frank\n", 0, -1);
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = QFile::encodeName(dir.path()).toStdString();
    ASSERT_NO_FATAL_FAILURE(useFixtureNames(at, "passwd: files\ngroup: files\n"));
    const std::string calls = std::string(std::getenv("MAVREL_FIXTURE_FOLDER")) + "/module-calls";
    const auto names = mavrel::paths::testing::systemNames();
    EXPECT_TRUE(isPrivateGroup(1015, 1015, *names)) << "the directory asked while nsswitch.conf names no such source";

    struct Case {
        const char* nsswitch;
        bool quinnsPrivate; // bob holds quinn's group through the directory's entry
    };
    const Case cases[] = {
        {"passwd: files\ngroup: files mavrelfix\n", false},
        {"passwd: files\ngroup: mavrelfix files\n", false},
        {"passwd: files\ngroup: files\ninitgroups: files mavrelfix\n", false},
        {"passwd: files\ngroup: files\ninitgroups: mavrelfix [SUCCESS=continue] files\n", false},
        {"passwd: files\ngroup: files systemd\n", true},
        {"passwd: files\ngroup: compat\n", true},
    };
    for (const auto& c : cases) {
        // Written in place: the file bound over nsswitch.conf stays the one seen there.
        {
            std::ofstream out(at + "/nsswitch.conf", std::ios::trunc);
            out << c.nsswitch;
        }
        const long before = FixtureModule::callsIn(calls, 'g');
        EXPECT_EQ(isPrivateGroup(1015, 1015, *names), c.quinnsPrivate) << c.nsswitch;
        EXPECT_TRUE(isPrivateGroup(1000, 1000, *names)) << c.nsswitch;
        EXPECT_FALSE(isPrivateGroup(1005, 1005, *names)) << c.nsswitch;
        EXPECT_LE(FixtureModule::callsIn(calls, 'g') - before, 12) << c.nsswitch;
    }
    EXPECT_EQ(FixtureModule::callsIn(calls, 'i'), 0) << "a login's groups asked of the directory";
}

} // namespace name_service_tests
