#pragma once
// Helpers shared by the sources of this library only.
#include "tolvane/Json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel::systemdetail {

using tolvane::Json;

// Typed reads of registry property values: absent when missing or of another kind; never throw.
namespace props {
const Json* find(const Json& dict, const char* key);
std::optional<int64_t> integer(const Json& dict, const char* key);
std::optional<uint64_t> unsignedInteger(const Json& dict, const char* key);
std::optional<double> real(const Json& dict, const char* key);
std::optional<bool> flag(const Json& dict, const char* key);
std::optional<QString> text(const Json& dict, const char* key);
std::optional<QByteArray> bytes(const Json& dict, const char* key);
std::optional<Json> dictionary(const Json& dict, const char* key);
std::optional<std::vector<int64_t>> integerList(const Json& dict, const char* key);
std::optional<int64_t> rawInteger(const Json& dict, const char* key);
std::optional<uint64_t> rawUnsigned(const Json& dict, const char* key);
// Value forms used above, for a value already in hand.
std::optional<int64_t> asInteger(const Json& v);
std::optional<QByteArray> asBytes(const Json& v);
QByteArray toByteArray(const Json::binary_t& b);
Json fromBytes(const QByteArray& b);
} // namespace props

// Strict decoding for stored reports: a value of the wrong kind is an error, never converted.
namespace strict {
int64_t toInt(const Json& v, const char* key);
uint64_t toUInt(const Json& v, const char* key);
double toDouble(const Json& v, const char* key);
bool toBool(const Json& v, const char* key);
QString toText(const Json& v, const char* key);

template <class T>
T convert(const Json& v, const char* key);
template <> int64_t convert<int64_t>(const Json& v, const char* key);
template <> uint64_t convert<uint64_t>(const Json& v, const char* key);
template <> double convert<double>(const Json& v, const char* key);
template <> float convert<float>(const Json& v, const char* key);
template <> bool convert<bool>(const Json& v, const char* key);
template <> QString convert<QString>(const Json& v, const char* key);
template <> long long convert<long long>(const Json& v, const char* key);
template <> unsigned long long convert<unsigned long long>(const Json& v, const char* key);

template <class T>
void required(const Json& j, const char* key, T& out)
{
    out = convert<T>(tolvane::coding::require(j, key), key);
}
template <class T>
void optional(const Json& j, const char* key, std::optional<T>& out)
{
    out.reset();
    if (!j.is_object())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, std::string("Expected a keyed record for key \"") + key + "\"");
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    out = convert<T>(*it, key);
}
} // namespace strict

// Calendar work done the way the user's calendar does it (current locale, local time zone).
namespace cal {
// Lenient year/month/day (day 0 or month 13 roll over) at local midnight.
std::optional<QDateTime> dateFromComponents(int year, int month, int day);
// First day of week-of-year `week` in the week-numbering year `year`, at the given hour, local time. Week 0
// is the week before week 1.
std::optional<QDateTime> dateFromWeek(int yearForWeekOfYear, int week, int hour);
// "dd MMMM, yyyy" in the current locale.
QString formatDayMonthYear(const QDateTime& dt);
// First letter of every word upper case, the rest lower case.
QString capitalized(const QString& text);
// Trims control characters (including NUL) from both ends.
QString trimControl(const QString& text);
} // namespace cal

// Strict UTF-8: none when the bytes are not valid.
std::optional<QString> strictUtf8(const QByteArray& bytes);
// ASCII only: none when a byte is 128 or above.
std::optional<QString> strictAscii(const QByteArray& bytes);

} // namespace mavrel::systemdetail
