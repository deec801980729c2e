#pragma once
// The Linux registry providers. Each reads only files under its SystemRoot.
//   PlatformExpertProvider  "IOPlatformExpertDevice" at "IODeviceTree:/" from DMI or the device tree
//   CpuTreeProvider         "AppleARMPE" with children cpuN ("cluster-type" "E"/"P", "cpu-id" as 4 LE bytes,
//                           "compatible") and "product" ("product-name") — on ARM, or where processors come in
//                           two kinds (cpu_capacity classes or the cpu_atom/cpu_core PMUs)
//   SmartBatteryProvider    "AppleSmartBattery" per system battery in power_supply, re-read at each request
//   UsbDeviceProvider       "IOUSBHostDevice" (also matched as "IOUSBDevice") per USB device
//   PowerRootDomainProvider "IOPMrootDomain": sleep states and suspend counts of /sys/power
//   OptionsProvider         "IODTNVRAM" at "IODeviceTree:/options": the variables of the NVRAM store
#include "mavrel/platform/RegistryTree.h"

#include <QList>

#include <optional>

namespace mavrel::platform {

class NvramStore;

class PlatformExpertProvider final : public RegistryProvider {
public:
    explicit PlatformExpertProvider(SystemRoot root);
    std::vector<RegistryNode> enumerate() const override;
    static QString entryName(const SystemRoot& root);

private:
    SystemRoot root_;
};

// The processors as sysfs describes them.
struct CpuTopology {
    enum class Kind { unknown, efficiency, performance };
    struct Cpu {
        int id = 0;
        bool online = true;
        std::optional<qint64> package;
        std::optional<qint64> core;
        std::optional<qint64> capacity;
        Kind kind = Kind::unknown;
    };
    std::vector<Cpu> cpus; // ascending id, every present processor
    bool heterogeneous = false;

    static CpuTopology read(const SystemRoot& root);
    int onlineCount() const;
    // Online processors (logical) and distinct (package, core) pairs among them (physical), of one kind or all.
    int logicalCount(std::optional<Kind> kind = std::nullopt) const;
    int physicalCount(std::optional<Kind> kind = std::nullopt) const;
};

class CpuTreeProvider final : public RegistryProvider {
public:
    explicit CpuTreeProvider(SystemRoot root);
    std::vector<RegistryNode> enumerate() const override;

private:
    SystemRoot root_;
};

class SmartBatteryProvider final : public RegistryProvider {
public:
    explicit SmartBatteryProvider(SystemRoot root);
    std::vector<RegistryNode> enumerate() const override;

    // The smart-battery dictionary of one power_supply directory (an absolute system path); none when gone.
    static std::optional<tolvane::Json> readBattery(const SystemRoot& root, const QString& dir);
    // System batteries (type "Battery", scope not "Device"), as absolute system paths.
    static QStringList batteryDirectories(const SystemRoot& root);
    // Whether any mains/USB supply of the system is online; none when no supply says.
    static std::optional<bool> externalPowerOnline(const SystemRoot& root);

private:
    SystemRoot root_;
};

class UsbDeviceProvider final : public RegistryProvider {
public:
    explicit UsbDeviceProvider(SystemRoot root);
    std::vector<RegistryNode> enumerate() const override;
    static std::optional<tolvane::Json> readDevice(const SystemRoot& root, const QString& dir);

private:
    SystemRoot root_;
};

class PowerRootDomainProvider final : public RegistryProvider {
public:
    explicit PowerRootDomainProvider(SystemRoot root);
    std::vector<RegistryNode> enumerate() const override;
    static std::optional<tolvane::Json> readProperties(const SystemRoot& root);

private:
    SystemRoot root_;
};

class OptionsProvider final : public RegistryProvider {
public:
    // A null store shows no variables.
    explicit OptionsProvider(std::shared_ptr<NvramStore> store);
    std::vector<RegistryNode> enumerate() const override;

private:
    std::shared_ptr<NvramStore> store_;
};

} // namespace mavrel::platform
