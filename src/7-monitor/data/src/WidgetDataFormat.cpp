#include "mavrel/monitor/data/WidgetDataFormat.h"

#include "LocaleText.h"

#include "mavrel/NumberFormatting.h"
#include "tolvane/Json.h"

#include <QDateTime>
#include <QSettings>

#include <cmath>
#include <mutex>

namespace mavrel::widgetDataFormat {

namespace {

std::mutex readerMutex;
std::function<TemperatureUnitFormat()> customReader;

TemperatureUnitFormat readSetting()
{
    // One store object per thread: opening the store is costly, while reading a key from an open one sees every
    // change made through any store object of the process.
    thread_local QSettings settings;
    const QVariant stored = settings.value(QLatin1String(temperatureUnitSettingKey));
    if (!stored.isValid())
        return TemperatureUnitFormat::system;
    QString raw = stored.toString();
    // Codable settings are stored as JSON text, so the name may come quoted.
    if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"'))
        raw = raw.mid(1, raw.size() - 2);
    return temperatureUnitFormat::fromRawValue(raw).value_or(TemperatureUnitFormat::system);
}

// The value cut toward zero, when it is finite and fits a signed 64-bit integer.
std::optional<qint64> towardZero(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double cut = std::trunc(v);
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(cut);
}

std::optional<QString> withSuffix(double v, const char* suffix)
{
    const auto n = towardZero(v);
    if (!n)
        return std::nullopt;
    return QString::number(*n) + QLatin1String(suffix);
}

std::optional<QString> bytes(double v, const tolvane::ByteCountFormatter& formatter)
{
    const auto count = megabyteRounded(v);
    if (!count)
        return std::nullopt;
    return formatter.string(*count);
}

// Whole days from the date to now in the local calendar: calendar days between them, less one when the time of
// day has not come round again (so a day across a clock change still counts once).
qint64 wholeDaysUntilNow(const QDateTime& date, const QDateTime& now)
{
    qint64 days = date.date().daysTo(now.date());
    if (days > 0 && now.time() < date.time())
        --days;
    else if (days < 0 && now.time() > date.time())
        ++days;
    return days;
}

std::optional<QString> timeText(double secondsSince1970)
{
    if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 253402300799.0) // beyond year 9999
        return std::nullopt;
    const qint64 ms = static_cast<qint64>(std::llround(secondsSince1970 * 1000.0));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms);
    const QDateTime now = QDateTime::currentDateTime();
    if (!date.isValid() || !now.isValid())
        return std::nullopt;
    if (wholeDaysUntilNow(date, now) > 7)
        return formatters::timeAndDay().string(date);
    // The interval from the date to now in days, hours and minutes (negative for a date in the future).
    const qint64 totalMinutes = date.secsTo(now) / 60;
    const qint64 d = totalMinutes / (24 * 60);
    const qint64 h = (totalMinutes / 60) % 24;
    const qint64 m = totalMinutes % 60;
    return localeText::daysHoursMinutes(d, h, m);
}

std::optional<QString> temperatureText(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Whole degrees Celsius (halves away from zero) before any conversion.
    return TemperatureFormatter::string(std::round(v), TemperatureUnit::celsius, 0, temperatureUnitFormat());
}

std::optional<QString> regular(WidgetDataFormat f, double v, bool compact)
{
    switch (f) {
    case WidgetDataFormat::percent:
        if (compact) {
            auto text = formatters::roundedPercentage().string(v);
            if (text)
                text->removeIf([](QChar c) { return c.isSpace(); });
            return text;
        }
        return formatters::percentage().string(v);
    case WidgetDataFormat::roundedPercent: return formatters::roundedPercentage().string(v);
    case WidgetDataFormat::integer: return formatters::integer().string(v);
    case WidgetDataFormat::temperature: return temperatureText(v);
    case WidgetDataFormat::watt: return localeText::watts(v);
    case WidgetDataFormat::hertz: return localeText::hertz(v);
    case WidgetDataFormat::memoryBytes: return bytes(v, formatters::memoryBytes());
    case WidgetDataFormat::storageBytes:
        if (compact)
            return formatters::roundedPercentage().string(v);
        return bytes(v, formatters::fileBytes());
    case WidgetDataFormat::rpm: {
        const auto n = towardZero(v);
        if (!n)
            return std::nullopt;
        if (!compact && *n == 0)
            return QStringLiteral("Inactive");
        return QString::number(*n) + QStringLiteral(" RPM");
    }
    case WidgetDataFormat::time: return timeText(v);
    case WidgetDataFormat::mbps: return withSuffix(v, " Mbps");
    case WidgetDataFormat::decibel: return withSuffix(v, " dB");
    case WidgetDataFormat::decibelMilliWatt: return withSuffix(v, " dBm");
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> format(WidgetDataFormat f, double value, bool compact)
{
    // Nothing a widget shows lies beyond the signed 64-bit range; such a value is a fault, not a reading.
    if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0)
        return std::nullopt;
    auto text = regular(f, value, compact);
    if (!text || !compact)
        return text;
    text->remove(QChar(0x00A0));
    if (f == WidgetDataFormat::temperature) {
        text->remove(u'F');
        text->remove(u'C');
    }
    return text;
}

TemperatureUnitFormat temperatureUnitFormat()
{
    std::function<TemperatureUnitFormat()> reader;
    {
        std::lock_guard lock(readerMutex);
        reader = customReader;
    }
    return reader ? reader() : readSetting();
}

void setTemperatureUnitReader(std::function<TemperatureUnitFormat()> reader)
{
    std::lock_guard lock(readerMutex);
    customReader = std::move(reader);
}

} // namespace mavrel::widgetDataFormat
