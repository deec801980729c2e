#include "mavrel/smart/ByteCountText.h"

#include <QLocale>

#include <cmath>

namespace mavrel::smart {

QString byteCountText(std::int64_t bytes, ByteCountStyle style)
{
    const double base = (style == ByteCountStyle::memory || style == ByteCountStyle::binary) ? 1024.0 : 1000.0;
    if (bytes <= 0)
        return QStringLiteral("Zero KB");
    if (static_cast<double>(bytes) < base)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(QLocale().toString(static_cast<qlonglong>(bytes)));

    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int k = 0;
    double x = static_cast<double>(bytes) / base;
    while (k < 5 && x >= base) {
        x /= base;
        ++k;
    }
    auto decimalsFor = [](int unit) { return unit == 0 ? 0 : (unit == 1 ? 1 : 2); };
    int decimals = decimalsFor(k);
    double scale = std::pow(10.0, decimals);
    double rounded = std::round(x * scale) / scale;
    if (rounded >= base && k < 5) { // rounding carried into the next unit
        x /= base;
        ++k;
        decimals = decimalsFor(k);
        scale = std::pow(10.0, decimals);
        rounded = std::round(x * scale) / scale;
    }
    QString number = QLocale().toString(rounded, 'f', decimals);
    if (decimals > 0) {
        const QString point = QLocale().decimalPoint();
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units[k]);
}

} // namespace mavrel::smart
