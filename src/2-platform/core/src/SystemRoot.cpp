/*
 * Maps absolute paths onto a chosen root folder and holds the process-wide current root, which a
 * mutex guards and ScopedSystemRoot replaces for the length of a scope.
 */
#include "mavrel/platform/SystemRoot.h"

#include <mutex>

namespace mavrel::platform {

namespace {
std::mutex& currentMutex()
{
    static std::mutex m;
    return m;
}
SystemRoot& currentRoot()
{
    static SystemRoot root;
    return root;
}
} // namespace

SystemRoot::SystemRoot() : prefix_(QStringLiteral("/")) {}

SystemRoot::SystemRoot(const QString& prefix) : prefix_(prefix)
{
    // Dropping trailing slashes lets path() join by plain appending: "/tmp/r/" becomes "/tmp/r",
    // and "/sys" then maps to "/tmp/r/sys".
    while (prefix_.size() > 1 && prefix_.endsWith(QLatin1Char('/')))
        prefix_.chop(1);
    if (prefix_.isEmpty())
        prefix_ = QStringLiteral("/");
}

QString SystemRoot::path(const QString& absolute) const
{
    if (isRealMachine())
        return absolute;
    if (absolute.startsWith(QLatin1Char('/')))
        return prefix_ + absolute;
    return prefix_ + QLatin1Char('/') + absolute;
}

SystemRoot SystemRoot::current()
{
    // The root is copied out under the lock, so a later setCurrent does not alter what the caller
    // holds.
    std::lock_guard lock(currentMutex());
    return currentRoot();
}

void SystemRoot::setCurrent(const SystemRoot& root)
{
    std::lock_guard lock(currentMutex());
    currentRoot() = root;
}

// Scopes must end in reverse order of their start, since each one restores the root it found.
ScopedSystemRoot::ScopedSystemRoot(const SystemRoot& root) : previous_(SystemRoot::current())
{
    SystemRoot::setCurrent(root);
}

ScopedSystemRoot::~ScopedSystemRoot() { SystemRoot::setCurrent(previous_); }

} // namespace mavrel::platform
