// The daemon program under attack: every test runs the real binary on a temporary socket.
#include "DaemonProcess.h"
#include "OwnershipSupport.h"

#include "mavrel/daemon/FileRemoval.h"
#include "mavrel/daemonclient/DaemonClient.h"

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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using tolvane::Json;

namespace {

// Creates missing parent folders first, so callers can name files deep in an empty test root. An
// existing file is truncated and rewritten at the same path, which lets a test replace "max\n"
// with "12\n" while the daemon runs and leave no old bytes behind. A folder that could not be made
// shows as a failed open, hence false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, the same as an empty file. The tests
// therefore put at least one letter into files that must survive: comparing with "p" then proves
// both that the file is still there and that its content is untouched.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks at the entry itself with lstat, so a symbolic link counts as existing whatever it points
// to, even nothing. The link tests rely on this: they must tell a removed link from one whose
// target has gone. An lstat that fails for another reason also counts as absent.
bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// `p` given to `owner`:`owner` with `mode`.
bool give(const QString& p, uid_t owner, mode_t mode)
{
    // The mode is set with chmod and not at creation, so the umask takes nothing away from values
    // such as 0777 or 01777. Handing a file to another account needs root, so tests using this
    // helper skip themselves first when they run unprivileged.
    const QByteArray native = QFile::encodeName(p);
    return ::chown(native.constData(), owner, owner) == 0 && ::chmod(native.constData(), mode) == 0;
}

// Builds the request payload for deleteFiles. It starts from an explicit array, so an empty list
// is sent as [] and still counts as a list of paths. The order is kept, because the answers are
// matched to the paths by position.
QByteArray jsonList(const QStringList& paths)
{
    Json j = Json::array();
    for (const QString& p : paths)
        j.push_back(p.toStdString());
    return QByteArray::fromStdString(j.dump());
}

// Gives each test an empty folder that serves as the daemon's system root, and at most one current
// daemon in it. A test calls start() itself, since many must lay out files, mounts or state before
// the daemon runs; path() and deleteFiles() then work on that root and that daemon.
class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() == 0 && !DaemonProcess::sandboxAvailable())
            GTEST_SKIP() << "a root daemon runs only in a private mount namespace, which this machine does not allow "
                            "(unshare(CLONE_NEWNS) refused); run as an unprivileged user or where namespaces are allowed";
        // The folder is opened to 0755 right after this check. QTemporaryDir creates it for its
        // owner alone, and a request made as another user has to pass through it to reach the
        // files the test gave that user.
        ASSERT_TRUE(tmp_.isValid());
        ::chmod(QFile::encodeName(tmp_.path()).constData(), 0755);
        // The canonical form matters because the daemon refuses paths that pass through a symbolic
        // link. Were the system's temporary folder reached through one, the paths built from root_
        // would be refused for that reason and not for the one under test.
        root_ = QFileInfo(tmp_.path()).canonicalFilePath();
    }
    // Options passed in replace the default ones, so a test giving only "--systemd-state" starts a
    // daemon with no "--authority" at all. A second call builds the new daemon before the old one
    // is destroyed, which works because each listens in a folder of its own. References from an
    // earlier call dangle afterwards; tests with two daemons keep the first reference in an inner
    // block.
    DaemonProcess& start(QStringList extra = {QStringLiteral("--authority"), QStringLiteral("deny")})
    {
        daemon_ = std::make_unique<DaemonProcess>(root_, extra);
        EXPECT_TRUE(daemon_->started()) << daemon_->log().constData();
        return *daemon_;
    }
    QString path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    // Sends one request through the test client and returns one answer per path, in request order.
    // When the call itself fails, the failure is recorded here and an empty vector comes back, so
    // check the size before indexing into the result. The daemon must have been started before.
    std::vector<bool> deleteFiles(const QStringList& paths, std::optional<uid_t> uid = std::nullopt)
    {
        const ClientResult r = daemon_->call(QStringLiteral("deleteFiles"), jsonList(paths), uid);
        EXPECT_EQ(r.status, 0) << r.out.constData();
        if (r.status != 0)
            return {};
        return Json::parse(r.out.toStdString()).get<std::vector<bool>>();
    }

    // The order of these members matters at teardown: they are destroyed from last to first, so
    // the daemon is gone before the folder it works in is deleted.
    QTemporaryDir tmp_;
    QString root_;
    std::unique_ptr<DaemonProcess> daemon_;
};

// ---------------- admission and framing ----------------

TEST_F(DaemonTest, AnswersPingAndNamesUnknownRoutes)
{
    auto& d = start();
    // The payload is JSON text, so the inner quotes belong to it: this sends an empty string,
    // which is why the log line expected below has nothing between "ping: " and the newline.
    // Expected client output is written without the newline the client prints last.
    const auto r = d.call(QStringLiteral("ping"), "\"\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\"Received\"");
    // Route names are compared exactly: a capital P is enough to make the route unknown. The
    // refusal comes back as an error reply, which the client turns into exit status 1.
    const auto unknown = d.call(QStringLiteral("Ping"), "\"x\"");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.out.contains("unknown route"));
    EXPECT_TRUE(d.log().contains("Daemon received ping: \n")) << d.log().constData();
}

// The room its control groups leave is read at each connection, not at the start: a cap set or lowered while the
// daemon runs (a service's TasksMax changed, a pids.max written) holds from the next connection on. A connection
// is looked at while two tasks are left: its own thread, and one besides.
TEST_F(DaemonTest, ATaskCapChangedWhileTheDaemonRunsHoldsFromTheNextConnection)
{
    // The control group files are plain files below the test root, so the counts stay as written
    // however many tasks the daemon really has. The group named in proc/self/cgroup leads to
    // system.slice/d.service, and the slice above it is looked at too.
    const QString service = QStringLiteral("sys/fs/cgroup/system.slice/d.service/"), slice = QStringLiteral("sys/fs/cgroup/system.slice/");
    ASSERT_TRUE(writeFile(path(QStringLiteral("proc/self/cgroup")), "0::/system.slice/d.service\n"));
    ASSERT_TRUE(writeFile(path(service + QStringLiteral("pids.max")), "max\n"));
    ASSERT_TRUE(writeFile(path(service + QStringLiteral("pids.current")), "10\n"));
    // The slice gets a current count but no pids.max yet. The first step expects an answer all the
    // same, so a missing cap file must count as no cap.
    ASSERT_TRUE(writeFile(path(slice + QStringLiteral("pids.current")), "40\n"));
    auto& d = start();
    struct Step {
        const char* what;
        QString file;
        QByteArray text;
        bool answered;
    };
    // Room is cap minus current count, and the smallest room on the way up decides. With 10 tasks
    // in the service, a cap of 12 leaves 2 and is answered, while 11 leaves 1 and is refused. With
    // 40 in the slice, a cap of 41 leaves 1 and is refused although the service itself, then
    // capped at 100, has room for 90.
    const Step steps[] = {
        {"no cap", {}, {}, true},
        {"the service's cap leaves two", service + QStringLiteral("pids.max"), "12\n", true},
        {"the service's cap leaves one", service + QStringLiteral("pids.max"), "11\n", false},
        {"the service's cap raised", service + QStringLiteral("pids.max"), "100\n", true},
        {"a slice above capped, with one left", slice + QStringLiteral("pids.max"), "41\n", false},
        {"the slice's cap raised", slice + QStringLiteral("pids.max"), "max\n", true},
    };
    // The steps build on each other, as a file written in one stays for the next: the slice steps
    // need the service's cap of 100 from the step before, or the service would still be refusing.
    // Each call runs a new client process and so makes a new connection, which is the moment the
    // caps are read.
    for (const Step& step : steps) {
        if (!step.file.isEmpty()) {
            ASSERT_TRUE(writeFile(path(step.file), step.text)) << step.what;
        }
        const auto r = d.call(QStringLiteral("ping"), "\"\"");
        EXPECT_EQ(r.status == 0, step.answered) << step.what << ": " << r.out.constData() << "\n" << d.log().constData();
    }
    // Two of the steps are refused, each with room for one task, so the message must appear
    // exactly twice. A step added with another remaining count would log another number and not be
    // counted here.
    EXPECT_EQ(d.log().count("Connection refused for uid " + QByteArray::number(::geteuid()) + ": the service may start only 1 more task"), 2)
        << d.log().constData();
}

// The development recipe: the daemon started by hand on a socket of its own, the application told that socket
// and the daemon's program. Told nothing, the client accepts only the installed daemon.
TEST_F(DaemonTest, AClientToldTheDaemonsProgramReachesADaemonStartedByHand)
{
    using mavrel::daemonclient::DaemonClient;
    // The client objects below live in the test process itself and not in the test client program,
    // so this very executable has to be named to the daemon as the application; otherwise the
    // daemon would turn both of them away.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("deny"), QStringLiteral("--application"), self});
    const QString program = QStringLiteral(MAVREL_DAEMON_BINARY);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &st), 0);
    ASSERT_FALSE(DaemonClient::untrustedDaemonExecutable(program, st.st_uid)) << "the build's daemon is writable by others";
    DaemonClient told(QStringLiteral("test"), DaemonClient::optionsFor(d.socketPath(), program, st.st_uid));
    EXPECT_NO_THROW(told.ping()) << d.log().constData();

    // Same socket and uid as before, but no program named. The check that fails now is the
    // client's, made about the daemon: untrustedServer says so, where a daemon turning the client
    // away would show as connectionLost.
    DaemonClient untold(QStringLiteral("test"), DaemonClient::optionsFor(d.socketPath(), {}, st.st_uid));
    try {
        untold.ping();
        ADD_FAILURE() << "a daemon that is not the installed one answered";
    } catch (const mavrel::routes::RouteError& e) {
        EXPECT_EQ(e.kind(), mavrel::routes::RouteError::Kind::untrustedServer);
    }
}

// The caller here is the test executable, which is not the program the daemon was told to accept.
// It runs under the same uid as the daemon, so being the same user, even root, is not enough to be
// served.
TEST_F(DaemonTest, RefusesAClientThatIsNotTheApplication)
{
    auto& d = start();
    mavrel::routes::RouteClient stranger(d.socketPath(), mavrel::routes::ServerRequirement{::geteuid(), {}});
    try {
        stranger.call(mavrel::routes::Routes::deleteFiles, std::vector<QString>{path(QStringLiteral("x"))});
        FAIL() << "a stranger was served";
    } catch (const mavrel::routes::RouteError& e) {
        // The daemon sends no error reply to a client it does not accept. It drops the connection,
        // which the client can report just as a lost one; the reason is found in the daemon's log
        // alone.
        EXPECT_EQ(e.kind(), mavrel::routes::RouteError::Kind::connectionLost);
    }
    EXPECT_TRUE(d.log().contains("Connection refused")) << d.log().constData();
    EXPECT_EQ(d.call(QStringLiteral("ping"), "\"still here\"").out, "\"Received\"");
}

// For each kind the client pings on one connection, sends the bad bytes on a second, waits up to
// ten seconds for that one to be closed, then pings on the first again. "closed ok" needs both
// halves: the bad connection ended and the good one still answered. A daemon that merely kept
// waiting would give "open ok".
TEST_F(DaemonTest, HostileFramesCloseOnlyTheirOwnConnection)
{
    auto& d = start();
    for (const char* kind : {"oversized", "zero", "badjson", "notobject", "deep", "badutf8", "noroute", "truncated"}) {
        const auto r = d.client({QStringLiteral("raw"), QString::fromLatin1(kind)});
        EXPECT_EQ(r.out, "closed ok") << kind;
    }
    // A new connection after all the bad ones shows that the daemon still accepts clients, beyond
    // having kept the connections it already had.
    EXPECT_EQ(d.call(QStringLiteral("ping"), "\"after\"").out, "\"Received\"");
}

TEST_F(DaemonTest, ACopyOfTheApplicationSeenAtItsPathIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace of the client's own";
    auto& d = start();
    // In the copy's mount namespace /proc shows the application's path; only the file itself tells them apart.
    const auto r = d.clientFromBindMountedCopy({QStringLiteral("call"), QStringLiteral("ping"), QStringLiteral("\"x\"")});
    // Status 124 marks a client that never ran because its namespace could not be set up. It is
    // ruled out first, so a failed preparation cannot be taken for the refusal, which the client
    // reports as 1.
    ASSERT_NE(r.status, 124) << "the client's mount namespace could not be made";
    EXPECT_EQ(r.status, 1) << r.out.constData();
    EXPECT_TRUE(d.log().contains("it is not the application")) << d.log().constData();
    EXPECT_EQ(d.call(QStringLiteral("ping"), "\"x\"").out, "\"Received\"");
}

// Peak resident memory of a process, in bytes.
qint64 peakResident(pid_t pid)
{
    // Takes the number from the line "VmHWM: 5120 kB" by skipping the six characters of the label,
    // cutting at the newline and dropping the unit: 5120 becomes 5242880 bytes. Without such a
    // line, for instance when the process has ended, the answer is -1.
    const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
    const qsizetype at = status.indexOf("VmHWM:");
    if (at < 0)
        return -1;
    return status.mid(at + 6, status.indexOf('\n', at) - at - 6).replace("kB", "").trimmed().toLongLong() * 1024;
}

// Compares the peak, not the current use, before and after. The peak does not fall when memory is
// released, so a request that was expanded into a huge value and freed at once would still show.
TEST_F(DaemonTest, HostileRequestsCostTheDaemonLittleMemory)
{
    auto& d = start();
    // One ordinary request goes first, so that what the daemon allocates once for its first client
    // is already in the baseline and is not charged to the large requests.
    ASSERT_EQ(d.call(QStringLiteral("ping"), "\"warm\"").status, 0);
    const qint64 before = peakResident(d.pid());
    ASSERT_GT(before, 0);
    // Four at once, each as large as a request may be and made of nothing but empty arrays.
    std::vector<std::thread> clients;
    // Counted from four threads, hence atomic. The threads only count; the total is checked after
    // the joins, when no client is running any more.
    std::atomic<int> closed{0};
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            if (d.client({QStringLiteral("raw"), QStringLiteral("emptyarrays")}).out == "closed ok")
                ++closed;
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(closed, 4);
    const qint64 growth = peakResident(d.pid()) - before;
    // The limit is 16 shifted by 20 bits, that is 16777216 bytes or 16 MiB for all four requests
    // together. The message shifts the other way to print whole MiB.
    EXPECT_LT(growth, 16ll << 20) << "peak resident memory grew by " << (growth >> 20) << " MiB";
}

// These payloads are valid JSON in valid frames, only of the wrong type for their route, so the
// daemon must answer with an error, unlike broken frames, which cost the connection. The ping at
// the end tells an error reply from a daemon that went down, since both give the client status 1.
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
    // The three paths cover a file, a missing entry and a folder with content. The missing one
    // stands in the middle, so the answers true, false, true also show that a failure neither ends
    // the request nor shifts the answers after it.
    auto& d = start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("a")), "a"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("c/inner/deep")), "c"));
    EXPECT_EQ(deleteFiles({path(QStringLiteral("a")), path(QStringLiteral("missing")), path(QStringLiteral("c"))}),
              (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(exists(path(QStringLiteral("a"))));
    EXPECT_FALSE(exists(path(QStringLiteral("c"))));
    const QByteArray log = d.log();
    // The attempt is logged for all three paths, the missing one included, and the failure for
    // that one alone: 3 and 1.
    EXPECT_EQ(log.count("Deleting file: "), 3);
    EXPECT_EQ(log.count("Failed to delete "), 1);
    // A request without paths is valid and answered with an empty list, not with an error. The
    // helper returns the same value on failure, but it records a failed status itself.
    EXPECT_EQ(deleteFiles({}), std::vector<bool>{});
}

// Each path is answered as soon as it is done, ahead of the whole answer: a client cut off part way knows what was
// deleted until then.
TEST_F(DaemonTest, DeleteFilesAnswersEachPathAsItGoes)
{
    auto& d = start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("a")), "a"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("c/inner/deep")), "c"));
    // The "items" mode prints what arrives ahead of the reply line by line, then the reply. The
    // same three answers must appear twice: singly as each path is done, and together at the end,
    // so a client may rely on either.
    const auto r = d.client({QStringLiteral("items"), QStringLiteral("deleteFiles"),
                             QString::fromUtf8(jsonList({path(QStringLiteral("a")), path(QStringLiteral("missing")), path(QStringLiteral("c"))}))});
    EXPECT_EQ(r.out, "true\nfalse\ntrue\nreply [true,false,true]");
}

// A removal at work shows it, however long one path takes: signs of life come between its entries.
TEST_F(DaemonTest, ALongRemovalSendsSignsOfLife)
{
    // With an interval of 0 the daemon need not be slow for signs to be sent: even removing twenty
    // tiny files must yield at least one. With a longer interval this tree might be gone before
    // the first was due.
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("deny"), QStringLiteral("--keep-alive"), QStringLiteral("0")});
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeFile(path(QStringLiteral("tree/f%1").arg(i)), "x"));
    const auto r = d.client({QStringLiteral("signs"), QStringLiteral("deleteFiles"), QString::fromUtf8(jsonList({path(QStringLiteral("tree"))}))});
    // One path was asked for, so one item is counted; signs of life travel the same way but are
    // told apart by their key and not added. Mistaking them for answers would give a count above
    // 1.
    EXPECT_EQ(r.out, "items 1 alive yes\nreply [true]");
    EXPECT_FALSE(exists(path(QStringLiteral("tree"))));
}

TEST_F(DaemonTest, DeleteFilesRefusesPathsThatAreNotAbsoluteAndNormalised)
{
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("keep/file")), "k"));
    // The folder x has to exist, so that x/../keep really leads to keep on the file system. The
    // refusal then comes from how the path is written, not from the path failing to resolve.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("x"))));
    // In order: a relative path, an empty one, a parent step, a current-folder step followed by a
    // parent step, a trailing slash and a doubled slash. The last four would all reach keep or its
    // file if the system were left to resolve them.
    const QStringList refused = {
        QStringLiteral("relative/path"), QString(), path(QStringLiteral("x/../keep")), path(QStringLiteral("x/./../keep/file")),
        path(QStringLiteral("keep/")), root_ + QStringLiteral("//keep"),
    };
    // Only this test's own folder is named here: the rule's refusal of the root and of system folders is checked
    // as a pure function, which touches nothing.
    const auto results = deleteFiles(refused);
    // Checked with ASSERT because the loop indexes into the answers; the helper's empty vector
    // after a failed call would otherwise be read out of bounds.
    ASSERT_EQ(results.size(), static_cast<size_t>(refused.size()));
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_FALSE(results[static_cast<size_t>(i)]) << refused[i].toStdString();
    // The log says why, in the rule's words.
    for (const QString& p : {refused[0], refused[2]})
        EXPECT_TRUE(daemon_->log().contains(("Failed to delete " + p + ": " + mavrel::daemon::refusalForPath(p).value_or("(allowed)")).toUtf8()))
            << p.toStdString() << "\n" << daemon_->log().constData();
    EXPECT_EQ(readFile(path(QStringLiteral("keep/file"))), "k");
}

TEST_F(DaemonTest, DeleteFilesNeverFollowsSymbolicLinks)
{
    start();
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/precious")), "p"));
    const QString outside = path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tree"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("via"))));
    // Three links to one folder, each met differently: tree/link turns up during a walk, via/dir
    // lies in the middle of a requested path, and lonelink is the requested path itself. Following
    // any of them would endanger the same file, outside/precious, so one check at the end covers
    // all three.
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
    // Both names now belong to one inode. Removing tree/hard must only take that name away;
    // truncating or overwriting the file first would be seen through outside/precious, whose
    // content is compared below.
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("outside/precious"))).constData(),
                     QFile::encodeName(path(QStringLiteral("tree/hard"))).constData()),
              0);
    EXPECT_EQ(deleteFiles({path(QStringLiteral("tree"))}), std::vector<bool>{true});
    EXPECT_EQ(readFile(path(QStringLiteral("outside/precious"))), "p");
}

TEST_F(DaemonTest, DeleteFilesNeverCrossesIntoAnotherMount)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/precious")), "p"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("tree/own")), "o"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tree/mnt"))));
    const QByteArray target = QFile::encodeName(path(QStringLiteral("tree/mnt")));
    // The bind mount makes outside appear at tree/mnt. Both lie on the same file system, so a
    // device number that differs between folder and parent cannot give this mount away. Nothing
    // has been mounted yet when the skip is taken.
    if (::mount(QFile::encodeName(path(QStringLiteral("outside"))).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need root: " << std::strerror(errno);
    start(); // after the mount, so that the sandbox carries it over
    // The answers are stored and the mount detached before anything is checked, so no check can
    // leave it in place for the temporary folder's own removal, which would otherwise find the
    // contents of outside below tree/mnt.
    const auto results = deleteFiles({path(QStringLiteral("tree/mnt")), path(QStringLiteral("tree"))});
    ::umount2(target.constData(), MNT_DETACH);
    // The tree is answered false because the mount point inside it has to stay, and a folder that
    // still holds something has not been deleted. Whether tree/own went is left open; what matters
    // is that outside/precious did not.
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(readFile(path(QStringLiteral("outside/precious"))), "p");
}

TEST_F(DaemonTest, DeleteFilesInRootAreasReachNothingMountedBelowThem)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/precious")), "p"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("outside/sub/kept")), "k"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("var/cache/app/old")), "o"));
    // The mount point lies in var/cache, an area handled with root's rights once authorised.
    // Ordinary permissions would stop nothing there, so the refusals below have to come from the
    // mount check.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("var/cache/bound"))));
    const QByteArray target = QFile::encodeName(path(QStringLiteral("var/cache/bound")));
    if (::mount(QFile::encodeName(path(QStringLiteral("outside"))).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need root: " << std::strerror(errno);
    start({QStringLiteral("--authority"), QStringLiteral("allow")}); // after the mount, so that the sandbox carries it over
    // Through the mount point, below it, and the mount point itself are refused; the area's own files go.
    const auto results = deleteFiles({path(QStringLiteral("var/cache/bound/precious")), path(QStringLiteral("var/cache/bound/sub")),
                                      path(QStringLiteral("var/cache/bound")), path(QStringLiteral("var/cache/app"))});
    ::umount2(target.constData(), MNT_DETACH);
    // The last answer is the counterpart: var/cache/app is removed in the same request, so the
    // three refusals are due to the mount and not to a missing authorisation or to the area as a
    // whole.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(readFile(path(QStringLiteral("outside/precious"))), "p");
    EXPECT_EQ(readFile(path(QStringLiteral("outside/sub/kept"))), "k");
    EXPECT_FALSE(exists(path(QStringLiteral("var/cache/app"))));
}

TEST_F(DaemonTest, DeleteFilesSurvivesAFolderSwappedForALinkDuringTheWalk)
{
    // A race between the daemon's walk and a thread that keeps exchanging folders with links. The
    // outcome of one run depends on timing, so twenty rounds are made, each on a fresh tree of 16
    // folders with 8 files, and the outside files are checked once all rounds are over.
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
        // Declared outside the thread and captured by reference, as is the tree's path; the thread
        // must therefore be joined before the round ends.
        std::atomic<bool> stop{false};
        // Each folder keeps trading places with a link to the outside folder (one atomic exchange at a time):
        // whatever the walk checked a moment ago may be the other one when it opens it.
        std::thread swapper([&] {
            // The names are encoded once, ahead of the loop, so that the loop does little besides
            // exchanging and the swaps come as densely as possible. An exchange needs both names
            // to exist: once the daemon has removed one of a pair, further attempts on that pair
            // fail and are ignored.
            std::vector<std::pair<QByteArray, QByteArray>> names;
            for (int d = 0; d < folders; ++d)
                names.emplace_back(QFile::encodeName(tree + QStringLiteral("/sub%1").arg(d)), QFile::encodeName(tree + QStringLiteral("/link%1").arg(d)));
            while (!stop)
                for (const auto& [a, b] : names)
                    ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
        });
        // The answers are deliberately not compared. A swap at the right moment can make the
        // removal fail or let it succeed, and both are acceptable as long as nothing outside is
        // lost.
        deleteFiles({tree});
        stop = true;
        swapper.join();
        // After the swaps either name of a pair may be the link, so unlink is tried on both: it
        // removes links and fails on real folders. What is left is then cleared as a tree, since
        // the next round's symlink calls fail if a name is still taken.
        for (int d = 0; d < folders; ++d)
            for (const char* name : {"sub", "link"})
                ::unlink(QFile::encodeName(tree + QStringLiteral("/%1%2").arg(QLatin1String(name)).arg(d)).constData());
        QDir(tree).removeRecursively();
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(readFile(outside + QStringLiteral("/f%1").arg(i)), "p") << i;
}

TEST_F(DaemonTest, DeepTreesAreRemovedWithFewDescriptors)
{
    // Three trees of 300 levels removed at once by a daemon allowed 100 descriptors in all.
    constexpr int levels = 300;
    // The trees are built from the inside, each level made relative to the descriptor of the one
    // above, so the test itself holds just one or two folders open at a time. Each level gets a
    // file and a folder, so the walk has something to remove at every depth.
    QStringList trees;
    for (int t = 0; t < 3; ++t) {
        const QString tree = path(QStringLiteral("deep%1").arg(t));
        ASSERT_TRUE(QDir().mkpath(tree));
        int fd = ::open(QFile::encodeName(tree).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < levels && fd >= 0; ++i) {
            ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ::close(file);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            // A failed open ends the loop through its condition, and the check after the loop then
            // fails the test instead of letting it go on with a shallower tree.
            fd = next;
        }
        ASSERT_GE(fd, 0);
        ::close(fd);
        trees << tree;
    }
    auto& d = start();
    const rlimit low{100, 100};
    // The limit is lowered after the daemon has started, so its start-up is not affected. Three
    // trees of 300 levels make 900 open folders if one descriptor were kept per level, and a
    // single tree already exceeds 100, so the walk must close folders on its way down.
    ASSERT_EQ(::prlimit(d.pid(), RLIMIT_NOFILE, &low, nullptr), 0) << std::strerror(errno);
    std::vector<std::thread> callers;
    // Sized in advance, so that each thread assigns to an element of its own and the outer vector
    // never grows while they run. The loop variable is captured by value below, because it moves
    // on while the threads are starting.
    std::vector<std::vector<bool>> results(3);
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&, t] { results[static_cast<size_t>(t)] = deleteFiles({trees[t]}); });
    for (auto& c : callers)
        c.join();
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(results[static_cast<size_t>(t)], std::vector<bool>{true}) << t;
        EXPECT_FALSE(exists(trees[t])) << t;
    }
    EXPECT_FALSE(d.log().contains("Too many open files")) << d.log().constData();
}

TEST_F(DaemonTest, DeleteFilesActsWithTheCallersOwnRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    auto& d = start();
    // These files are created by root. The loop below then gives away home, home/theirs and its
    // file, while home/notes is left to root on purpose: it is the root-owned file in the caller's
    // own folder.
    ASSERT_TRUE(writeFile(path(QStringLiteral("rootonly/file")), "r"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/theirs/file")), "t"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/notes")), "n"));
    for (const char* p : {"home", "home/theirs", "home/theirs/file"})
        ASSERT_EQ(::chown(QFile::encodeName(path(QString::fromLatin1(p))).constData(), nobodyUid, nobodyUid), 0);
    // A plain ping tells whether this machine can run the client as another user at all, for it
    // may be unable to reach the program. Without this, such a failure would look like one of
    // deleteFiles.
    if (d.call(QStringLiteral("ping"), "\"x\"", nobodyUid).status != 0)
        GTEST_SKIP() << "the test client cannot run as another user here";
    // A root-owned file in their own folder may go (they can unlink it); nothing in root's folders may.
    EXPECT_EQ(deleteFiles({path(QStringLiteral("rootonly/file")), path(QStringLiteral("rootonly")), path(QStringLiteral("home/theirs")),
                           path(QStringLiteral("home/notes")), path(QStringLiteral("home"))},
                          nobodyUid),
              (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(readFile(path(QStringLiteral("rootonly/file"))), "r");
    EXPECT_FALSE(exists(path(QStringLiteral("home/theirs"))));
    // home belongs to the caller but lies in the test root, which does not: the caller may empty
    // it yet not unlink it. That is why the last answer is false although home/theirs and
    // home/notes were removed.
    EXPECT_TRUE(exists(path(QStringLiteral("home"))));
}

// Outside its root areas the daemon removes as its caller, whose own folder anyone may write (1777) lets the
// caller unlink another account's entries too: of such a folder it removes only the caller's own entries, at every
// depth. A selection naming another account's file or folder there is refused; the folder itself stays, with what
// it kept, its answer false, and the daemon's log says what was kept.
TEST_F(DaemonTest, DeleteFilesAsTheCallerKeepsOtherAccountsEntriesOfAFolderOthersMayChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // An arbitrary number is enough, as chown needs no account of that number to exist. It has to
    // differ from both root and nobodyUid, so that its entries belong to a third party.
    constexpr uid_t another = 4242;
    auto& d = start();
    const QString share = path(QStringLiteral("home/share"));
    ASSERT_TRUE(writeFile(share + "/mine.log", "m"));
    ASSERT_TRUE(writeFile(share + "/theirs.log", "t"));
    ASSERT_TRUE(writeFile(share + "/theirdir/x", "x"));
    ASSERT_TRUE(writeFile(share + "/minedir/deeper/theirs", "d"));
    // The sticky folder is 01777 and the caller owns it, so the kernel would let the caller unlink
    // anything directly inside. The refusals below are thus the daemon's own rule and not a
    // permission error.
    ASSERT_TRUE(give(path(QStringLiteral("home")), nobodyUid, 0755));
    ASSERT_TRUE(give(share, nobodyUid, 01777));
    ASSERT_TRUE(give(share + "/mine.log", nobodyUid, 0644));
    ASSERT_TRUE(give(share + "/theirs.log", another, 0644));
    ASSERT_TRUE(give(share + "/theirdir", another, 0777));
    ASSERT_TRUE(give(share + "/theirdir/x", another, 0644));
    ASSERT_TRUE(give(share + "/minedir", nobodyUid, 0755));
    ASSERT_TRUE(give(share + "/minedir/deeper", nobodyUid, 0777));
    ASSERT_TRUE(give(share + "/minedir/deeper/theirs", another, 0644));
    if (d.call(QStringLiteral("ping"), "\"x\"", nobodyUid).status != 0)
        GTEST_SKIP() << "the test client cannot run as another user here";
    // The order matters: single entries come first and the whole folder last, so the request for
    // share still meets what was refused before. mine.log is already gone by then, answered on its
    // own.
    EXPECT_EQ(deleteFiles({share + "/theirs.log", share + "/theirdir/x", share + "/theirdir", share + "/mine.log", share}, nobodyUid),
              (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(readFile(share + "/theirs.log"), "t");
    EXPECT_EQ(readFile(share + "/theirdir/x"), "x");
    EXPECT_EQ(readFile(share + "/minedir/deeper/theirs"), "d");
    EXPECT_FALSE(exists(share + "/mine.log"));
    // The three entries are theirs.log and theirdir in share, and theirs in minedir/deeper. Two
    // folders hold them, share and deeper, hence "1 other folder". theirdir counts once as a
    // whole; its file x is not counted separately.
    EXPECT_TRUE(d.log().contains(("3 entries of other accounts kept in " + share + " and 1 other folder").toUtf8())) << d.log().constData();
}

// As its caller, the daemon judges the way to each path from "/", as the tools do: the caller's own file inside
// another account's folder anyone may write, in the caller's folder anyone may write, is refused, and so is another
// account's file in its own folder whose ACL lets the caller write, there or in the caller's private folder: that
// folder is the other account's to change. The right way round, the caller's own file in its 1777 folder goes, the
// way passing the test's root-owned folder in the system's /tmp.
TEST_F(DaemonTest, DeleteFilesAsTheCallerRefusesAWayThroughAnotherAccountsEntryAndItsFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t another = 4242;
    auto& d = start();
    const QString share = path(QStringLiteral("home/share")), priv = path(QStringLiteral("home/private"));
    ASSERT_TRUE(writeFile(share + "/theirdir/mine", "m"));
    ASSERT_TRUE(writeFile(share + "/granted/theirs", "t"));
    ASSERT_TRUE(writeFile(priv + "/granted/theirs", "p"));
    ASSERT_TRUE(writeFile(share + "/own", "o"));
    // The other account's folder, 0770 by an ACL entry that lets the caller write it (its group may not).
    const auto grantCaller = [&](const QString& p) {
        // The ACL is written as the raw attribute value, so no ACL tool or library call is needed
        // here. A file system without ACL support refuses it, and the test then skips instead of
        // failing.
        const std::string bytes = mavreltest::writeByAclBytes(nobodyUid, 0);
        return ::setxattr(QFile::encodeName(p).constData(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
    };
    ASSERT_TRUE(give(path(QStringLiteral("home")), nobodyUid, 0755));
    ASSERT_TRUE(give(share, nobodyUid, 01777));
    ASSERT_TRUE(give(priv, nobodyUid, 0700));
    ASSERT_TRUE(give(share + "/theirdir", another, 0777));
    ASSERT_TRUE(give(share + "/theirdir/mine", nobodyUid, 0644));
    ASSERT_TRUE(give(share + "/own", nobodyUid, 0644));
    for (const QString& granted : {share + "/granted", priv + "/granted"}) {
        // Owner and mode are set before the ACL: on an entry that already has one, chmod changes
        // the ACL's mask, which could take back the write access just granted.
        ASSERT_TRUE(give(granted, another, 0750));
        ASSERT_TRUE(give(granted + "/theirs", another, 0644));
        if (!grantCaller(granted))
            GTEST_SKIP() << "no ACL on this file system";
    }
    if (d.call(QStringLiteral("ping"), "\"x\"", nobodyUid).status != 0)
        GTEST_SKIP() << "the test client cannot run as another user here";
    // The fourth path names the granted folder itself. Its parent is private to the caller, who
    // could ordinarily rename or unlink entries there, yet it is refused because the folder
    // belongs to another account. The fifth is the counterpart showing that the shared folder
    // alone is no obstacle.
    EXPECT_EQ(deleteFiles({share + "/theirdir/mine", share + "/granted/theirs", priv + "/granted/theirs", priv + "/granted", share + "/own"}, nobodyUid),
              (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(readFile(share + "/theirdir/mine"), "m");
    EXPECT_EQ(readFile(share + "/granted/theirs"), "t");
    EXPECT_EQ(readFile(priv + "/granted/theirs"), "p");
    EXPECT_FALSE(exists(share + "/own"));
}

// The same request is sent to two daemons that differ just in what the authority answers. The file
// must survive the first, or the second would report a missing file and prove nothing.
TEST_F(DaemonTest, DeleteFilesInRootOnlyAreasNeedsAuthorisation)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("var/log/old.log")), "l"));
    {
        // The inner block limits the reference to the first daemon, which is destroyed when
        // start() is called again below.
        auto& d = start();
        EXPECT_EQ(deleteFiles({path(QStringLiteral("var/log/old.log"))}), std::vector<bool>{false});
        EXPECT_TRUE(d.log().contains("Refused deleteFiles")) << d.log().constData();
        EXPECT_TRUE(exists(path(QStringLiteral("var/log/old.log"))));
    }
    start({QStringLiteral("--authority"), QStringLiteral("allow")});
    EXPECT_EQ(deleteFiles({path(QStringLiteral("var/log/old.log"))}), std::vector<bool>{true});
    EXPECT_FALSE(exists(path(QStringLiteral("var/log/old.log"))));
}

// Authorisation is asked once for a request, however many of its paths lie in root areas: one refusal said.
TEST_F(DaemonTest, AuthorisationIsAskedOncePerRequest)
{
    auto& d = start();
    // Three paths in two different areas, var/log and var/cache, so a single logged refusal rules
    // out asking once per path as well as once per area. The one answer still applies to all
    // three.
    const QStringList asked = {path(QStringLiteral("var/log/a.log")), path(QStringLiteral("var/cache/b")), path(QStringLiteral("var/log/c.log"))};
    for (const QString& p : asked)
        ASSERT_TRUE(writeFile(p, "x"));
    EXPECT_EQ(deleteFiles(asked), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(d.log().count("Refused deleteFiles"), 1) << d.log().constData();
    for (const QString& p : asked)
        EXPECT_TRUE(exists(p)) << p.toStdString();
}

// One request of a path the caller may remove, removed as the caller, then an authorised path of a root area,
// removed as root: the caller's identity is put back between them, so both go; and a path of the caller's after it
// is removed as the caller again (root's file in a folder of root's stays).
TEST_F(DaemonTest, ACallersPathThenARootAreasPathInOneRequestAreBothDone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/notes")), "n"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("var/log/old.log")), "l"));
    // rootonly is owned by root but is not one of the areas the authority decides about, so
    // "allow" opens nothing there. Its file would go only if root's rights were still in force
    // after the log file, which makes it the probe for the switch back.
    ASSERT_TRUE(writeFile(path(QStringLiteral("rootonly/file")), "r"));
    for (const char* p : {"home", "home/notes"})
        ASSERT_EQ(::chown(QFile::encodeName(path(QString::fromLatin1(p))).constData(), nobodyUid, nobodyUid), 0);
    if (d.call(QStringLiteral("ping"), "\"x\"", nobodyUid).status != 0)
        GTEST_SKIP() << "the test client cannot run as another user here";
    EXPECT_EQ(deleteFiles({path(QStringLiteral("home/notes")), path(QStringLiteral("var/log/old.log")), path(QStringLiteral("rootonly/file"))}, nobodyUid),
              (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(exists(path(QStringLiteral("home/notes"))));
    EXPECT_FALSE(exists(path(QStringLiteral("var/log/old.log"))));
    EXPECT_EQ(readFile(path(QStringLiteral("rootonly/file"))), "r");
}

// A daemon that cannot take on its caller's identity (setgroups and setfsuid refused: it runs without the rights to)
// refuses the caller's paths and says why; it never removes them with root's rights.
TEST_F(DaemonTest, TheCallersPathsAreRefusedWhenTheirIdentityCannotBeTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a root daemon takes on its caller's identity";
    // Built directly and not through start(), for two reasons: start() has no parameter for
    // sandbox options, and it would record a failure when the daemon does not come up, although
    // that may be a reason to skip here.
    daemon_ = std::make_unique<DaemonProcess>(root_, QStringList{QStringLiteral("--authority"), QStringLiteral("allow")}, QString(), true,
                                              QStringList{QStringLiteral("--without-setid")});
    // Only the sandbox's own message leads to a skip. A daemon that fails to start for another
    // reason still fails the test at the next check.
    if (!daemon_->started() && daemon_->log().contains("dropping the rights to take on another identity"))
        GTEST_SKIP() << "the sandbox cannot take those rights away here: " << daemon_->log().constData();
    ASSERT_TRUE(daemon_->started()) << daemon_->log().constData();
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/notes")), "n"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("home/tree/f")), "f"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("rootonly/file")), "r"));
    for (const char* p : {"home", "home/notes", "home/tree", "home/tree/f"})
        ASSERT_EQ(::chown(QFile::encodeName(path(QString::fromLatin1(p))).constData(), nobodyUid, nobodyUid), 0);
    if (daemon_->call(QStringLiteral("ping"), "\"x\"", nobodyUid).status != 0)
        GTEST_SKIP() << "the test client cannot run as another user here";
    EXPECT_EQ(deleteFiles({path(QStringLiteral("home/notes")), path(QStringLiteral("home/tree")), path(QStringLiteral("rootonly/file"))}, nobodyUid),
              (std::vector<bool>{false, false, false}));
    EXPECT_EQ(readFile(path(QStringLiteral("home/notes"))), "n");
    EXPECT_EQ(readFile(path(QStringLiteral("home/tree/f"))), "f");
    EXPECT_EQ(readFile(path(QStringLiteral("rootonly/file"))), "r");
    // The reason is logged for each of the three paths, unlike a refused authorisation, which is
    // logged once per request. rootonly/file is among them: the identity is tried before it
    // matters whose file it is.
    EXPECT_EQ(daemon_->log().count("the caller's identity cannot be taken on"), 3) << daemon_->log().constData();
}

// The caller gone (a stop, or a quit) while the daemon works on the first of several paths: that one stops where
// it was, and no later path of the request is touched. The first path holds more entries than the signs of life
// the connection can hold unread, so the daemon is still at it when the caller goes.
TEST_F(DaemonTest, NoLaterPathIsRemovedOnceTheCallerHasGone)
{
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow"), QStringLiteral("--keep-alive"), QStringLiteral("0")});
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(writeFile(path(QStringLiteral("tree/f%1").arg(i)), "x"));
    // One later path of each kind: a plain file, a folder, and a file in a root area that the
    // authority would allow. Going on after the client left would therefore show whichever way the
    // path is handled.
    ASSERT_TRUE(writeFile(path(QStringLiteral("later.txt")), "l"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("later/f")), "l"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("var/log/later.log")), "l"));
    // The "gone" mode leaves after the first frame. Its output must name a sign of life: an
    // outcome would mean the first path was already finished, and the test would no longer show a
    // removal being interrupted.
    const auto r = d.client({QStringLiteral("gone"), QStringLiteral("deleteFiles"),
                             QString::fromUtf8(jsonList({path(QStringLiteral("tree")), path(QStringLiteral("later.txt")), path(QStringLiteral("later")),
                                                         path(QStringLiteral("var/log/later.log"))}))});
    EXPECT_EQ(r.out, "gone after a sign of life");
    // Waited for as the daemon says it stopped, then until it has ended (it finishes what it works on first).
    for (int i = 0; i < 3000 && !d.log().contains("Deletion stopped: the client has gone"); ++i)
        ::usleep(10000);
    // The loop above looks every 10 ms, at most 3000 times, so it gives up after about 30 seconds
    // and leaves the verdict to this check.
    EXPECT_TRUE(d.log().contains("Deletion stopped: the client has gone")) << d.log().constData();
    ::kill(d.pid(), SIGTERM);
    // The files are examined only once the process has ended. Until then a later path could still
    // be removed after it had been found in place.
    ASSERT_TRUE(d.waitForExit(30000).has_value());
    EXPECT_TRUE(exists(path(QStringLiteral("tree"))));
    EXPECT_EQ(readFile(path(QStringLiteral("later.txt"))), "l");
    EXPECT_EQ(readFile(path(QStringLiteral("later/f"))), "l");
    EXPECT_EQ(readFile(path(QStringLiteral("var/log/later.log"))), "l");
}

TEST_F(DaemonTest, TheJournalAndLoginRecordsStayEvenWhenAuthorised)
{
    // The names include a rotated record, btmp.1, and a journal file two folders down, so the rule
    // cannot be a comparison with a few fixed paths. The authority says yes below; these refusals
    // do not depend on it.
    const QStringList kept{QStringLiteral("var/log/journal/abc/system.journal"), QStringLiteral("var/log/wtmp"), QStringLiteral("var/log/btmp.1"),
                           QStringLiteral("var/log/lastlog"), QStringLiteral("var/log/faillog")};
    for (const QString& k : kept)
        ASSERT_TRUE(writeFile(path(k), "k"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("var/log/syslog.1")), "l"));
    start({QStringLiteral("--authority"), QStringLiteral("allow")});
    QStringList asked;
    for (const QString& k : kept)
        asked << path(k);
    // The list becomes the five kept files, the journal folder and an ordinary log, seven paths in
    // all. The expected answers are six times false and then true, the ordinary log showing that
    // authorised removal in this folder does work.
    asked << path(QStringLiteral("var/log/journal")) << path(QStringLiteral("var/log/syslog.1"));
    EXPECT_EQ(deleteFiles(asked), (std::vector<bool>{false, false, false, false, false, false, true}));
    for (const QString& k : kept)
        EXPECT_TRUE(exists(path(k))) << k.toStdString();
    EXPECT_FALSE(exists(path(QStringLiteral("var/log/syslog.1"))));
}

// Distinguishes two outcomes that both answer false. var/log/sub is walked and loses its ordinary
// files, but stays because of the records in it; var/log and var are refused as a whole, which the
// untouched syslog.1 shows.
TEST_F(DaemonTest, TheLogFolderWhatHoldsItAndRecordsInsideRemovedFoldersStay)
{
    for (const char* f : {"var/log/sub/wtmp", "var/log/sub/old.1", "var/log/sub/deeper/btmp.1", "var/log/sub/deeper/x.1", "var/log/syslog.1"})
        ASSERT_TRUE(writeFile(path(QString::fromLatin1(f)), "l"));
    start({QStringLiteral("--authority"), QStringLiteral("allow")});
    EXPECT_EQ(deleteFiles({path(QStringLiteral("var/log/sub")), path(QStringLiteral("var/log")), path(QStringLiteral("var"))}),
              (std::vector<bool>{false, false, false}));
    for (const char* kept : {"var/log/sub/wtmp", "var/log/sub/deeper/btmp.1", "var/log/syslog.1"})
        EXPECT_TRUE(exists(path(QString::fromLatin1(kept)))) << kept;
    for (const char* gone : {"var/log/sub/old.1", "var/log/sub/deeper/x.1"})
        EXPECT_FALSE(exists(path(QString::fromLatin1(gone)))) << gone;
}

// ---------------- TRIM ----------------

// A refusal says why; where nothing runs the periodic trim service, switching it on is no success.
TEST_F(DaemonTest, TrimIsSwitchedOnlyWhenAuthorisedAndSaysWhyNot)
{
    {
        auto& d = start();
        // The authority's refusal reaches the client as an error reply, printed as the kind's
        // number and then the text. The prefix is the same for any cause, so the next check
        // measures what follows it.
        const ClientResult refused = d.call(QStringLiteral("toggleTrim"), "true");
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.out.startsWith("error 4 not authorised: ")) << refused.out.toStdString();
        // The prefix ends in a space that trimming would remove, so output consisting of the
        // prefix alone comes out one character shorter than the prefix and fails. At least one
        // character of cause is needed.
        EXPECT_GT(refused.out.trimmed().size(), QByteArray("error 4 not authorised: ").size()) << "no cause given";
        EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "false");
    }
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});
    EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "true").out, "error 4 nothing runs the periodic trim service (fstrim.timer) here: it needs systemd");
    EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "false");
    // Switching off where nothing runs is a success, as the wanted state already holds. Only
    // switching on has to fail, because it would promise trimming that never happens.
    EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "false").out, "true");
    EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "false");
}

// Runs the switch against a state file named by an option in place of a real service manager.
// Reading the file directly shows what was changed, and getTrimStatus shows that the daemon reads
// the same state back.
TEST_F(DaemonTest, TrimSwitchesTheTimerWhereAServiceManagerRuns)
{
    const QString state = path(QStringLiteral("run/systemd-units"));
    ASSERT_TRUE(writeFile(state, "fstrim.timer disabled\n"));
    {
        // No authority option is given here, and the request is still refused: without one,
        // switching is not allowed by default in this setting. The state file must keep its exact
        // content.
        auto& d = start({QStringLiteral("--systemd-state"), state});
        EXPECT_TRUE(d.call(QStringLiteral("toggleTrim"), "true").out.startsWith("error 4 not authorised: ")); // nothing switched
        EXPECT_EQ(readFile(state), "fstrim.timer disabled\n");
    }
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow"), QStringLiteral("--systemd-state"), state});
    EXPECT_EQ(d.call(QStringLiteral("getTrimStatus")).out, "false");
    EXPECT_EQ(d.call(QStringLiteral("toggleTrim"), "true").out, "true");
    EXPECT_EQ(readFile(state), "fstrim.timer enabled\n");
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

// Makes the JSON string for a launch item request. Full encoding turns quotes and backslashes into
// percent codes, so putting plain quotes around the text is enough for valid JSON. Steps such as
// ".." are kept as written, which the tests need in order to send them to the daemon.
QByteArray fileUrl(const QString& path)
{
    return QByteArray("\"") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "\"";
}

// Follows one job file through disabling and enabling, reading it back from disk each time. The
// job starts with RunAtLoad true and a KeepAlive condition, the two settings that could start it
// despite being switched off.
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
    // The condition is not lost when the job is disabled: its key is renamed with the suffix
    // "Backup", so that it has no effect but can be restored. Enabling has to rename it back, as
    // the last check shows.
    EXPECT_TRUE(keepAlive->count(QStringLiteral("SuccessfulExitBackup")));
    EXPECT_FALSE(keepAlive->count(QStringLiteral("SuccessfulExit")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(job).constData(), &st), 0);
    // 0640 was chosen as a mode a newly created file would not ordinarily get. If the rewritten
    // file replaces the old one, its mode must be carried over, or the content would become
    // readable to others.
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
    // Here the link is a folder on the way and not the file itself: LaunchAgents/sub leads to etc,
    // so sub/other.plist exists and is a valid job, though its real place is outside the launch
    // folders.
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("etc"))).constData(),
                        QFile::encodeName(path(QStringLiteral("Library/LaunchAgents/sub"))).constData()),
              0);

    {
        auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});
        // In order: a link in place of the file, a file outside the launch folders, one reached
        // through a linked folder, one reached by ".." steps, a URL that is no file, a file that
        // cannot be parsed and a missing one. The authority allows everything here, so each
        // refusal comes from the request itself.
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
    // The opposite case: a valid job in the right folder, refused because this daemon's authority
    // denies it. It uses the same job as the final comparison, so a rewrite made before the
    // authority is asked would be seen.
    auto& d = start();
    EXPECT_EQ(d.call(QStringLiteral("disableLaunchItem"), fileUrl(job)).status, 1);

    EXPECT_EQ(readFile(job), jobPlist);
    EXPECT_EQ(readFile(path(QStringLiteral("etc/other.plist"))), jobPlist);
    EXPECT_EQ(readFile(folder + QStringLiteral("/broken.plist")), "not a property list");
}

// Units are switched through the service manager's state, here a file, while the unit file itself
// serves to show that the unit exists in the system folder. The state file starts empty, so each
// line in it was written by the daemon.
TEST_F(DaemonTest, SystemUnitsAreSwitchedByNameOnly)
{
    const QString state = path(QStringLiteral("run/systemd-units"));
    ASSERT_TRUE(writeFile(state, ""));
    const QString folder = path(QStringLiteral("etc/systemd/system"));
    // This unit has an [Install] section, as enabling a real one needs. The two written after it
    // exist as well, so their refusal is about the name and the folder and not about a missing
    // file.
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/backup.service"), "[Service]\nExecStart=/bin/true\n[Install]\nWantedBy=multi-user.target\n"));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/bad;name.service"), "[Service]\n"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("etc/systemd/user/mine.service")), "[Service]\n"));
    {
        auto& d = start({QStringLiteral("--systemd-state"), state});
        EXPECT_EQ(d.call(QStringLiteral("enableLaunchItem"), fileUrl(folder + QStringLiteral("/backup.service"))).status, 1);
    }
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow"), QStringLiteral("--systemd-state"), state});
    EXPECT_EQ(d.call(QStringLiteral("enableLaunchItem"), fileUrl(folder + QStringLiteral("/backup.service"))).status, 0);
    EXPECT_EQ(readFile(state), "backup.service enabled\n");
    EXPECT_EQ(d.call(QStringLiteral("disableLaunchItem"), fileUrl(folder + QStringLiteral("/backup.service"))).status, 0);
    EXPECT_EQ(readFile(state), "backup.service disabled\n");
    // An existing unit with a character not accepted in a name, a missing unit, a user unit, and
    // the same user unit reached from the system folder by "..". The last shows that the folder is
    // judged after, or in spite of, such steps.
    const QList<QByteArray> refused = {
        fileUrl(folder + QStringLiteral("/bad;name.service")),
        fileUrl(folder + QStringLiteral("/missing.service")),
        fileUrl(path(QStringLiteral("etc/systemd/user/mine.service"))),
        fileUrl(folder + QStringLiteral("/../user/mine.service")),
    };
    for (const QByteArray& url : refused)
        EXPECT_EQ(d.call(QStringLiteral("disableLaunchItem"), url).status, 1) << url.constData();
    // The state still holds just the line from the last accepted request. A refused request that
    // had reached the service manager would have added a line for its own unit.
    EXPECT_EQ(readFile(state), "backup.service disabled\n");
}

// ---------------- former versions ----------------

TEST_F(DaemonTest, LegacyRemovalWithNothingLeftOnlySaysSo)
{
    // The test root is empty, so there is no former file to find. The route has nothing to return
    // and answers null, which is a success; the log is where the result is told.
    auto& d = start();
    EXPECT_EQ(d.call(QStringLiteral("uninstallLegacyFiles")).out, "null");
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Uninstalling Legacy monitor...\n"));
    EXPECT_TRUE(log.contains("Nothing to uninstall \xE2\x80\x94 all target files are missing.\n"));
    EXPECT_FALSE(log.contains("Deleted: "));
}

// Forks a child that does nothing but carry a process name, optionally under another uid. The call
// returns at once, before the child need have taken its name, so the caller has to wait a moment
// before looking for it. The caller must also end and reap the child.
pid_t namedSleeper(const char* name, std::optional<uid_t> uid = std::nullopt)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // All three user ids are changed, so the process belongs to that user in every respect.
        // The child leaves with _exit, here and below, so that it never runs the test program's
        // own clean-up or reports results a second time.
        if (uid && ::setresuid(*uid, *uid, *uid) != 0)
            ::_exit(1);
        ::prctl(PR_SET_NAME, name);
        ::pause();
        ::_exit(0);
    }
    return pid;
}

// Kills the child and collects it, so no defunct process with that name remains for a later test
// to find. It is meant for sleepers not yet waited for.
void endSleeper(pid_t pid)
{
    int status = 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

class LegacyRemovalTest : public DaemonTest {
protected:
    void SetUp() override
    {
        DaemonTest::SetUp();
        // A skip in the base class returns from the base SetUp alone, and control comes back here.
        // Without this check the fixture would go on to create files at paths built from an empty
        // root_, directly below "/".
        if (IsSkipped())
            return;
        helperJob_ = path(QStringLiteral("Library/LaunchDaemons/org.tolvane.MavrelHelper.plist"));
        ASSERT_TRUE(writeFile(helperJob_, jobPlist));
        ASSERT_TRUE(writeFile(path(QStringLiteral("elsewhere/precious")), "p"));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Library/Application Support/Mavrel"))));
        // The former daemon's place is taken by a link to a folder with a file in it. Removing the
        // link must leave that file alone, and elsewhere/precious is what the test looks at.
        ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("elsewhere"))).constData(),
                            QFile::encodeName(path(QStringLiteral("Library/Application Support/Mavrel/MavrelDaemon"))).constData()),
                  0);
    }
    QString helperJob_;
};

// Sets up three processes: the caller's with the exact name, one whose name has a letter more, and
// as root one with the exact name but another owner. Just the first may be killed, and the files
// are checked in the same run.
TEST_F(LegacyRemovalTest, KillsOnlyTheCallersExactProcessAndDeletesWithoutFollowingLinks)
{
    const pid_t monitor = namedSleeper("Mavrel Monitor");
    // The kernel keeps at most 15 characters of a process name. The real name has 14 and this one
    // 15, so both are stored in full; a longer lookalike would be cut short.
    const pid_t lookalike = namedSleeper("Mavrel Monitorx");
    const bool asOther = ::geteuid() == 0;
    const pid_t othersMonitor = asOther ? namedSleeper("Mavrel Monitor", nobodyUid) : -1;
    // Gives the children time to change their uid and take their names, since fork returns before
    // they have done either.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    auto& d = start({QStringLiteral("--authority"), QStringLiteral("allow")});
    EXPECT_EQ(d.call(QStringLiteral("uninstallLegacyFiles")).out, "null");

    int status = 0;
    // The processes are children of the test, so a killed one stays waitable until collected here.
    // The status then also shows how it ended: by SIGKILL, and not by returning from its pause.
    EXPECT_EQ(::waitpid(monitor, &status, 0), monitor);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // With WNOHANG, 0 means that the child exists and has not ended, so it was left alone. It is
    // then ended by the test itself.
    EXPECT_EQ(::waitpid(lookalike, &status, WNOHANG), 0) << "a process with another name was hit";
    endSleeper(lookalike);
    if (asOther) {
        EXPECT_EQ(::waitpid(othersMonitor, &status, WNOHANG), 0) << "another user's process was hit";
        endSleeper(othersMonitor);
    }

    EXPECT_FALSE(exists(helperJob_));
    EXPECT_FALSE(exists(path(QStringLiteral("Library/Application Support/Mavrel/MavrelDaemon"))));
    EXPECT_EQ(readFile(path(QStringLiteral("elsewhere/precious"))), "p");
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Killed Mavrel Monitor with pid " + QByteArray::number(monitor))) << log.constData();
    EXPECT_EQ(log.count("Killed Mavrel Monitor"), 1) << log.constData();
    // The two deletions are the two entries SetUp made, the job file and the link. Four more
    // failures are logged in the same run, and the reply is null all the same: a target that
    // cannot be deleted does not make the call fail.
    EXPECT_EQ(log.count("Deleted: "), 2);
    EXPECT_EQ(log.count("Failed to delete "), 4);
}

// A refused authority does not turn this call into an error, as it does for toggleTrim: the reply
// is still null and the refusal stands in the log. A caller cannot tell from the reply that the
// system-wide files are still there.
TEST_F(LegacyRemovalTest, SystemWideFilesStayWithoutAuthorisation)
{
    auto& d = start({QStringLiteral("--authority"), QStringLiteral("deny")});
    EXPECT_EQ(d.call(QStringLiteral("uninstallLegacyFiles")).out, "null");
    EXPECT_TRUE(exists(helperJob_));
    EXPECT_TRUE(exists(path(QStringLiteral("Library/Application Support/Mavrel/MavrelDaemon"))));
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Refused uninstallLegacyFiles")) << log.constData();
    EXPECT_EQ(log.count("Deleted: "), 0);
}

// ---------------- the rest of the table ----------------

TEST_F(DaemonTest, TestStreamSendsFiveNumberedUpdatesThenEnds)
{
    auto& d = start();
    const auto r = d.client({QStringLiteral("stream")});
    // "end" is printed by the client once the stream call returns, so it shows that the daemon
    // closed the stream properly after the fifth element; a lost connection would give an error
    // line in its place.
    EXPECT_EQ(r.out, "Update number 0\nUpdate number 1\nUpdate number 2\nUpdate number 3\nUpdate number 4\nend");
}

TEST_F(DaemonTest, RegistryAndSmartReadsRefuseWhatIsNotThere)
{
    auto& d = start();
    // A registry path that leads nowhere is answered with an empty dictionary, and below an
    // unknown class with an empty list. Neither is an error, so a caller has to check for
    // emptiness.
    const auto props = d.call(QStringLiteral("ioPropertiesForPath"), "\"IOService:/no/such/entry\"");
    ASSERT_EQ(props.status, 0);
    EXPECT_TRUE(Json::parse(props.out.toStdString()).get<tolvane::CodableDictionary>().dict.empty());
    EXPECT_EQ(d.call(QStringLiteral("ioPropertiesAllMatchingClass"), "\"NoSuchClass\"").out, "[]");

    // The daemon reports trouble with a disk inside a successful reply, as an errno value under
    // "errorCode". The helper returns that value, or -1 when the call itself failed, so a failed
    // call cannot match one of the expected codes.
    auto smart = [&](const char* disk, const char* command) {
        const auto r = d.call(QStringLiteral("smartRead"), QByteArray("{\"disk\":\"") + disk + "\",\"command\":\"" + command + "\"}");
        return r.status == 0 ? Json::parse(r.out.toStdString()).at("errorCode").get<int>() : -1;
    };
    // EINVAL stands for requests refused by their wording: a name with path steps, a partition
    // instead of a whole disk, and a command not accepted. "sdzz" passes those rules and fails
    // later, when the device is looked for, hence ENOENT.
    EXPECT_EQ(smart("../sda", "ataIdentify"), EINVAL);
    EXPECT_EQ(smart("sda1", "ataIdentify"), EINVAL);
    EXPECT_EQ(smart("sda", "ataWriteLog"), EINVAL);
    EXPECT_EQ(smart("sdzz", "ataIdentify"), ENOENT); // the moved root has no devices
}

// ---------------- memory watchdog ----------------

TEST_F(DaemonTest, WatchdogEndsTheDaemonWithStatus137AboveItsLimit)
{
    // A running daemon needs more than 1 MB, so the limit is exceeded without the test having to
    // use up memory. Looking every 0.2 seconds leaves room for about 50 checks within the ten
    // seconds waited below.
    auto& d = start({QStringLiteral("--memory-limit-mb"), QStringLiteral("1"), QStringLiteral("--memory-interval"), QStringLiteral("0.2")});
    const auto status = d.waitForExit(10000);
    ASSERT_TRUE(status.has_value()) << "the daemon kept running";
    // The daemon ends itself with an ordinary exit status of 137; it is not killed by a signal.
    // Both checks are needed, as WEXITSTATUS has a meaning only when WIFEXITED holds.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 137);
    const QByteArray log = d.log();
    EXPECT_TRUE(log.contains("Memory quota exceeded: ") && log.contains(" MB used. Terminating.")) << log.constData();
}

} // namespace
