/*
 * Supplies the drive-health texts, taken from the string catalogue or from built-in English, as
 * MAVREL_SMART_HAVE_STRINGS decides at compile time. Status and attribute texts are fetched on
 * first use and kept for the rest of the run. NVMe texts are instead found by key in a table of
 * functions and fetched anew on each lookup. One macro chooses the source for both groups, so an
 * entry names its accessor and its English text side by side.
 */
#include "SmartTexts.h"

#ifdef MAVREL_SMART_HAVE_STRINGS
#include "mavrel/strings/Localized.h"
// The preprocessor drops the fallback here, so editing an English text below changes nothing in a
// build that has the catalogue.
#define MAVREL_SMART_TEXT(accessor, fallback) ::mavrel::Localized::accessor()
#else
// The accessor is dropped here and need not exist. The fallback must be written as a string
// literal, because QStringLiteral builds its data at compile time.
#define MAVREL_SMART_TEXT(accessor, fallback) QStringLiteral(fallback)
#endif

#include <cstring>

namespace mavrel::smart::texts {

// Function-local statics: one-time initialisation that is safe under a concurrent first use.
#define MAVREL_SMART_CACHED(fn, accessor, fallback)                  \
    QString fn()                                                     \
    {                                                                \
        static const QString text = MAVREL_SMART_TEXT(accessor, fallback); \
        return text;                                                 \
    }

// Each of these lines defines a whole function. Its text stays as first fetched: if the catalogue
// answered differently later in the run, these functions would still return the earlier text,
// whereas nvmeText would return the new one.
MAVREL_SMART_CACHED(diskHealthStatusDanger, diskHealthStatusDanger, "This drive is in critical condition and failure may be imminent.")
MAVREL_SMART_CACHED(diskHealthStatusLow, diskHealthStatusLow, "This drive is in poor condition and may not last much longer.")
MAVREL_SMART_CACHED(diskHealthStatusMedium, diskHealthStatusMedium, "This drive is in good condition but is starting to lose capacity.")
MAVREL_SMART_CACHED(diskHealthStatusMax, diskHealthStatusMax, "This drive is in perfect condition.")
MAVREL_SMART_CACHED(diskThermalStatusCoolDescription, diskThermalStatusCoolDescription, "The temperature is within normal working conditions.")
MAVREL_SMART_CACHED(diskThermalStatusHotDescription, diskThermalStatusHotDescription, "The temperature is in the higher range of safe thresholds.")
MAVREL_SMART_CACHED(diskThermalStatusWarningDescription, diskThermalStatusWarningDescription, "Warning! The temperature is exceeding safe thresholds.")
MAVREL_SMART_CACHED(smartAttributePreFail, smartAttributePreFail, "Pre-fail indicator")
MAVREL_SMART_CACHED(smartAttributeOldAge, smartAttributeOldAge, "Old age indicator")

namespace {
// Pairs a key with a function instead of a finished string, so setting up the table fetches no
// text.
struct KeyText {
    const char* key;
    QString (*text)();
};

// A lambda without captures converts to the plain function pointer KeyText stores. Wrapping the
// text this way lets one table serve both forms of MAVREL_SMART_TEXT, the catalogue call and the
// literal.
#define MAVREL_SMART_KEY(key, accessor, fallback) \
    { key, []() -> QString { return MAVREL_SMART_TEXT(accessor, fallback); } }

// Attributes appear twice, under the plain key and under the key ending in "_description". The
// English defaults of a pair are alike except for "Critical Warning" and "Critical Warnings"; the
// catalogue accessors are separate for both.
const KeyText kNvmeTexts[] = {
    MAVREL_SMART_KEY("smart_critical_warning", smartCriticalWarning, "Critical Warning"),
    MAVREL_SMART_KEY("smart_temperature", smartTemperature, "Temperature"),
    MAVREL_SMART_KEY("smart_available_spare", smartAvailableSpare, "Available Spare"),
    MAVREL_SMART_KEY("smart_available_spare_threshold", smartAvailableSpareThreshold, "Available Spare Threshold"),
    MAVREL_SMART_KEY("smart_percentage_used", smartPercentageUsed, "Percentage Used"),
    MAVREL_SMART_KEY("smart_data_units_read", smartDataUnitsRead, "Data Units Read"),
    MAVREL_SMART_KEY("smart_data_units_written", smartDataUnitsWritten, "Data Units Written"),
    MAVREL_SMART_KEY("smart_host_read_commands", smartHostReadCommands, "Host Read Commands"),
    MAVREL_SMART_KEY("smart_host_write_commands", smartHostWriteCommands, "Host Write Commands"),
    MAVREL_SMART_KEY("smart_controller_busy_time", smartControllerBusyTime, "Controller Busy Time"),
    MAVREL_SMART_KEY("smart_power_cycles", smartPowerCycles, "Power Cycles"),
    MAVREL_SMART_KEY("smart_power_on_hours", smartPowerOnHours, "Power On Hours"),
    MAVREL_SMART_KEY("smart_unsafe_shutdowns", smartUnsafeShutdowns, "Unsafe Shutdowns"),
    MAVREL_SMART_KEY("smart_media_and_data_integrity_errors", smartMediaAndDataIntegrityErrors, "Media and Data Integrity Errors"),
    MAVREL_SMART_KEY("smart_error_information_log_entries", smartErrorInformationLogEntries, "Error Information Log Entries"),
    MAVREL_SMART_KEY("smart_critical_warning_description", smartCriticalWarningDescription, "Critical Warnings"),
    MAVREL_SMART_KEY("smart_temperature_description", smartTemperatureDescription, "Temperature"),
    MAVREL_SMART_KEY("smart_available_spare_description", smartAvailableSpareDescription, "Available Spare"),
    MAVREL_SMART_KEY("smart_available_spare_threshold_description", smartAvailableSpareThresholdDescription, "Available Spare Threshold"),
    MAVREL_SMART_KEY("smart_percentage_used_description", smartPercentageUsedDescription, "Percentage Used"),
    MAVREL_SMART_KEY("smart_data_units_read_description", smartDataUnitsReadDescription, "Data Units Read"),
    MAVREL_SMART_KEY("smart_data_units_written_description", smartDataUnitsWrittenDescription, "Data Units Written"),
    MAVREL_SMART_KEY("smart_host_read_commands_description", smartHostReadCommandsDescription, "Host Read Commands"),
    MAVREL_SMART_KEY("smart_host_write_commands_description", smartHostWriteCommandsDescription, "Host Write Commands"),
    MAVREL_SMART_KEY("smart_controller_busy_time_description", smartControllerBusyTimeDescription, "Controller Busy Time"),
    MAVREL_SMART_KEY("smart_power_cycles_description", smartPowerCyclesDescription, "Power Cycles"),
    MAVREL_SMART_KEY("smart_power_on_hours_description", smartPowerOnHoursDescription, "Power On Hours"),
    MAVREL_SMART_KEY("smart_unsafe_shutdowns_description", smartUnsafeShutdownsDescription, "Unsafe Shutdowns"),
    MAVREL_SMART_KEY("smart_media_and_data_integrity_errors_description", smartMediaAndDataIntegrityErrorsDescription, "Media and Data Integrity Errors"),
    MAVREL_SMART_KEY("smart_error_information_log_entries_description", smartErrorInformationLogEntriesDescription, "Error Information Log Entries"),
};
} // namespace

// Compares whole keys, case included, so "smart_temperature" does not pick up
// "smart_temperature_description". The key must not be null, since strcmp reads it.
QString nvmeText(const char* key)
{
    for (const auto& kt : kNvmeTexts)
        if (std::strcmp(kt.key, key) == 0)
            return kt.text();
    // An unknown key is no error: the caller gets a null string, for which isEmpty() is also true.
    return QString();
}

} // namespace mavrel::smart::texts
