#include "mavrel/shell/TerminationSignals.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>
#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mavrel::shell {

namespace {

constexpr std::array signalsHandled{SIGTERM, SIGHUP, SIGINT};
// The handler may only write: the byte wakes the event loop, which quits outside the handler.
std::atomic<int> wakeFd{-1};
int readFd = -1;

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (const int fd = wakeFd.load(); fd >= 0)
        [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (wakeFd.load() >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        logError(QStringLiteral("Could not watch for termination signals; the settings are saved only at Quit."));
        return;
    }
    readFd = fds[0];
    wakeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        while (::read(readFd, buffer, sizeof buffer) > 0) {
        }
        logInfo(QStringLiteral("Quitting on a termination signal."));
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signalsHandled)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : signalsHandled)
        ::sigaction(signal, &action, nullptr);
    const int fd = wakeFd.exchange(-1);
    ::close(fd);
    delete notifier_;
    notifier_ = nullptr;
    ::close(readFd);
    readFd = -1;
}

} // namespace mavrel::shell
