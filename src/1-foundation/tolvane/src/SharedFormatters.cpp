#include "tolvane/SharedFormatters.h"

#include "tolvane/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>

namespace tolvane {

namespace formatters {

namespace {
NumberFormatter make(NumberFormatter::Style style, int maximumFractionDigits)
{
    NumberFormatter f(style);
    f.maximumFractionDigits = maximumFractionDigits;
    return f;
}
} // namespace

const DateFormatter& timeAndDay()
{
    static const DateFormatter f(QStringLiteral("yyyy-MM-dd HH:mm"));
    return f;
}

const DateComponentsFormatter& daysHoursMinutes()
{
    static const DateComponentsFormatter f(DateComponentsFormatter::day | DateComponentsFormatter::hour | DateComponentsFormatter::minute,
                                           DateComponentsFormatter::UnitsStyle::full);
    return f;
}

const NumberFormatter& decimalFraction()
{
    static const auto f = make(NumberFormatter::Style::decimal, 1);
    return f;
}

const NumberFormatter& percentage()
{
    static const auto f = make(NumberFormatter::Style::percent, 1);
    return f;
}

const NumberFormatter& roundedPercentage()
{
    static const auto f = make(NumberFormatter::Style::percent, 0);
    return f;
}

const NumberFormatter& unitToRoundedPercent()
{
    static const NumberFormatter f = [] {
        NumberFormatter n(NumberFormatter::Style::none);
        n.multiplier = 100;
        n.minimum = 0;
        n.maximum = 1;
        return n;
    }();
    return f;
}

const NumberFormatter& roundedRawPercentage()
{
    static const NumberFormatter f = [] {
        NumberFormatter n(NumberFormatter::Style::percent);
        n.percentSymbol = QString();
        return n;
    }();
    return f;
}

const NumberFormatter& uInt8()
{
    static const NumberFormatter f = [] {
        NumberFormatter n(NumberFormatter::Style::none);
        n.minimum = 0;
        n.maximum = 255;
        return n;
    }();
    return f;
}

const NumberFormatter& integer()
{
    static const auto f = make(NumberFormatter::Style::none, 0);
    return f;
}

const MeasurementFormatter& standard()
{
    static const MeasurementFormatter f;
    return f;
}

const ByteCountFormatter& memoryBytes()
{
    static const ByteCountFormatter f(ByteCountFormatter::useAll, ByteCountFormatter::CountStyle::memory);
    return f;
}

const ByteCountFormatter& fileBytes()
{
    static const ByteCountFormatter f(ByteCountFormatter::useAll, ByteCountFormatter::CountStyle::file);
    return f;
}

} // namespace formatters

bool isEmailAddress(const QString& text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}$")));
    return pattern.match(text).hasMatch();
}

QString avoidingCollisionsByAppendingNumber(const QString& text, const QStringList& existing, const QString& separator)
{
    if (!existing.contains(text))
        return text;
    for (qint64 n = 1;; ++n) {
        const QString candidate = text + separator + QString::number(n);
        if (!existing.contains(candidate))
            return candidate;
    }
}

} // namespace tolvane
