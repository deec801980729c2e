#pragma once
// The keyed coding of every report record: keys are the field names (exact case), an absent optional writes no
// key, a missing or null optional reads as absent, a missing or null required field or a value of another kind
// anywhere fails the whole decode, unknown keys are ignored. Dates code as seconds since 2001 (the coding
// mechanism's own rule). Included only by the coding itself and its tests.
#include "mavrel/report/SystemReport.h"
#include "tolvane/Json.h"

#include <QByteArray>

namespace mavrel::report {

using tolvane::Json;
using Sensor = SystemReport::ThermalInfo::Sensor;

#define MAVREL_REPORT_DECLARE_CODING(T)                                                                               \
    Json encode(const T& value);                                                                                  \
    void decode(const Json& json, T& out);

MAVREL_REPORT_DECLARE_CODING(SystemReport)
MAVREL_REPORT_DECLARE_CODING(SystemReport::Metadata)
MAVREL_REPORT_DECLARE_CODING(SystemReport::MacIdentification)
MAVREL_REPORT_DECLARE_CODING(SystemReport::MacIdentification::SMCInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::ProcessorInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::ProcessorInfo::CPUInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::ProcessorInfo::GPUInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::BatteryInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::StorageInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::StorageInfo::StorageDevice)
MAVREL_REPORT_DECLARE_CODING(SystemReport::StorageInfo::SMARTStatus)
MAVREL_REPORT_DECLARE_CODING(SystemReport::MemoryInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::MemoryInfo::MemoryModule)
MAVREL_REPORT_DECLARE_CODING(SystemReport::MemoryInfo::MemoryPressure)
MAVREL_REPORT_DECLARE_CODING(SystemReport::ThermalInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::ThermalInfo::Sensor)
MAVREL_REPORT_DECLARE_CODING(SystemReport::SystemUsage)
MAVREL_REPORT_DECLARE_CODING(SystemReport::USBInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::USBInfo::USBController)
MAVREL_REPORT_DECLARE_CODING(SystemReport::USBInfo::USBDevice)
MAVREL_REPORT_DECLARE_CODING(SystemReport::NetworkInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::NetworkInfo::WiFiInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::NetworkInfo::BluetoothInfo)
MAVREL_REPORT_DECLARE_CODING(SystemReport::NetworkInfo::EthernetInterface)

#undef MAVREL_REPORT_DECLARE_CODING

// A sensor kind codes as its raw text alone; unknown text fails as corrupted data, a non-text as a mismatch.
Json encodeSensorType(Sensor::SensorType type);
Sensor::SensorType decodeSensorType(const Json& json);

// Decodes a record or throws tolvane::CodingError.
template <class T>
T decodeRecord(const Json& json)
{
    T out{};
    decode(json, out);
    return out;
}

} // namespace mavrel::report
