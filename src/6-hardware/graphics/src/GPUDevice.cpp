#include "mavrel/graphics/GPUDevice.h"

#include "mavrel/Helpers.h"
#include "mavrel/RegistryLookup.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/platform/graphics/Graphics.h"
#include "mavrel/strings/Localized.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace mavrel {

using tolvane::Json;

namespace {
constexpr uint64_t bytesPerMiB = 1048576;

std::optional<QString> text(const Json& table, const char* key)
{
    if (!table.is_object())
        return std::nullopt;
    auto it = table.find(key);
    if (it == table.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> utf8Property(const Json& table, const char* key)
{
    if (!table.is_object())
        return std::nullopt;
    auto it = table.find(key);
    if (it == table.end())
        return std::nullopt;
    auto bytes = platform::registryBytes(*it);
    if (!bytes)
        return std::nullopt;
    return utf8String(*bytes);
}

std::optional<QByteArray> dataProperty(const Json& table, const char* key)
{
    if (!table.is_object())
        return std::nullopt;
    auto it = table.find(key);
    return it == table.end() ? std::nullopt : platform::registryBytes(*it);
}

std::optional<float> clockProperty(const Json& config, const char* key)
{
    auto it = config.find(key);
    if (it == config.end() || !it->is_number())
        return std::nullopt;
    return float(it->get<double>()) / 100.0f;
}

// "Advanced Micro Devices, Inc. [AMD/ATI]" → "AMD"; "NVIDIA Corporation" → "NVIDIA"; "Red Hat, Inc." → "Red Hat".
QString shortVendor(const QString& vendor)
{
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\]/]+)"));
    if (const auto m = bracket.match(vendor); m.hasMatch())
        return m.captured(1).trimmed();
    QString v = vendor.section(QLatin1Char(','), 0, 0).trimmed();
    for (const char* suffix : {" Corporation", " Corp.", " Inc.", " Technology"})
        if (v.endsWith(QLatin1String(suffix)))
            v.chop(int(qstrlen(suffix)));
    return v.trimmed();
}

// "TigerLake-LP GT2 [Iris Xe Graphics]" → "Iris Xe Graphics"; without brackets the whole name.
QString productName(const QString& device)
{
    static const QRegularExpression bracket(QStringLiteral("\\[([^\\]]+)\\]"));
    if (const auto m = bracket.match(device); m.hasMatch())
        return m.captured(1).trimmed();
    return device.trimmed();
}
} // namespace

std::vector<Json> IOServiceProperties(uint64_t registryEntryID)
{
    platform::graphics::registerGraphicsRegistryProvider();
    auto registry = platform::platformContext()->registry;
    std::vector<Json> out;
    for (auto handle : registry->servicesWithEntryID(registryEntryID))
        if (auto p = registry->properties(handle); p && p->is_object())
            out.push_back(std::move(*p));
    return out;
}

GPUPropertyPair IOServiceGPUProperties(uint64_t registryEntryID)
{
    platform::graphics::registerGraphicsRegistryProvider();
    auto registry = platform::platformContext()->registry;
    GPUPropertyPair pair;
    for (auto handle : registry->servicesWithEntryID(registryEntryID)) {
        auto p = registry->properties(handle);
        if (!p || !p->is_object())
            continue;
        pair.accelerator = std::move(*p);
        // The direct parent only, whatever its class.
        if (auto parent = registry->parent(handle))
            if (auto pp = registry->properties(*parent); pp && pp->is_object())
                pair.pciDevice = std::move(*pp);
        break;
    }
    return pair;
}

GPUDeviceHandle GPUDeviceHandle::fromCard(const platform::graphics::GpuCard& card, PCIDatabase& names)
{
    GPUDeviceHandle h;
    h.registryID = card.registryID;
    h.isHeadless = card.connectorCount == 0;
    h.isRemovable = card.removable;
    // Integrated graphics sit on the root bus (a function of the processor or chipset); a GPU that is no PCI
    // function at all is a virtual or platform one.
    h.isLowPower = card.pciAddress.isEmpty() || card.pciAddress.mid(5, 2) == QLatin1String("00");
    std::optional<QString> vendor, device;
    if (card.vendorId) {
        vendor = names.findVendor(pciIdText(*card.vendorId));
        if (card.deviceId)
            device = names.findDevice(pciIdText(*card.deviceId), pciIdText(*card.vendorId));
    }
    if (device)
        h.name = vendor ? shortVendor(*vendor) + QLatin1Char(' ') + productName(*device) : productName(*device);
    else if (!card.driver.isEmpty())
        h.name = card.driver;
    else
        h.name = card.drmName;
    return h;
}

namespace MetalFeatures {
std::vector<int>& featureSets()
{
    static std::vector<int> sets{10000, 10001, 10003, 10004, 10005, 10002};
    return sets;
}
std::optional<QString> name(int featureSet)
{
    switch (featureSet) {
    case 10000: return QStringLiteral("GPUFamily1 v1");
    case 10001: return QStringLiteral("GPUFamily1 v2");
    case 10002: return QStringLiteral("ReadWriteTextureTier2");
    case 10003: return QStringLiteral("GPUFamily1 v3");
    case 10004: return QStringLiteral("GPUFamily1 v4");
    case 10005: return QStringLiteral("GPUFamily2 v1");
    default: return std::nullopt;
    }
}
} // namespace MetalFeatures

std::optional<QString> pciIdentifierText(const Json& value)
{
    auto bytes = platform::registryBytes(value);
    if (!bytes || bytes->size() < 2)
        return std::nullopt;
    QByteArray two;
    two.append(bytes->at(1));
    two.append(bytes->at(0));
    return hexDescription(two);
}

std::optional<uint64_t> videoMemoryBytes(const Json& table)
{
    if (!table.is_object())
        return std::nullopt;
    auto it = table.find("VRAM,totalMB");
    if (it == table.end() || !it->is_number())
        return std::nullopt;
    uint64_t mib = 0;
    if (it->is_number_unsigned()) {
        mib = it->get<uint64_t>();
    } else if (it->is_number_integer()) {
        if (it->get<int64_t>() < 0)
            return std::nullopt;
        mib = uint64_t(it->get<int64_t>());
    } else {
        const double d = it->get<double>();
        if (!(d >= 0) || d != std::floor(d) || d >= 18446744073709551616.0)
            return std::nullopt;
        mib = uint64_t(d);
    }
    if (mib > UINT64_MAX / bytesPerMiB)
        return std::nullopt;
    return mib * bytesPerMiB;
}

GPUDevice::Kind kindOf(const GPUDeviceHandle& device)
{
    if (device.isRemovable)
        return GPUDevice::Kind::external;
    return device.isLowPower ? GPUDevice::Kind::integrated : GPUDevice::Kind::discrete;
}

namespace {
std::optional<QString> pciIdOf(const Json& table, const char* key)
{
    if (!table.is_object() || !table.contains(key))
        return std::nullopt;
    return pciIdentifierText(table.at(key));
}

// The device's name in the PCI list without its bracketed code name.
QString gpuFamilyName(QString name)
{
    static const QRegularExpression bracket(QStringLiteral("\\[[^()]*\\]"));
    name.remove(bracket);
    while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('\t')))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('\t')))
        name.chop(1);
    return name;
}

// Maker, family and subsystem: a built-in GPU from its accelerator's vendor, any other from the PCI list.
void readMakerNames(GPUDevice& gpu, const Json& acc, const Json& pci, PCIDatabase& names)
{
    if (text(acc, "IOProviderClass") == QLatin1String("AppleARMIODevice")) {
        if (auto vendorID = pciIdOf(acc, "vendor-id")) {
            gpu.vendor = names.findVendor(*vendorID);
            gpu.subvendor = gpu.vendor;
            gpu.family = QStringLiteral("Apple Silicon");
            gpu.partID = QStringLiteral("Not applicable (built-in)");
            gpu.subsystem = QStringLiteral("Apple Silicon");
        }
        return;
    }
    const auto vendorID = pciIdOf(pci, "vendor-id");
    if (!vendorID)
        return;
    gpu.vendor = names.findVendor(*vendorID);
    const auto deviceID = pciIdOf(pci, "device-id");
    if (!deviceID)
        return;
    if (auto deviceName = names.findDevice(*deviceID, *vendorID))
        gpu.family = gpuFamilyName(*deviceName);
    if (auto subVendorID = pciIdOf(pci, "subsystem-vendor-id")) {
        gpu.subvendor = names.findVendor(*subVendorID);
        if (auto subsystemID = pciIdOf(pci, "subsystem-id"))
            gpu.subsystem = names.findSubsystem(*subsystemID, *vendorID, *deviceID);
    }
}

std::optional<GPUDevice::Firmware> gpuFirmware(const Json& pci)
{
    GPUDevice::Firmware fw;
    fw.data = dataProperty(pci, "ATY,bin_image");
    if (!fw.data)
        fw.data = dataProperty(pci, "vbios");
    fw.compileDate = utf8Property(pci, "ATY,EFICompileDate");
    fw.efiVersion = utf8Property(pci, "ATY,EFIVersion");
    fw.revision = utf8Property(pci, "ATY,EFIVersionE");
    fw.vBiosRevision = utf8Property(pci, "ATY,EFIVersionB");
    if (fw.data || fw.compileDate || fw.efiVersion || fw.revision || fw.vBiosRevision)
        return fw;
    return std::nullopt;
}

QString gpuIcon(const GPUDevice& gpu)
{
    if (gpu.isRemovable)
        return QStringLiteral("egpu-icon");
    if (gpu.vendor && gpu.vendor->contains(QLatin1String("Advanced Micro Devices")))
        return QStringLiteral("amd-vega-icon");
    if (gpu.vendor == QLatin1String("Intel Corporation"))
        return QStringLiteral("intel-cpu-icon");
    if (gpu.name.contains(QLatin1String("Blackmagic")) || gpu.vendor == QLatin1String("Blackmagic Design"))
        return QStringLiteral("bm-egpu-icon");
    return QStringLiteral("generic-gpu-icon");
}
} // namespace

GPUDevice::GPUDevice(const GPUDeviceHandle& device, const Json& acc, const Json& pci, PCIDatabase& names,
                     const MachineMemory& machineMemory)
{
    mtlDeviceID = device.registryID;
    name = device.name;
    name.remove(QStringLiteral("(R) "));
    isHeadless = device.isHeadless;
    isLowPower = device.isLowPower;
    isRemovable = device.isRemovable;

    std::vector<int> sets;
    for (int s : MetalFeatures::featureSets())
        if (device.supportsFeatureSet(s))
            sets.push_back(s);
    std::sort(sets.begin(), sets.end());
    for (int s : sets)
        if (auto n = MetalFeatures::name(s))
            supportedFeatureSets.append(*n);

    vram = videoMemoryBytes(acc);
    if (!vram)
        vram = videoMemoryBytes(pci);
    if (!vram && device.name.toLower().contains(QLatin1String("apple")) && machineMemory)
        vram = machineMemory();

    accelerator = text(acc, "IOClass");
    if (acc.is_object())
        if (auto it = acc.find("GPUConfigurationVariable"); it != acc.end() && it->is_object()) {
            clockMHz = clockProperty(*it, "SysClkFreq");
            memoryClockMHz = clockProperty(*it, "MemClkFreq");
        }
    driverBundle = text(acc, "CFBundleIdentifier");
    partID = text(pci, "ATY,Part#");
    cardID = text(pci, "ATY,Card#");
    if (auto rev = dataProperty(pci, "revision-id"); rev && !rev->isEmpty()) {
        QString hex = hexDescription(rev->left(1));
        hex[0] = hex[0].toUpper();
        revisionId = hex;
    }

    readMakerNames(*this, acc, pci, names);
    firmware = gpuFirmware(pci);
    audioSupported = pci.is_object() && pci.contains("hda-gfx");
    kind = kindOf(device);

    if (isRemovable)
        description = isLowPower ? Localized::graphicsLowPowerExternalGpu() : Localized::graphicsExternalGpu();
    else
        description = isLowPower ? Localized::graphicsLowPowerInternalGpu() : Localized::graphicsInternalGpu();
    icon = gpuIcon(*this);
}

size_t GPUDevice::hashValue() const
{
    size_t h = std::hash<uint64_t>{}(mtlDeviceID);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    auto opt = [&](const std::optional<QString>& s) { mix(s ? qHash(*s) + 1 : 0); };
    mix(qHash(name));
    opt(partID);
    opt(cardID);
    mix(kind ? size_t(int(*kind)) + 1 : 0);
    opt(firmware ? firmware->compileDate : std::nullopt);
    opt(revisionId);
    return h;
}

bool GPUDevice::operator==(const GPUDevice& o) const
{
    auto compileDate = [](const GPUDevice& d) { return d.firmware ? d.firmware->compileDate : std::nullopt; };
    return mtlDeviceID == o.mtlDeviceID && name == o.name && partID == o.partID && cardID == o.cardID && kind == o.kind
        && compileDate(*this) == compileDate(o) && revisionId == o.revisionId;
}

void to_json(Json& j, const GPUDevice::Firmware& v)
{
    j = Json::object();
    tolvane::coding::encodeIfPresent(j, "data", v.data);
    tolvane::coding::encodeIfPresent(j, "compileDate", v.compileDate);
    tolvane::coding::encodeIfPresent(j, "efiVersion", v.efiVersion);
    tolvane::coding::encodeIfPresent(j, "revision", v.revision);
    tolvane::coding::encodeIfPresent(j, "vBiosRevision", v.vBiosRevision);
}

void from_json(const Json& j, GPUDevice::Firmware& v)
{
    tolvane::coding::decodeIfPresent(j, "data", v.data);
    tolvane::coding::decodeIfPresent(j, "compileDate", v.compileDate);
    tolvane::coding::decodeIfPresent(j, "efiVersion", v.efiVersion);
    tolvane::coding::decodeIfPresent(j, "revision", v.revision);
    tolvane::coding::decodeIfPresent(j, "vBiosRevision", v.vBiosRevision);
}

void to_json(Json& j, GPUDevice::Kind v) { j = int(v); }

void from_json(const Json& j, GPUDevice::Kind& v)
{
    if (!j.is_number_integer())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected an integer for GPUDevice.Kind");
    const auto raw = j.get<int64_t>();
    if (raw < 0 || raw > 2)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted,
                                   "Cannot initialize Kind from invalid Int value " + std::to_string(raw));
    v = GPUDevice::Kind(int(raw));
}

} // namespace mavrel
