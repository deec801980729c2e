/*
 * Helpers that turn loosely typed JSON values, raw bytes and calendar parts into checked C++ and
 * Qt values. The props functions look a key up through find and return nothing when the key is
 * missing or the value does not fit, whereas the strict functions take a value directly and throw
 * a CodingError that names the key. strict builds on props for its integer range checks. The cal
 * functions work in local time or the default locale where dates are concerned, and also tidy
 * text. The two decoders at the end reject bad input as a whole instead of replacing characters.
 */
#include "SystemInternal.h"

#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace mavrel::systemdetail {

namespace props {

// The pointer refers into dict, so it is valid only while dict lives and is not modified. Null
// covers both a missing key and a value that is not an object.
const Json* find(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

// Accepts a number only if it is whole and fits: 3.0 gives 3, while 3.5, NaN and an unsigned value
// above the signed maximum give nothing. Booleans and texts are not converted.
std::optional<int64_t> asInteger(const Json& v)
{
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return int64_t(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The upper bound is excluded because it is 2^63, one more than the largest int64_t. That
        // maximum has no exact double, and casting a double outside the range is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return int64_t(d);
    }
    return std::nullopt;
}

std::optional<int64_t> integer(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    return v ? asInteger(*v) : std::nullopt;
}

std::optional<uint64_t> unsignedInteger(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_unsigned())
        return v->get<uint64_t>();
    // Unsigned values were handled above, so this one is signed, and a negative number gives
    // nothing instead of wrapping.
    if (v->is_number_integer()) {
        const auto i = v->get<int64_t>();
        return i < 0 ? std::nullopt : std::optional<uint64_t>(uint64_t(i));
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d >= 18446744073709551616.0)
            return std::nullopt;
        return uint64_t(d);
    }
    return std::nullopt;
}

std::optional<double> real(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v || !v->is_number())
        return std::nullopt;
    if (v->is_number_float())
        return v->get<double>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<uint64_t>();
        const double d = double(u);
        // Casting back shows whether precision was lost: 9007199254740993 becomes
        // 9007199254740992.0 and is refused. The range test must come first, because values near
        // the maximum round up to 2^64, which cannot be cast back.
        if (d >= 18446744073709551616.0 || uint64_t(d) != u)
            return std::nullopt; // not exactly representable
        return d;
    }
    const auto i = v->get<int64_t>();
    const double d = double(i);
    if (d >= 9223372036854775808.0 || int64_t(d) != i)
        return std::nullopt;
    return d;
}

// Numbers count as true when they are not zero, so 1 and 0.5 both give true. A text such as "true"
// gives nothing.
std::optional<bool> flag(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number_float())
        return v->get<double>() != 0.0;
    if (v->is_number_unsigned())
        return v->get<uint64_t>() != 0;
    if (v->is_number_integer())
        return v->get<int64_t>() != 0;
    return std::nullopt;
}

std::optional<QString> text(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

QByteArray toByteArray(const Json::binary_t& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

Json fromBytes(const QByteArray& b)
{
    return Json::binary(std::vector<uint8_t>(b.begin(), b.end()));
}

std::optional<QByteArray> asBytes(const Json& v)
{
    if (!v.is_binary())
        return std::nullopt;
    return toByteArray(v.get_binary());
}

std::optional<QByteArray> bytes(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    return v ? asBytes(*v) : std::nullopt;
}

std::optional<Json> dictionary(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return *v;
}

// All or nothing: one element that asInteger refuses discards the list, so positions in the result
// match those in the array. An empty array gives an empty list, not a missing one.
std::optional<std::vector<int64_t>> integerList(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<int64_t> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        auto i = asInteger(e);
        if (!i)
            return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

std::optional<int64_t> rawInteger(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;
    if (v->is_number_unsigned())
        return int64_t(v->get<uint64_t>());
    if (v->is_number_integer())
        return v->get<int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return int64_t(d);
    }
    return std::nullopt;
}

std::optional<uint64_t> rawUnsigned(const Json& dict, const char* key)
{
    const Json* v = find(dict, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>() ? 1u : 0u;
    if (v->is_number_unsigned())
        return v->get<uint64_t>();
    if (v->is_number_integer())
        return uint64_t(v->get<int64_t>()); // a negative value wraps
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || d <= -9223372036854775808.0 || d >= 18446744073709551616.0)
            return std::nullopt;
        // Converting a negative double straight to an unsigned type is undefined, so it passes
        // through int64_t and then wraps: -1.5 becomes -1 and then 2^64 - 1.
        return d < 0 ? uint64_t(int64_t(d)) : uint64_t(d);
    }
    return std::nullopt;
}

} // namespace props

namespace strict {
using tolvane::CodingError;

static CodingError mismatch(const char* key, const char* expected)
{
    return CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode ") + expected + " for key \"" + key + "\"");
}

// Two failures are kept apart: a value that is not a number is a type mismatch, and a number that
// is fractional or out of range is corrupted data. 2.0 gives 2, and 2.5 throws the second kind.
int64_t toInt(const Json& v, const char* key)
{
    if (v.is_boolean() || !v.is_number())
        throw mismatch(key, "Int");
    auto i = props::asInteger(v);
    if (!i)
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Number does not fit in Int for key \"") + key + "\"");
    return *i;
}

uint64_t toUInt(const Json& v, const char* key)
{
    if (v.is_boolean() || !v.is_number())
        throw mismatch(key, "UInt64");
    // unsignedInteger looks its value up by key, so the bare value is wrapped in a small object to
    // reuse the same range rules. A negative number ends up as corrupted data.
    Json holder = Json::object();
    holder["v"] = v;
    auto u = props::unsignedInteger(holder, "v");
    if (!u)
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Number does not fit in UInt64 for key \"") + key + "\"");
    return *u;
}

double toDouble(const Json& v, const char* key)
{
    if (v.is_boolean() || !v.is_number())
        throw mismatch(key, "Double");
    // Large integers may be rounded here, unlike in props::real, which refuses values that a
    // double cannot hold exactly.
    return v.get<double>();
}

bool toBool(const Json& v, const char* key)
{
    if (!v.is_boolean())
        throw mismatch(key, "Bool");
    return v.get<bool>();
}

QString toText(const Json& v, const char* key)
{
    if (!v.is_string())
        throw mismatch(key, "String");
    return QString::fromStdString(v.get<std::string>());
}

// Each specialization forwards to one of the functions above, so generic callers get the same
// checks and exceptions.
template <>
int64_t convert<int64_t>(const Json& v, const char* key) { return toInt(v, key); }
template <>
uint64_t convert<uint64_t>(const Json& v, const char* key) { return toUInt(v, key); }
template <>
double convert<double>(const Json& v, const char* key) { return toDouble(v, key); }
template <>
float convert<float>(const Json& v, const char* key) { return float(toDouble(v, key)); }
template <>
bool convert<bool>(const Json& v, const char* key) { return toBool(v, key); }
template <>
QString convert<QString>(const Json& v, const char* key) { return toText(v, key); }
template <>
long long convert<long long>(const Json& v, const char* key) { return toInt(v, key); }
template <>
unsigned long long convert<unsigned long long>(const Json& v, const char* key) { return toUInt(v, key); }
} // namespace strict

namespace cal {

std::optional<QDateTime> dateFromComponents(int year, int month, int day)
{
    const QDate base(year, 1, 1);
    if (!base.isValid())
        return std::nullopt;
    // Counting from 1 January lets out-of-range parts roll over: month 14 of 2021 gives February
    // 2022, and 30 February 2021 gives 2 March. Adding months while the day is still 1 avoids
    // clamping to a shorter month.
    const QDate d = base.addMonths(month - 1).addDays(day - 1);
    if (!d.isValid())
        return std::nullopt;
    QDateTime dt(d, QTime(0, 0), Qt::LocalTime);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

// Returns the first day of the given week at the given hour, in local time. The default locale
// sets the first weekday, so the same numbers can give different dates for different users.
std::optional<QDateTime> dateFromWeek(int yearForWeekOfYear, int week, int hour)
{
    const QLocale locale;
    const int firstDay = int(locale.firstDayOfWeek()); // 1 = Monday … 7 = Sunday
    // Locales that start the week on Monday count week 1 as the first with four days in the year; the others
    // count the week holding 1 January.
    const int minimalDays = firstDay == Qt::Monday ? 4 : 1;
    const QDate jan1(yearForWeekOfYear, 1, 1);
    if (!jan1.isValid())
        return std::nullopt;
    // Start of the week that holds 1 January.
    const int back = (jan1.dayOfWeek() - firstDay + 7) % 7;
    QDate weekStart = jan1.addDays(-back);
    const int daysInYear = 7 - back;
    if (daysInYear < minimalDays)
        weekStart = weekStart.addDays(7);
    const QDate d = weekStart.addDays(qint64(week - 1) * 7);
    if (!d.isValid())
        return std::nullopt;
    QDateTime dt(d, QTime(hour, 0), Qt::LocalTime);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString formatDayMonthYear(const QDateTime& dt)
{
    return QLocale().toString(dt.date(), QStringLiteral("dd MMMM, yyyy"));
}

// Only white space starts a new word, and the other letters are lowered: "FIRESTORM core-x" gives
// "Firestorm Core-x".
QString capitalized(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool startOfWord = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            startOfWord = true;
            out.append(c);
            continue;
        }
        out.append(startOfWord ? c.toUpper() : c.toLower());
        startOfWord = false;
    }
    return out;
}

// Removes control characters, NUL included, from both ends only. Spaces and control characters
// inside the text stay.
QString trimControl(const QString& text)
{
    qsizetype b = 0, e = text.size();
    auto isControl = [](QChar c) { return c.category() == QChar::Other_Control; };
    while (b < e && isControl(text[b]))
        ++b;
    while (e > b && isControl(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

} // namespace cal

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // With the Stateless flag a sequence cut off at the end counts as an error instead of being
    // held back for a further call.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode does its work only when its result is converted to a QString, so hasError must be
    // asked after this line.
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return std::nullopt;
    return s;
}

std::optional<QString> strictAscii(const QByteArray& bytes)
{
    // The cast matters where char is signed: bytes from 128 up would be negative there and pass
    // the test.
    for (char c : bytes)
        if ((unsigned char)c >= 128)
            return std::nullopt;
    return QString::fromLatin1(bytes);
}

} // namespace mavrel::systemdetail
