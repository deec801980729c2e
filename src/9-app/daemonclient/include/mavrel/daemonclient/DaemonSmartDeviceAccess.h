#pragma once
// S.M.A.R.T. reads through the daemon's "smartRead" route, for an application that is not root. A daemon that
// cannot be reached answers EACCES, which the drive-health readers treat as "not permitted".
#include "mavrel/daemonclient/DaemonClient.h"

#include "mavrel/platform/smart/SmartDeviceAccess.h"

namespace mavrel::daemonclient {

class DaemonSmartDeviceAccess final : public platform::smart::SmartDeviceAccess {
public:
    // Without a client every read is refused (EACCES).
    explicit DaemonSmartDeviceAccess(std::shared_ptr<DaemonClient> client);

    int probe(const QString& disk, platform::smart::DiskProtocol protocol) override;
    int nvmeReadHealthLog(const QString& disk, platform::smart::Block512& out) override;
    int nvmeIdentifyController(const QString& disk, platform::smart::Block4096& out) override;
    int ataIdentify(const QString& disk, platform::smart::Block512& out) override;
    int ataReadSmartData(const QString& disk, platform::smart::Block512& out) override;
    int ataReadSmartThresholds(const QString& disk, platform::smart::Block512& out) override;
    int ataReturnStatus(const QString& disk, bool& exceeded) override;

    // Makes this the access the drive-health readers use.
    static void install(std::shared_ptr<DaemonClient> client);

private:
    routes::SmartReadReply read(const QString& disk, const QString& command);
    template <std::size_t N>
    int readBlock(const QString& disk, const QString& command, std::array<std::uint8_t, N>& out);
    std::shared_ptr<DaemonClient> client_;
};

} // namespace mavrel::daemonclient
