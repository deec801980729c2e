// MavrelDaemon: serves the route table as root until the system stops it or its memory grows past the limit.
#include "mavrel/daemon/DaemonServer.h"

#include "tolvane/Log.h"
#include "tolvane/LogTerminal.h"
#include "tolvane/QuitOnSignals.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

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
    // SIGTERM (the service manager's stop, `kill`) and SIGINT end the event loop, so that the server stops and the
    // socket it made goes; a second signal while it stops ends the process at once.
    const tolvane::QuitOnSignals ending({{SIGTERM, SIGINT}, QStringLiteral("Ending on a signal."), true});
    if (!ending.installed())
        logError(QStringLiteral("Could not watch for SIGTERM: the daemon will end without removing its socket."));
    mavrel::daemon::DaemonServer server(*config);
    try {
        server.start();
    } catch (const std::exception& e) {
        // The sentence once in the log, and once on the terminal: there already when the log goes to it, by the
        // flag or by the sink the environment chose.
        logError(QString::fromUtf8(e.what()));
        if (!tolvane::logGoesToTerminal())
            std::fprintf(stderr, "%s\n", e.what());
        return 78; // configuration error
    }
    return app.exec();
}
