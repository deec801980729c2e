#pragma once
// The text forms of numbers the user sees everywhere: percentages, clock rates, byte counts, megabytes.
// Every percentage text ends in a punctuation space (U+2008) and "%". Truncating forms cut the decimal value
// (0.29 shows 29, not 28), and values that are not finite or lie beyond the signed 64-bit range show "–".
#include <tolvane/Formatters.h>

#include <QString>

#include <concepts>
#include <limits>
#include <optional>

namespace mavrel {

inline const QString percentSuffix = QStringLiteral("\u2008%");

namespace formatters {
const tolvane::DateFormatter& timeAndDay();                      // "yyyy-MM-dd HH:mm"
const tolvane::DateComponentsFormatter& daysHoursMinutes();      // day, hour, minute; full
const tolvane::DateComponentsFormatter& hourMinutesAbbreviated(); // hour, minute; abbreviated
const tolvane::NumberFormatter& decimalFraction();              // decimal, at most 1 fraction digit
const tolvane::NumberFormatter& percentage();                   // percent, at most 1 fraction digit
const tolvane::NumberFormatter& roundedPercentage();            // percent, no fraction digits
const tolvane::NumberFormatter& integer();                      // no style, no fraction digits
const tolvane::MeasurementFormatter& standard();
const tolvane::ByteCountFormatter& fileBytes();                 // all units, file count style
const tolvane::ByteCountFormatter& memoryBytes();               // all units, memory count style
} // namespace formatters

// Floating-point values.
QString percentageString(double percent);              // 45.67 → "45.6 %" (cut to one decimal, locale separator)
QString fractionPercentageString(double fraction);     // 0.456 → "45 %" (cut)
QString roundedFractionPercentageString(double fraction); // 0.455 → "46 %" (halves away from zero)
QString roundedPercentageString(double percent);       // 12.5 → "13 %"
std::optional<QString> megaHertzString(double mhz);    // 2899.5 → "2900 MHz"
QString stringValue(double value);                     // shortest text: "45.0"
QString storageBytesString(double bytes);
QString memoryBytesString(double bytes);
inline double fractionToPercent(double fraction) { return fraction * 100; }
inline double percentToFraction(double percent) { return percent / 100; }
inline float floatValue(double value) { return static_cast<float>(value); }

// The byte count shown: counts strictly between 1 MiB and 1 GiB are cut to whole MiB; none when the value
// is not finite or lies outside the signed 64-bit range.
std::optional<qint64> megabyteRounded(double bytes);
std::optional<qint64> megabyteRounded(qint64 bytes);

// Integers.
QString byteString(qint64 bytes, unsigned allowedUnits = tolvane::ByteCountFormatter::useAll,
                   tolvane::ByteCountFormatter::CountStyle countStyle = tolvane::ByteCountFormatter::CountStyle::file,
                   bool roundingMegabytes = false);
template <std::integral T>
QString byteString(T bytes, unsigned allowedUnits = tolvane::ByteCountFormatter::useAll,
                   tolvane::ByteCountFormatter::CountStyle countStyle = tolvane::ByteCountFormatter::CountStyle::file,
                   bool roundingMegabytes = false)
{
    if constexpr (std::is_unsigned_v<T>) {
        if (static_cast<unsigned long long>(bytes) > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
            return QStringLiteral("–");
    }
    return byteString(static_cast<qint64>(bytes), allowedUnits, countStyle, roundingMegabytes);
}
template <std::integral T>
T bytesToDecimalMegabytes(T bytes) { return static_cast<T>(bytes / 1000000); }
template <std::integral T>
T megabytesToDecimalBytes(T megabytes) { return static_cast<T>(megabytes * 1000000); }
template <std::integral T>
QString stringValue(T value) { return QString::number(value); }
template <std::integral T>
QString percentageString(T percent) { return QString::number(percent) + percentSuffix; }

// Number formatter applied to an optional value: none gives none.
std::optional<QString> string(const tolvane::NumberFormatter& formatter, std::optional<double> value);

} // namespace mavrel
