/*
 * Supplies display texts for drive health and NVMe values from Localized, in two ways. Fixed texts
 * get a function each, generated by a macro, which keeps the first result for the rest of the
 * process. NVMe texts go through a table that pairs a key with an accessor; nvmeText searches it
 * and calls the matching accessor on every request, so nothing is kept there. A new NVMe value
 * needs its rows in the table, while a new fixed text needs a macro line and a declaration in the
 * header.
 */
#include "SmartTexts.h"

#include "mavrel/strings/Localized.h"

#include <cstring>

namespace mavrel::smart::texts {

// Function-local statics: one-time initialisation that is safe under a concurrent first use.
#define MAVREL_SMART_CACHED(fn, accessor)                \
    QString fn()                                         \
    {                                                    \
        static const QString text = Localized::accessor(); \
        return text;                                     \
    }

// The text is frozen at the first call: if Localized would later answer differently, say after a
// language change, these functions still return the earlier string.
MAVREL_SMART_CACHED(diskHealthStatusDanger, diskHealthStatusDanger)
MAVREL_SMART_CACHED(diskHealthStatusLow, diskHealthStatusLow)
MAVREL_SMART_CACHED(diskHealthStatusMedium, diskHealthStatusMedium)
MAVREL_SMART_CACHED(diskHealthStatusMax, diskHealthStatusMax)
MAVREL_SMART_CACHED(diskThermalStatusCoolDescription, diskThermalStatusCoolDescription)
MAVREL_SMART_CACHED(diskThermalStatusHotDescription, diskThermalStatusHotDescription)
MAVREL_SMART_CACHED(diskThermalStatusWarningDescription, diskThermalStatusWarningDescription)
MAVREL_SMART_CACHED(smartAttributePreFail, smartAttributePreFail)
MAVREL_SMART_CACHED(smartAttributeOldAge, smartAttributeOldAge)

namespace {
struct KeyText {
    const char* key;
    // A function pointer rather than a QString, so filling the table fetches no text; the accessor
    // runs only once a key has matched.
    QString (*text)();
};

// The accessor must take no arguments and be callable without an object, or its address won't fit
// KeyText::text.
#define MAVREL_SMART_KEY(key, accessor) { key, &Localized::accessor }

// Each value has two rows, its name and the same key with "_description" appended. Keep both when
// adding one, since nvmeText does not derive one from the other.
const KeyText kNvmeTexts[] = {
    MAVREL_SMART_KEY("smart_critical_warning", smartCriticalWarning),
    MAVREL_SMART_KEY("smart_temperature", smartTemperature),
    MAVREL_SMART_KEY("smart_available_spare", smartAvailableSpare),
    MAVREL_SMART_KEY("smart_available_spare_threshold", smartAvailableSpareThreshold),
    MAVREL_SMART_KEY("smart_percentage_used", smartPercentageUsed),
    MAVREL_SMART_KEY("smart_data_units_read", smartDataUnitsRead),
    MAVREL_SMART_KEY("smart_data_units_written", smartDataUnitsWritten),
    MAVREL_SMART_KEY("smart_host_read_commands", smartHostReadCommands),
    MAVREL_SMART_KEY("smart_host_write_commands", smartHostWriteCommands),
    MAVREL_SMART_KEY("smart_controller_busy_time", smartControllerBusyTime),
    MAVREL_SMART_KEY("smart_power_cycles", smartPowerCycles),
    MAVREL_SMART_KEY("smart_power_on_hours", smartPowerOnHours),
    MAVREL_SMART_KEY("smart_unsafe_shutdowns", smartUnsafeShutdowns),
    MAVREL_SMART_KEY("smart_media_and_data_integrity_errors", smartMediaAndDataIntegrityErrors),
    MAVREL_SMART_KEY("smart_error_information_log_entries", smartErrorInformationLogEntries),
    MAVREL_SMART_KEY("smart_critical_warning_description", smartCriticalWarningDescription),
    MAVREL_SMART_KEY("smart_temperature_description", smartTemperatureDescription),
    MAVREL_SMART_KEY("smart_available_spare_description", smartAvailableSpareDescription),
    MAVREL_SMART_KEY("smart_available_spare_threshold_description", smartAvailableSpareThresholdDescription),
    MAVREL_SMART_KEY("smart_percentage_used_description", smartPercentageUsedDescription),
    MAVREL_SMART_KEY("smart_data_units_read_description", smartDataUnitsReadDescription),
    MAVREL_SMART_KEY("smart_data_units_written_description", smartDataUnitsWrittenDescription),
    MAVREL_SMART_KEY("smart_host_read_commands_description", smartHostReadCommandsDescription),
    MAVREL_SMART_KEY("smart_host_write_commands_description", smartHostWriteCommandsDescription),
    MAVREL_SMART_KEY("smart_controller_busy_time_description", smartControllerBusyTimeDescription),
    MAVREL_SMART_KEY("smart_power_cycles_description", smartPowerCyclesDescription),
    MAVREL_SMART_KEY("smart_power_on_hours_description", smartPowerOnHoursDescription),
    MAVREL_SMART_KEY("smart_unsafe_shutdowns_description", smartUnsafeShutdownsDescription),
    MAVREL_SMART_KEY("smart_media_and_data_integrity_errors_description", smartMediaAndDataIntegrityErrorsDescription),
    MAVREL_SMART_KEY("smart_error_information_log_entries_description", smartErrorInformationLogEntriesDescription),
};
} // namespace

// The key must be a non-null, zero-terminated string, because it goes straight to strcmp. Matching
// is case-sensitive.
QString nvmeText(const char* key)
{
    // Whole strings are compared, so "smart_temperature" cannot match the
    // "smart_temperature_description" row and row order doesn't matter. With a duplicate key the
    // first row would win.
    for (const auto& kt : kNvmeTexts)
        if (std::strcmp(kt.key, key) == 0)
            return kt.text();
    // An unknown key gives a null QString, which callers can tell from a found text with isNull().
    return QString();
}

} // namespace mavrel::smart::texts
