#pragma once
// Graphics processors: the registry reads that describe them, the device handle the GPU lists follow (one per
// DRM card), and GPUDevice, the description the pages and reports show.
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mavrel {

namespace platform::graphics {
struct GpuCard;
}
class PCIDatabase;

// The machine's memory in bytes, for a GPU that shares it; asked only when needed.
using MachineMemory = std::function<uint64_t()>;

// The accelerator's property table and its PCI function's (its parent); either may be empty.
struct GPUPropertyPair {
    tolvane::Json accelerator = tolvane::Json::object();
    tolvane::Json pciDevice = tolvane::Json::object();
};
GPUPropertyPair IOServiceGPUProperties(uint64_t registryEntryID);
// The property tables of the entries that carry the id (one in practice); unreadable ones are left out.
std::vector<tolvane::Json> IOServiceProperties(uint64_t registryEntryID);

// One graphics processor as the device lists see it.
struct GPUDeviceHandle {
    uint64_t registryID = 0;
    QString name;
    bool isHeadless = false;  // no display connector
    bool isLowPower = false;  // integrated in the processor or chipset
    bool isRemovable = false; // external (Thunderbolt enclosures)

    // No feature set of the other system's graphics interface is supported on this one.
    bool supportsFeatureSet(int) const { return false; }
    bool operator==(const GPUDeviceHandle&) const = default;

    // The handle of a DRM card, named through the PCI table: "<vendor> <product>", else the driver's name.
    static GPUDeviceHandle fromCard(const platform::graphics::GpuCard& card, PCIDatabase& names);
};

namespace MetalFeatures {
std::vector<int>& featureSets(); // initially 10000, 10001, 10003, 10004, 10005, 10002
std::optional<QString> name(int featureSet);
} // namespace MetalFeatures

struct GPUDevice {
    struct Firmware {
        std::optional<QByteArray> data;
        std::optional<QString> compileDate;
        std::optional<QString> efiVersion;
        std::optional<QString> revision;
        std::optional<QString> vBiosRevision;
        bool operator==(const Firmware&) const = default;
    };
    enum class Kind : int { integrated = 0, discrete = 1, external = 2 };

    QString name;
    bool audioSupported = false;
    std::optional<QString> revisionId;
    std::optional<QString> version;
    std::optional<uint64_t> vram; // bytes
    std::optional<QString> driverBundle;
    std::optional<QString> partID;
    std::optional<QString> cardID;
    std::optional<Firmware> firmware;
    std::optional<QString> vendor;
    std::optional<QString> family;
    std::optional<QString> subvendor;
    std::optional<QString> subsystem;
    std::optional<Kind> kind;
    bool isHeadless = false;
    bool isLowPower = false;
    bool isRemovable = false;
    std::optional<QString> accelerator;
    std::optional<float> clockMHz;
    std::optional<float> memoryClockMHz;
    std::optional<QString> description;
    // The asset catalogue's name of the icon ("egpu-icon" ...); the views load the image on the GUI thread.
    std::optional<QString> icon;
    QStringList supportedFeatureSets;
    uint64_t mtlDeviceID = 0;

    GPUDevice() = default;
    // `machineMemory` is asked only for a GPU built into the processor, which shares the machine's memory.
    GPUDevice(const GPUDeviceHandle& device, const tolvane::Json& acceleratorProperties, const tolvane::Json& pciProperties,
              PCIDatabase& names, const MachineMemory& machineMemory = {});

    // Hash and equality over the identifying fields: registry id, name, part and card ids, kind, firmware
    // compile date and revision.
    size_t hashValue() const;
    bool operator==(const GPUDevice& other) const;
};

void to_json(tolvane::Json& j, const GPUDevice::Firmware& v);
void from_json(const tolvane::Json& j, GPUDevice::Firmware& v);
void to_json(tolvane::Json& j, GPUDevice::Kind v);
void from_json(const tolvane::Json& j, GPUDevice::Kind& v);

GPUDevice::Kind kindOf(const GPUDeviceHandle& device);

// A table's "VRAM,totalMB" (whole mebibytes) in bytes; none when missing, negative, not whole or too large.
std::optional<uint64_t> videoMemoryBytes(const tolvane::Json& table);

// Little-endian identifier bytes as the table's key ("10de"); none when shorter than two bytes.
std::optional<QString> pciIdentifierText(const tolvane::Json& value);

} // namespace mavrel
