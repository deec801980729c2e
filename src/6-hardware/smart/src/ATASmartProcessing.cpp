#include "mavrel/smart/ATASmartProcessing.h"
#include "mavrel/smart/ByteCountText.h"

#include "ATASmartInternal.h"
#include "DriveDatabaseTable.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace mavrel::smart {

using namespace detail;

namespace {

const AttributeDefinitionTable& cachedDefaults()
{
    static const AttributeDefinitionTable defaults = DriveDatabase::defaultAttributeDefinitions();
    return defaults;
}

std::uint64_t saturatingMul(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

QString byteRewrite(const QString& text, std::uint64_t factor, ByteCountStyle style)
{
    bool ok = false;
    std::uint64_t n = 0;
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digitsOnly = false;
    if (digitsOnly) {
        n = text.toULongLong(&ok, 10);
        if (!ok)
            n = 0;
    }
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / factor)
        return text;
    return byteCountText(static_cast<std::int64_t>(n * factor), style);
}

} // namespace

// ---------------- slots ----------------

IOATASmartAttribute attributeSlot(std::span<const std::uint8_t> data, int index)
{
    IOATASmartAttribute a;
    if (index < 0 || index >= 30)
        return a;
    const std::size_t at = 2 + static_cast<std::size_t>(index) * 12;
    if (at + 12 > data.size())
        return a;
    a.attributeId = data[at];
    a.flag = static_cast<std::uint16_t>(data[at + 1] | (data[at + 2] << 8));
    a.current = data[at + 3];
    a.worst = data[at + 4];
    for (std::size_t k = 0; k < 6; ++k)
        a.rawvalue[k] = data[at + 5 + k];
    a.reserv = data[at + 11];
    return a;
}

IOATASmartThresholdAttribute thresholdSlot(std::span<const std::uint8_t> thresholds, int index)
{
    IOATASmartThresholdAttribute t;
    if (index < 0 || index >= 30)
        return t;
    const std::size_t at = 2 + static_cast<std::size_t>(index) * 12;
    if (at + 12 > thresholds.size())
        return t;
    t.attributeId = thresholds[at];
    t.ThresholdValue = thresholds[at + 1];
    return t;
}

// ---------------- names and formatting ----------------

QString defaultAttributeName(std::uint8_t id, bool solidState)
{
    struct Row {
        std::uint8_t id;
        char kind; // 'b' both, 'h' rotational only, 's' solid state only
        const char* name;
    };
    static const Row rows[] = {
        {1, 'b', "Raw_Read_Error_Rate"}, {2, 'b', "Throughput_Performance"}, {3, 'b', "Spin_Up_Time"},
        {4, 'b', "Start_Stop_Count"}, {5, 'b', "Reallocated_Sector_Ct"}, {6, 'h', "Read_Channel_Margin"},
        {7, 'h', "Seek_Error_Rate"}, {8, 'h', "Seek_Time_Performance"}, {9, 'b', "Power_On_Hours"},
        {10, 'h', "Spin_Retry_Count"}, {11, 'h', "Calibration_Retry_Count"}, {12, 'b', "Power_Cycle_Count"},
        {13, 'b', "Read_Soft_Error_Rate"}, {175, 's', "Program_Fail_Count_Chip"}, {176, 's', "Erase_Fail_Count_Chip"},
        {177, 's', "Wear_Leveling_Count"}, {178, 's', "Used_Rsvd_Blk_Cnt_Chip"}, {179, 's', "Used_Rsvd_Blk_Cnt_Tot"},
        {180, 's', "Unused_Rsvd_Blk_Cnt_Tot"}, {181, 'b', "Program_Fail_Cnt_Total"}, {182, 's', "Erase_Fail_Count_Total"},
        {183, 'b', "Runtime_Bad_Block"}, {184, 'b', "End-to-End_Error"}, {187, 'b', "Reported_Uncorrect"},
        {188, 'b', "Command_Timeout"}, {189, 'h', "High_Fly_Writes"}, {190, 'b', "Airflow_Temperature_Cel"},
        {191, 'h', "G-Sense_Error_Rate"}, {192, 'b', "Power-Off_Retract_Count"}, {193, 'h', "Load_Cycle_Count"},
        {194, 'b', "Temperature_Celsius"}, {195, 'b', "Hardware_ECC_Recovered"}, {196, 'b', "Reallocated_Event_Count"},
        {197, 'b', "Current_Pending_Sector"}, {198, 'b', "Offline_Uncorrectable"}, {199, 'b', "UDMA_CRC_Error_Count"},
        {200, 'h', "Multi_Zone_Error_Rate"}, {201, 'h', "Soft_Read_Error_Rate"}, {202, 'h', "Data_Address_Mark_Errs"},
        {203, 'b', "Run_Out_Cancel"}, {204, 'b', "Soft_ECC_Correction"}, {205, 'b', "Thermal_Asperity_Rate"},
        {206, 'h', "Flying_Height"}, {207, 'h', "Spin_High_Current"}, {208, 'h', "Spin_Buzz"},
        {209, 'h', "Offline_Seek_Performnce"}, {220, 'h', "Disk_Shift"}, {221, 'h', "G-Sense_Error_Rate"},
        {222, 'h', "Loaded_Hours"}, {223, 'h', "Load_Retry_Count"}, {224, 'h', "Load_Friction"},
        {225, 'h', "Load_Cycle_Count"}, {226, 'h', "Load-in_Time"}, {227, 'h', "Torq-amp_Count"},
        {228, 'b', "Power-off_Retract_Count"}, {230, 'h', "Head_Amplitude"}, {231, 'b', "Temperature_Celsius"},
        {232, 'b', "Available_Reservd_Space"}, {233, 's', "Media_Wearout_Indicator"}, {240, 'h', "Head_Flying_Hours"},
        {241, 'b', "Total_LBAs_Written"}, {242, 'b', "Total_LBAs_Read"}, {250, 'b', "Read_Error_Retry_Rate"},
        {254, 'h', "Free_Fall_Sensor"},
    };
    for (const auto& r : rows) {
        if (r.id != id)
            continue;
        if (r.kind == 'b' || (r.kind == 's' && solidState) || (r.kind == 'h' && !solidState))
            return QLatin1String(r.name);
        break;
    }
    return QStringLiteral("Unknown_Attribute");
}

SmartValueType attributeValueType(const ATASmartAttributeDefinition& d, const QString& name)
{
    if (d.format == fTemp10x || d.format == fTempMinMax)
        return SmartValueType::temperature;
    if (d.format == fSec2Hour || d.format == fMin2Hour || d.format == fHalfMin2Hour || d.format == fMsec24Hour32)
        return SmartValueType::time;
    if (name.contains(QLatin1String("GiB")) || name.contains(QLatin1String("MiB")) || name.contains(QLatin1String("Gigabyte")))
        return SmartValueType::bytes;
    if (name.contains(QLatin1String("Perc")))
        return SmartValueType::percentage;
    return SmartValueType::string;
}

std::uint64_t attributeRawValue(const IOATASmartAttribute& a, const QString& byteorder)
{
    std::uint64_t v = 0;
    for (QChar c : byteorder) {
        std::uint8_t b = 0;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'5')
            b = a.rawvalue[u - u'0'];
        else if (u == u'r')
            b = a.reserv;
        else if (u == u'v')
            b = a.current;
        else if (u == u'w')
            b = a.worst;
        v = (v << 8) | b;
    }
    return v;
}

QString unitText(const QString& unit, std::uint64_t count)
{
    if (count == 0 || unit.isEmpty())
        return QString();
    return QStringLiteral("%1 %2%3").arg(count).arg(unit, count == 1 ? QString() : QStringLiteral("s"));
}

QString durationText(std::uint64_t seconds)
{
    if (seconds == 0)
        return QStringLiteral("0 seconds");
    QString out;
    const QString parts[] = {unitText(QStringLiteral("hour"), seconds / 3600),
                             unitText(QStringLiteral("minute"), (seconds % 3600) / 60),
                             unitText(QStringLiteral("second"), seconds % 60)};
    for (const auto& p : parts)
        if (!p.isEmpty())
            out += p + QLatin1Char(' ');
    return out.trimmed();
}

namespace {

// The raw value as its format shows it.
QString ataRawValueText(ata_attr_raw_format format, std::uint64_t raw, const IOATASmartAttribute& a)
{
    const auto& b = a.rawvalue;
    const unsigned w0 = b[0] | (b[1] << 8), w1 = b[2] | (b[3] << 8), w2 = b[4] | (b[5] << 8);
    QString text;
    switch (format) {
    case fRaw8: text = QStringLiteral("%1 %2 %3 %4 %5 %6").arg(b[5]).arg(b[4]).arg(b[3]).arg(b[2]).arg(b[1]).arg(b[0]); break;
    case fRaw16: text = QStringLiteral("%1 %2 %3").arg(w2).arg(w1).arg(w0); break;
    case fRaw48:
    case fRaw56:
    case fRaw64: text = QString::number(raw); break;
    case fHex48: text = QStringLiteral("0x") + QStringLiteral("%1").arg(raw, 12, 16, QLatin1Char('0')); break;
    case fHex56: text = QStringLiteral("0x") + QStringLiteral("%1").arg(raw, 14, 16, QLatin1Char('0')); break;
    case fHex64: text = QStringLiteral("0x") + QStringLiteral("%1").arg(raw, 16, 16, QLatin1Char('0')); break;
    case fRaw16Raw16:
        text = QString::number(w0);
        if (w1 != 0 || w2 != 0)
            text += QStringLiteral("(%1 %2)").arg(w2).arg(w1);
        break;
    case fRaw16Avg16:
        text = QString::number(w0);
        if (w1 != 0)
            text += QStringLiteral(" (Average %1)").arg(w1);
        break;
    case fRaw24Raw8:
        text = QString::number(raw & 0xFFFFFFu);
        if (b[3] != 0 || b[4] != 0 || b[5] != 0)
            text += QStringLiteral(" (%1 %2 %3)").arg(b[5]).arg(b[4]).arg(b[3]);
        break;
    case fRaw24Raw24: text = QStringLiteral("%1/%2").arg(raw >> 24).arg(raw & 0xFFFFFFu); break;
    case fRaw24Raw32: text = QStringLiteral("%1/%2").arg(raw >> 32).arg(raw & 0xFFFFFFFFu); break;
    // The time formats show the duration their raw value stands for.
    case fSec2Hour: text = durationText(raw); break;
    case fMin2Hour: text = durationText(saturatingMul(raw, 60)); break;
    case fHalfMin2Hour: text = durationText(saturatingMul(raw, 30)); break;
    case fMsec24Hour32: {
        const std::uint64_t hours = raw & 0xFFFFFFFFu;
        const std::uint64_t msec = (raw >> 32) & 0xFFFFFFu;
        text = durationText(saturatingMul(hours, 3600) + msec / 1000);
        break;
    }
    case fTempMinMax: text = QString::number(b[0]); break;
    case fTemp10x: text = QStringLiteral("%1.%2").arg(w0 / 10).arg(w0 % 10); break;
    default: text = QStringLiteral("?"); break;
    }
    return text;
}

// The unit an attribute's name tells of, applied to its value's text.
QString ataTextForAttributeName(const QString& text, const QString& name)
{
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("gib")))
        return byteRewrite(text, 1073741824ull, ByteCountStyle::file);
    if (lower.contains(QLatin1String("mib")))
        return byteRewrite(text, 1048576ull, ByteCountStyle::memory);
    if (lower.contains(QLatin1String("gigabyte")))
        return byteRewrite(text, 1000000000ull, ByteCountStyle::memory);
    if (lower.contains(QLatin1String("perc")))
        return text + QLatin1Char('%');
    if (lower.contains(QLatin1String("temperature"))) {
        bool ok = false;
        text.toDouble(&ok);
        if (!ok)
            return QStringLiteral("Unknown");
    }
    return text;
}

} // namespace

QString formatRawValue(const IOATASmartAttribute& a, const ATASmartAttributeDefinition& d, const QString& name)
{
    QString byteorder = d.byteorder;
    if (byteorder.isEmpty()) {
        if (d.format == fRaw64 || d.format == fHex64)
            byteorder = QStringLiteral("543210wv");
        else if (d.format == fRaw56 || d.format == fHex56 || d.format == fRaw24Raw32 || d.format == fMsec24Hour32)
            byteorder = QStringLiteral("r543210");
        else
            byteorder = QStringLiteral("543210");
    }
    ata_attr_raw_format format = d.format;
    if (format == 0) {
        const auto& slot = cachedDefaults()[a.attributeId];
        format = slot ? slot->format : unknownAttributeDefinition().format;
        if (format == 0)
            format = fRaw48;
    }
    return ataTextForAttributeName(ataRawValueText(format, attributeRawValue(a, byteorder), a), name);
}

bool attributeFailsThreshold(const IOATASmartAttribute& a, const std::optional<IOATASmartThresholdAttribute>& t)
{
    if (!t || t->attributeId != a.attributeId)
        return false;
    // A threshold of 0 marks an attribute that never fails (an advisory counter).
    if (t->ThresholdValue == 0)
        return false;
    if (a.current <= t->ThresholdValue)
        return true;
    if (!(a.flag & 0x0004) && a.worst <= t->ThresholdValue)
        return true;
    return false;
}

namespace {
const QLatin1String kReserveTitles[] = {QLatin1String("Unused Reserved Block Count (Total)"), QLatin1String("Unused Reserve NAND Blk")};
const QLatin1String kReadErrorRateTitle("Raw Read Error Rate");
const QLatin1String kPendingSectorsTitle("Current Pending Sector Count");
const QLatin1String kAlwaysOkTitles[] = {QLatin1String("Unknown Attribute"), QLatin1String("Unexpected Power Loss Count"),
                                         QLatin1String("Temperature")};
} // namespace

bool hasOwnStatusRule(const QString& title)
{
    return std::find(std::begin(kReserveTitles), std::end(kReserveTitles), title) != std::end(kReserveTitles)
        || title == kReadErrorRateTitle || title == kPendingSectorsTitle
        || std::find(std::begin(kAlwaysOkTitles), std::end(kAlwaysOkTitles), title) != std::end(kAlwaysOkTitles);
}

AttributeFailure attributeFailure(const SmartValue& row)
{
    if (row.state == SmartStatus::ok)
        return AttributeFailure::none;
    if (row.state == SmartStatus::warning || hasOwnStatusRule(row.name))
        return AttributeFailure::now; // these rules read the present value
    if (!row.current || !row.threshold || !(*row.current > *row.threshold))
        return AttributeFailure::now;
    return AttributeFailure::inThePast; // failed by its worst value alone
}

SmartStatus attributeStatus(bool fails, const QString& title, const QString& formattedValue, std::uint8_t current, std::uint8_t threshold)
{
    auto signedValue = [&](bool& ok) { return formattedValue.trimmed().toLongLong(&ok, 10); };
    if (std::find(std::begin(kReserveTitles), std::end(kReserveTitles), title) != std::end(kReserveTitles)) {
        bool ok = false;
        const auto v = signedValue(ok);
        return (ok && v <= 0) ? SmartStatus::failed : SmartStatus::ok;
    }
    if (title == kReadErrorRateTitle)
        return current < threshold ? SmartStatus::failed : SmartStatus::ok;
    if (title == kPendingSectorsTitle) {
        bool ok = false;
        auto v = signedValue(ok);
        if (!ok)
            v = 0;
        if (v <= 10)
            return SmartStatus::ok;
        // Many sectors waiting for reallocation is worse than a few, never better.
        return v <= 100 ? SmartStatus::warning : SmartStatus::failed;
    }
    if (std::find(std::begin(kAlwaysOkTitles), std::end(kAlwaysOkTitles), title) != std::end(kAlwaysOkTitles))
        return SmartStatus::ok;
    return fails ? SmartStatus::failed : SmartStatus::ok;
}

// ---------------- attribute table ----------------

const ATASmartAttributeDefinition& attributeDefinition(const IOATASmartAttribute& a, const AttributeDefinitionTable& table,
                                                       const AttributeDefinitionTable& defaults)
{
    if (const auto& s = table[a.attributeId])
        return *s;
    if (const auto& s = defaults[a.attributeId])
        return *s;
    return unknownAttributeDefinition();
}

ATASmartAttributeDefinition attributeDefinition(const IOATASmartAttribute& a, const AttributeDefinitionTable& table)
{
    return attributeDefinition(a, table, cachedDefaults());
}

std::vector<SmartValue> processATAAttributes(std::span<const std::uint8_t> data, std::span<const std::uint8_t> thresholds,
                                             const SmartReport::DeviceInfo& deviceInfo, bool isSolidState)
{
    const AttributeDefinitionTable& defaults = cachedDefaults();
    AttributeDefinitionTable own;
    const AttributeDefinitionTable* table = &defaults;
    if (const auto* record = DriveDatabase::findSettings(deviceInfo.model, deviceInfo.firmware)) {
        if (!record->presets)
            tableFault("a drive database record has null presets");
        own = parseAttributePresets(QString::fromUtf8(record->presets));
        table = &own;
    }

    std::vector<SmartValue> rows;
    for (int i = 0; i < 30; ++i) {
        const auto a = attributeSlot(data, i);
        if (a.attributeId == 0)
            continue;
        const auto t = thresholdSlot(thresholds, i);
        const auto& def = attributeDefinition(a, *table, defaults);
        const QString key = def.name ? *def.name : defaultAttributeName(a.attributeId, isSolidState);
        const auto described = describeAttribute(key);
        SmartValue v;
        v.id = a.attributeId;
        v.name = described.title;
        v.description = described.info;
        v.valueType = attributeValueType(def, key);
        v.formattedValue = formatRawValue(a, def, key);
        const bool fails = attributeFailsThreshold(a, t);
        v.state = attributeStatus(fails, described.title, v.formattedValue, a.current, t.ThresholdValue);
        v.current = a.current;
        v.worst = a.worst;
        v.threshold = t.ThresholdValue;
        v.attributeType = (a.flag & 0x0001) ? SmartAttributeType::preFail : SmartAttributeType::oldAge;
        rows.push_back(std::move(v));
    }
    return rows;
}

} // namespace mavrel::smart
