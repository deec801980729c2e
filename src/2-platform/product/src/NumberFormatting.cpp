#include "mavrel/NumberFormatting.h"

#include <QLocale>

#include <cmath>

namespace mavrel {

namespace formatters {

const tolvane::DateFormatter& timeAndDay()
{
    static const tolvane::DateFormatter f(QStringLiteral("yyyy-MM-dd HH:mm"));
    return f;
}

const tolvane::DateComponentsFormatter& daysHoursMinutes()
{
    using F = tolvane::DateComponentsFormatter;
    static const F f(F::day | F::hour | F::minute, F::UnitsStyle::full);
    return f;
}

const tolvane::DateComponentsFormatter& hourMinutesAbbreviated()
{
    using F = tolvane::DateComponentsFormatter;
    static const F f(F::hour | F::minute, F::UnitsStyle::abbreviated);
    return f;
}

namespace {
tolvane::NumberFormatter make(tolvane::NumberFormatter::Style style, int maximumFractionDigits)
{
    tolvane::NumberFormatter f(style);
    f.maximumFractionDigits = maximumFractionDigits;
    return f;
}
} // namespace

const tolvane::NumberFormatter& decimalFraction()
{
    static const auto f = make(tolvane::NumberFormatter::Style::decimal, 1);
    return f;
}

const tolvane::NumberFormatter& percentage()
{
    static const auto f = make(tolvane::NumberFormatter::Style::percent, 1);
    return f;
}

const tolvane::NumberFormatter& roundedPercentage()
{
    static const auto f = make(tolvane::NumberFormatter::Style::percent, 0);
    return f;
}

const tolvane::NumberFormatter& integer()
{
    static const auto f = make(tolvane::NumberFormatter::Style::none, 0);
    return f;
}

const tolvane::MeasurementFormatter& standard()
{
    static const tolvane::MeasurementFormatter f;
    return f;
}

const tolvane::ByteCountFormatter& fileBytes()
{
    static const tolvane::ByteCountFormatter f(tolvane::ByteCountFormatter::useAll, tolvane::ByteCountFormatter::CountStyle::file);
    return f;
}

const tolvane::ByteCountFormatter& memoryBytes()
{
    static const tolvane::ByteCountFormatter f(tolvane::ByteCountFormatter::useAll, tolvane::ByteCountFormatter::CountStyle::memory);
    return f;
}

} // namespace formatters

namespace {

const QString invalid = QStringLiteral("–");

// Whole number of a finite value inside the signed 64-bit range.
std::optional<qint64> wholeNumber(double v)
{
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(v);
}

} // namespace

QString percentageString(double percent)
{
    if (!std::isfinite(percent))
        return invalid + percentSuffix;
    double cut = std::trunc(tolvane::decimalShifted(percent, 1)) / 10.0;
    if (cut == 0)
        cut = 0; // no "-0.0"
    QString text = tolvane::shortestText(cut);
    QString separator = QLocale().decimalPoint();
    if (separator.isEmpty())
        separator = QStringLiteral(",");
    text.replace(u'.', separator);
    return text + percentSuffix;
}

QString fractionPercentageString(double fraction)
{
    const auto whole = wholeNumber(std::trunc(tolvane::decimalShifted(fraction, 2)));
    return (whole ? QString::number(*whole) : invalid) + percentSuffix;
}

QString roundedFractionPercentageString(double fraction)
{
    const auto whole = wholeNumber(std::round(tolvane::decimalShifted(fraction, 2)));
    return (whole ? QString::number(*whole) : invalid) + percentSuffix;
}

QString roundedPercentageString(double percent)
{
    const auto whole = wholeNumber(std::round(percent));
    return (whole ? QString::number(*whole) : invalid) + percentSuffix;
}

std::optional<QString> megaHertzString(double mhz)
{
    const auto whole = wholeNumber(std::round(mhz));
    return (whole ? QString::number(*whole) : invalid) + QStringLiteral(" MHz");
}

QString stringValue(double value)
{
    return tolvane::shortestText(value);
}

std::optional<qint64> megabyteRounded(double bytes)
{
    if (bytes > 1048576.0 && bytes < 1073741824.0)
        return static_cast<qint64>(std::trunc(bytes * std::ldexp(1.0, -20))) * 1048576;
    return wholeNumber(std::trunc(bytes));
}

std::optional<qint64> megabyteRounded(qint64 bytes)
{
    if (bytes > 1048576 && bytes < 1073741824)
        return (bytes / 1048576) * 1048576;
    return bytes;
}

QString storageBytesString(double bytes)
{
    const auto count = megabyteRounded(bytes);
    return count ? formatters::fileBytes().string(*count) : invalid;
}

QString memoryBytesString(double bytes)
{
    const auto count = megabyteRounded(bytes);
    return count ? formatters::memoryBytes().string(*count) : invalid;
}

QString byteString(qint64 bytes, unsigned allowedUnits, tolvane::ByteCountFormatter::CountStyle countStyle, bool roundingMegabytes)
{
    const tolvane::ByteCountFormatter formatter(allowedUnits, countStyle);
    return formatter.string(roundingMegabytes ? *megabyteRounded(bytes) : bytes);
}

std::optional<QString> string(const tolvane::NumberFormatter& formatter, std::optional<double> value)
{
    return formatter.string(value);
}

} // namespace mavrel
