// The tasks the system still lets the daemon start, as its control groups tell them.
#include "mavrel/routes/TaskLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace mavrel::routes;

namespace {

TEST(TaskLimit, TheTaskGroupIsThePidsHierarchysWhereItHasOneElseTheUnifiedOne)
{
    struct Case {
        const char* what;
        const char* procCgroup;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"unified only (a service)", "0::/system.slice/mavrel-daemon.service\n", "system.slice/mavrel-daemon.service"},
        {"unified, at its root", "0::/\n", ""},
        {"hybrid: pids on a hierarchy of its own",
         "9:name=systemd:/system.slice/d.service\n8:pids:/system.slice/d.service\n4:memory:/x\n0::/system.slice/d.service\n",
         "pids/system.slice/d.service"},
        {"v1 pids at its root", "8:pids:/\n1:cpu:/\n0::/\n", "pids"},
        {"pids mounted with other controllers", "3:cpu,pids,memory:/a/b\n", "pids/a/b"},
        {"a controller named like pids is not it", "3:pidsx:/a\n0::/b\n", "b"},
        {"a name=systemd line alone", "1:name=systemd:/a\n", std::nullopt},
        {"a group outside the namespace", "0::/../../user.slice\n", std::nullopt},
        {"no line ends in a newline", "0::/a.service", "a.service"},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taskGroupFolder(c.procCgroup), c.folder) << c.what;
}

TEST(TaskLimit, CountsOfCgroupFilesAndOfThreads)
{
    const std::pair<const char*, std::optional<long long>> counts[] = {
        {"24\n", 24}, {"0\n", 0}, {"max\n", std::nullopt}, {"", std::nullopt}, {"12x\n", std::nullopt}, {"-1\n", std::nullopt},
        {"-00\n", std::nullopt}, {"-0", std::nullopt}, {"+5\n", std::nullopt}, {" 7 \n", 7},
    };
    for (const auto& [text, count] : counts)
        EXPECT_EQ(cgroupCount(text), count) << text;
    EXPECT_EQ(statusThreads("Name:\tMavrelDaemon\nTgid:\t812\nThreads:\t7\nSigQ:\t0/63422\n"), 7);
    EXPECT_EQ(statusThreads("Name:\tMavrelDaemon\nThreadsX:\t7\n"), std::nullopt);
}

// A control group tree and the process's own files in a temporary folder.
struct TaskTree {
    QTemporaryDir dir;
    void write(const QString& relative, const QByteArray& text)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Written in place, as the kernel changes a cgroup file: a reader that keeps it open sees the new text.
    std::unique_ptr<TaskRoom> room()
    {
        return std::make_unique<TaskRoom>(dir.filePath(QStringLiteral("self")).toStdString(), dir.filePath(QStringLiteral("cg")).toStdString());
    }
    std::optional<long long> left() { return room()->left(); }
};

TEST(TaskLimit, TheTasksLeftAreTheLeastRoomOfTheGroupAndThoseAboveIt)
{
    struct Case {
        const char* what;
        QByteArray procCgroup;
        std::map<QString, QByteArray> files; // below the cgroup root
        std::optional<long long> left;
    };
    const QByteArray service = "0::/system.slice/d.service\n";
    const Case cases[] = {
        {"the service's cap less its tasks", service, {{"system.slice/d.service/pids.max", "30\n"}, {"system.slice/d.service/pids.current", "6\n"}}, 24},
        {"no cap anywhere", service, {{"system.slice/d.service/pids.max", "max\n"}, {"system.slice/d.service/pids.current", "6\n"}}, std::nullopt},
        {"a slice above with less room",
         service,
         {{"system.slice/d.service/pids.max", "30\n"}, {"system.slice/d.service/pids.current", "6\n"},
          {"system.slice/pids.max", "100\n"}, {"system.slice/pids.current", "95\n"}},
         5},
        {"the group itself with less room than the slice above",
         service,
         {{"system.slice/d.service/pids.max", "30\n"}, {"system.slice/d.service/pids.current", "6\n"},
          {"system.slice/pids.max", "1000\n"}, {"system.slice/pids.current", "100\n"}},
         24},
        {"a slice above capped alone", service, {{"system.slice/pids.max", "50\n"}, {"system.slice/pids.current", "20\n"}}, 30},
        {"no count of the group's tasks: the process's threads", service, {{"system.slice/d.service/pids.max", "30\n"}}, 25},
        {"more tasks than the cap", service, {{"system.slice/d.service/pids.max", "30\n"}, {"system.slice/d.service/pids.current", "31\n"}}, 0},
        {"the pids hierarchy of cgroup v1", "8:pids:/system.slice/d.service\n0::/\n",
         {{"pids/system.slice/d.service/pids.max", "40\n"}, {"pids/system.slice/d.service/pids.current", "4\n"},
          {"system.slice/d.service/pids.max", "10\n"}},
         36},
    };
    for (const Case& c : cases) {
        TaskTree tree;
        ASSERT_TRUE(tree.dir.isValid());
        tree.write(QStringLiteral("self/cgroup"), c.procCgroup);
        tree.write(QStringLiteral("self/status"), "Name:\tMavrelDaemon\nThreads:\t5\n");
        for (const auto& [path, text] : c.files)
            tree.write(QStringLiteral("cg/") + path, text);
        EXPECT_EQ(tree.left(), c.left) << c.what;
    }
}

// One reader kept for the process's life sees each change of its groups at its next reading: a cap set or lowered
// while it runs, a group above that gets a cap later, the process moved to another group.
TEST(TaskLimit, TheRoomIsReadAgainAtEachReading)
{
    struct Step {
        const char* what;
        std::map<QString, QByteArray> files; // written before the reading
        std::optional<long long> left;
    };
    const Step steps[] = {
        {"no cap yet", {{"self/cgroup", "0::/system.slice/d.service\n"}, {"cg/system.slice/d.service/pids.max", "max\n"}, {"cg/system.slice/d.service/pids.current", "6\n"}}, std::nullopt},
        {"a cap set", {{"cg/system.slice/d.service/pids.max", "30\n"}}, 24},
        {"more tasks in the group", {{"cg/system.slice/d.service/pids.current", "10\n"}}, 20},
        {"the cap lowered", {{"cg/system.slice/d.service/pids.max", "12\n"}}, 2},
        {"a slice above capped later, with less room", {{"cg/system.slice/pids.max", "41\n"}, {"cg/system.slice/pids.current", "40\n"}}, 1},
        {"the slice's cap raised", {{"cg/system.slice/pids.max", "1000\n"}}, 2},
        {"moved to another group", {{"cg/other.service/pids.max", "50\n"}, {"cg/other.service/pids.current", "8\n"}, {"self/cgroup", "0::/other.service\n"}}, 42},
        {"the cap of the group left behind no longer counts", {{"cg/system.slice/d.service/pids.max", "0\n"}}, 42},
    };
    TaskTree tree;
    ASSERT_TRUE(tree.dir.isValid());
    tree.write(QStringLiteral("self/status"), "Name:\tMavrelDaemon\nThreads:\t5\n");
    std::unique_ptr<TaskRoom> room;
    for (const Step& step : steps) {
        for (const auto& [path, text] : step.files)
            tree.write(path, text);
        if (!room)
            room = tree.room();
        EXPECT_EQ(room->left(), step.left) << step.what;
    }
}

// The descriptors this process holds.
std::size_t openDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The files stay open between readings and are read in place: a reading opens none more, and a move to another
// group closes the files of the groups left behind.
TEST(TaskLimit, TheRoomHoldsTheSameDescriptorsThroughReadingsAndMoves)
{
    TaskTree tree;
    ASSERT_TRUE(tree.dir.isValid());
    tree.write(QStringLiteral("self/status"), "Name:\tMavrelDaemon\nThreads:\t5\n");
    for (const char* group : {"a.slice/a.service", "b.slice/b.service"}) {
        for (const char* level : {"", "/.."}) {
            const QString dir = QStringLiteral("cg/") + QLatin1String(group) + QLatin1String(level);
            tree.write(QDir::cleanPath(dir + QStringLiteral("/pids.max")), "100\n");
            tree.write(QDir::cleanPath(dir + QStringLiteral("/pids.current")), "10\n");
        }
    }
    tree.write(QStringLiteral("self/cgroup"), "0::/a.slice/a.service\n");
    const auto room = tree.room();
    ASSERT_EQ(room->left(), 90);
    const std::size_t held = openDescriptors();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(room->left(), 90);
    EXPECT_EQ(openDescriptors(), held) << "after 50 readings";
    for (int i = 0; i < 20; ++i) {
        tree.write(QStringLiteral("self/cgroup"), i % 2 == 0 ? "0::/b.slice/b.service\n" : "0::/a.slice/a.service\n");
        ASSERT_EQ(room->left(), 90);
    }
    EXPECT_EQ(openDescriptors(), held) << "after 20 moves between groups";
}

// A group's file that could not be read (its controller went, and came back) is opened again at the next reading,
// not read through the descriptor that failed.
TEST(TaskLimit, AGroupsFileThatFailedToReadIsOpenedAgain)
{
    TaskTree tree;
    ASSERT_TRUE(tree.dir.isValid());
    tree.write(QStringLiteral("self/status"), "Name:\tMavrelDaemon\nThreads:\t5\n");
    tree.write(QStringLiteral("self/cgroup"), "0::/d.service\n");
    tree.write(QStringLiteral("cg/d.service/pids.current"), "6\n");
    // A folder opens but reads nothing (EISDIR), as a descriptor on a file gone with its controller reads nothing.
    const QString max = tree.dir.filePath(QStringLiteral("cg/d.service/pids.max"));
    ASSERT_TRUE(QDir().mkpath(max));
    const auto room = tree.room();
    EXPECT_EQ(room->left(), std::nullopt);
    ASSERT_TRUE(QDir(max).removeRecursively());
    tree.write(QStringLiteral("cg/d.service/pids.max"), "30\n");
    EXPECT_EQ(room->left(), 24);
    EXPECT_EQ(room->left(), 24);
}

} // namespace
