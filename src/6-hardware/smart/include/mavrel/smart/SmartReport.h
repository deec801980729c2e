/*
 * Holds the outcome of one drive reading, ATA or NVMe, as rows plus a verdict, and declares its
 * JSON coding. The public constructor takes rows, health, status and raw blocks from a controller
 * and derives the temperature, thermal status and health sentence; from then on the accessors give
 * const access only. Decoding takes another road through decode, which keeps the stored results
 * instead of deriving them again. Each enum has a text form, with functions for both directions.
 */
#pragma once
// The drive-health report and its rows: plain immutable values with a fixed coded layout.
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel::smart {

// The order is not one of severity: warning is numbered above failed. Pick the worse of two states
// by case, never with < or std::max.
enum class SmartStatus { ok, failed, warning };
enum class SmartAttributeType { preFail, oldAge };
enum class SmartValueType { number, string, bytes, time, temperature, percentage };
enum class ThermalStatus { cool, hot, warning };

QString rawValue(SmartStatus v);
QString rawValue(SmartAttributeType v);
QString rawValue(SmartValueType v);
QString rawValue(ThermalStatus v);
std::optional<SmartStatus> smartStatusFromRaw(const QString& raw);
std::optional<SmartAttributeType> smartAttributeTypeFromRaw(const QString& raw);
std::optional<SmartValueType> smartValueTypeFromRaw(const QString& raw);
std::optional<ThermalStatus> thermalStatusFromRaw(const QString& raw);

QString localizedName(SmartAttributeType v);
QString localizedDescription(ThermalStatus v);

struct SmartValue {
    std::optional<std::uint8_t> id;
    QString name;
    QString formattedValue;
    // Empty differs from 0: the ATA health percentage passes over a life row that has no current
    // value, but returns 0 for one whose current value is 0.
    std::optional<double> current;
    std::optional<double> worst;
    std::optional<double> threshold;
    SmartValueType valueType = SmartValueType::number;
    SmartAttributeType attributeType = SmartAttributeType::oldAge;
    SmartStatus state = SmartStatus::ok;
    QString description;

    bool operator==(const SmartValue&) const = default;
};

struct NVMePowerState {
    QString maxPower;
    QString activePower;
    QString readThroughput;
    QString readLatency;
    QString writeThroughput;
    QString writeLatency;
    QString entryLatency;
    QString exitLatency;

    bool operator==(const NVMePowerState&) const = default;
};

class SmartReport {
public:
    enum class Kind { nvme, ata };

    struct DeviceInfo {
        QString model;
        QString firmware;
        bool operator==(const DeviceInfo&) const = default;
    };

    // The only builder from readings: stores the given fields and works out the temperature,
    // thermal status and health sentence once.
    SmartReport(std::vector<SmartValue> values, std::uint8_t healthPercentage, SmartStatus status, Kind kind,
                std::optional<std::vector<NVMePowerState>> powerStates, std::optional<QStringList> errors,
                QByteArray rawData, std::optional<QByteArray> rawThresholds);

    // The accessors that return references point into this report, so a reference taken from a
    // temporary report dangles once the statement ends; keep the report in a variable or copy the
    // part needed.
    const std::vector<SmartValue>& values() const { return values_; }
    std::uint8_t healthPercentage() const { return healthPercentage_; }
    SmartStatus status() const { return status_; }
    Kind kind() const { return kind_; }
    const std::optional<std::vector<NVMePowerState>>& powerStates() const { return powerStates_; }
    const std::optional<QStringList>& errors() const { return errors_; }
    const QByteArray& rawData() const { return rawData_; }
    const std::optional<QByteArray>& rawThresholds() const { return rawThresholds_; }
    std::optional<double> temperatureCelsius() const { return temperatureCelsius_; }
    std::optional<ThermalStatus> thermalStatus() const { return thermalStatus_; }
    const QString& healthDescription() const { return healthDescription_; }

    static QString healthDescriptionFor(std::uint8_t healthPercentage);
    static ThermalStatus thermalStatusFor(double celsius);

    // Compares the derived fields too, so two reports with the same readings differ if a decoded
    // one was stored with another health sentence or temperature. A NaN in any row also makes a
    // report unequal to its own copy.
    bool operator==(const SmartReport&) const = default;

    // Decoding takes every field as stored, the worked-out ones included; throws tolvane::CodingError.
    static SmartReport decode(const tolvane::Json& j);

private:
    // An empty report (ATA, ok, 0 percent, no rows) is not a reading, so this stays private and
    // outside code must go through the full constructor or decode.
    SmartReport() = default;

    std::vector<SmartValue> values_;
    std::uint8_t healthPercentage_ = 0;
    SmartStatus status_ = SmartStatus::ok;
    Kind kind_ = Kind::ata;
    std::optional<std::vector<NVMePowerState>> powerStates_;
    std::optional<QStringList> errors_;
    QByteArray rawData_;
    std::optional<QByteArray> rawThresholds_;
    std::optional<double> temperatureCelsius_;
    std::optional<ThermalStatus> thermalStatus_;
    QString healthDescription_;
};

// Kind is nested in SmartReport and cannot be named before the class is defined, so its overloads
// stand apart from those of the other enums.
QString rawValue(SmartReport::Kind v);
std::optional<SmartReport::Kind> smartReportKindFromRaw(const QString& raw);

// nlohmann finds these overloads by the namespace of their argument type, so they must stay in
// mavrel::smart. Without them it would code the enums as integers, whose meaning shifts when a
// case is inserted.
void to_json(tolvane::Json& j, SmartStatus v);
void from_json(const tolvane::Json& j, SmartStatus& v);
void to_json(tolvane::Json& j, SmartAttributeType v);
void from_json(const tolvane::Json& j, SmartAttributeType& v);
void to_json(tolvane::Json& j, SmartValueType v);
void from_json(const tolvane::Json& j, SmartValueType& v);
void to_json(tolvane::Json& j, ThermalStatus v);
void from_json(const tolvane::Json& j, ThermalStatus& v);
void to_json(tolvane::Json& j, SmartReport::Kind v);
void from_json(const tolvane::Json& j, SmartReport::Kind& v);

void to_json(tolvane::Json& j, const SmartValue& v);
void from_json(const tolvane::Json& j, SmartValue& v);
void to_json(tolvane::Json& j, const NVMePowerState& v);
void from_json(const tolvane::Json& j, NVMePowerState& v);
void to_json(tolvane::Json& j, const SmartReport::DeviceInfo& v);
void from_json(const tolvane::Json& j, SmartReport::DeviceInfo& v);
void to_json(tolvane::Json& j, const SmartReport& r);

} // namespace mavrel::smart

// SmartReport has no public default constructor; nlohmann needs this to decode it by value.
namespace nlohmann {
template <>
struct adl_serializer<mavrel::smart::SmartReport> {
    static mavrel::smart::SmartReport from_json(const json& j) { return mavrel::smart::SmartReport::decode(j); }
    // The qualified name is needed: a plain to_json here would find this member first and call
    // itself without end.
    static void to_json(json& j, const mavrel::smart::SmartReport& r) { mavrel::smart::to_json(j, r); }
};
} // namespace nlohmann
