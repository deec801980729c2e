// mavrel-inspect smart <kernel disk name> [--fixtures <folder>]: the drive-health report of one disk,
// read-only, or the reason it cannot be read.
#include "Inspect.h"

#include "mavrel/platform/smart/SmartDeviceAccess.h"
#include "mavrel/smart/ATASmartInterface.h"
#include "mavrel/smart/NVMeSmartValues.h"
#include "mavrel/smart/SmartError.h"
#include "mavrel/smart/SmartPlugIns.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <stdexcept>

namespace {

QString sysfsText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.read(256)).trimmed();
}

tolvane::Json readReport(const QStringList& args)
{
    namespace ps = mavrel::platform::smart;
    using namespace mavrel::smart;
    QString disk;
    QString fixtures;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--fixtures") && i + 1 < args.size())
            fixtures = args[++i];
        else
            disk = args[i];
    }
    if (disk.isEmpty())
        throw std::runtime_error("usage: mavrel-inspect smart <kernel disk name, e.g. sda or nvme0n1> [--fixtures <folder>]");
    if (!ps::isWholeDiskName(disk))
        throw std::runtime_error("not a whole-disk name this reader accepts (sdX or nvmeNnM): " + disk.toStdString());
    // A disk that is not there is said to be missing, not reported as a drive that could not be read. The kernel
    // lists its disks without a command sent to any drive; fixtures hold a folder per disk.
    const QString sys = QStringLiteral("/sys/block/") + disk;
    if (fixtures.isEmpty() ? !QFileInfo::exists(sys) : !QFileInfo(fixtures + QLatin1Char('/') + disk).isDir())
        throw std::runtime_error("no disk named " + disk.toStdString()
                                 + (fixtures.isEmpty() ? std::string(" on this machine") : " in the fixtures " + fixtures.toStdString()));

    std::shared_ptr<ps::SmartDeviceAccess> access;
    if (fixtures.isEmpty())
        access = std::make_shared<ps::LinuxSmartDeviceAccess>();
    else
        access = std::make_shared<ps::FixtureSmartDeviceAccess>(fixtures);

    SmartDriveInfo drive;
    drive.solidState = sysfsText(sys + QStringLiteral("/queue/rotational")) == QLatin1String("0");
    if (ps::protocolForName(disk) == ps::DiskProtocol::ata) {
        ps::Block512 id{};
        if (access->ataIdentify(disk, id) == 0) {
            ATAIdentifyData identify;
            std::memcpy(&identify, id.data(), sizeof identify);
            if (auto info = ataDriveInfo(identify))
                drive = *info;
        }
    }
    if (!drive.name) {
        const QString model = sysfsText(sys + QStringLiteral("/device/model"));
        if (!model.isEmpty())
            drive.name = model;
    }

    tolvane::Json out = tolvane::Json::object();
    out["disk"] = disk;
    out["model"] = drive.name.value_or(QString());
    out["firmware"] = drive.revision.value_or(QString());
    out["solidState"] = drive.solidState;
    try {
        out["report"] = readDriveSmartReport(smartRequestForDisk(disk, drive, access));
    } catch (const SmartError& e) {
        out["error"] = e.localizedDescription();
    }
    // Reports leave the power states out; the identify data shows them here for diagnosis.
    if (ps::protocolForName(disk) == ps::DiskProtocol::nvme) {
        ps::Block4096 id{};
        if (access->nvmeIdentifyController(disk, id) == 0) {
            tolvane::Json states = tolvane::Json::array();
            for (const auto& s : nvme::powerStates(std::span<const std::uint8_t>(id.data(), id.size())))
                states.push_back(s);
            out["powerStates"] = std::move(states);
        }
    }
    return out;
}

} // namespace

void inspectArea_smart(InspectRegistry& r)
{
    r["smart"] = InspectArea{"drive health (S.M.A.R.T.) report of one disk: smart <sda|nvme0n1> [--fixtures <folder>]", &readReport};
}
