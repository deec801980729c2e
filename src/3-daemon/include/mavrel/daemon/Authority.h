#pragma once
// Decides root-only actions. The caller is named to polkit as a unix-process subject (pid and start time, so a
// reused pid cannot borrow another process's answer); where polkit does not run, every such action is refused.
#include <QString>

#include <sys/types.h>

#include <memory>

namespace mavrel::daemon {

struct Caller {
    pid_t pid = 0;
    unsigned long long startTime = 0;
    uid_t uid = 0;
};

// Our polkit actions, one per kind of root-only work.
namespace Actions {
inline constexpr auto deleteSystemFiles = "org.tolvane.mavrel.delete-system-files";
inline constexpr auto toggleTrim = "org.tolvane.mavrel.toggle-trim";
inline constexpr auto manageSystemLaunchItems = "org.tolvane.mavrel.manage-system-launch-items";
} // namespace Actions

class Authority {
public:
    virtual ~Authority() = default;
    // True only when the action is granted for this caller; `why` explains a refusal.
    virtual bool authorize(const char* action, const Caller& caller, QString* why) = 0;

    static std::unique_ptr<Authority> makePolkit();
    static std::unique_ptr<Authority> makeFixed(bool allow);
};

} // namespace mavrel::daemon
