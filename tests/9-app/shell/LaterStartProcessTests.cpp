// The program itself, started three times: while the first quits, two more starts are made. Whatever the moment,
// one of them is the instance and the other hands itself to it, ends with status 0 and writes nothing of the
// user's. Each start has a home of its own (its settings, its log), the runtime folder is shared. The starts run as
// an ordinary account, in the test sandbox where that can be made: they can write nothing but the test's folder
// and reach no drive.
#include "AsAnOrdinaryUser.h"
#include "UnixSockets.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr uid_t account = 4244;

bool sandboxAvailable()
{
    static const bool available = QProcess::execute(QStringLiteral(MAVREL_TEST_SANDBOX), {QStringLiteral("--check")}) == 0;
    return available;
}

// The program started as the ordinary account with `home` as its home and XDG folders, and the shared runtime
// folder.
std::unique_ptr<QProcess> startProgram(const QTemporaryDir& top, const QString& home)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + "/.cache");
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + "/.local/share");
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + "/.local/state");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), top.filePath("run"));
    env.insert(QStringLiteral("TMPDIR"), top.filePath("tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The sandbox is made as root; the account is taken on inside it, before the program runs.
    QStringList args{QStringLiteral("--writable"), top.path(), QStringLiteral("--as"), QString::number(account), QStringLiteral("--"),
                     QStringLiteral(MAVREL_APP_BINARY)};
    process->start(QStringLiteral(MAVREL_TEST_SANDBOX), args);
    return process;
}

// Whether the instance at `socket` answered a start ("ok"): it is up and takes starts. The test runs as root, the
// instance as the account: asked without the program's own check of whose it is.
bool answers(const QString& socket)
{
    const sockaddr_un address = mavreltest::socketAddress(socket);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::write(fd, "reopen\n", 7) == 7) {
        char c = 0;
        pollfd p{fd, POLLIN, 0};
        while (reply.find('\n') == std::string::npos && ::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1)
            reply += c;
    }
    ::close(fd);
    return reply == "ok\n";
}

// Files below `folder`.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

TEST(LaterStartProcess, TwoStartsDuringAQuitGiveOneInstanceAndTheOneHandedOverWritesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as an ordinary account";
    if (!sandboxAvailable())
        GTEST_SKIP() << "no test sandbox here";
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    for (const char* folder : {"run", "tmp", "first", "second", "third"})
        ownedFolder(top.filePath(folder), account, account, 0700);
    ASSERT_TRUE(giveTo(top.path(), account, account));
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0700), 0);
    const QString socket = top.filePath(QStringLiteral("run/org.tolvane.Mavrel-%1.sock").arg(account));
    auto first = startProgram(top, top.filePath("first"));
    ASSERT_TRUE(first->waitForStarted(60000));
    // Up once it answers a start (its socket is there only once it holds the place).
    bool up = false;
    while (!up && first->state() == QProcess::Running) {
        up = answers(socket);
        if (!up)
            first->waitForFinished(50);
    }
    ASSERT_TRUE(up) << first->readAll().toStdString();
    struct stat made {};
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &made), 0);
    EXPECT_EQ(made.st_uid, account) << "the program did not run as the ordinary account";

    // The quit begins, and the two starts come while it runs (or after it: the outcome is the same).
    ::kill(pid_t(first->processId()), SIGTERM);
    auto second = startProgram(top, top.filePath("second"));
    auto third = startProgram(top, top.filePath("third"));
    ASSERT_TRUE(first->waitForFinished(60000));
    // One of the two ends, handed over; the other stays, the instance.
    QProcess* handedOver = nullptr;
    QProcess* instance = nullptr;
    for (int turns = 0; !handedOver && turns < 1200; ++turns) {
        for (auto [ends, stays] : {std::pair{second.get(), third.get()}, std::pair{third.get(), second.get()}})
            if (!handedOver && ends->state() == QProcess::NotRunning) {
                handedOver = ends;
                instance = stays;
            }
        if (!handedOver) {
            second->waitForFinished(25);
            third->waitForFinished(25);
        }
    }
    ASSERT_TRUE(handedOver) << "neither later start ended: two instances run\n" << second->readAll().toStdString() << third->readAll().toStdString();
    EXPECT_EQ(handedOver->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(handedOver->exitCode(), 0) << handedOver->readAll().toStdString();
    EXPECT_EQ(instance->state(), QProcess::Running) << "no instance is left: a start was lost";
    EXPECT_TRUE(answers(socket)) << "the instance left takes no start";
    const QString handedOverHome = top.filePath(handedOver == second.get() ? "second" : "third");
    const QString instanceHome = top.filePath(handedOver == second.get() ? "third" : "second");
    // What a start that hands itself over could write: settings, the monitor's store, the log.
    for (const QString& file : filesBelow(handedOverHome))
        EXPECT_FALSE(file.contains(QLatin1String("/.config/")) || file.contains(QLatin1String("/.local/")))
            << file.toStdString() << " was written by a start that was handed over";

    instance->terminate();
    EXPECT_TRUE(instance->waitForFinished(60000));
    EXPECT_FALSE(filesBelow(instanceHome + "/.config").isEmpty()) << "the instance saved nothing: the check above proves nothing";
}
