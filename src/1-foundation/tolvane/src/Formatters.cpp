/*
 * Turns numbers, byte counts, durations, dates and measurements into text, and reads numbers back.
 * Rounding moves the decimal point in a number's shortest decimal text instead of multiplying, so
 * that binary noise does not decide ties. Byte counts and measurements pass their value through a
 * NumberFormatter in decimal style. The results depend on the settings stored in each formatter,
 * so these must be in place before string() is called.
 */
#include "tolvane/Formatters.h"

#include "tolvane/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tolvane {

// Gives the shortest digits that read back as the same double, in a form that still looks like a
// floating-point number.
QString shortestText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Plain notation covers 1e-4 up to and including 2^53, the range up to which whole numbers are
    // exact in a double. Zero is tested apart, as it would otherwise fall below the lower bound.
    const bool exponential = magnitude != 0 && (magnitude < 1e-4 || magnitude > 9007199254740992.0);
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         exponential ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
    // A whole number gets a fraction: 3 becomes "3.0". Exponential text such as "1e+20" stays as
    // it is.
    if (!exponential && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// Multiplies by 10^shift in decimal: the shortest text is edited and read back. 1.005 with shift 2
// becomes "100.5", whereas 1.005 * 100 in binary gives 100.49999999999999.
double decimalShifted(double value, int shift)
{
    if (!std::isfinite(value))
        return value;
    // Large enough for finite doubles in fixed notation: the greatest have 309 digits before the
    // point, and the tiniest need somewhat over 320 characters.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return value * std::pow(10.0, shift);
    std::string text(buffer, end);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    std::string digits = text;
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        point = text.size();
    } else {
        digits.erase(point, 1);
    }
    // Move the decimal point: the new point sits at point + shift within digits (padded with zeros).
    long newPoint = static_cast<long>(point) + shift;
    // Example: 0.05 with shift -2 has digits "005" and point 1, so newPoint is -1. One zero goes
    // in front, giving "0005" with newPoint 0, and the result reads "0.0005".
    if (newPoint < 0) {
        digits.insert(0, static_cast<std::size_t>(-newPoint), '0');
        newPoint = 0;
    }
    // Example: 12 with shift 3 has newPoint 5 but two digits, so three zeros are appended:
    // "12000". Without the padding, substr below would be given a start past the end and throw.
    if (static_cast<std::size_t>(newPoint) > digits.size())
        digits.append(static_cast<std::size_t>(newPoint) - digits.size(), '0');
    std::string shifted = digits.substr(0, static_cast<std::size_t>(newPoint));
    if (shifted.empty())
        shifted = "0";
    const std::string fraction = digits.substr(static_cast<std::size_t>(newPoint));
    if (!fraction.empty())
        shifted += "." + fraction;
    if (negative)
        shifted.insert(0, "-");
    double result = 0;
    // from_chars and to_chars ignore the C locale, so the "." handled above is right whatever
    // locale the process runs in.
    std::from_chars(shifted.data(), shifted.data() + shifted.size(), result);
    return result;
}

// --- NumberFormatter ---

NumberFormatter::NumberFormatter(Style style) : numberStyle(style)
{
    // Overrides the member defaults where a style needs it; with Style::none they stay untouched.
    switch (style) {
    case Style::none:
        break;
    case Style::decimal:
        maximumFractionDigits = 3;
        usesGroupingSeparator = true;
        break;
    case Style::percent:
        multiplier = 100;
        usesGroupingSeparator = true;
        break;
    }
}

namespace {

double roundToDigits(double value, int digits, NumberFormatter::RoundingMode mode)
{
    // Shift, round to a whole number, shift back. 1.005 with two digits becomes 100.5; halfUp
    // makes that 101 and returns 1.01, halfEven makes it 100 and returns 1.
    const double scaled = decimalShifted(value, digits);
    double r;
    switch (mode) {
    case NumberFormatter::RoundingMode::halfEven:
        r = std::nearbyint(scaled); // the default floating-point mode rounds ties to even
        break;
    case NumberFormatter::RoundingMode::halfUp:
        r = std::round(scaled);
        break;
    case NumberFormatter::RoundingMode::down:
    default:
        r = std::trunc(scaled);
        break;
    }
    return decimalShifted(r, -digits);
}

} // namespace

std::optional<QString> NumberFormatter::string(double value) const
{
    if (!std::isfinite(value))
        return std::nullopt;
    // A minimum above the maximum wins, and negative settings count as 0.
    const int maxDigits = std::max(0, std::max(minimumFractionDigits, maximumFractionDigits));
    // The multiplier comes before rounding, so the digits count in the shown number: 0.1234 as a
    // percentage with one digit is rounded as 12.34 and gives 12.3.
    double v = roundToDigits(multiplier == 1 ? value : value * multiplier, maxDigits, roundingMode);
    if (v == 0)
        v = 0; // no "-0"
    QLocale loc = locale;
    loc.setNumberOptions(usesGroupingSeparator ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString text = loc.toString(v, 'f', maxDigits);
    const QString point = loc.decimalPoint();
    const qsizetype pointAt = text.indexOf(point);
    if (pointAt >= 0) {
        qsizetype keep = text.size();
        // The text has maxDigits fraction digits at first, and zeros are stripped down to the
        // minimum. With minimum 1 and maximum 3, "2.500" has its point at 1, so minimumEnd is 3
        // and "2.5" remains.
        const qsizetype minimumEnd = pointAt + point.size() + std::max(0, minimumFractionDigits);
        while (keep > minimumEnd && text[keep - 1] == u'0')
            --keep;
        if (keep == pointAt + point.size())
            keep = pointAt; // no fraction digits left: drop the point too
        text.truncate(keep);
    }
    if (numberStyle == Style::percent)
        text += percentSymbol.value_or(loc.percent());
    return text;
}

std::optional<QString> NumberFormatter::string(std::optional<double> value) const
{
    if (!value)
        return std::nullopt;
    return string(*value);
}

std::optional<double> NumberFormatter::number(const QString& text) const
{
    QString t = text.trimmed();
    if (numberStyle == Style::percent) {
        const QString symbol = percentSymbol.value_or(locale.percent());
        if (!symbol.isEmpty() && t.endsWith(symbol))
            t.chop(symbol.size());
        t = t.trimmed();
    }
    bool ok = false;
    // The formatter's own locale has the first say; text it refuses, such as one with a different
    // decimal point, gets a second try in the C locale.
    double v = locale.toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Undone before the range test, so minimum and maximum apply to the real value: "50%" is
    // compared as 0.5. A value outside the range is refused, not clamped.
    if (multiplier != 0 && multiplier != 1)
        v /= multiplier;
    if ((minimum && v < *minimum) || (maximum && v > *maximum))
        return std::nullopt;
    return v;
}

// --- ByteCountFormatter ---

QString ByteCountFormatter::string(qint64 byteCount) const
{
    static const char* const names[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    const double base = (countStyle == CountStyle::memory || countStyle == CountStyle::binary) ? 1024.0 : 1000.0;
    // A unit is an index into names. Bit number u of allowedUnits permits unit u, except that
    // index 8 is governed by useYBOrHigher.
    auto allowed = [this](int unit) {
        if (unit >= 8)
            return (allowedUnits & useYBOrHigher) != 0;
        return (allowedUnits & (1u << unit)) != 0;
    };
    int smallest = -1;
    for (int u = 0; u <= 8 && smallest < 0; ++u)
        if (allowed(u))
            smallest = u;
    if (smallest < 0)
        smallest = 0;

    QLocale loc = locale;
    if (byteCount == 0) {
        // Zero has no magnitude to pick a unit by, so KB is taken if permitted, otherwise the
        // smallest permitted unit.
        const int unit = allowed(1) ? 1 : smallest;
        return QStringLiteral("Zero %1").arg(QLatin1String(names[unit]));
    }
    // Made a double before the sign is dropped, because the lowest qint64 has no positive
    // counterpart.
    const double magnitude = std::fabs(static_cast<double>(byteCount));
    int unit = smallest;
    // Ends on the largest permitted unit that the count reaches. A count too small for them stays
    // in the smallest one.
    for (int u = smallest + 1; u <= 8; ++u) {
        if (allowed(u) && magnitude >= std::pow(base, u))
            unit = u;
    }
    auto digitsFor = [](int u) { return u <= 1 ? 0 : (u == 2 ? 1 : 2); };
    auto roundedIn = [&](int u) {
        const double scaled = magnitude / std::pow(base, u);
        const double factor = std::pow(10.0, digitsFor(u));
        return std::round(scaled * factor) / factor;
    };
    double shown = roundedIn(unit);
    // Rounding up to a whole next unit ("1000 KB") shows that unit instead.
    for (int u = unit + 1; u <= 8 && shown >= base; ++u) {
        // Example with base 1000: 999600 bytes is 999.6 KB, which rounds to 1000. MB is tried
        // next, 0.9996 rounds to 1.0, and "1 MB" is shown. If no larger unit is permitted, the KB
        // figure stays.
        if (allowed(u)) {
            unit = u;
            shown = roundedIn(u);
        }
    }
    const QString sign = byteCount < 0 ? QStringLiteral("-") : QString();
    if (unit == 0) {
        const QString count = loc.toString(static_cast<qlonglong>(magnitude));
        return sign + count + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    NumberFormatter number(NumberFormatter::Style::decimal);
    number.locale = loc;
    // The value is already rounded to this many digits, so the formatter merely adds separators
    // and strips zeros. Both places must use digitsFor.
    number.maximumFractionDigits = digitsFor(unit);
    number.roundingMode = NumberFormatter::RoundingMode::halfUp;
    return sign + number.string(shown).value_or(QString()) + u' ' + QLatin1String(names[unit]);
}

// --- DateComponentsFormatter ---

std::optional<QString> DateComponentsFormatter::string(double seconds) const
{
    // The bound keeps the cast to qint64 in range and lies below 2^53, where doubles still hold
    // whole seconds exactly. Fractions are cut off: 59.9 counts as 59.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return std::nullopt;
    const bool negative = seconds < 0;
    qint64 rest = static_cast<qint64>(std::fabs(seconds));
    struct Part {
        unsigned unit;
        qint64 size;
        const char* full;
        const char* fullPlural;
        const char* abbreviated;
        const char* shortName;
    };
    // Must run from the largest unit to the smallest, because each takes its share and leaves the
    // remainder to the next.
    static const Part parts[] = {
        {day, 86400, "day", "days", "d", "day"},
        {hour, 3600, "hour", "hours", "h", "hr"},
        {minute, 60, "minute", "minutes", "m", "min"},
        {second, 1, "second", "seconds", "s", "sec"},
    };
    QList<std::pair<const Part*, qint64>> values;
    for (const Part& p : parts) {
        // The share of a unit that is not permitted falls to the smaller ones: 3700 seconds in
        // minutes and seconds gives 61 and 40.
        if (!(allowedUnits & p.unit))
            continue;
        values.append({&p, rest / p.size});
        rest %= p.size;
    }
    if (values.isEmpty())
        return std::nullopt;
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (unitsStyle == UnitsStyle::positional) {
        // The largest unit unpadded, the others two digits: "2:05", "1:02:03".
        QStringList fields;
        bool started = false;
        for (int i = 0; i < values.size(); ++i) {
            const auto& [part, n] = values[i];
            // Leading zeros are skipped, but the last two units stay: 5 seconds in hours, minutes
            // and seconds reads "0:05". Once a unit is shown, later zeros stay too: 3605 reads
            // "1:00:05".
            if (!started && n == 0 && i < values.size() - 2)
                continue;
            fields << (started ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n));
            started = true;
        }
        return sign + fields.join(u':');
    }
    QStringList pieces;
    for (const auto& [part, n] : values) {
        if (n == 0)
            continue;
        switch (unitsStyle) {
        case UnitsStyle::full:
            pieces << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? part->full : part->fullPlural));
            break;
        case UnitsStyle::shortStyle:
            pieces << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(part->shortName));
            break;
        default:
            pieces << QStringLiteral("%1%2").arg(n).arg(QLatin1String(part->abbreviated));
        }
    }
    // Each unit was zero, so the smallest permitted one is named. The sign is left out, which
    // keeps -0.4 from reading as minus zero.
    if (pieces.isEmpty()) {
        const Part* smallest = values.last().first;
        switch (unitsStyle) {
        case UnitsStyle::full:
            return QStringLiteral("0 %1").arg(QLatin1String(smallest->fullPlural));
        case UnitsStyle::shortStyle:
            return QStringLiteral("0 %1").arg(QLatin1String(smallest->shortName));
        default:
            return QStringLiteral("0%1").arg(QLatin1String(smallest->abbreviated));
        }
    }
    const QString separator = unitsStyle == UnitsStyle::full || unitsStyle == UnitsStyle::shortStyle
        ? QStringLiteral(", ")
        : QStringLiteral(" ");
    return sign + pieces.join(separator);
}

// --- DateFormatter ---

QString DateFormatter::string(const QDateTime& date) const
{
    // Converted first, so the text shows local time whatever zone the QDateTime carries.
    return locale.toString(date.toLocalTime(), dateFormat);
}

QString DateFormatter::string(const Date& date) const
{
    return string(date.toQDateTime());
}

// --- MeasurementFormatter ---

QString MeasurementFormatter::string(double value, const QString& unitSymbol) const
{
    NumberFormatter number(NumberFormatter::Style::decimal);
    number.locale = locale;
    // string() refuses infinities as well as NaN, so both are shown as "NaN".
    return number.string(value).value_or(QStringLiteral("NaN")) + u' ' + unitSymbol;
}

} // namespace tolvane
