/*
 * Defines the data tree that report code fills, encodes and decodes; it holds values and checks
 * none of them. Records made only of simple fields get their members by expanding a field list,
 * while records that contain other records are written out by hand and have a name-only list at
 * the end. The choice between a plain and an optional type is part of the format: a plain field
 * must be in the coded data, an optional one may be left out. Field names serve as the coded keys,
 * so renaming one changes the format as well.
 */
#pragma once
// The system report: one tree of immutable value records describing the machine at one moment. Each record's
// fields are listed once (the *_FIELDS lists), and both the struct and its keyed coding are made from that list,
// so the two cannot drift apart. Coding lives in ReportCoding.h.
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace mavrel::report {

using StringMap = std::map<QString, QString>;
using Text = QString;
using OptText = std::optional<QString>;
using OptInt = std::optional<qint64>;
using OptDouble = std::optional<double>;
using OptBool = std::optional<bool>;
using OptDate = std::optional<QDateTime>;
using OptStringMap = std::optional<StringMap>;
using OptDoubles = std::optional<std::vector<double>>;
using OptTexts = std::optional<std::vector<QString>>;

// Turns one list entry into a member. X(qint64, size, = 0) becomes "qint64 size = 0;", and an
// entry with an empty third argument becomes a member without an initializer. The type has to be
// free of top-level commas, which would split it into two arguments; StringMap and the other
// aliases see to that.
#define MAVREL_REPORT_MEMBER(type, name, init) type name init;

// ---- identification, processor, battery, storage ----

#define MAVREL_REPORT_METADATA_FIELDS(X)                                                                              \
    X(QDateTime, generatedAt, = QDateTime::currentDateTime())                                                     \
    X(Text, reportVersion, = QStringLiteral("1.0"))                                                               \
    X(OptText, applicationVersion, )

#define MAVREL_REPORT_SMCINFO_FIELDS(X) X(OptText, version, ) X(OptText, platformUUID, )

// The two plain counts start at 0, but that default does not stand in for a missing key on
// decoding, which fails instead. The optional counts can tell "not known" from 0.
#define MAVREL_REPORT_CPUINFO_FIELDS(X)                                                                               \
    X(OptText, name, ) X(OptText, architecture, ) X(qint64, physicalCores, = 0) X(qint64, logicalCores, = 0)      \
    X(OptInt, performanceCores, ) X(OptInt, efficiencyCores, ) X(OptDouble, frequency, ) X(OptInt, l2Cache, )    \
    X(OptInt, l3Cache, )

#define MAVREL_REPORT_GPUINFO_FIELDS(X)                                                                               \
    X(Text, name, ) X(OptText, vendor, ) X(OptText, deviceID, ) X(OptInt, vram, ) X(OptBool, metalSupport, )

// Everything but isPresent is optional, so a record for an absent battery can consist of that
// single key.
#define MAVREL_REPORT_BATTERY_FIELDS(X)                                                                               \
    X(bool, isPresent, = false) X(OptText, manufacturer, ) X(OptInt, cycleCount, ) X(OptInt, designCapacity, )     \
    X(OptInt, maxCapacity, ) X(OptInt, currentCapacity, ) X(OptDouble, health, ) X(OptText, condition, )           \
    X(OptDouble, voltage, ) X(OptDouble, amperage, ) X(OptDouble, temperature, ) X(OptBool, isCharging, )         \
    X(OptInt, timeToFull, ) X(OptInt, timeToEmpty, )

// An absent attributes map differs from an empty one. Being a std::map, it iterates in key order
// whatever the order of insertion.
#define MAVREL_REPORT_SMART_FIELDS(X)                                                                                 \
    X(Text, status, ) X(bool, verified, = false) X(OptInt, temperature, ) X(OptInt, powerOnHours, )               \
    X(OptInt, powerCycles, ) X(OptStringMap, attributes, )

// ---- memory, thermal, usage, USB, network ----

#define MAVREL_REPORT_MODULE_FIELDS(X)                                                                                \
    X(qint64, size, = 0) X(OptText, type, ) X(OptInt, speed, ) X(OptText, manufacturer, ) X(OptText, partNumber, ) \
    X(OptText, serialNumber, ) X(OptText, slot, )

// The five plain amounts cannot say "unknown": a 0 reads as a measured zero. Where they cannot be
// had, leave out the whole optional pressure record in MemoryInfo.
#define MAVREL_REPORT_PRESSURE_FIELDS(X)                                                                              \
    X(qint64, used, = 0) X(qint64, wired, = 0) X(qint64, compressed, = 0) X(qint64, cached, = 0)                  \
    X(qint64, free, = 0) X(OptInt, swapUsed, ) X(OptInt, appMemory, )

// The length of loadAverage is not fixed by its type, so check its size as well as its presence
// before indexing.
#define MAVREL_REPORT_USAGE_FIELDS(X)                                                                                 \
    X(double, uptime, = 0) X(OptDate, bootTime, ) X(OptDouble, sleepTime, ) X(OptDouble, idleTime, )              \
    X(OptDouble, userTime, ) X(OptDouble, systemTime, ) X(OptDoubles, loadAverage, )

#define MAVREL_REPORT_USBCONTROLLER_FIELDS(X)                                                                         \
    X(Text, name, ) X(OptText, vendor, ) X(OptText, version, ) X(OptText, speed, ) X(OptInt, ports, )

// The IDs are text, not numbers, so their spelling survives: "0012" stays "0012" and does not
// become 12.
#define MAVREL_REPORT_USBDEVICE_FIELDS(X)                                                                             \
    X(Text, name, ) X(OptText, vendor, ) X(OptText, productID, ) X(OptText, vendorID, ) X(OptText, serialNumber, ) \
    X(OptText, speed, ) X(OptInt, powerUsed, ) X(OptText, location, )

// OptInt is signed, so negative rssi and noise readings fit.
#define MAVREL_REPORT_WIFI_FIELDS(X)                                                                                  \
    X(bool, enabled, = false) X(OptText, interfaceName, ) X(OptText, hardwareAddress, ) X(OptText, ssid, )         \
    X(OptText, bssid, ) X(OptInt, channel, ) X(OptInt, rssi, ) X(OptInt, noise, ) X(OptDouble, txRate, )           \
    X(OptText, security, ) X(OptText, standard, )

// connectedDevices has three states: absent, present but empty, and filled. Test for presence
// before reading the list.
#define MAVREL_REPORT_BLUETOOTH_FIELDS(X)                                                                             \
    X(bool, enabled, = false) X(OptBool, discoverable, ) X(OptText, version, ) X(OptText, address, )               \
    X(OptTexts, connectedDevices, )

#define MAVREL_REPORT_ETHERNET_FIELDS(X)                                                                              \
    X(Text, name, ) X(OptText, hardwareAddress, ) X(OptInt, speed, ) X(bool, active, = false)

// Members are public and not const because decoding fills an existing value field by field through
// a reference.
struct SystemReport {
    struct Metadata {
        // generatedAt takes the clock at each default construction, so two fresh records can
        // differ; decoding replaces it, since the key is required.
        MAVREL_REPORT_METADATA_FIELDS(MAVREL_REPORT_MEMBER)
    };

    struct MacIdentification {
        // Declared ahead of the members because std::optional needs the complete type.
        struct SMCInfo {
            MAVREL_REPORT_SMCINFO_FIELDS(MAVREL_REPORT_MEMBER)
        };
        OptText modelName;
        OptText modelIdentifier;
        OptText serialNumber;
        OptText hardwareUUID;
        OptText bootROMVersion;
        std::optional<SMCInfo> smc;
    };

    struct ProcessorInfo {
        struct CPUInfo {
            MAVREL_REPORT_CPUINFO_FIELDS(MAVREL_REPORT_MEMBER)
        };
        struct GPUInfo {
            MAVREL_REPORT_GPUINFO_FIELDS(MAVREL_REPORT_MEMBER)
        };
        CPUInfo cpu;
        // Not optional: no GPU is written as an empty array, while a missing key fails the decode.
        std::vector<GPUInfo> gpu;
    };

    struct BatteryInfo {
        MAVREL_REPORT_BATTERY_FIELDS(MAVREL_REPORT_MEMBER)
    };

    struct StorageInfo {
        struct SMARTStatus {
            MAVREL_REPORT_SMART_FIELDS(MAVREL_REPORT_MEMBER)
        };
        struct StorageDevice {
            Text name;
            OptText type;
            OptText connectionProtocol;
            qint64 capacity = 0;
            qint64 available = 0;
            qint64 used = 0;
            // Stored, not computed from used and capacity; code that changes those has to set this
            // too.
            double usagePercent = 0;
            OptText fileSystem;
            OptText mountPoint;
            bool isInternal = false;
            std::optional<SMARTStatus> smart;
        };
        std::vector<StorageDevice> devices;
    };

    struct MemoryInfo {
        struct MemoryModule {
            MAVREL_REPORT_MODULE_FIELDS(MAVREL_REPORT_MEMBER)
        };
        struct MemoryPressure {
            MAVREL_REPORT_PRESSURE_FIELDS(MAVREL_REPORT_MEMBER)
        };
        // Independent of the modules: nothing here makes it equal the sum of their sizes.
        qint64 totalSize = 0;
        std::vector<MemoryModule> modules;
        std::optional<MemoryPressure> pressure;
    };

    struct ThermalInfo {
        struct Sensor {
            // The kind is coded as its raw text, so a new enumerator needs both conversions below.
            // A reader that does not know the text rejects the whole report, not just the sensor.
            enum class SensorType { temperature, voltage, current, power, fan, frequency };
            static QString rawValue(SensorType type);
            static std::optional<SensorType> fromRawValue(const QString& raw);

            Text key;
            Text name;
            double value = 0;
            // Kept per sensor and not derived from type, so whoever fills in the record must make
            // the two agree.
            Text unit;
            SensorType type = SensorType::temperature;
        };
        std::vector<Sensor> sensors;
    };

    struct SystemUsage {
        MAVREL_REPORT_USAGE_FIELDS(MAVREL_REPORT_MEMBER)
    };

    struct USBInfo {
        struct USBController {
            MAVREL_REPORT_USBCONTROLLER_FIELDS(MAVREL_REPORT_MEMBER)
        };
        struct USBDevice {
            MAVREL_REPORT_USBDEVICE_FIELDS(MAVREL_REPORT_MEMBER)
        };
        std::vector<USBController> controllers;
        std::vector<USBDevice> devices;
    };

    struct NetworkInfo {
        struct WiFiInfo {
            MAVREL_REPORT_WIFI_FIELDS(MAVREL_REPORT_MEMBER)
        };
        struct BluetoothInfo {
            MAVREL_REPORT_BLUETOOTH_FIELDS(MAVREL_REPORT_MEMBER)
        };
        struct EthernetInterface {
            MAVREL_REPORT_ETHERNET_FIELDS(MAVREL_REPORT_MEMBER)
        };
        // An absent record and one with enabled set to false are different states, and readers
        // have to handle both.
        std::optional<WiFiInfo> wifi;
        std::optional<BluetoothInfo> bluetooth;
        std::vector<EthernetInterface> ethernet;
    };

    Metadata metadata;
    MacIdentification identification;
    ProcessorInfo processor;
    // The only optional part of the root; the others must be present in coded data even when they
    // hold little. Readers check this first, then isPresent inside it.
    std::optional<BatteryInfo> battery;
    StorageInfo storage;
    MemoryInfo memory;
    ThermalInfo thermal;
    SystemUsage usage;
    USBInfo usb;
    NetworkInfo network;
};

// The field lists of the records whose members are written out above (nested record types in them).
#define MAVREL_REPORT_IDENTIFICATION_FIELDS(X)                                                                        \
    X(modelName) X(modelIdentifier) X(serialNumber) X(hardwareUUID) X(bootROMVersion) X(smc)
// These lists pass X a single name, so they need a one-argument macro; MAVREL_REPORT_MEMBER, which
// takes three, does not fit them.
#define MAVREL_REPORT_PROCESSOR_FIELDS(X) X(cpu) X(gpu)
#define MAVREL_REPORT_STORAGE_FIELDS(X) X(devices)
// Kept in step with StorageDevice by hand: a member added there but not here still compiles, yet
// is missing from whatever is generated from this list.
#define MAVREL_REPORT_DEVICE_FIELDS(X)                                                                                \
    X(name) X(type) X(connectionProtocol) X(capacity) X(available) X(used) X(usagePercent) X(fileSystem)           \
    X(mountPoint) X(isInternal) X(smart)
#define MAVREL_REPORT_MEMORY_FIELDS(X) X(totalSize) X(modules) X(pressure)
#define MAVREL_REPORT_THERMAL_FIELDS(X) X(sensors)
#define MAVREL_REPORT_SENSOR_FIELDS(X) X(key) X(name) X(value) X(unit) X(type)
#define MAVREL_REPORT_USB_FIELDS(X) X(controllers) X(devices)
#define MAVREL_REPORT_NETWORK_FIELDS(X) X(wifi) X(bluetooth) X(ethernet)
// Coding goes by key, so the order here does not affect decoding. A new plain part would make
// earlier reports fail to decode, whereas an optional one would read as absent.
#define MAVREL_REPORT_ROOT_FIELDS(X)                                                                                  \
    X(metadata) X(identification) X(processor) X(battery) X(storage) X(memory) X(thermal) X(usage) X(usb) X(network)

} // namespace mavrel::report
