/*
 * Converts temperatures between units and writes them as localised text such as "37°C".
 * TemperatureFormatter::string does the main work: it rounds to whole degrees Celsius, picks the
 * target unit, converts, rounds again and adds separator and sign. convert reads its number back
 * out of that text, so it returns what the user sees, not a more exact value. The chosen format is
 * stored in JSON under its text name.
 */
#include "mavrel/support/Temperature.h"

#include <cmath>

namespace mavrel {

namespace temperatureUnitFormat {
// fromRawValue searches this list, so a format missing here could be written to JSON but not read
// back.
const std::array<TemperatureUnitFormat, 4>& allCases()
{
    static const std::array<TemperatureUnitFormat, 4> all{TemperatureUnitFormat::system, TemperatureUnitFormat::celsius,
                                                         TemperatureUnitFormat::fahrenheit, TemperatureUnitFormat::kelvin};
    return all;
}

// These names are what to_json stores; changing one makes values saved earlier unreadable.
QString rawValue(TemperatureUnitFormat f)
{
    switch (f) {
    case TemperatureUnitFormat::system: return QStringLiteral("system");
    case TemperatureUnitFormat::celsius: return QStringLiteral("celsius");
    case TemperatureUnitFormat::fahrenheit: return QStringLiteral("fahrenheit");
    case TemperatureUnitFormat::kelvin: return QStringLiteral("kelvin");
    }
    return {};
}

std::optional<TemperatureUnitFormat> fromRawValue(const QString& raw)
{
    for (auto f : allCases())
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}
} // namespace temperatureUnitFormat

void to_json(tolvane::Json& j, TemperatureUnitFormat f)
{
    j = temperatureUnitFormat::rawValue(f).toStdString();
}

void from_json(const tolvane::Json& j, TemperatureUnitFormat& f)
{
    // A value of the wrong JSON type and an unknown string raise different error kinds. In both
    // cases f keeps its old value, as it is assigned last.
    if (!j.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected to decode String for TemperatureUnitFormat");
    auto v = temperatureUnitFormat::fromRawValue(QString::fromStdString(j.get<std::string>()));
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted,
                                   "Cannot initialize TemperatureUnitFormat from invalid String value " + j.get<std::string>());
    f = *v;
}

namespace {
double toCelsius(double v, TemperatureUnit unit)
{
    switch (unit) {
    case TemperatureUnit::celsius: return v;
    // 98.6 °F gives 66.6 * 5 / 9, which is 37 °C.
    case TemperatureUnit::fahrenheit: return (v - 32.0) * 5.0 / 9.0;
    case TemperatureUnit::kelvin: return v - 273.15;
    }
    return v;
}

double fromCelsius(double c, TemperatureUnitFormat f)
{
    switch (f) {
    case TemperatureUnitFormat::fahrenheit: return c * 9.0 / 5.0 + 32.0;
    case TemperatureUnitFormat::kelvin: return c + 273.15;
    // Celsius needs no change; system does not get this far, because string resolves the format
    // first.
    default: return c;
    }
}
} // namespace

TemperatureUnitFormat TemperatureFormatter::resolved(TemperatureUnitFormat format, const QLocale& locale)
{
    if (format != TemperatureUnitFormat::system)
        return format;
    // Only the US system leads to Fahrenheit; a locale with UK imperial units gets Celsius.
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? TemperatureUnitFormat::fahrenheit : TemperatureUnitFormat::celsius;
}

QString TemperatureFormatter::unitSign(TemperatureUnitFormat format, const QLocale& locale)
{
    switch (resolved(format, locale)) {
    case TemperatureUnitFormat::fahrenheit: return QStringLiteral("°F");
    case TemperatureUnitFormat::kelvin: return QStringLiteral("K");
    default: return QStringLiteral("°C");
    }
}

namespace {
// Whether the locale writes the degree units right after the number ("37°C") or set off by a no-break space
// ("37 °C"); kelvins are always set off.
QString separatorBefore(TemperatureUnitFormat shown, const QLocale& locale)
{
    if (shown == TemperatureUnitFormat::kelvin)
        return locale.language() == QLocale::English ? QStringLiteral(" ") : QString(QChar(0x00A0));
    switch (locale.language()) {
    case QLocale::English:
    case QLocale::Japanese:
    case QLocale::Chinese:
    case QLocale::Korean:
    case QLocale::Italian:
    case QLocale::Hebrew:
    case QLocale::Hindi:
    case QLocale::Thai:
        return {};
    default:
        return QString(QChar(0x00A0));
    }
}
} // namespace

QString TemperatureFormatter::string(double value, TemperatureUnit unit, int /*fractionDigits*/, TemperatureUnitFormat format,
                                     const QLocale& locale)
{
    // NaN and infinity become 0 in the source unit, before any conversion, so in Fahrenheit they
    // show as -18 °C.
    if (!std::isfinite(value))
        value = 0;
    // Whole degrees in Celsius first (halves away from zero), then the conversion; the converted value is shown
    // without fraction digits.
    const double celsius = std::round(toCelsius(value, unit));
    const auto target = resolved(format, locale);
    // The double rounding can change a value even when the unit stays the same: 98 °F becomes
    // 36.67, rounds to 37 °C, converts to 98.6 and is shown as 99 °F.
    const double shown = std::round(fromCelsius(celsius, target));
    QLocale numberLocale = locale;
    // Without this, convert would stop reading at a group separator and take 1,200 for 1.
    numberLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Negative zero also equals 0, so it is replaced here and no "-0" is shown.
    return numberLocale.toString(shown == 0 ? 0.0 : shown, 'f', 0) + separatorBefore(target, locale) + unitSign(target, locale);
}

double TemperatureFormatter::convert(double value, TemperatureUnit from, TemperatureUnitFormat to, const QLocale& locale)
{
    // The number the text begins with, in the locale's own digits and minus sign.
    const QString text = string(value, from, 0, to, locale);
    const QString minus = locale.negativeSign();
    QString number;
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QChar(0x2212))) {
        number += QLatin1Char('-');
        i = 1;
    } else if (!minus.isEmpty() && text.startsWith(minus)) {
        number += QLatin1Char('-');
        i = minus.size();
    }
    // Skip direction marks some locales put around the sign.
    while (i < text.size() && (text[i] == QChar(0x200E) || text[i] == QChar(0x200F) || text[i] == QChar(0x061C)))
        ++i;
    const qsizetype digitsStart = number.size();
    for (; i < text.size(); ++i) {
        // digitValue knows the decimal digits of other scripts too, so Arabic-Indic digits become
        // ASCII ones. The first character that is no digit, normally the separator or unit, ends
        // the number.
        const int d = text[i].digitValue();
        if (d < 0)
            break;
        number += QChar('0' + d);
    }
    // The length is compared with the one after the sign, so a lone "-" also counts as no number.
    if (number.size() == digitsStart)
        return 0;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0;
}

QString temperatureString(double value, TemperatureUnit unit, TemperatureUnitFormat format)
{
    return TemperatureFormatter::string(value, unit, 0, format);
}

} // namespace mavrel
