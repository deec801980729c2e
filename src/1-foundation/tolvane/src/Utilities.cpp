#include "tolvane/Utilities.h"

#include <QRegularExpression>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tolvane {

QString shortestDecimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest digits and their exponent, from the scientific form "d.ddde±x".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const bool negative = sci.front() == '-';
    if (negative)
        sci.erase(0, 1);
    const size_t e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];

    std::string out = negative ? "-" : "";
    if (exponent < -4 || std::fabs(value) > 18014398509481984.0 /* 2^54 */) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char ex[16]; // room for any int, though a double's exponent has at most three digits
        std::snprintf(ex, sizeof ex, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return QString::fromStdString(out);
}

QString measurementReport(const std::optional<QString>& label, double mean, int tests)
{
    const QString tab = label ? QStringLiteral("\t") : QString();
    QString text;
    if (label)
        text += *label + QStringLiteral(" \u25BF\n");
    QString meanText = shortestDecimalText(mean);
    meanText.replace(QRegularExpression(QStringLiteral("[eE]")), QStringLiteral(" \u00D7 10^"));
    text += tab + QStringLiteral("Execution time: ") + meanText + QStringLiteral("s\n");
    text += tab + QStringLiteral("Number of tests: ") + QString::number(tests) + QStringLiteral("\n\n");
    return text;
}

double measure(const std::optional<QString>& label, int tests, bool printResults, const std::function<void()>& setup,
               const std::function<void()>& block, std::ostream* out)
{
    if (tests < 1) {
        std::fputs("Number of tests must be greater than 0\n", stderr);
        std::abort();
    }
    using clock = std::chrono::steady_clock;
    double total = 0;
    for (int i = 0; i < tests; ++i) {
        if (setup)
            setup();
        const auto start = clock::now();
        block();
        total += std::chrono::duration<double>(clock::now() - start).count();
    }
    const double mean = total / tests;
    if (printResults) {
        std::ostream& os = out ? *out : std::cout;
        os << measurementReport(label, mean, tests).toStdString();
        os.flush();
    }
    return mean;
}

} // namespace tolvane
