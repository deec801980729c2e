/*
 * Runs SMART reading from the device layer up to the finished report. One backend opens device
 * files in a temporary folder, the other answers from stored fixtures by disk name and can be told
 * to fail at a given step. A request joins disk name, drive info and backend; readDriveSmartReport
 * turns it into a report or throws a SmartError whose code tells what went wrong. Several tests
 * then require the count of live plug-in objects to be 0, so a reading has to release what it
 * created, also when it throws.
 */
#include "SmartTestSupport.h"

#include "mavrel/platform/smart/SmartDeviceAccess.h"
#include "mavrel/smart/NVMeSmartValues.h"
#include "mavrel/smart/SmartPlugIns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace mavrel::smart;
namespace ps = mavrel::platform::smart;
using namespace smarttest;

namespace {

QString fixtureRoot() { return QStringLiteral(MAVREL_FIXTURES_DIR "/smart"); }

// Each call makes a new backend. A test that injects errors with setError has to keep the pointer
// and build its requests from it, as AtaErrors does.
std::shared_ptr<ps::FixtureSmartDeviceAccess> fixtures() { return std::make_shared<ps::FixtureSmartDeviceAccess>(fixtureRoot()); }

// Gives the code of the expected SmartError. If nothing is thrown, ADD_FAILURE marks the test as
// failed without returning, so it can be used in a function with a result; the code returned then
// is a filler.
SmartErrorCode errorFor(const SmartDriveRequest& request)
{
    try {
        readDriveSmartReport(request);
    } catch (const SmartError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no error";
    return SmartErrorCode::noDaDisk;
}

// Finds the first row with this displayed name, or null if there is none. The pointer leads into
// the report, so the report has to outlive it.
const SmartValue* valueNamed(const SmartReport& r, const char* name)
{
    for (const auto& v : r.values())
        if (v.name == QString::fromUtf8(name))
            return &v;
    return nullptr;
}

} // namespace

TEST(SmartPlatform, WholeDiskNames)
{
    for (const char* ok : {"sda", "sdz", "sdaa", "nvme0n1", "nvme12n3"})
        EXPECT_TRUE(ps::isWholeDiskName(QString::fromUtf8(ok))) << ok;
    // Names are looked up inside the device folder, so separators and parent folders must fail, as
    // must partitions and a bare controller. The line break is a case of its own because $ in a
    // regular expression can also match before a final one.
    for (const char* bad : {"", "sda1", "nvme0n1p2", "nvme0", "../sda", "/dev/sda", "sda/../sdb", "SDA", "hda", "sd", "vda", "sda\n",
                            "loop0", "dm-0", "nvme0n1 ", "sdabcde"})
        EXPECT_FALSE(ps::isWholeDiskName(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(ps::protocolForName(QStringLiteral("nvme0n1")), ps::DiskProtocol::nvme);
    EXPECT_EQ(ps::protocolForName(QStringLiteral("sdb")), ps::DiskProtocol::ata);
    EXPECT_EQ(ps::protocolForName(QStringLiteral("vda")), ps::DiskProtocol::unknown);
}

TEST(SmartPlatform, LinuxBackendOpensOnlyWholeDiskBlockDevices)
{
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    {
        QFile f(dev.filePath(QStringLiteral("sda")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(512, 'x'));
    }
    ASSERT_TRUE(QFile::link(dev.filePath(QStringLiteral("sda")), dev.filePath(QStringLiteral("sdb"))));
    ps::LinuxSmartDeviceAccess access(dev.path());
    ps::Block512 block{};
    // Starts as true so that the check for false further down proves that the failing call itself
    // resets it.
    bool exceeded = true;
    EXPECT_EQ(access.ataReadSmartData(QStringLiteral("sda"), block), ENODEV); // a regular file is no disk
    EXPECT_EQ(access.ataReadSmartData(QStringLiteral("sdb"), block), EINVAL); // never through a link
    EXPECT_EQ(access.ataReadSmartData(QStringLiteral("sdc"), block), ENOENT);
    EXPECT_EQ(access.ataReadSmartData(QStringLiteral("../sda"), block), EINVAL);
    // The folder has no nvme0n1, so EINVAL instead of ENOENT shows that the name is checked
    // against the command before the device is looked up.
    EXPECT_EQ(access.ataReadSmartThresholds(QStringLiteral("nvme0n1"), block), EINVAL); // wrong protocol for the name
    EXPECT_EQ(access.nvmeReadHealthLog(QStringLiteral("sda"), block), EINVAL);
    EXPECT_EQ(access.ataReturnStatus(QStringLiteral("sda"), exceeded), ENODEV);
    EXPECT_FALSE(exceeded);
    EXPECT_EQ(access.probe(QStringLiteral("vda"), ps::DiskProtocol::unknown), ENODEV);
}

TEST(SmartPlatform, LinuxBackendReportsDisksItCannotReadAsErrors)
{
    // The real backend over a device folder of the test's own (no command ever reaches a drive of this machine):
    // a file that is no disk and a missing disk each end the reading with an error, and nothing leaks.
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    {
        QFile f(dev.filePath(QStringLiteral("sda")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(512, 'x'));
    }
    auto access = std::make_shared<ps::LinuxSmartDeviceAccess>(dev.path());
    for (const char* disk : {"sda", "nvme0n1"}) {
        const auto req = smartRequestForDisk(QString::fromUtf8(disk), {}, access);
        EXPECT_THROW(readDriveSmartReport(req), SmartError) << disk;
    }
    EXPECT_EQ(livePlugInObjects(), 0);
}

TEST(SmartEndToEnd, HealthyNvme)
{
    EnglishLocale english;
    const auto r = readDriveSmartReport(smartRequestForDisk(QStringLiteral("nvme0n1"), {}, fixtures()));
    EXPECT_EQ(livePlugInObjects(), 0);
    EXPECT_EQ(r.kind(), SmartReport::Kind::nvme);
    EXPECT_EQ(r.values().size(), 14u);
    EXPECT_EQ(r.healthPercentage(), 97);
    EXPECT_EQ(r.status(), SmartStatus::ok);
    EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(41));
    EXPECT_EQ(r.thermalStatus(), std::optional<ThermalStatus>(ThermalStatus::cool));
    EXPECT_EQ(valueNamed(r, "Host Read Commands")->formattedValue, "1,234,567");
    EXPECT_EQ(valueNamed(r, "Power On Hours")->formattedValue, "8,760");
    EXPECT_EQ(r.healthDescription(), "This drive is in good condition but is starting to lose capacity.");

    ps::Block4096 id{};
    // Power states come from the identify block, not the health log. A failed read must stop here,
    // or the zeroed block would be parsed and give a misleading count.
    ASSERT_EQ(fixtures()->nvmeIdentifyController(QStringLiteral("nvme0n1"), id), 0);
    const auto states = nvme::powerStates(std::span<const std::uint8_t>(id.data(), id.size()));
    EXPECT_EQ(states.size(), 3u); // the empty and the max-power-only descriptors are skipped
}

TEST(SmartEndToEnd, WornNvmeWithWarningsAndWideCounters)
{
    EnglishLocale english;
    const auto r = readDriveSmartReport(smartRequestForDisk(QStringLiteral("nvme1n1"), {}, fixtures()));
    EXPECT_EQ(r.status(), SmartStatus::failed);
    // Use may go past 100%: with the 120% checked below, health is 0 and not a negative number.
    EXPECT_EQ(r.healthPercentage(), 0);
    ASSERT_TRUE(r.errors());
    EXPECT_EQ(r.errors()->size(), 3);
    EXPECT_EQ(r.errors()->last(), "Unknown critical warning: 0x20");
    EXPECT_EQ(valueNamed(r, "Critical Warning")->state, SmartStatus::failed);
    EXPECT_EQ(valueNamed(r, "Data Units Read")->formattedValue, "20,000,000,000,000");
    EXPECT_EQ(valueNamed(r, "Data Units Written")->formattedValue, "~18446744073709551616");
    EXPECT_EQ(valueNamed(r, "Error Information Log Entries")->formattedValue, "~340282366920938463463374607431768211456");
    EXPECT_EQ(valueNamed(r, "Percentage Used")->formattedValue, "120%");
    // The row keeps fractions, the report rounds: 354 - 273.15 is 80.85, which gives 81.
    EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(81)); // 354 K
    EXPECT_EQ(r.thermalStatus(), std::optional<ThermalStatus>(ThermalStatus::hot));
    EXPECT_EQ(r.healthDescription(), "This drive is in critical condition and failure may be imminent.");
}

TEST(SmartEndToEnd, AtaSolidStateDrive)
{
    const auto r = readDriveSmartReport(
        smartRequestForDisk(QStringLiteral("sda"), SmartDriveInfo{QStringLiteral("MAVREL TEST SSD 256"), QStringLiteral("FW1.0"), true}, fixtures()));
    EXPECT_EQ(livePlugInObjects(), 0);
    EXPECT_EQ(r.kind(), SmartReport::Kind::ata);
    EXPECT_EQ(r.values().size(), 7u);
    // The wear indicator (normalised 87) gives the health.
    EXPECT_EQ(r.healthPercentage(), 87);
    EXPECT_EQ(r.status(), SmartStatus::ok);
    EXPECT_EQ(valueNamed(r, "Media Wearout Indicator")->current, std::optional<double>(87));
    // Raw ATA numbers are written without digit grouping, unlike the NVMe counters, so this test
    // sets no EnglishLocale.
    EXPECT_EQ(valueNamed(r, "Time Powered On")->formattedValue, "12345");
    const auto* temp = valueNamed(r, "Temperature");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->formattedValue, "36");
    EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(36)); // raw, not the normalised 64
    EXPECT_EQ(r.rawData().size(), 512);
    EXPECT_EQ(r.rawThresholds()->size(), 512);
}

TEST(SmartEndToEnd, AtaHardDiskWithManyPendingSectors)
{
    const auto r = readDriveSmartReport(
        smartRequestForDisk(QStringLiteral("sdb"), SmartDriveInfo{QStringLiteral("ST3500320AS"), QStringLiteral("SD15"), false}, fixtures()));
    EXPECT_EQ(r.values().size(), 7u); // the empty slot gives no row
    const auto* pending = valueNamed(r, "Current Pending Sector Count");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->formattedValue, "150");
    EXPECT_EQ(pending->state, SmartStatus::failed);
    // Threshold 0 with normalised 0: an advisory counter, not a failure.
    const auto* flying = valueNamed(r, "Head Flying Hours");
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->state, SmartStatus::ok);
    EXPECT_EQ(valueNamed(r, "Raw Read Error Rate")->state, SmartStatus::ok);
    // Pending sectors are an old-age attribute: failing now, they make the drive a warning, not failed.
    EXPECT_EQ(pending->attributeType, SmartAttributeType::oldAge);
    EXPECT_EQ(r.status(), SmartStatus::warning);
    // Health and status are separate results: health can be 0 while the status is no worse than a
    // warning.
    EXPECT_EQ(r.healthPercentage(), 0);
    EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(35));
}

TEST(SmartEndToEnd, AtaErrors)
{
    auto access = fixtures();
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("sdc"), {}, access)), SmartErrorCode::invalidSmartData);
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("sdd"), {}, access)), SmartErrorCode::invalidThresholds);
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("sde"), {}, access)), SmartErrorCode::unableToReadSmartData);
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("sdq"), {}, access)), SmartErrorCode::unableToReadSmartData);
    // The sda fixture reads well in AtaSolidStateDrive, so the injected error alone is the cause.
    // A failing probe gives the plug-in access code, not a read error.
    access->setError(QStringLiteral("sda"), QStringLiteral("probe"), EACCES);
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("sda"), {}, access)), SmartErrorCode::pluginInterfaceAccess);
    // There is no partial report: missing thresholds end the reading although the data block of
    // sdb is readable.
    access->setError(QStringLiteral("sdb"), QStringLiteral("ataThresholds"), EIO);
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("sdb"), {}, access)), SmartErrorCode::unableToReadThresholds);
    EXPECT_EQ(errorFor(smartRequestForDisk(QStringLiteral("vda"), {}, access)), SmartErrorCode::notSmartCapable);
    EXPECT_EQ(livePlugInObjects(), 0);
}

TEST(SmartEndToEnd, DriveInfoFromIdentify)
{
    ps::Block512 block{};
    ASSERT_EQ(fixtures()->ataIdentify(QStringLiteral("sda"), block), 0);
    ATAIdentifyData id{};
    std::memcpy(&id, block.data(), sizeof id);
    auto info = ataDriveInfo(id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, std::optional<QString>(QStringLiteral("MAVREL TEST SSD 256")));
    EXPECT_EQ(info->revision, std::optional<QString>(QStringLiteral("FW1.0")));
    // Solid state needs a rotation rate of 1, which this block does not have. AtaSolidStateDrive
    // passes true by hand for the same disk, so the two do not contradict each other.
    EXPECT_FALSE(info->solidState);
    // A signed block whose checksum is wrong is not trusted; control characters never reach the texts.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&id);
    // Byte 60 lies in the model number. One changed bit breaks the rule that all 512 bytes of a
    // signed block add up to 0 modulo 256, and the whole block is refused.
    bytes[60] ^= 0x01;
    EXPECT_FALSE(ataDriveInfo(id));
    ATAIdentifyData unsignedBlock{};
    // A hex escape takes in every hex digit that follows, so \x01C is the single byte 0x1C and the
    // fourth byte copied is the terminating null. The next two lines therefore set bytes 2 and 3
    // explicitly.
    std::memcpy(unsignedBlock.ModelNumber, "BA\x01C", 4);
    unsignedBlock.ModelNumber[2] = 0x07;
    unsignedBlock.ModelNumber[3] = 'C';
    reinterpret_cast<std::uint8_t*>(&unsignedBlock)[434] = 1; // rotation rate 1: solid state
    info = ataDriveInfo(unsignedBlock);
    ASSERT_TRUE(info);
    // ATA texts swap the two bytes of each word: B, A, 0x07, C becomes A, B, C, 0x07, and dropping
    // the control character leaves ABC.
    EXPECT_EQ(info->name, std::optional<QString>(QStringLiteral("ABC")));
    EXPECT_FALSE(info->revision);
    EXPECT_TRUE(info->solidState);
}

TEST(SmartEndToEnd, MonitorCapabilityWalk)
{
    auto req = smartRequestForDisk(QStringLiteral("nvme0n1"), {}, fixtures());
    // Four parents in index order: key missing, text, false, true. Only a real boolean counts;
    // QVariant's own toBool would turn the text yes into true and stop at index 1.
    req.parents = {QVariantMap{}, QVariantMap{{QStringLiteral("NVMe SMART Capable"), QStringLiteral("yes")}},
                   QVariantMap{{QStringLiteral("NVMe SMART Capable"), false}}, QVariantMap{{QStringLiteral("NVMe SMART Capable"), true}}};
    EXPECT_EQ(findSmartCapableParent(req.parents, SmartCapability::nvme), std::optional<std::size_t>(3));
    EXPECT_FALSE(findSmartCapableParent(req.parents, SmartCapability::ata));
    EXPECT_NO_THROW(readDriveSmartReport(req));
    // Takes away the one capable parent; the three that remain do not qualify.
    req.parents.pop_back();
    EXPECT_EQ(errorFor(req), SmartErrorCode::notSmartCapable);
    req.capability.reset();
    EXPECT_EQ(errorFor(req), SmartErrorCode::notSmartCapable);

    // The plug-in type must fit the disk: an ATA capability on an NVMe name fails creation.
    auto wrong = smartRequestForDisk(QStringLiteral("nvme0n1"), {}, fixtures());
    // The parent does carry the ATA flag, so the capability check passes and the mismatch shows
    // later, when the plug-in is created for an NVMe name.
    wrong.capability = SmartCapability::ata;
    wrong.parents = {QVariantMap{{QStringLiteral("SMART Capable"), true}}};
    EXPECT_EQ(errorFor(wrong), SmartErrorCode::pluginInterfaceAccess);
    EXPECT_EQ(livePlugInObjects(), 0);
}

TEST(SmartEndToEnd, InProcessPlugInsRefuseStateChanges)
{
    IOCFPlugInInterface** plugIn = nullptr;
    ASSERT_EQ(IOCreatePlugInInterfaceForService(SmartService{QStringLiteral("sda"), fixtures()}, kIOATASMARTUserClientTypeID(),
                                                kIOCFPlugInInterfaceID(), &plugIn, nullptr),
              kIOReturnSuccess);
    EXPECT_EQ(livePlugInObjects(), 1);
    {
        // The wrapper takes over plugIn and gives it up at the end of this scope, which is why no
        // line destroys plugIn itself and the count can still fall to 0.
        auto wrapper = PlugInInterface::create(plugIn);
        LPVOID ppv = nullptr;
        ASSERT_EQ(wrapper->QueryInterface(kIOATASMARTInterfaceID().bytes(), &ppv), 0);
        {
            // Needs a scope of its own: ata works on ppv and has to be gone before that interface
            // is destroyed below.
            auto ata = SmartInterface::create(static_cast<IOATASMARTInterface**>(ppv));
            // These three would change drive settings or start work on the drive, so they answer
            // with an error, while the identify and status reads after them succeed.
            EXPECT_NE(ata->SMARTEnableDisableOperations(true), 0);
            EXPECT_NE(ata->SMARTEnableDisableAutosave(true), 0);
            EXPECT_NE(ata->SMARTExecuteOffLineImmediate(false), 0);
            ATAIdentifyData id{};
            std::uint32_t got = 0;
            EXPECT_EQ(ata->GetATAIdentifyData(&id, sizeof id, &got), 0);
            EXPECT_EQ(got, 512u);
            EXPECT_TRUE(ATASmartController::isIdentifyDataValid(id));
            EXPECT_EQ(ATASmartController::returnStatus(*ata), std::optional<bool>(false));
        }
        IODestroyPlugInInterface(static_cast<IOCFPlugInInterface**>(ppv));
        LPVOID none = nullptr;
        // An ATA plug-in does not answer to the NVMe type: the query fails and the pointer stays
        // null, so there is nothing to release.
        EXPECT_NE(wrapper->QueryInterface(kIONVMeSMARTUserClientTypeID().bytes(), &none), 0);
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(livePlugInObjects(), 0);
}
