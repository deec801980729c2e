#pragma once
// Decoding of the NVMe health log, its critical warnings and the identify data's power states.
#include "mavrel/smart/SmartReport.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mavrel::smart {

enum class NVMeSmartValueKey {
    criticalWarning,
    temperature,
    availableSpare,
    availableSpareThreshold,
    percentageUsed,
    dataUnitsRead,
    dataUnitsWritten,
    hostReadCommands,
    hostWriteCommands,
    controllerBusyTime,
    powerCycles,
    powerOnHours,
    unsafeShutdowns,
    mediaAndDataIntegrityErrors,
    errorInformationLogEntries,
};

namespace nvme {

const std::array<NVMeSmartValueKey, 15>& allCases();
QString rawValue(NVMeSmartValueKey key);
std::optional<NVMeSmartValueKey> keyFromRaw(const QString& raw);
QString localizedName(NVMeSmartValueKey key);
QString localizedDescription(NVMeSmartValueKey key);
SmartValueType valueType(NVMeSmartValueKey key);
SmartAttributeType attributeType(NVMeSmartValueKey key);

namespace CriticalWarning {
constexpr std::uint8_t spareBelowThreshold = 0x01;
constexpr std::uint8_t temperatureOutOfRange = 0x02;
constexpr std::uint8_t reliabilityDegraded = 0x04;
constexpr std::uint8_t readOnly = 0x08;
constexpr std::uint8_t volatileBackupFailed = 0x10;
constexpr std::uint8_t unknownMask = 0xE0;
} // namespace CriticalWarning

constexpr std::size_t kHealthLogSize = 512;
constexpr std::size_t kIdentifySize = 4096;

// A log shorter than 512 bytes gives no values (the caller's read failed); longer input reads the first 512.
std::vector<SmartValue> smartValues(std::span<const std::uint8_t> log);
std::optional<SmartValue> smartValue(NVMeSmartValueKey key, std::span<const std::uint8_t> log);
QStringList criticalWarningMessages(std::uint8_t byte);
QString counterText(std::span<const std::uint8_t> sixteenBytes, std::uint64_t multiplier = 0);
QString counterText(std::uint64_t high, std::uint64_t low, std::uint64_t multiplier = 0);
// Identify data shorter than 4096 bytes gives the descriptors that lie wholly inside it.
std::vector<NVMePowerState> powerStates(std::span<const std::uint8_t> identify);
QString powerText(double watts);

} // namespace nvme
} // namespace mavrel::smart
