// The daemon program under attack: every test runs the real binary on a temporary socket.
#include "DaemonProcess.h"

#include "mavrel/PropertyList.h"
#include "mavrel/routes/Channel.h"
#include "tolvane/CodableDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tolvane::Json;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QByteArray jsonList(const QStringList& paths)
{
    Json j = Json::array();
    for (const QString& p : paths)
        j.push_back(p.toStdString());
    return QByteArray::fromStdString(j.dump());
}

class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        ::chmod(QFile::encodeName(tmp_.path()).constData(), 0755);
        root_ = QFileInfo(tmp_.path()).canonicalFilePath();
    }
    DaemonProcess& start(QStringList extra = {QStringLiteral("--authority"), QStringLiteral("deny")})
    {
        daemon_ = std::make_unique<DaemonProcess>(root_, extra);
        EXPECT_TRUE(daemon_->started()) << daemon_->log().constData();
        return *daemon_;
    }
    QString path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    std::vector<bool> deleteFiles(const QStringList& paths, std::optional<uid_t> uid = std::nullopt)
    {
        const ClientResult r = daemon_->call(QStringLiteral("deleteFiles"), jsonList(paths), uid);
        EXPECT_EQ(r.status, 0) << r.out.constData();
        if (r.status != 0)
            return {};
        return Json::parse(r.out.toStdString()).get<std::vector<bool>>();
    }

    QTemporaryDir tmp_;
    QString root_;
    std::unique_ptr<DaemonProcess> daemon_;
};

// ---------------- admission and framing ----------------

TEST_F(DaemonTest, AnswersPingAndNamesUnknownRoutes)
{
    auto& d = start();
    const auto r = d.call(QStringLiteral("ping"), "\"\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\"Received\"");
    const auto unknown = d.call(QStringLiteral("Ping"), "\"x\"");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.out.contains("unknown route"));
    EXPECT_TRUE(d.log().contains("Daemon received ping: \n")) << d.log().constData();
}

TEST_F(DaemonTest, RefusesAClientThatIsNotTheApplication)
{
    auto& d = start();
    mavrel::routes::RouteClient stranger(d.socketPath(), mavrel::routes::ServerRequirement{::geteuid(), {}});
    try {
        stranger.call(mavrel::routes::Routes::deleteFiles, std::vector<QString>{path(QStringLiteral("x"))});
        FAIL() << "a stranger was served";
    } catch (const mavrel::routes::RouteError& e) {
        EXPECT_EQ(e.kind(), mavrel::routes::RouteError::Kind::connectionLost);
    }
    EXPECT_TRUE(d.log().contains("Connection refused")) << d.log().constData();
    EXPECT_EQ(d.call(QStringLiteral("ping"), "\"still here\"").out, "\"Received\"");
}

TEST_F(DaemonTest, HostileFramesCloseOnlyTheirOwnConnection)
{
    auto& d = start();
    for (const char* kind : {"oversized", "zero", "badjson", "notobject", "deep", "badutf8", "noroute", "truncated"}) {
        const auto r = d.client({QStringLiteral("raw"), QString::fromLatin1(kind)});
        EXPECT_EQ(r.out, "closed ok") << kind;
    }
    EXPECT_EQ(d.call(QStringLiteral("ping"), "\"after\"").out, "\"Received\"");
}

TEST_F(DaemonTest, MessageOfTheWrongTypeIsAnErrorNotACrash)
{
    auto& d = start();
    const auto r = d.call(QStringLiteral("deleteFiles"), "{\"a\":1}");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "\"yes\"").status, 1);
    EXPECT_EQ(d.call(QStringLiteral("ping"), "\"x\"").out, "\"Received\"");
}

// ---------------- deleteFiles ----------------

TEST_F(DaemonTest, DeleteFilesAnswersEachPathInOrder)
{
    auto& d = start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("a")), "a"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("c/inner/deep")), "c"));
    EXPECT_EQ(deleteFiles({path(QStringLiteral("a")), path(QStringLiteral("missing")), path(QStringLiteral("c"))}),
              (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(exists(path(QStringLiteral("a"))));
    EXPECT_FALSE(exists(path(QStringLiteral("c"))));
    const QByteArray log = d.log();
    EXPECT_EQ(log.count("Deleting file: "), 3);
    EXPECT_EQ(log.count("Failed to delete "), 1);
    EXPECT_EQ(deleteFiles({}), std::vector<bool>{});
}

TEST_F(DaemonTest, DeleteFilesRefusesPathsThatAreNotAbsoluteAndNormalised)
{
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("keep/file")), "k"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("x"))));
    const QStringList refused = {
        QStringLiteral("/"), QStringLiteral("/tmp"), QStringLiteral("/etc"), QStringLiteral("relative/path"), QString(),
        path(QStringLiteral("x/../keep")), path(QStringLiteral("x/./../keep/file")), path(QStringLiteral("keep/")),
        root_ + QStringLiteral("//keep"),
    };
    const auto results = deleteFiles(refused);
    ASSERT_EQ(results.size(), static_cast<size_t>(refused.size()));
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_FALSE(results[static_cast<size_t>(i)]) << refused[i].toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("keep/file"))), "k");
}

TEST_F(DaemonTest, DeleteFilesNeverFollowsSymbolicLinks)
{
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/precious")), "p"));
    const QString outside = path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tree"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("via"))));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path(QStringLiteral("tree/link"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path(QStringLiteral("via/dir"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path(QStringLiteral("lonelink"))).constData()), 0);

    // A link inside a folder is removed as itself; a path through a link is refused; a link named directly goes.
    EXPECT_EQ(deleteFiles({path(QStringLiteral("tree")), path(QStringLiteral("via/dir/precious")), path(QStringLiteral("lonelink"))}),
              (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(exists(path(QStringLiteral("tree"))));
    EXPECT_FALSE(exists(path(QStringLiteral("lonelink"))));
    EXPECT_EQ(readFile(path(QStringLiteral("outside/precious"))), "p");
}

TEST_F(DaemonTest, DeleteFilesRemovesHardLinksWithoutTouchingTheirTarget)
{
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/precious")), "p"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tree"))));
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("outside/precious"))).constData(),
                     QFile::encodeName(path(QStringLiteral("tree/hard"))).constData()),
              0);
    EXPECT_EQ(deleteFiles({path(QStringLiteral("tree"))}), std::vector<bool>{true});
    EXPECT_EQ(readFile(path(QStringLiteral("outside/precious"))), "p");
}

TEST_F(DaemonTest, DeleteFilesNeverCrossesIntoAnotherMount)
{
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/precious")), "p"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("tree/own")), "o"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tree/mnt"))));
    const QByteArray target = QFile::encodeName(path(QStringLiteral("tree/mnt")));
    if (::mount(QFile::encodeName(path(QStringLiteral("outside"))).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need root: " << std::strerror(errno);
    const auto results = deleteFiles({path(QStringLiteral("tree/mnt")), path(QStringLiteral("tree"))});
    ::umount2(target.constData(), MNT_DETACH);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(readFile(path(QStringLiteral("outside/precious"))), "p");
}

TEST_F(DaemonTest, DeleteFilesSurvivesAFolderSwappedForALinkDuringTheWalk)
{
    start();
    const QString outside = path(QStringLiteral("outside"));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(writeFile(outside + QStringLiteral("/f%1").arg(i), "p"));
    const QByteArray outsideNative = QFile::encodeName(outside);
    constexpr int folders = 16;
    for (int round = 0; round < 20; ++round) {
        const QString tree = path(QStringLiteral("tree"));
        for (int d = 0; d < folders; ++d)
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE(writeFile(tree + QStringLiteral("/sub%1/f%2").arg(d).arg(i), "t"));
        for (int d = 0; d < folders; ++d)
            ASSERT_EQ(::symlink(outsideNative.constData(), QFile::encodeName(tree + QStringLiteral("/link%1").arg(d)).constData()), 0);
        std::atomic<bool> stop{false};
        // Each folder keeps trading places with a link to the outside folder (one atomic exchange at a time):
        // whatever the walk checked a moment ago may be the other one when it opens it.
        std::thread swapper([&] {
            std::vector<std::pair<QByteArray, QByteArray>> names;
            for (int d = 0; d < folders; ++d)
                names.emplace_back(QFile::encodeName(tree + QStringLiteral("/sub%1").arg(d)), QFile::encodeName(tree + QStringLiteral("/link%1").arg(d)));
            while (!stop)
                for (const auto& [a, b] : names)
                    ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
        });
        deleteFiles({tree});
        stop = true;
        swapper.join();
        for (int d = 0; d < folders; ++d)
            for (const char* name : {"sub", "link"})
                ::unlink(QFile::encodeName(tree + QStringLiteral("/%1%2").arg(QLatin1String(name)).arg(d)).constData());
        QDir(tree).removeRecursively();
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(readFile(outside + QStringLiteral("/f%1").arg(i)), "p") << i;
}

TEST_F(DaemonTest, DeleteFilesActsWithTheCallersOwnRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    auto& d = start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("rootonly/file")), "r"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/theirs/file")), "t"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/notes")), "n"));
    for (const char* p : {"home", "home/theirs", "home/theirs/file"})
        ASSERT_EQ(::chown(QFile::encodeName(path(QString::fromLatin1(p))).constData(), nobodyUid, nobodyUid), 0);
    if (d.call(QStringLiteral("ping"), "\"x\"", nobodyUid).status != 0)
        GTEST_SKIP() << "the test client cannot run as another user here";
    // A root-owned file in their own folder may go (they can unlink it); nothing in root's folders may.
    EXPECT_EQ(deleteFiles({path(QStringLiteral("rootonly/file")), path(QStringLiteral("rootonly")), path(QStringLiteral("home/theirs")),
                           path(QStringLiteral("home/notes")), path(QStringLiteral("home"))},
                          nobodyUid),
              (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(readFile(path(QStringLiteral("rootonly/file"))), "r");
    EXPECT_FALSE(exists(path(QStringLiteral("home/theirs"))));
    EXPECT_TRUE(exists(path(QStringLiteral("home"))));
}

TEST_F(DaemonTest, DeleteFilesInRootOnlyAreasNeedsAuthorisation)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("var/log/old.log")), "l"));
    {
        auto& d = start();
        EXPECT_EQ(deleteFiles({path(QStringLiteral("var/log/old.log"))}), std::vector<bool>{false});
        EXPECT_TRUE(d.log().contains("Refused deleteFiles")) << d.log().constData();
        EXPECT_TRUE(exists(path(QStringLiteral("var/log/old.log"))));
    }
    start({QStringLiteral("--authority"), QStringLiteral("allow")});
    EXPECT_EQ(deleteFiles({path(QStringLiteral("var/log/old.log"))}), std::vector<bool>{true});
    EXPECT_FALSE(exists(path(QStringLiteral("var/log/old.log"))));
}

// ---------------- TRIM ----------------

TEST_F(DaemonTest, TrimIsSwitchedOnlyWhenAuthorised)
{
    {
        auto& d = start();
        EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "true").out, "false");
        EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "false");
    }
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});
    EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "true").out, "true");
    EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "true");
    EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "false").out, "true");
    EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "false");
}

// ---------------- launch items ----------------

const QByteArray jobPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>Label</key><string>org.example.job</string>
<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>
<key>RunAtLoad</key><true/>
</dict></plist>
)";

QByteArray fileUrl(const QString& path)
{
    return QByteArray("\"") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "\"";
}

TEST_F(DaemonTest, SystemLaunchItemIsRewrittenBothWays)
{
    const QString job = path(QStringLiteral("Library/LaunchDaemons/org.example.job.plist"));
    ASSERT_TRUE(writeFile(job, jobPlist));
    ::chmod(QFile::encodeName(job).constData(), 0640);
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});

    ASSERT_EQ(d.call(QStringLiteral("disableLaunchItem"), fileUrl(job)).status, 0);
    auto disabled = mavrel::PropertyList::load(job);
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->at(QStringLiteral("Disabled")), mavrel::PlistValue(true));
    EXPECT_EQ(disabled->at(QStringLiteral("RunAtLoad")), mavrel::PlistValue(false));
    const auto* keepAlive = disabled->at(QStringLiteral("KeepAlive")).dictionary();
    ASSERT_TRUE(keepAlive);
    EXPECT_TRUE(keepAlive->count(QStringLiteral("SuccessfulExitBackup")));
    EXPECT_FALSE(keepAlive->count(QStringLiteral("SuccessfulExit")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(job).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_EQ(d.call(QStringLiteral("enableLaunchItem"), fileUrl(job)).status, 0);
    auto enabled = mavrel::PropertyList::load(job);
    ASSERT_TRUE(enabled);
    EXPECT_EQ(enabled->at(QStringLiteral("Disabled")), mavrel::PlistValue(false));
    EXPECT_TRUE(enabled->at(QStringLiteral("KeepAlive")).dictionary()->count(QStringLiteral("SuccessfulExit")));
}

TEST_F(DaemonTest, LaunchItemRequestsOutsideTheRulesFailAndTouchNothing)
{
    const QString folder = path(QStringLiteral("Library/LaunchDaemons"));
    const QString job = folder + QStringLiteral("/org.example.job.plist");
    ASSERT_TRUE(writeFile(job, jobPlist));
    ASSERT_TRUE(writeFile(path(QStringLiteral("etc/other.plist")), jobPlist));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/broken.plist"), "not a property list"));
    ASSERT_EQ(::symlink(QFile::encodeName(job).constData(), QFile::encodeName(folder + QStringLiteral("/link.plist")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Library/LaunchAgents"))));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("etc"))).constData(),
                        QFile::encodeName(path(QStringLiteral("Library/LaunchAgents/sub"))).constData()),
              0);

    {
        auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});
        const QList<QByteArray> refused = {
            fileUrl(folder + QStringLiteral("/link.plist")),
            fileUrl(path(QStringLiteral("etc/other.plist"))),
            fileUrl(path(QStringLiteral("Library/LaunchAgents/sub/other.plist"))),
            fileUrl(folder + QStringLiteral("/../../etc/other.plist")),
            "\"http://example.org/org.example.job.plist\"",
            fileUrl(folder + QStringLiteral("/broken.plist")),
            fileUrl(folder + QStringLiteral("/missing.plist")),
        };
        for (const QByteArray& url : refused)
            EXPECT_EQ(d.call(QStringLiteral("disableLaunchItem"), url).status, 1) << url.constData();
    }
    auto& d = start();
    EXPECT_EQ(d.call(QStringLiteral("disableLaunchItem"), fileUrl(job)).status, 1);

    EXPECT_EQ(readFile(job), jobPlist);
    EXPECT_EQ(readFile(path(QStringLiteral("etc/other.plist"))), jobPlist);
    EXPECT_EQ(readFile(folder + QStringLiteral("/broken.plist")), "not a property list");
}

// ---------------- former versions ----------------

TEST_F(DaemonTest, LegacyRemovalWithNothingLeftOnlySaysSo)
{
    auto& d = start();
    EXPECT_EQ(d.call(QStringLiteral("uninstallLegacyFiles")).out, "null");
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Uninstalling Legacy monitor...\n"));
    EXPECT_TRUE(log.contains("Nothing to uninstall \xE2\x80\x94 all target files are missing.\n"));
    EXPECT_FALSE(log.contains("Deleted: "));
}

pid_t namedSleeper(const char* name)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, name);
        ::pause();
        ::_exit(0);
    }
    return pid;
}

TEST_F(DaemonTest, LegacyRemovalKillsOnlyTheExactProcessAndDeletesWithoutFollowingLinks)
{
    const QString helperJob = path(QStringLiteral("Library/LaunchDaemons/org.tolvane.MavrelHelper.plist"));
    ASSERT_TRUE(writeFile(helperJob, jobPlist));
    ASSERT_TRUE(writeFile(path(QStringLiteral("elsewhere/precious")), "p"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Library/Application Support/Mavrel"))));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(path(QStringLiteral("Library/Application Support/Mavrel/MavrelDaemon"))).constData()),
              0);
    const pid_t monitor = namedSleeper("Mavrel Monitor");
    const pid_t lookalike = namedSleeper("Mavrel Monitorx");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    auto& d = start();
    EXPECT_EQ(d.call(QStringLiteral("uninstallLegacyFiles")).out, "null");

    int status = 0;
    EXPECT_EQ(::waitpid(monitor, &status, 0), monitor);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(::waitpid(lookalike, &status, WNOHANG), 0) << "a process with another name was hit";
    ::kill(lookalike, SIGKILL);
    ::waitpid(lookalike, &status, 0);

    EXPECT_FALSE(exists(helperJob));
    EXPECT_FALSE(exists(path(QStringLiteral("Library/Application Support/Mavrel/MavrelDaemon"))));
    EXPECT_EQ(readFile(path(QStringLiteral("elsewhere/precious"))), "p");
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Killed Mavrel Monitor with pid " + QByteArray::number(monitor))) << log.constData();
    EXPECT_EQ(log.count("Deleted: "), 2);
    EXPECT_EQ(log.count("Failed to delete "), 4);
}

// ---------------- the rest of the table ----------------

TEST_F(DaemonTest, TestStreamSendsFiveNumberedUpdatesThenEnds)
{
    auto& d = start();
    const auto r = d.client({QStringLiteral("stream")});
    EXPECT_EQ(r.out, "Update number 0\nUpdate number 1\nUpdate number 2\nUpdate number 3\nUpdate number 4\nend");
}

TEST_F(DaemonTest, RegistryAndSmartReadsRefuseWhatIsNotThere)
{
    auto& d = start();
    const auto props = d.call(QStringLiteral("ioPropertiesForPath"), "\"IOService:/no/such/entry\"");
    ASSERT_EQ(props.status, 0);
    EXPECT_TRUE(Json::parse(props.out.toStdString()).get<tolvane::CodableDictionary>().dict.empty());
    EXPECT_EQ(d.call(QStringLiteral("ioPropertiesAllMatchingClass"), "\"NoSuchClass\"").out, "[]");

    auto smart = [&](const char* disk, const char* command) {
        const auto r = d.call(QStringLiteral("smartRead"), QByteArray("{\"disk\":\"") + disk + "\",\"command\":\"" + command + "\"}");
        return r.status == 0 ? Json::parse(r.out.toStdString()).at("errorCode").get<int>() : -1;
    };
    EXPECT_EQ(smart("../sda", "ataIdentify"), EINVAL);
    EXPECT_EQ(smart("sda1", "ataIdentify"), EINVAL);
    EXPECT_EQ(smart("sda", "ataWriteLog"), EINVAL);
    EXPECT_EQ(smart("sdzz", "ataIdentify"), ENOENT); // the moved root has no devices
}

// ---------------- memory watchdog ----------------

TEST_F(DaemonTest, WatchdogEndsTheDaemonWithStatus137AboveItsLimit)
{
    auto& d = start({QStringLiteral("--memory-limit-mb"), QStringLiteral("1"), QStringLiteral("--memory-interval"), QStringLiteral("0.2")});
    const auto status = d.waitForExit(10000);
    ASSERT_TRUE(status.has_value()) << "the daemon kept running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 137);
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Memory quota exceeded: ") && log.contains(" MB used. Terminating.")) << log.constData();
}

} // namespace
