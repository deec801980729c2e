#pragma once
// The order in which the process-wide services come up, kept apart from the services themselves so that it can be
// checked with stand-ins: the GUI-thread steps, then one block on the "Startup Procedure" queue that creates the
// services one after another, then the GUI-thread step that needs them (the monitor coordinator).
#include "tolvane/Dispatch.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mavrel::shell {

class AppCoordinator;
namespace AppMenu {
struct Commands;
}

// The main menu's commands, run on the coordinator `coordinator` gives (nothing while it gives none).
AppMenu::Commands menuCommands(std::function<AppCoordinator*()> coordinator);

struct StartupPlan {
    // On the GUI thread, in this order, before anything is queued.
    std::vector<std::function<void()>> first;
    // On the queue, one after another, each followed by its log line.
    std::vector<std::pair<std::function<void()>, QString>> queued;
    // Back on the GUI thread once the queued services exist (they may own Qt objects or read the screen), then
    // its log line.
    std::function<void()> last;
    QString lastLine;
    // On the GUI thread after everything above.
    std::function<void()> finished;
    // Once set (the program quits), no further step runs, on the queue or on the GUI thread.
    std::shared_ptr<const std::atomic<bool>> stopped;
};

// Runs `first`, queues the rest and returns at once: a slow device delays its service, never the GUI thread.
// "Finished service setup" is logged right after queuing, so it normally precedes the services' lines.
void runStartup(StartupPlan plan, tolvane::SerialQueue& queue);

// At quit, before what the steps build goes: no further step starts, and the one running now is waited for.
void stopStartup(std::atomic<bool>& stopped, tolvane::SerialQueue& queue);

} // namespace mavrel::shell
