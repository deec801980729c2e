#pragma once
#include "mavrel/smart/ATASmartInterface.h"
#include "mavrel/smart/PluginInterface.h"
#include "mavrel/smart/SmartError.h"
#include "mavrel/smart/SmartReport.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mavrel::smart {

enum class ATASmartAttributeState { nonExisting, noNormalValue, noThreshold, ok, failedInPast, failedNow };
QString rawValue(ATASmartAttributeState v);
std::optional<ATASmartAttributeState> ataSmartAttributeStateFromRaw(const QString& raw);
void to_json(tolvane::Json& j, ATASmartAttributeState v);
void from_json(const tolvane::Json& j, ATASmartAttributeState& v);

// What the ATA road reads of the disk model's drive (kept minimal so the storage manager can pass it).
struct SmartDriveInfo {
    std::optional<QString> name;     // model text
    std::optional<QString> revision; // firmware text
    bool solidState = false;
};

class ATASmartController {
public:
    // Owns the plug-in interface from the call on and gives back every reference on every path. Reads only:
    // S.M.A.R.T. operations and autosave are never switched. Throws SmartError.
    static SmartReport readSmartReport(const SmartDriveInfo& drive, IOCFPlugInInterface** plugInInterface);
    static SmartReport::DeviceInfo deviceInfo(const SmartDriveInfo& drive);
    static std::uint8_t healthPercentage(const std::vector<SmartValue>& values);
    // failed when any row failed, warning when any row warns, else ok.
    static SmartStatus reportStatus(const std::vector<SmartValue>& values);
    static bool isIdentifyDataValid(const ATAIdentifyData& data);
    static std::optional<bool> returnStatus(SmartInterface& interface);
    // Byte sum of a 512-byte record ≡ 0 (mod 256).
    static bool checksumValid(const std::uint8_t* bytes512);
};

} // namespace mavrel::smart
