#pragma once
// What the daemon's route groups share: the caller's authorisation, its home folder, and the service manager the
// unit routes switch through.
#include "mavrel/daemon/DaemonServer.h"
#include "mavrel/optimizer/LaunchItems.h"

#include <QString>

#include <memory>

#include <sys/types.h>

namespace mavrel::daemon {

// The service manager the unit routes use: a state file when given; systemd itself only on the real root of a
// machine booted with it (a daemon on a moved root must never switch the machine's own units).
std::shared_ptr<SystemdUnitBackend> systemdUnitsFor(const DaemonConfig& config);
// The caller's home folder from the password database (never from the caller), resolved.
QString homeOf(uid_t uid);
// Asks the authority for `action` on behalf of the caller; a refusal is logged, and its cause given to `why`.
bool authorizeRequest(Authority* authority, const char* action, const routes::RequestContext& ctx, QString* why = nullptr);

} // namespace mavrel::daemon
