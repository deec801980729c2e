#pragma once
// Formatter classes shared by both libraries: numbers, byte counts, dates, date components and measurements.
// Each library keeps its own preconfigured instances (tolvane::formatters here, mavrel::formatters in the
// product library). A configured formatter is read-only, so one instance may serve several threads.
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace tolvane {

struct Date;

// The shortest text that reads back as the same double: "45.0", "0.1", "1e-05", "1e+16".
QString shortestText(double value);

// Decimal digits of the shortest text of the value with the decimal point moved `shift` places to the right,
// read back as a double: 0.29 with shift 2 is exactly 29, not 28.999999999999996.
double decimalShifted(double value, int shift);

class NumberFormatter {
public:
    enum class Style { none, decimal, percent };
    enum class RoundingMode { halfEven, halfUp, down };

    NumberFormatter() = default;
    explicit NumberFormatter(Style style);

    Style numberStyle = Style::none;
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 0;
    bool usesGroupingSeparator = false;
    double multiplier = 1;
    std::optional<QString> percentSymbol; // the locale's when absent
    std::optional<double> minimum;        // bounds for reading text back; printing is not clamped
    std::optional<double> maximum;
    RoundingMode roundingMode = RoundingMode::halfEven;
    QLocale locale;

    // Text for a number; none for a value that is not finite.
    std::optional<QString> string(double value) const;
    std::optional<QString> string(std::optional<double> value) const;
    // Reads text back; none when it is not a number or lies outside minimum…maximum.
    std::optional<double> number(const QString& text) const;
};

class ByteCountFormatter {
public:
    enum Unit : unsigned {
        useBytes = 1u << 0,
        useKB = 1u << 1,
        useMB = 1u << 2,
        useGB = 1u << 3,
        useTB = 1u << 4,
        usePB = 1u << 5,
        useEB = 1u << 6,
        useZB = 1u << 7,
        useYBOrHigher = 0x0FFu << 8,
        useAll = 0x0FFFFu,
    };
    enum class CountStyle { file = 0, memory = 1, decimal = 2, binary = 3 };

    ByteCountFormatter() = default;
    ByteCountFormatter(unsigned allowedUnits, CountStyle countStyle) : allowedUnits(allowedUnits), countStyle(countStyle) {}

    unsigned allowedUnits = useAll;
    CountStyle countStyle = CountStyle::file;
    QLocale locale;

    // "Zero KB", "1 byte", "999 bytes", "2 KB", "1.5 MB", "1.23 GB": file and decimal styles count in
    // 1000s, memory and binary styles in 1024s; bytes and KB show no fraction, MB one, larger units two,
    // trailing zeros dropped.
    QString string(qint64 byteCount) const;
};

class DateComponentsFormatter {
public:
    enum Unit : unsigned { day = 16, hour = 32, minute = 64, second = 128 };
    enum class UnitsStyle { positional, abbreviated, shortStyle, full, brief };

    DateComponentsFormatter() = default;
    DateComponentsFormatter(unsigned allowedUnits, UnitsStyle style) : allowedUnits(allowedUnits), unitsStyle(style) {}

    unsigned allowedUnits = day | hour | minute | second;
    UnitsStyle unitsStyle = UnitsStyle::positional;

    // "1 day, 2 hours, 5 minutes" (full), "2h 5m" (abbreviated), "2:05" (positional); units that are 0 are left
    // out, a remainder below the smallest unit is dropped; none for a value that is not finite.
    std::optional<QString> string(double seconds) const;
};

class DateFormatter {
public:
    DateFormatter() = default;
    explicit DateFormatter(QString format) : dateFormat(std::move(format)) {}
    QString dateFormat;
    QLocale locale;
    QString string(const QDateTime& date) const; // in the local time zone
    QString string(const Date& date) const;
};

class MeasurementFormatter {
public:
    QLocale locale;
    // "12.5 km": the value with at most three fraction digits, a space and the unit symbol.
    QString string(double value, const QString& unitSymbol) const;
};

} // namespace tolvane
