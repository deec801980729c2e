#include "tolvane/QuitOnSignals.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace tolvane {

namespace {

std::atomic<int> wakeFd{-1};
int readFd = -1;

extern "C" void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (const int fd = wakeFd.load(); fd >= 0)
        [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
    errno = saved;
}

void setHandler(const std::vector<int>& signals, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

QuitOnSignals::QuitOnSignals(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    int fds[2];
    if (wakeFd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd = fds[0];
    wakeFd = fds[1];
    notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(readFd, buffer, sizeof buffer) > 0) {
        }
        // Before the line is logged: a signal sent once it shows is the next one.
        if (options_.nextEndsAtOnce)
            endAtOnceFromNow();
        logInfo(options_.quitting);
        QCoreApplication::quit();
    });
    setHandler(options_.signals, onQuitSignal);
}

void QuitOnSignals::endAtOnceFromNow()
{
    if (notifier_)
        setHandler(options_.signals, SIG_DFL);
}

QuitOnSignals::~QuitOnSignals()
{
    if (!notifier_)
        return;
    setHandler(options_.signals, SIG_DFL);
    ::close(wakeFd.exchange(-1));
    delete notifier_;
    notifier_ = nullptr;
    ::close(readFd);
    readFd = -1;
}

} // namespace tolvane
