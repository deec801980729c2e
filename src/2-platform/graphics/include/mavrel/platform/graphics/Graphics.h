#pragma once
// GPUs, connectors and backlights as the kernel's DRM, PCI and backlight classes describe them, read under a
// SystemRoot: the machine's /sys, or a fake tree in tests. Nothing here opens a device node.
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/UdevMonitor.h"
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mavrel::platform::graphics {

// One DRM card: a GPU, with the PCI function it sits on when there is one.
struct GpuCard {
    QString drmName;        // "card0"
    QString pciAddress;     // "0000:03:00.0"; empty for a GPU that is not a PCI function (virtual, platform)
    quint64 registryID = 0; // stable: derived from the PCI address (or the card's name)
    QString driver;         // "amdgpu", "i915", "nouveau", "nvidia", "virtio_gpu" ...
    QString module;         // the kernel module of the driver; the driver's name when not known
    std::optional<quint32> vendorId, deviceId, subsystemVendorId, subsystemId;
    std::optional<quint8> revision;
    bool hasAudioFunction = false; // function 1 of the same slot is an audio device
    bool removable = false;        // the PCI function says "removable" (Thunderbolt enclosures)
    bool bootVga = false;
    int connectorCount = 0;
    std::optional<quint64> vramTotalBytes; // amdgpu's mem_info_vram_total
    std::optional<QString> vbiosVersion;   // amdgpu's vbios_version (any user); the ROM image itself is root's

    // The accelerator's registry id and its PCI function's.
    quint64 pciRegistryID() const;
    QString sysPath() const { return QStringLiteral("/sys/class/drm/") + drmName; }
};

struct DrmConnector {
    QString name;     // "card0-eDP-1"
    QString cardName; // "card0"
    QString type;     // "eDP", "DP", "HDMI-A", "LVDS", "DSI", "Virtual" ...
    QString status;   // "connected", "disconnected", "unknown"
    bool enabled = false;
    QString dpms;     // "On", "Off", ...; empty when the file is absent
    QStringList modes; // "1920x1080", preferred first
    QByteArray edid;  // raw bytes, possibly empty
    std::optional<quint32> connectorId;

    QString shortName() const; // "eDP-1"
    bool isBuiltIn() const;    // eDP, LVDS, DSI
    bool isConnected() const { return status == QLatin1String("connected"); }
};

struct Backlight {
    QString name; // "intel_backlight"
    QString type; // "firmware", "platform", "raw"
    std::optional<qint64> brightness;
    std::optional<qint64> maxBrightness;
    // brightness / max, within 0...1; none when unknown or the maximum is 0
    std::optional<double> level() const;
};

// Reads the drivers' statistics of one card, keeping its value files open between reads (the measuring loop
// calls it every other second). Keys are the performance-statistic names of the registry ("Device Utilization
// %", "vramUsedBytes" ...); a value the driver does not give is left out, never made up.
class GpuStatisticsReader {
public:
    GpuStatisticsReader(const SystemRoot& root, const GpuCard& card);
    ~GpuStatisticsReader();
    GpuStatisticsReader(const GpuStatisticsReader&) = delete;
    GpuStatisticsReader& operator=(const GpuStatisticsReader&) = delete;

    // {"<statistic>": integer ...}; empty object when the driver gives none. Any thread, serialised inside.
    tolvane::Json performanceStatistics();
    // {"SysClkFreq": max core MHz × 100, "MemClkFreq": max memory MHz × 100}, each only when known.
    tolvane::Json configuration();
    bool isEmpty() const;

    struct Source; // one open value file

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Source>> sources_;
    std::unique_ptr<Source> sclk_, mclk_, maxFreq_;
    std::optional<quint64> vramTotal_, gttTotal_;
};

class GraphicsSource {
public:
    explicit GraphicsSource(SystemRoot root = SystemRoot::current());
    const SystemRoot& root() const { return root_; }

    // Whether /sys/class/drm can be read at all (headless containers have none).
    bool hasDrm() const;
    std::vector<GpuCard> cards() const;
    std::vector<DrmConnector> connectors() const;
    std::vector<Backlight> backlights() const; // firmware first, then platform, then raw

    std::optional<GpuCard> card(const QString& drmName) const;

private:
    SystemRoot root_;
};

// Registry entries: "IOPCIDevice" per GPU's PCI function, its child accelerator "IOAccelerator" per card (with
// the driver's live "PerformanceStatistics"), and "IODisplayConnect" per connected connector with the EDID's
// facts. Entry ids are those of GpuCard.
class GraphicsRegistryProvider final : public RegistryProvider {
public:
    explicit GraphicsRegistryProvider(SystemRoot root);
    std::vector<RegistryNode> enumerate() const override;

    static tolvane::Json pciProperties(const GpuCard& card);
    static tolvane::Json acceleratorProperties(const GpuCard& card);
    static tolvane::Json displayProperties(const DrmConnector& connector, const std::optional<Backlight>& backlight);

private:
    std::shared_ptr<GpuStatisticsReader> reader(const GpuCard& card) const;

    GraphicsSource source_;
    mutable std::mutex mutex_;
    mutable std::map<QString, std::shared_ptr<GpuStatisticsReader>> readers_; // by card name + registry id
};

// Adds the provider to the Linux registries (the shared one included). Idempotent; any thread.
void registerGraphicsRegistryProvider();

// The udev "drm" events (cards and connectors arriving, leaving, changing); nullptr without udev access.
std::unique_ptr<UdevMonitor> watchDrm(UdevMonitor::Handler handler);

// 32-bit FNV-1a of a text's UTF-8 bytes: stable identifiers made from kernel names.
quint32 stableHash32(const QString& text);

} // namespace mavrel::platform::graphics
