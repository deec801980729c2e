/*
 * Hands three signals and the line to log to the QuitOnSignals base, and records an error if the
 * watch was not installed.
 */
#include "mavrel/shell/TerminationSignals.h"

#include "tolvane/Log.h"

#include <csignal>

namespace mavrel::shell {

TerminationSignals::TerminationSignals(QObject* parent)
    : QuitOnSignals({{SIGTERM, SIGHUP, SIGINT}, QStringLiteral("Quitting on a termination signal.")}, parent)
{
    if (!installed())
        logError(QStringLiteral("Could not watch for termination signals; the settings are saved only at Quit."));
}

} // namespace mavrel::shell
