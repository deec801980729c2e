#pragma once
// Temperatures are kept in degrees Celsius and shown in the unit the user chose.
#include "mavrel/support/Observable.h"
#include "tolvane/Json.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace mavrel {

enum class TemperatureUnitFormat { system, celsius, fahrenheit, kelvin };

namespace temperatureUnitFormat {
const std::array<TemperatureUnitFormat, 4>& allCases();
QString rawValue(TemperatureUnitFormat f);
std::optional<TemperatureUnitFormat> fromRawValue(const QString& raw);
} // namespace temperatureUnitFormat

void to_json(tolvane::Json& j, TemperatureUnitFormat f);
void from_json(const tolvane::Json& j, TemperatureUnitFormat& f);

// The unit a temperature value is given in (callers pass Celsius).
enum class TemperatureUnit { celsius, fahrenheit, kelvin };

class TemperatureFormatter {
public:
    // Rounds in Celsius (halves away from zero), converts, and shows no fraction digits.
    static QString string(double value, TemperatureUnit unit, int fractionDigits, TemperatureUnitFormat format,
                          const QLocale& locale = QLocale());
    static QString unitSign(TemperatureUnitFormat format, const QLocale& locale = QLocale());
    static double convert(double value, TemperatureUnit from, TemperatureUnitFormat to, const QLocale& locale = QLocale());
    // The unit `system` stands for in the given locale.
    static TemperatureUnitFormat resolved(TemperatureUnitFormat format, const QLocale& locale = QLocale());
};

QString temperatureString(double value, TemperatureUnit unit = TemperatureUnit::celsius,
                          TemperatureUnitFormat format = TemperatureUnitFormat::system);

// A property of an observable object that announces only real changes.
template <class T>
class UniquePublished {
public:
    explicit UniquePublished(T initial = T{}) : storage_(std::move(initial)) {}
    const T& get() const { return storage_; }
    // Returns whether the value changed (and the owner announced it before the store).
    bool set(const ObservableObject& owner, T value)
    {
        if (storage_ == value)
            return false;
        owner.sendWillChange();
        storage_ = std::move(value);
        return true;
    }

private:
    T storage_;
};

// Values a settings picker lists.
class LocalizedStringConvertible {
public:
    virtual ~LocalizedStringConvertible() = default;
    virtual QString localizedName() const = 0;
};

class PickerListable : public LocalizedStringConvertible {
public:
    virtual std::optional<QString> symbol() const { return std::nullopt; }
};

// Integers list as their plain decimal text, without a symbol.
inline QString localizedName(qint64 value) { return QString::number(value); }

} // namespace mavrel
