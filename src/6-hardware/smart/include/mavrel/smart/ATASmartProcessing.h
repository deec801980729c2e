#pragma once
// ATA attribute processing: the drive database, the attribute presets, attribute names and raw-value
// formatting, and the attribute table that turns the data and threshold blocks into report rows.
#include "mavrel/smart/SmartReport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mavrel::smart {

// ---- drive database ----

struct drive_settings {
    const char* modelfamily;
    const char* modelregexp;
    const char* firmwareregexp;
    const char* warningmsg;
    const char* presets;
};

// ---- presets ----

using ata_attr_raw_format = std::uint32_t;

struct ATASmartAttributeDefinition {
    std::optional<QString> name;
    ata_attr_raw_format format = 0;
    std::int64_t flags = 0;
    QString byteorder;
    bool operator==(const ATASmartAttributeDefinition&) const = default;
};

namespace AttributeFlag {
constexpr std::int64_t flagIncreasing = 0x01;
constexpr std::int64_t flagNoNormalValue = 0x02;
constexpr std::int64_t flagNoWorstValue = 0x04;
constexpr std::int64_t flagHDDOnly = 0x08;
constexpr std::int64_t flagSSDOnly = 0x10;
} // namespace AttributeFlag

using AttributeDefinitionTable = std::array<std::optional<ATASmartAttributeDefinition>, 256>;

struct format_name_entry {
    const char* name;
    ata_attr_raw_format format;
};
std::span<const format_name_entry> formatNameTable();
struct legacy_preset_entry {
    const char* oldForm;
    const char* currentForm;
};
std::span<const legacy_preset_entry> legacyPresetTable();

AttributeDefinitionTable parseAttributePresets(const QString& presets);
const ATASmartAttributeDefinition& unknownAttributeDefinition();

class DriveDatabase {
public:
    static std::span<const drive_settings> entries();
    static AttributeDefinitionTable defaultAttributeDefinitions();
    // First matching record. The placeholder records (version and DEFAULT) never match a real drive:
    // only the model text "DEFAULT" itself reaches the default record.
    static const drive_settings* findSettings(const QString& model, const QString& firmware);
};

// ---- attribute slots ----

struct IOATASmartAttribute {
    std::uint8_t attributeId = 0;
    std::uint16_t flag = 0;
    std::uint8_t current = 0;
    std::uint8_t worst = 0;
    std::array<std::uint8_t, 6> rawvalue{};
    std::uint8_t reserv = 0;
};

struct IOATASmartThresholdAttribute {
    std::uint8_t attributeId = 0;
    std::uint8_t ThresholdValue = 0;
};

// Slot i (0…29) of a 512-byte data or threshold block; a block too short for the slot gives an empty slot.
IOATASmartAttribute attributeSlot(std::span<const std::uint8_t> data, int index);
IOATASmartThresholdAttribute thresholdSlot(std::span<const std::uint8_t> thresholds, int index);

// ---- names and raw-value formatting ----

QString defaultAttributeName(std::uint8_t id, bool solidState);
SmartValueType attributeValueType(const ATASmartAttributeDefinition& definition, const QString& name);
std::uint64_t attributeRawValue(const IOATASmartAttribute& attribute, const QString& byteorder);
QString formatRawValue(const IOATASmartAttribute& attribute, const ATASmartAttributeDefinition& definition, const QString& name);
// A threshold of 0 means "never fails".
bool attributeFailsThreshold(const IOATASmartAttribute& attribute, const std::optional<IOATASmartThresholdAttribute>& threshold);
SmartStatus attributeStatus(bool failsThreshold, const QString& title, const QString& formattedValue, std::uint8_t current, std::uint8_t threshold);
// Titles whose status comes from a rule of their own (the reserve counts, pending sectors, read error rate,
// temperature …) rather than from the threshold test.
bool hasOwnStatusRule(const QString& title);

// What an ATA row says of the drive as it is now. A failed row fails now when its own rule decided it, or when its
// current value is at or below its threshold; a row that failed only by its worst value failed in the past.
enum class AttributeFailure { none, inThePast, now };
AttributeFailure attributeFailure(const SmartValue& row);
QString durationText(std::uint64_t seconds);
QString unitText(const QString& unit, std::uint64_t count);

// ---- attribute table ----

const ATASmartAttributeDefinition& attributeDefinition(const IOATASmartAttribute& attribute, const AttributeDefinitionTable& table,
                                                       const AttributeDefinitionTable& defaults);
ATASmartAttributeDefinition attributeDefinition(const IOATASmartAttribute& attribute, const AttributeDefinitionTable& table);

// Blocks shorter than 362 bytes give the slots that lie wholly inside them.
std::vector<SmartValue> processATAAttributes(std::span<const std::uint8_t> data, std::span<const std::uint8_t> thresholds,
                                             const SmartReport::DeviceInfo& deviceInfo, bool isSolidState);

// ---- attribute descriptions ----

struct SmartDescription {
    QString name;
    QString info;
};

// The title and description text of an attribute key.
struct AttributeDescriptionLookup {
    QString title;
    QString info;
};
const SmartDescription* attributeDescription(const QString& key); // nullptr when the key has no row
std::size_t attributeDescriptionCount();
std::vector<QString> attributeDescriptionKeys();
QString prettifiedAttributeName(const QString& key);
AttributeDescriptionLookup describeAttribute(const QString& key);

} // namespace mavrel::smart
