#pragma once
// Typed reads of property-table values: a value of another kind than the one asked for counts as missing.
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <optional>

namespace mavrel::netvalues {

// "true" or "false", as the description texts write flags.
inline QString flagText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

inline bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A number (a Boolean counts as one) read as a Boolean.
inline std::optional<bool> boolOfNumber(const QVariant& v)
{
    if (!isNumber(v))
        return std::nullopt;
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0.0;
    return v.toLongLong() != 0 || v.toULongLong() != 0;
}

// A Boolean value only.
inline std::optional<bool> boolean(const QVariant& v)
{
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

// A number read as an unsigned integer; negative or non-finite numbers are no value.
inline std::optional<uint64_t> unsignedOfNumber(const QVariant& v)
{
    if (!isNumber(v))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toULongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0)
            return std::nullopt;
        return static_cast<uint64_t>(d);
    }
    default: {
        const qlonglong s = v.toLongLong();
        if (s < 0)
            return std::nullopt;
        return static_cast<uint64_t>(s);
    }
    }
}

// An integer (not a Boolean or a fraction).
inline std::optional<int64_t> integer(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(u);
    }
    default: return std::nullopt;
    }
}

inline std::optional<QString> text(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// A list whose every element is text.
inline std::optional<QStringList> textList(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const auto& item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

inline std::optional<QByteArray> data(const QVariant& v)
{
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

inline std::optional<QDateTime> date(const QVariant& v)
{
    if (v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
        return std::nullopt;
    return v.toDateTime();
}

} // namespace mavrel::netvalues
