/*
 * Turns numbers into localized text with units through ICU, following Qt's current default locale.
 * Each public function fetches the calling thread's cached formatters, wraps its amounts as ICU
 * measures and converts the result to a QString. Watts and hertz share one path with short unit
 * names, while durations are built from up to three parts with wide names. Any ICU failure along
 * the way yields none and no partial text.
 */
#include "LocaleText.h"

#include <QLocale>

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <memory>

namespace mavrel::localeText {

namespace {

// The formatters of the locale last asked for, per thread (ICU formatters are not shared across threads).
struct Formatters {
    QString localeName;
    std::unique_ptr<icu::MeasureFormat> shortUnits;
    std::unique_ptr<icu::MeasureFormat> wideUnits;
};

// The result points into this thread's cache. A later call after a locale change replaces the
// formatters behind it, so fetch it anew for each formatting and don't store it.
Formatters* formattersForCurrentLocale()
{
    thread_local Formatters cache;
    const QString name = QLocale().name();
    if (cache.shortUnits && cache.wideUnits && cache.localeName == name)
        return &cache;
    // Qt names such as de_DE are plain ASCII and use a form ICU accepts, so Latin-1 loses nothing.
    const icu::Locale locale(name.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    auto shortUnits = std::make_unique<icu::MeasureFormat>(locale, UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status))
        return nullptr;
    status = U_ZERO_ERROR;
    auto wideUnits = std::make_unique<icu::MeasureFormat>(locale, UMEASFMT_WIDTH_WIDE, status);
    if (U_FAILURE(status))
        return nullptr;
    // Stored only after both formatters were built, so a failure above leaves the previous name
    // and formatters matching each other.
    cache.localeName = name;
    cache.shortUnits = std::move(shortUnits);
    cache.wideUnits = std::move(wideUnits);
    return &cache;
}

QString toQString(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16, hence the cast. The length is passed because ICU's buffer need not
    // end in a null character; QString makes its own copy.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<QString> measurement(double value, icu::MeasureUnit* (*makeUnit)(UErrorCode&))
{
    // NaN and infinities have no sensible reading with a unit, so they give none before ICU is
    // involved.
    if (!std::isfinite(value))
        return std::nullopt;
    Formatters* f = formattersForCurrentLocale();
    if (!f)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureUnit* unit = makeUnit(status);
    if (U_FAILURE(status) || !unit)
        return std::nullopt;
    // The measure adopts the unit.
    icu::Measure measure(icu::Formattable(value), unit, status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString text;
    icu::FieldPosition pos;
    f->shortUnits->formatMeasures(&measure, 1, text, pos, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return toQString(text);
}

} // namespace

std::optional<QString> watts(double value) { return measurement(value, &icu::MeasureUnit::createWatt); }

std::optional<QString> hertz(double value) { return measurement(value, &icu::MeasureUnit::createHertz); }

std::optional<QString> daysHoursMinutes(qint64 days, qint64 hours, qint64 minutes)
{
    Formatters* f = formattersForCurrentLocale();
    if (!f)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    measures.reserve(3);
    auto add = [&](qint64 amount, icu::MeasureUnit* (*makeUnit)(UErrorCode&)) {
        // Zero parts are left out: 1 day, 0 hours, 5 minutes formats only the day and the minutes.
        // After a failure the remaining parts are skipped as well.
        if (amount == 0 || U_FAILURE(status))
            return;
        icu::MeasureUnit* unit = makeUnit(status);
        if (U_FAILURE(status))
            return;
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(amount)), unit, status);
    };
    add(days, &icu::MeasureUnit::createDay);
    add(hours, &icu::MeasureUnit::createHour);
    add(minutes, &icu::MeasureUnit::createMinute);
    // Only an all-zero duration gets here with a good status, and it becomes a single part of 0
    // minutes, so the text is not empty. The status test keeps a failed first part from being
    // taken for zero.
    if (measures.empty() && U_SUCCESS(status))
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(0)), icu::MeasureUnit::createMinute(status), status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString text;
    icu::FieldPosition pos;
    f->wideUnits->formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, pos, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return toQString(text);
}

} // namespace mavrel::localeText
