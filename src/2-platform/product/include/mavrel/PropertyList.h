#pragma once
// Property-list values and files: reading every property-list form (XML, binary, the old text form and
// strings tables) and writing XML atomically.
#include <tolvane/Json.h>

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace mavrel {

// A property-list integer: 64-bit signed, or unsigned above the signed range (kept exact).
struct PlistInteger {
    quint64 bits = 0;
    bool isLargeUnsigned = false; // true only for values above INT64_MAX

    static PlistInteger fromSigned(qint64 v) { return {static_cast<quint64>(v), false}; }
    static PlistInteger fromUnsigned(quint64 v)
    {
        return {v, v > static_cast<quint64>(std::numeric_limits<qint64>::max())};
    }
    bool isNegative() const { return !isLargeUnsigned && static_cast<qint64>(bits) < 0; }
    std::optional<qint64> toInt64() const
    {
        if (isLargeUnsigned)
            return std::nullopt;
        return static_cast<qint64>(bits);
    }
    std::optional<quint64> toUInt64() const
    {
        if (isNegative())
            return std::nullopt;
        return bits;
    }
    double toDouble() const { return isLargeUnsigned ? static_cast<double>(bits) : static_cast<double>(static_cast<qint64>(bits)); }
    QString text() const;
    bool operator==(const PlistInteger&) const = default;
};

// A reference from one object of a keyed archive to another (an index into its "$objects"); only the binary
// form has it, the XML form writes it as a dictionary with the one key "CF$UID".
struct PlistUid {
    quint64 value = 0;
    bool operator==(const PlistUid&) const = default;
};

class PlistValue {
public:
    using Dictionary = std::map<QString, PlistValue>;
    using Array = std::vector<PlistValue>;
    enum class Type { dictionary, array, string, integer, real, boolean, date, data, uid };

    PlistValue() : v_(Dictionary{}) {}
    PlistValue(Dictionary d) : v_(std::move(d)) {}
    PlistValue(Array a) : v_(std::move(a)) {}
    PlistValue(QString s) : v_(std::move(s)) {}
    PlistValue(const char* s) : v_(QString::fromUtf8(s)) {}
    PlistValue(bool b) : v_(b) {}
    PlistValue(PlistInteger i) : v_(i) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PlistValue(T i)
        : v_(std::is_signed_v<T> ? PlistInteger::fromSigned(static_cast<qint64>(i)) : PlistInteger::fromUnsigned(static_cast<quint64>(i)))
    {
    }
    PlistValue(double d) : v_(d) {}
    PlistValue(tolvane::Date d) : v_(d) {}
    PlistValue(QByteArray b) : v_(std::move(b)) {}
    PlistValue(PlistUid u) : v_(u) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isDictionary() const { return type() == Type::dictionary; }
    bool isArray() const { return type() == Type::array; }
    bool isString() const { return type() == Type::string; }
    bool isInteger() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    bool isBool() const { return type() == Type::boolean; }
    bool isDate() const { return type() == Type::date; }
    bool isData() const { return type() == Type::data; }
    bool isUid() const { return type() == Type::uid; }

    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&v_); }
    const Array* array() const { return std::get_if<Array>(&v_); }
    Array* array() { return std::get_if<Array>(&v_); }
    std::optional<QString> string() const;
    std::optional<PlistInteger> integer() const;
    std::optional<bool> boolean() const;
    std::optional<double> real() const; // reals, and integers converted
    std::optional<tolvane::Date> date() const;
    std::optional<QByteArray> data() const;
    std::optional<quint64> uid() const;

    // Dictionary member, or null when this is not a dictionary or the key is absent.
    const PlistValue* find(const QString& key) const;

    bool operator==(const PlistValue& other) const { return v_ == other.v_; }

private:
    std::variant<Dictionary, Array, QString, PlistInteger, double, bool, tolvane::Date, QByteArray, PlistUid> v_;
};

using PlistDictionary = PlistValue::Dictionary;

// A parse, serialization or file failure, with a readable description.
class PropertyListError : public std::runtime_error {
public:
    enum class Kind { malformed, notRepresentable, tooLarge, notRegularFile, writeFailed };
    PropertyListError(Kind kind, const QString& description)
        : std::runtime_error(description.toStdString()), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

namespace PropertyList {
// Files larger than this are refused when read.
inline constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
// Containers nested deeper than this are refused when read.
inline constexpr int maximumDepth = 256;

enum class Format { xml, binary, openStep };

// Parses bytes in any property-list form; throws PropertyListError(malformed) when they are not one.
PlistValue parse(const QByteArray& bytes, Format* formatFound = nullptr);

// XML text of a value; throws PropertyListError(notRepresentable) for values that have no XML form
// (texts and keys with characters that XML 1.0 cannot carry, dates outside the years 1 to 9999, which the
// XML reader refuses alike).
QByteArray serializeXml(const PlistValue& value);

// Reads a property-list file. None when the file is missing, unreadable or not a regular file, or when the
// root is not a dictionary; throws when the contents are not a property list or the file is too large.
// With followSymlinks false a symlink at the path itself reads as none.
std::optional<PlistDictionary> load(const QString& path, bool followSymlinks = true);

// Writes a dictionary as XML, atomically. An existing target keeps its owner, group and mode; a symlink or
// any other non-regular file at the path is refused.
void save(const PlistDictionary& dictionary, const QString& path);
} // namespace PropertyList

// JSON view of property-list values for code that wants JSON: dates become seconds since 2001, data Base64.
void to_json(tolvane::Json& j, const PlistValue& v);
// JSON → property list; null has no property-list form and throws tolvane::CodingError.
void from_json(const tolvane::Json& j, PlistValue& v);

} // namespace mavrel
