/*
 * Decodes the raw NVMe health log and identify data into values for display. A table indexed by
 * the key supplies names, types and attribute kinds, while smartValue() picks the bytes for one
 * key and smartValues() collects them in key order. Counters of 128 bits pass through
 * counterText(), which chooses between a byte size, a plain number and an approximation.
 * powerStates() works separately, on the identify data.
 */
#include "mavrel/smart/NVMeSmartValues.h"
#include "mavrel/smart/ByteCountText.h"

#include "SmartTexts.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace mavrel::smart::nvme {

namespace {

struct KeyRow {
    NVMeSmartValueKey key;
    const char* raw;
    // This and descriptionKey are text identifiers resolved by texts::nvmeText() on each call, not
    // text to display.
    const char* nameKey;
    const char* descriptionKey;
    SmartValueType valueType;
    SmartAttributeType attributeType;
};

using VT = SmartValueType;
using AT = SmartAttributeType;
using K = NVMeSmartValueKey;

// The order must equal that of the NVMeSmartValueKey enumerators, because row() uses the
// enumerator as index and never compares the key member. A row out of place would give one key the
// name and type of another.
const KeyRow kKeyRows[15] = {
    {K::criticalWarning, "CriticalWarning", "smart_critical_warning", "smart_critical_warning_description", VT::number, AT::preFail},
    {K::temperature, "Temperature", "smart_temperature", "smart_temperature_description", VT::temperature, AT::preFail},
    {K::availableSpare, "AvailableSpare", "smart_available_spare", "smart_available_spare_description", VT::percentage, AT::preFail},
    {K::availableSpareThreshold, "AvailableSpareThreshold", "smart_available_spare_threshold", "smart_available_spare_threshold_description", VT::percentage, AT::preFail},
    {K::percentageUsed, "PercentageUsed", "smart_percentage_used", "smart_percentage_used_description", VT::percentage, AT::preFail},
    {K::dataUnitsRead, "DataUnitsRead", "smart_data_units_read", "smart_data_units_read_description", VT::bytes, AT::oldAge},
    {K::dataUnitsWritten, "DataUnitsWritten", "smart_data_units_written", "smart_data_units_written_description", VT::bytes, AT::oldAge},
    {K::hostReadCommands, "HostReadCommands", "smart_host_read_commands", "smart_host_read_commands_description", VT::number, AT::oldAge},
    {K::hostWriteCommands, "HostWriteCommands", "smart_host_write_commands", "smart_host_write_commands_description", VT::number, AT::oldAge},
    {K::controllerBusyTime, "ControllerBusyTime", "smart_controller_busy_time", "smart_controller_busy_time_description", VT::time, AT::oldAge},
    {K::powerCycles, "PowerCycles", "smart_power_cycles", "smart_power_cycles_description", VT::number, AT::oldAge},
    {K::powerOnHours, "PowerOnHours", "smart_power_on_hours", "smart_power_on_hours_description", VT::time, AT::oldAge},
    {K::unsafeShutdowns, "UnsafeShutdowns", "smart_unsafe_shutdowns", "smart_unsafe_shutdowns_description", VT::number, AT::oldAge},
    {K::mediaAndDataIntegrityErrors, "MediaAndDataIntegrityErrors", "smart_media_and_data_integrity_errors", "smart_media_and_data_integrity_errors_description", VT::number, AT::preFail},
    {K::errorInformationLogEntries, "ErrorInformationLogEntries", "smart_error_information_log_entries", "smart_error_information_log_entries_description", VT::number, AT::preFail},
};

const KeyRow& row(NVMeSmartValueKey key) { return kKeyRows[static_cast<int>(key)]; }

// Assembles eight bytes stored lowest first, independent of the byte order of the host. The bytes
// 2C 01 followed by six zeros give 300. The caller must guarantee that at + 8 lies within the
// span.
std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Offset of each 128-bit counter in the log.
std::optional<std::size_t> counterOffset(NVMeSmartValueKey key)
{
    switch (key) {
    case K::dataUnitsRead: return 32;
    case K::dataUnitsWritten: return 48;
    case K::hostReadCommands: return 64;
    case K::hostWriteCommands: return 80;
    case K::controllerBusyTime: return 96;
    case K::powerCycles: return 112;
    case K::powerOnHours: return 128;
    case K::unsafeShutdowns: return 144;
    case K::mediaAndDataIntegrityErrors: return 160;
    case K::errorInformationLogEntries: return 176;
    // The remaining keys are single bytes or, for the temperature, two bytes, which smartValue()
    // reads itself.
    default: return std::nullopt;
    }
}

} // namespace

const std::array<NVMeSmartValueKey, 15>& allCases()
{
    static const std::array<NVMeSmartValueKey, 15> all = [] {
        std::array<NVMeSmartValueKey, 15> a{};
        // Relies on the enumerators running from 0 to 14 without gaps.
        for (int i = 0; i < 15; ++i)
            a[static_cast<std::size_t>(i)] = static_cast<NVMeSmartValueKey>(i);
        return a;
    }();
    return all;
}

QString rawValue(NVMeSmartValueKey key) { return QLatin1String(row(key).raw); }

// Reverse of rawValue(): an exact, case-sensitive match, with nullopt for unknown text.
std::optional<NVMeSmartValueKey> keyFromRaw(const QString& raw)
{
    for (const auto& r : kKeyRows)
        if (raw == QLatin1String(r.raw))
            return r.key;
    return std::nullopt;
}

QString localizedName(NVMeSmartValueKey key) { return texts::nvmeText(row(key).nameKey); }
QString localizedDescription(NVMeSmartValueKey key) { return texts::nvmeText(row(key).descriptionKey); }
SmartValueType valueType(NVMeSmartValueKey key) { return row(key).valueType; }
SmartAttributeType attributeType(NVMeSmartValueKey key) { return row(key).attributeType; }

// Gives one message per known condition bit, in a fixed order, so several can apply at once. An
// empty list means no warning, which the controller code reads as an ok status.
QStringList criticalWarningMessages(std::uint8_t b)
{
    QStringList out;
    if (b & CriticalWarning::spareBelowThreshold)
        out << QStringLiteral("The available spare space has fallen below the critical threshold");
    if (b & CriticalWarning::temperatureOutOfRange)
        out << QStringLiteral("The temperature is outside of operational threshold");
    if (b & CriticalWarning::reliabilityDegraded)
        out << QStringLiteral("The NVM subsystem reliability has degraded due to significant media related errors");
    if (b & CriticalWarning::readOnly)
        out << QStringLiteral("The media has been placed in read only mode");
    if (b & CriticalWarning::volatileBackupFailed)
        out << QStringLiteral("The volatile memory backup device has failed");
    // All unknown bits share a single message, so they add one to the count however many are set.
    if (b & CriticalWarning::unknownMask)
        out << QString::asprintf("Unknown critical warning: 0x%02x", static_cast<unsigned>(b & CriticalWarning::unknownMask));
    return out;
}

// Splits a 16-byte little-endian counter into halves, the high one at offset 8.
QString counterText(std::span<const std::uint8_t> bytes, std::uint64_t multiplier)
{
    if (bytes.size() < 16)
        return QStringLiteral("0");
    return counterText(le64(bytes, 8), le64(bytes, 0), multiplier);
}

QString counterText(std::uint64_t high, std::uint64_t low, std::uint64_t multiplier)
{
    // The value no longer fits 64 bits, so it is computed as a double and marked with a tilde:
    // high 1 and low 0 give ~18446744073709551616.
    if (high != 0) {
        const double v = static_cast<double>(high) * 18446744073709551616.0 + static_cast<double>(low);
        return QString::asprintf("~%.0f", v);
    }
    constexpr std::uint64_t maxCount = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Dividing the limit avoids an overflow in the product, and the zero test on multiplier
    // protects that division. With 512000, a low of 2 becomes 1024000 bytes, and 18014398509481 is
    // the largest count still shown as bytes. Larger counts, zero and a multiplier of 0 fall
    // through to the plain number.
    if (low != 0 && multiplier != 0 && low <= maxCount / multiplier)
        return byteCountText(static_cast<std::int64_t>(low * multiplier), ByteCountStyle::binary);
    return QLocale().toString(static_cast<qulonglong>(low));
}

std::optional<SmartValue> smartValue(NVMeSmartValueKey key, std::span<const std::uint8_t> log)
{
    // The spare threshold is no value of its own but becomes the threshold of availableSpare, so a
    // full log yields 14 values from 15 keys. The size check covers the fixed offsets used below.
    if (key == K::availableSpareThreshold || log.size() < kHealthLogSize)
        return std::nullopt;
    SmartValue v;
    v.name = localizedName(key);
    v.description = localizedDescription(key);
    v.valueType = valueType(key);
    v.attributeType = attributeType(key);
    // Only the critical warning case changes this. The thresholds set below are recorded without
    // being compared here.
    v.state = SmartStatus::ok;
    switch (key) {
    case K::criticalWarning: {
        // Shows the number of messages, not the warning byte itself.
        const auto n = criticalWarningMessages(log[0]).size();
        v.formattedValue = QString::number(n);
        v.current = static_cast<double>(n);
        v.state = n > 0 ? SmartStatus::failed : SmartStatus::ok;
        break;
    }
    case K::temperature: {
        // Little-endian kelvin: 2C 01 is 300, which becomes 26.85 degrees Celsius.
        const unsigned kelvin = log[1] | (static_cast<unsigned>(log[2]) << 8);
        // 0xFFFF is what a controller without a reading (or a failed transfer) leaves: no temperature at all.
        if (kelvin != 0xFFFF)
            v.current = static_cast<double>(kelvin) - 273.15;
        v.threshold = 100.0;
        break;
    }
    case K::availableSpare:
        v.formattedValue = QStringLiteral("%1%").arg(log[3]);
        v.current = log[3];
        v.threshold = log[4];
        break;
    case K::percentageUsed:
        v.formattedValue = QStringLiteral("%1%").arg(log[5]);
        // NVMeSmartController::healthPercentage() subtracts this number from 100, so 5 leads to a
        // health of 95.
        v.current = log[5];
        v.threshold = 100.0;
        break;
    default: {
        // Dereferenced without a check, so a new key must get either its own case above or an
        // offset in counterOffset().
        const auto at = counterOffset(key);
        // NVMe counts data units in thousands of 512 bytes. The 0 marks a plain count.
        const std::uint64_t multiplier = (key == K::dataUnitsRead || key == K::dataUnitsWritten) ? 512000 : 0;
        v.formattedValue = counterText(log.subspan(*at, 16), multiplier);
        break;
    }
    }
    return v;
}

// A log that is too short gives an empty vector, not partly decoded values.
std::vector<SmartValue> smartValues(std::span<const std::uint8_t> log)
{
    std::vector<SmartValue> out;
    if (log.size() < kHealthLogSize)
        return out;
    for (auto key : allCases())
        if (auto v = smartValue(key, log))
            out.push_back(std::move(*v));
    return out;
}

QString powerText(double watts)
{
    // Below one watt the text switches to milliwatts: 0.05 becomes 50.0mW and 3.5 stays 3.5W.
    const bool milli = watts < 1.0;
    const double value = milli ? watts * 1000.0 : watts;
    QString n = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Adds a decimal to whole numbers, so 25 reads 25.0W, but leaves exponents, inf and nan alone,
    // where the suffix would make no number.
    if (!n.contains(QLatin1Char('.')) && !n.contains(QLatin1Char('e')) && !n.contains(QLatin1String("inf")) && !n.contains(QLatin1String("nan")))
        n += QStringLiteral(".0");
    return n + (milli ? QStringLiteral("mW") : QStringLiteral("W"));
}

std::vector<NVMePowerState> powerStates(std::span<const std::uint8_t> identify)
{
    std::vector<NVMePowerState> out;
    const QString micro = QStringLiteral(" \u03BCs");
    for (std::size_t i = 0; i < 32; ++i) {
        // Descriptors are 32 bytes each from offset 2048, so state 2 starts at 2112. Data that
        // ends early stops the loop at the last complete descriptor.
        const std::size_t at = 2048 + i * 32;
        if (at + 32 > identify.size())
            break;
        auto d = identify.subspan(at, 32);
        const unsigned maxPower = d[0] | (static_cast<unsigned>(d[1]) << 8);
        // The top byte is cast before the shift because it would otherwise be a signed int, and a
        // value of 0x80 or more would reach the sign bit.
        const std::uint32_t entry = d[4] | (d[5] << 8) | (d[6] << 16) | (static_cast<std::uint32_t>(d[7]) << 24);
        const std::uint32_t exit = d[8] | (d[9] << 8) | (d[10] << 16) | (static_cast<std::uint32_t>(d[11]) << 24);
        const unsigned activePower = d[20] | (static_cast<unsigned>(d[21]) << 8);
        // Skips descriptors with no active power and no latencies. The result holds no state
        // number, so positions in it can differ from descriptor numbers.
        if (activePower == 0 && entry == 0 && exit == 0)
            continue;
        NVMePowerState ps;
        // The raw number is in hundredths of a watt: 900 gives 9.0W.
        ps.maxPower = powerText(maxPower / 100.0);
        ps.activePower = powerText(activePower / 100.0);
        ps.readThroughput = QString::number(d[12]);
        ps.readLatency = QString::number(d[13]) + micro;
        ps.writeThroughput = QString::number(d[14]);
        ps.writeLatency = QString::number(d[15]) + micro;
        ps.entryLatency = QString::number(entry) + micro;
        ps.exitLatency = QString::number(exit) + micro;
        out.push_back(std::move(ps));
    }
    return out;
}

} // namespace mavrel::smart::nvme
