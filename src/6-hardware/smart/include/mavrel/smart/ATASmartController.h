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
    // Only what fails now counts against the drive (attributeFailure): a row that failed only in the past is
    // healthy here. A life or wear row with a current value from 0 to 100 gives the figure; otherwise 100 when
    // nothing fails now, 0 when anything does.
    static std::uint8_t healthPercentage(const std::vector<SmartValue>& values);
    // Only what fails now: failed when a pre-failure row fails now, warning when an old-age row fails now or a row
    // warns, else ok. A row that failed only in the past leaves the status alone.
    static SmartStatus reportStatus(const std::vector<SmartValue>& values);
    // "<title>: failed in the past" for every row that failed by its worst value alone; empty when none did.
    static QStringList pastFailures(const std::vector<SmartValue>& values);
    static bool isIdentifyDataValid(const ATAIdentifyData& data);
    static std::optional<bool> returnStatus(SmartInterface& interface);
    // Byte sum of a 512-byte record ≡ 0 (mod 256).
    static bool checksumValid(const std::uint8_t* bytes512);
    // A page of 512 bytes of 0xFF: what a drive or bridge without S.M.A.R.T. data answers.
    static bool isBlankPage(const std::uint8_t* bytes512);
};

} // namespace mavrel::smart
