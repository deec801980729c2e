#include "mavrel/daemonclient/DaemonSmartDeviceAccess.h"

#include <cerrno>
#include <cstring>

namespace mavrel::daemonclient {

namespace ps = platform::smart;

DaemonSmartDeviceAccess::DaemonSmartDeviceAccess(std::shared_ptr<DaemonClient> client) : client_(std::move(client)) {}

void DaemonSmartDeviceAccess::install(std::shared_ptr<DaemonClient> client)
{
    ps::setDefaultDeviceAccess(std::make_shared<DaemonSmartDeviceAccess>(std::move(client)));
}

routes::SmartReadReply DaemonSmartDeviceAccess::read(const QString& disk, const QString& command)
{
    // Refused here already, so a bad name never leaves the process.
    if (!ps::isWholeDiskName(disk))
        return {EINVAL, {}, false};
    const auto& client = client_;
    if (!client)
        return {EACCES, {}, false};
    try {
        auto reply = client->smartRead(disk, command);
        if (reply.errorCode < 0)
            reply.errorCode = EIO;
        return reply;
    } catch (const routes::RouteError&) {
        return {EACCES, {}, false};
    }
}

template <std::size_t N>
int DaemonSmartDeviceAccess::readBlock(const QString& disk, const QString& command, std::array<std::uint8_t, N>& out)
{
    const auto reply = read(disk, command);
    if (reply.errorCode != 0)
        return reply.errorCode;
    if (static_cast<std::size_t>(reply.data.size()) != N)
        return EIO;
    std::memcpy(out.data(), reply.data.constData(), N);
    return 0;
}

int DaemonSmartDeviceAccess::probe(const QString& disk, ps::DiskProtocol protocol)
{
    if (ps::protocolForName(disk) != protocol)
        return protocol == ps::DiskProtocol::unknown ? ENODEV : EINVAL;
    return read(disk, QStringLiteral("probe")).errorCode;
}

int DaemonSmartDeviceAccess::nvmeReadHealthLog(const QString& disk, ps::Block512& out)
{
    return readBlock(disk, QStringLiteral("nvmeReadHealthLog"), out);
}

int DaemonSmartDeviceAccess::nvmeIdentifyController(const QString& disk, ps::Block4096& out)
{
    return readBlock(disk, QStringLiteral("nvmeIdentifyController"), out);
}

int DaemonSmartDeviceAccess::ataIdentify(const QString& disk, ps::Block512& out)
{
    return readBlock(disk, QStringLiteral("ataIdentify"), out);
}

int DaemonSmartDeviceAccess::ataReadSmartData(const QString& disk, ps::Block512& out)
{
    return readBlock(disk, QStringLiteral("ataReadSmartData"), out);
}

int DaemonSmartDeviceAccess::ataReadSmartThresholds(const QString& disk, ps::Block512& out)
{
    return readBlock(disk, QStringLiteral("ataReadSmartThresholds"), out);
}

int DaemonSmartDeviceAccess::ataReturnStatus(const QString& disk, bool& exceeded)
{
    exceeded = false;
    const auto reply = read(disk, QStringLiteral("ataReturnStatus"));
    if (reply.errorCode == 0)
        exceeded = reply.exceeded;
    return reply.errorCode;
}

} // namespace mavrel::daemonclient
