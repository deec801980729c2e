#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/platform/graphics/Graphics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel::platform;
using namespace mavrel::platform::graphics;
using tolvane::Json;

namespace {

QString fixtures() { return QStringLiteral(MAVREL_FIXTURES_DIR "/graphics"); }
SystemRoot machine() { return SystemRoot(fixtures() + QStringLiteral("/machine")); }

QByteArray edidBlob(const char* name)
{
    QFile f(fixtures() + QStringLiteral("/edid/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

const GpuCard& cardNamed(const std::vector<GpuCard>& cards, const char* name)
{
    auto it = std::find_if(cards.begin(), cards.end(), [&](const GpuCard& c) { return c.drmName == QLatin1String(name); });
    EXPECT_NE(it, cards.end()) << name;
    return *it;
}

QByteArray bytes(const Json& v)
{
    auto b = registryBytes(v);
    return b.value_or(QByteArray("<none>"));
}

// A copy of the fixture tree that a test may change.
struct WritableMachine {
    QTemporaryDir dir;
    WritableMachine()
    {
        const QString from = fixtures() + QStringLiteral("/machine");
        copy(from, dir.path());
    }
    static void copy(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        for (const auto& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (e.isDir())
                copy(e.filePath(), to + QLatin1Char('/') + e.fileName());
            else
                QFile::copy(e.filePath(), to + QLatin1Char('/') + e.fileName());
        }
    }
    void write(const QString& path, const QByteArray& content)
    {
        QFile f(dir.path() + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    SystemRoot root() const { return SystemRoot(dir.path()); }
};

} // namespace

TEST(Edid, ReadsTheFixtureBlobs)
{
    struct Case {
        const char* file;
        std::optional<EdidError> error;
    };
    const Case cases[] = {
        {"valid_with_extension.bin", std::nullopt},
        {"builtin_panel.bin", std::nullopt},
        {"no_descriptors.bin", std::nullopt},
        {"garbage_name.bin", std::nullopt},
        {"truncated.bin", std::nullopt},              // the base block is kept
        {"bad_checksum.bin", EdidError::badChecksum},
        {"bad_extension_checksum.bin", std::nullopt}, // the base block is kept
    };
    for (const auto& c : cases) {
        const auto r = parseEdid(edidBlob(c.file));
        EXPECT_EQ(r.error, c.error) << c.file;
        EXPECT_EQ(r.edid.has_value(), !c.error.has_value()) << c.file;
    }
    for (const char* kept : {"truncated.bin", "bad_extension_checksum.bin"}) {
        const auto r = parseEdid(edidBlob(kept));
        ASSERT_TRUE(r.edid) << kept;
        EXPECT_EQ(r.edid->extensionCount, 0) << kept;
        EXPECT_EQ(r.edid->problems.size(), 1) << kept;
    }
}

TEST(Edid, ValidBlockWithExtension)
{
    const auto r = parseEdid(edidBlob("valid_with_extension.bin"));
    ASSERT_TRUE(r.edid);
    const Edid& e = *r.edid;
    EXPECT_EQ(e.manufacturerId, QStringLiteral("DEL"));
    EXPECT_EQ(e.manufacturerCode, 0x10AC);
    EXPECT_EQ(e.productCode, 0xA0F3);
    EXPECT_EQ(e.serialNumber, 0x4C4B4D31u);
    EXPECT_EQ(e.week, 10);
    EXPECT_EQ(e.year, 2021);
    EXPECT_EQ(e.extensionCount, 1);
    EXPECT_EQ(e.productName, QStringLiteral("DELL U2720Q"));
    EXPECT_EQ(e.serialText, QStringLiteral("HX2K3L1"));
    ASSERT_EQ(e.detailedTimings.size(), 1u);
    EXPECT_EQ(e.detailedTimings[0].width, 3840);
    EXPECT_EQ(e.detailedTimings[0].height, 2160);
    ASSERT_TRUE(e.detailedTimings[0].refreshRate);
    EXPECT_NEAR(*e.detailedTimings[0].refreshRate, 60.0, 0.01);
    EXPECT_EQ(e.physicalSizeMM(), std::make_pair(597, 336));
    EXPECT_TRUE(e.problems.isEmpty());
}

TEST(Edid, DescriptorsThatAreMissingOrUnprintableGiveNoText)
{
    const auto none = parseEdid(edidBlob("no_descriptors.bin"));
    ASSERT_TRUE(none.edid);
    EXPECT_FALSE(none.edid->productName);
    EXPECT_FALSE(none.edid->serialText);
    // Without millimetres in the timing, the block's centimetres give the size.
    EXPECT_EQ(none.edid->physicalSizeMM(), std::make_pair(600, 340));

    const auto garbage = parseEdid(edidBlob("garbage_name.bin"));
    ASSERT_TRUE(garbage.edid);
    EXPECT_FALSE(garbage.edid->productName);
    EXPECT_EQ(garbage.edid->problems.size(), 1);
}

TEST(Edid, ShortOrForeignInputIsRefused)
{
    EXPECT_FALSE(parseEdid(QByteArray()).edid);
    EXPECT_FALSE(parseEdid(QByteArray()).error); // no EDID at all is no error
    EXPECT_EQ(parseEdid(edidBlob("valid_with_extension.bin").left(127)).error, EdidError::tooShort);
    QByteArray foreign(128, '\0');
    EXPECT_EQ(parseEdid(foreign).error, EdidError::badHeader);
    // Extra bytes past the announced blocks are ignored.
    EXPECT_TRUE(parseEdid(edidBlob("builtin_panel.bin") + QByteArray(40, 'x')).edid);
}

TEST(Edid, WeekAndModelYear)
{
    QByteArray b = edidBlob("builtin_panel.bin");
    auto withWeek = [&](unsigned char week) {
        QByteArray c = b;
        const int delta = int(static_cast<unsigned char>(c[16])) - week;
        c[16] = char(week);
        c[127] = char(static_cast<unsigned char>(c[127]) + delta);
        return parseEdid(c);
    };
    EXPECT_FALSE(withWeek(0).edid->week);
    EXPECT_EQ(withWeek(54).edid->week, 54);
    EXPECT_FALSE(withWeek(55).edid->week);
    const auto model = withWeek(0xFF);
    EXPECT_TRUE(model.edid->isModelYear);
    EXPECT_FALSE(model.edid->week);
}

TEST(GraphicsSource, CardsOfTheFixtureMachine)
{
    const GraphicsSource source(machine());
    ASSERT_TRUE(source.hasDrm());
    const auto cards = source.cards();
    ASSERT_EQ(cards.size(), 4u); // render nodes and connectors are no cards

    const GpuCard& intel = cardNamed(cards, "card0");
    EXPECT_EQ(intel.driver, QStringLiteral("i915"));
    EXPECT_EQ(intel.pciAddress, QStringLiteral("0000:00:02.0"));
    EXPECT_EQ(intel.vendorId, 0x8086u);
    EXPECT_EQ(intel.deviceId, 0x9a49u);
    EXPECT_EQ(intel.revision, 0x01);
    EXPECT_TRUE(intel.bootVga);
    EXPECT_EQ(intel.connectorCount, 3);
    EXPECT_FALSE(intel.hasAudioFunction);

    const GpuCard& amd = cardNamed(cards, "card1");
    EXPECT_TRUE(amd.hasAudioFunction);
    EXPECT_EQ(amd.vramTotalBytes, 8589934592ull);
    EXPECT_EQ(amd.subsystemId, 0xe410u);
    // The firmware's version is readable by any user; the Intel card gives none.
    EXPECT_EQ(amd.vbiosVersion, QStringLiteral("113-D4120100-100"));
    EXPECT_FALSE(intel.vbiosVersion);

    const GpuCard& nvidia = cardNamed(cards, "card2");
    EXPECT_EQ(nvidia.connectorCount, 0);

    const GpuCard& virt = cardNamed(cards, "card3");
    EXPECT_TRUE(virt.pciAddress.isEmpty());
    EXPECT_FALSE(virt.vendorId);
    EXPECT_EQ(virt.pciRegistryID(), 0u);

    // Ids are stable (a second read gives the same), distinct, and never 0.
    const auto again = source.cards();
    std::set<quint64> ids;
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].registryID, again[i].registryID);
        EXPECT_NE(cards[i].registryID, 0u);
        ids.insert(cards[i].registryID);
        if (cards[i].pciRegistryID())
            ids.insert(cards[i].pciRegistryID());
    }
    EXPECT_EQ(ids.size(), 7u);
}

TEST(GraphicsSource, ConnectorsAndBacklights)
{
    const GraphicsSource source(machine());
    const auto connectors = source.connectors();
    ASSERT_EQ(connectors.size(), 7u);
    auto edp = std::find_if(connectors.begin(), connectors.end(), [](const DrmConnector& c) { return c.name == "card0-eDP-1"; });
    ASSERT_NE(edp, connectors.end());
    EXPECT_TRUE(edp->isBuiltIn());
    EXPECT_TRUE(edp->isConnected());
    EXPECT_TRUE(edp->enabled);
    EXPECT_EQ(edp->shortName(), QStringLiteral("eDP-1"));
    EXPECT_EQ(edp->type, QStringLiteral("eDP"));
    EXPECT_EQ(edp->modes, (QStringList{"1920x1200", "1920x1200", "1600x1200"}));
    EXPECT_EQ(edp->connectorId, 95u);
    EXPECT_EQ(edp->edid.size(), 128);

    const auto backlights = source.backlights();
    ASSERT_EQ(backlights.size(), 2u);
    EXPECT_EQ(backlights[0].name, QStringLiteral("acpi_video0")); // firmware before raw
    EXPECT_DOUBLE_EQ(backlights[0].level().value(), 0.5);
    Backlight zero{"x", "raw", 3, 0};
    EXPECT_FALSE(zero.level()); // no division by a zero maximum
}

TEST(GpuStatisticsReader, AmdgpuGivesWhatItHas)
{
    const GraphicsSource source(machine());
    const auto cards = source.cards();
    GpuStatisticsReader reader(machine(), cardNamed(cards, "card1"));
    const Json s = reader.performanceStatistics();
    EXPECT_EQ(s.at("Device Utilization %"), 37);
    EXPECT_EQ(s.at("vramUsedBytes"), 2147483648ll);
    EXPECT_EQ(s.at("vramFreeBytes"), 6442450944ll);
    EXPECT_EQ(s.at("gartUsedBytes"), 1073741824ll);
    EXPECT_EQ(s.at("gartSizeBytes"), 4294967296ll);
    EXPECT_EQ(s.at("Core Clock(MHz)"), 1500);
    EXPECT_EQ(s.at("Memory Clock(MHz)"), 875);
    EXPECT_EQ(s.at("Temperature(C)"), 55);
    EXPECT_EQ(s.at("Total Power(W)"), 45);
    EXPECT_EQ(s.at("Fan Speed(RPM)"), 1200);
    EXPECT_EQ(s.at("Fan Speed(%)"), 40);
    const Json config = reader.configuration();
    EXPECT_EQ(config.at("SysClkFreq"), 200000); // highest level, in 10 kHz
    EXPECT_EQ(config.at("MemClkFreq"), 87500);
}

TEST(GpuStatisticsReader, DriversWithoutFiguresGiveNone)
{
    const GraphicsSource source(machine());
    const auto cards = source.cards();
    GpuStatisticsReader nvidia(machine(), cardNamed(cards, "card2"));
    EXPECT_TRUE(nvidia.isEmpty());
    EXPECT_TRUE(nvidia.performanceStatistics().empty());
    EXPECT_TRUE(nvidia.configuration().empty());

    GpuStatisticsReader intel(machine(), cardNamed(cards, "card0"));
    const Json s = intel.performanceStatistics();
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.at("Core Clock(MHz)"), 600);
    EXPECT_FALSE(s.contains("Device Utilization %")); // never a made-up zero
    EXPECT_EQ(intel.configuration().at("SysClkFreq"), 130000);
}

TEST(GpuStatisticsReader, FilesStayOpenAndRereadEachTime)
{
    WritableMachine m;
    const auto cards = GraphicsSource(m.root()).cards();
    GpuStatisticsReader reader(m.root(), cardNamed(cards, "card1"));
    EXPECT_EQ(reader.performanceStatistics().at("Device Utilization %"), 37);
    m.write("/sys/class/drm/card1/device/gpu_busy_percent", "81\n");
    // More used than there is: free memory is 0, never negative.
    m.write("/sys/class/drm/card1/device/mem_info_vram_used", "9999999999\n");
    m.write("/sys/class/drm/card1/device/pp_dpm_sclk", "garbage\n");
    const Json s = reader.performanceStatistics();
    EXPECT_EQ(s.at("Device Utilization %"), 81);
    EXPECT_EQ(s.at("vramFreeBytes"), 0);
    EXPECT_FALSE(s.contains("Core Clock(MHz)"));
}

TEST(GraphicsRegistryProvider, EntriesForCardsAndDisplays)
{
    auto registry = std::make_shared<Registry>(std::vector<std::shared_ptr<const RegistryProvider>>{
        std::make_shared<GraphicsRegistryProvider>(machine())});
    const auto cards = GraphicsSource(machine()).cards();
    const GpuCard& amd = cardNamed(cards, "card1");

    const auto acc = registry->servicesWithEntryID(amd.registryID);
    ASSERT_EQ(acc.size(), 1u);
    const Json props = registry->properties(acc[0]).value();
    EXPECT_EQ(props.at("IOClass"), "amdgpu");
    EXPECT_EQ(props.at("IOProviderClass"), "IOPCIDevice");
    EXPECT_EQ(props.at("VRAM,totalMB"), 8192); // mebibytes
    EXPECT_EQ(props.at("PerformanceStatistics").at("Device Utilization %"), 37);
    EXPECT_EQ(props.at("GPUConfigurationVariable").at("SysClkFreq"), 200000);

    const auto parent = registry->parent(acc[0]);
    ASSERT_TRUE(parent);
    EXPECT_EQ(registry->servicesWithEntryID(amd.pciRegistryID()), std::vector<RegistryHandle>{*parent});
    const Json pci = registry->properties(*parent).value();
    EXPECT_EQ(bytes(pci.at("vendor-id")), QByteArray::fromHex("02100000"));
    EXPECT_EQ(bytes(pci.at("device-id")), QByteArray::fromHex("1f730000"));
    EXPECT_EQ(bytes(pci.at("revision-id")), QByteArray::fromHex("c1"));
    EXPECT_TRUE(pci.contains("hda-gfx"));

    // The virtual GPU has no PCI parent.
    const auto virt = registry->servicesWithEntryID(cardNamed(cards, "card3").registryID);
    ASSERT_EQ(virt.size(), 1u);
    EXPECT_FALSE(registry->parent(virt[0]));
    EXPECT_TRUE(registry->servicesWithEntryID(0x1234).empty());

    // Connected connectors; a malformed EDID leaves its facts out, never garbage.
    std::map<std::string, Json> displays;
    for (auto h : registry->servicesMatching(QStringLiteral("IODisplayConnect"))) {
        const Json p = registry->properties(h).value();
        displays[p.at("DRMConnector").get<std::string>()] = p;
    }
    EXPECT_EQ(displays.size(), 6u);
    const Json& dell = displays.at("card1-HDMI-A-1");
    EXPECT_EQ(dell.at("DisplayProductName").at("en_US"), "DELL U2720Q");
    EXPECT_EQ(dell.at("DisplayVendorID"), 0x10AC);
    EXPECT_EQ(dell.at("DisplayWeekManufacture"), 10);
    EXPECT_EQ(dell.at("DisplayYearManufacture"), 2021);
    EXPECT_EQ(bytes(dell.at("IODisplayEDID")).size(), 256);
    const Json& bad = displays.at("card1-DP-2");
    EXPECT_FALSE(bad.contains("IODisplayEDID"));
    EXPECT_FALSE(bad.contains("DisplayProductName"));
    const Json& panel = displays.at("card0-eDP-1");
    EXPECT_EQ(panel.at("IODisplayHasBacklight"), true);
    EXPECT_DOUBLE_EQ(panel.at("DisplayBacklight").get<double>(), 0.5);
    EXPECT_FALSE(dell.contains("IODisplayHasBacklight")); // external displays have no backlight here
}

TEST(GraphicsRegistryProvider, AGoneCardReadsAsUnreadable)
{
    WritableMachine m;
    auto registry = std::make_shared<Registry>(std::vector<std::shared_ptr<const RegistryProvider>>{
        std::make_shared<GraphicsRegistryProvider>(m.root())});
    const auto id = cardNamed(GraphicsSource(m.root()).cards(), "card1").registryID;
    const auto handles = registry->servicesWithEntryID(id);
    ASSERT_EQ(handles.size(), 1u);
    ASSERT_TRUE(QDir(m.dir.path() + "/sys/class/drm/card1").removeRecursively());
    EXPECT_FALSE(registry->properties(handles[0]));
    EXPECT_TRUE(registry->servicesWithEntryID(id).empty() || !registry->properties(registry->servicesWithEntryID(id)[0]));
}

TEST(Edid, ABlankNameIsNoNameAndNoProblem)
{
    QByteArray b = edidBlob("valid_with_extension.bin");
    // The name descriptor (third, at 90) filled with blanks; the checksum follows.
    int sum = 0;
    for (int i = 95; i < 108; ++i) {
        sum += static_cast<unsigned char>(b[i]) - 0x20;
        b[i] = ' ';
    }
    b[127] = char(static_cast<unsigned char>(b[127]) + sum);
    const auto r = parseEdid(b);
    ASSERT_TRUE(r.edid);
    EXPECT_FALSE(r.edid->productName);
    EXPECT_TRUE(r.edid->problems.isEmpty());
}
