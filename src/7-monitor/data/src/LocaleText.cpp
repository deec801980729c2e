/*
 * Turns numbers into localized text through ICU formatters cached per thread. The public functions
 * fetch the cache for the current QLocale, format the value and convert the result from ICU's
 * string to QString. An ICU failure at any step is passed up as an empty optional, so a caller
 * gets a whole text or none. The cache is rebuilt when the locale's name differs from the one it
 * was built for.
 */
#include "LocaleText.h"

#include <QLocale>

#include <unicode/listformatter.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <memory>
#include <optional>

namespace mavrel::localeText {

namespace {

namespace number = icu::number;

// The formatters of the locale last asked for, per thread. Each is built once: building one costs far more
// than using it.
struct Formatters {
    QString localeName;
    std::optional<number::LocalizedNumberFormatter> watts, hertz, days, hours, minutes;
    std::unique_ptr<icu::ListFormatter> unitList;
};

number::LocalizedNumberFormatter unitFormatter(const icu::Locale& locale, const icu::MeasureUnit& unit, UNumberUnitWidth width)
{
    // Caps the decimals at three without padding: in en_US 5.5 stays "5.5", and 5.12345 becomes
    // "5.123".
    return number::NumberFormatter::withLocale(locale).unit(unit).unitWidth(width).precision(number::Precision::maxFraction(3));
}

// Returns this thread's cache, or null when ICU can't make the list formatter. The pointer must
// not go to another thread, and a later call after a locale change refills the object it points
// to.
Formatters* formattersForCurrentLocale()
{
    thread_local Formatters cache;
    const QString name = QLocale().name();
    if (cache.unitList && cache.localeName == name)
        return &cache;
    // ICU knows no language "C": its root rules have a single plural form ("1 hours"). The C locale's texts are
    // the catalogue's English, so its words follow English rules too.
    const icu::Locale locale(QLocale().language() == QLocale::C ? "en_US_POSIX" : name.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> list(icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_UNITS, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !list)
        return nullptr;
    // The cache is touched only after the list formatter exists, so a failed build leaves the
    // previous locale's name and formatters matching each other.
    cache.localeName = name;
    cache.watts = unitFormatter(locale, icu::MeasureUnit::getWatt(), UNUM_UNIT_WIDTH_SHORT);
    cache.hertz = unitFormatter(locale, icu::MeasureUnit::getHertz(), UNUM_UNIT_WIDTH_SHORT);
    cache.days = unitFormatter(locale, icu::MeasureUnit::getDay(), UNUM_UNIT_WIDTH_FULL_NAME);
    cache.hours = unitFormatter(locale, icu::MeasureUnit::getHour(), UNUM_UNIT_WIDTH_FULL_NAME);
    cache.minutes = unitFormatter(locale, icu::MeasureUnit::getMinute(), UNUM_UNIT_WIDTH_FULL_NAME);
    cache.unitList = std::move(list);
    return &cache;
}

QString toQString(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16. The length is passed because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<icu::UnicodeString> formatted(const number::LocalizedNumberFormatter& f, double value)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = f.formatDouble(value, status).toString(status);
    // ICU calls do nothing once the status holds a failure, so one check covers both formatting
    // and conversion.
    if (U_FAILURE(status))
        return std::nullopt;
    return text;
}

std::optional<QString> measurement(double value, std::optional<number::LocalizedNumberFormatter> Formatters::*which)
{
    if (!std::isfinite(value))
        return std::nullopt;
    Formatters* f = formattersForCurrentLocale();
    if (!f)
        return std::nullopt;
    const auto text = formatted(*(f->*which), value);
    if (!text)
        return std::nullopt;
    return toQString(*text);
}

} // namespace

std::optional<QString> watts(double value) { return measurement(value, &Formatters::watts); }

std::optional<QString> hertz(double value) { return measurement(value, &Formatters::hertz); }

std::optional<QString> daysHoursMinutes(qint64 days, qint64 hours, qint64 minutes)
{
    Formatters* f = formattersForCurrentLocale();
    if (!f)
        return std::nullopt;
    icu::UnicodeString parts[3];
    int32_t count = 0;
    const std::pair<qint64, const number::LocalizedNumberFormatter*> amounts[] = {{days, &*f->days}, {hours, &*f->hours}, {minutes, &*f->minutes}};
    for (const auto& [amount, formatter] : amounts) {
        // Skipped amounts leave no gap in parts: 2, 0, 5 fills parts[0] with the days and parts[1]
        // with the minutes, and count ends at 2.
        if (amount == 0)
            continue;
        auto text = formatted(*formatter, static_cast<double>(amount));
        if (!text)
            return std::nullopt;
        parts[count++] = std::move(*text);
    }
    if (count == 0) {
        auto zero = formatted(*f->minutes, 0);
        if (!zero)
            return std::nullopt;
        return toQString(*zero);
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString joined;
    f->unitList->format(parts, count, joined, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return toQString(joined);
}

} // namespace mavrel::localeText
