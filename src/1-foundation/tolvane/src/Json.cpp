/*
 * Converts dates between the clock, QDateTime and a plain JSON number, and checks JSON values for
 * non-finite numbers and deep nesting, throwing CodingError when a check fails.
 */
#include "tolvane/Json.h"

#include <cmath>

namespace tolvane {

Date Date::now()
{
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return fromUnix(unix);
}

Date Date::fromQDateTime(const QDateTime& dt)
{
    return fromUnix(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const
{
    // Rounded, because a product that lands just below a whole millisecond would lose one if
    // truncated.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(timeIntervalSince1970() * 1000.0)));
}

void to_json(Json& j, const Date& d)
{
    j = d.timeIntervalSinceReferenceDate;
}

void from_json(const Json& j, Date& d)
{
    if (!j.is_number())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Double for a date");
    d.timeIntervalSinceReferenceDate = j.get<double>();
}

void requireFinite(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::number_float:
        if (!std::isfinite(j.get<double>()))
            throw CodingError(CodingError::Kind::invalidValue, "Unable to encode a non-finite floating-point value.");
        break;
    case Json::value_t::object:
    case Json::value_t::array:
        for (const auto& v : j)
            requireFinite(v);
        break;
    default:
        break;
    }
}

bool jsonDepthWithin(const Json& j, int maxDepth)
{
    if (!j.is_structured())
        return true;
    // A scalar needs no level, an array or object needs one: [[1]] fits in 2 but not in 1.
    // Stopping here also bounds the recursion by maxDepth.
    if (maxDepth < 1)
        return false;
    for (const auto& v : j)
        if (!jsonDepthWithin(v, maxDepth - 1))
            return false;
    return true;
}

void requireDepthWithin(const Json& j, int maxDepth)
{
    if (!jsonDepthWithin(j, maxDepth))
        throw CodingError(CodingError::Kind::dataCorrupted, "The value is nested too deeply.");
}

std::string encodeJsonText(const Json& j)
{
    // Must come before dump(), which would write NaN or infinity as null without an error.
    requireFinite(j);
    return j.dump();
}

} // namespace tolvane
