// MavrelDaemon: serves the route table as root until the system stops it or its memory grows past the limit.
#include "mavrel/daemon/DaemonServer.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTERM (the service manager's stop, `kill`) and SIGINT end the event loop, so that the server stops and the
// socket it made goes. The handler only writes a byte; the loop quits outside it.
constexpr int endingSignals[] = {SIGTERM, SIGINT};
int wakeFd = -1;

extern "C" void onEndingSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd, &byte, 1);
    errno = saved;
}

void setEndingHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals)
        ::sigaction(signal, &action, nullptr);
}

void quitOnEndingSignals(QCoreApplication& app)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        logError(QStringLiteral("Could not watch for SIGTERM: the daemon will end without removing its socket."));
        return;
    }
    wakeFd = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd = fds[0]] {
        char buffer[16];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        logInfo(QStringLiteral("Ending on a signal."));
        // A second signal while the server stops ends the process at once.
        setEndingHandler(SIG_DFL);
        QCoreApplication::quit();
    });
    setEndingHandler(onEndingSignal);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QString error;
    const auto config = mavrel::daemon::DaemonConfig::fromArguments(app.arguments(), &error);
    if (!config) {
        std::fputs(qPrintable(error), stderr);
        return 64;
    }
    if (config->logToStderr)
        tolvane::AppLogger::setSink(tolvane::makeStderrSink());
    quitOnEndingSignals(app);
    mavrel::daemon::DaemonServer server(*config);
    try {
        server.start();
    } catch (const std::exception& e) {
        logError(e);
        std::fprintf(stderr, "%s\n", e.what());
        return 78; // configuration error
    }
    return app.exec();
}
