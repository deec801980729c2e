#pragma once
// A stored property whose missing (or null) key decodes to a fixed default and which is left out of the
// stored form while it holds that default.
#include "tolvane/Json.h"

#include <map>
#include <vector>

namespace mavrel {

// Enumerations that serve as FirstCase providers list their cases here.
template <class E>
struct EnumCases; // specialise: static std::vector<E> all();

namespace defaults {
struct False {
    using Value = bool;
    static Value defaultValue() { return false; }
};
struct True {
    using Value = bool;
    static Value defaultValue() { return true; }
};
template <class Collection>
struct Empty {
    using Value = Collection;
    static Value defaultValue() { return Value{}; }
};
template <class Dictionary>
struct EmptyDictionary {
    using Value = Dictionary;
    static Value defaultValue() { return Value{}; }
};
template <class E>
struct FirstCase {
    using Value = E;
    static Value defaultValue()
    {
        const auto all = EnumCases<E>::all();
        Q_ASSERT_X(!all.empty(), "DefaultCodable", "Unexpectedly found nil while unwrapping an Optional value");
        return all.front();
    }
};
struct Zero {
    using Value = int64_t;
    static Value defaultValue() { return 0; }
};
struct One {
    using Value = int64_t;
    static Value defaultValue() { return 1; }
};
struct ZeroDouble {
    using Value = double;
    static Value defaultValue() { return 0.0; }
};
} // namespace defaults

template <class Provider>
struct CodableDefault {
    using Value = typename Provider::Value;
    Value wrappedValue = Provider::defaultValue();

    CodableDefault() = default;
    CodableDefault(Value v) : wrappedValue(std::move(v)) {}
    CodableDefault& operator=(Value v)
    {
        wrappedValue = std::move(v);
        return *this;
    }
    operator const Value&() const { return wrappedValue; }
    bool isDefault() const { return wrappedValue == Provider::defaultValue(); }
    bool operator==(const CodableDefault& o) const { return wrappedValue == o.wrappedValue; }
};

namespace coding {
// Writes the value under key unless it equals the provider's default.
template <class Provider>
void encodeDefault(tolvane::Json& j, const char* key, const CodableDefault<Provider>& value)
{
    if (!value.isDefault())
        j[key] = value.wrappedValue;
}

// Missing or null → default; present with the wrong type → CodingError (the record fails).
template <class Provider>
void decodeDefault(const tolvane::Json& j, const char* key, CodableDefault<Provider>& out)
{
    std::optional<typename Provider::Value> v;
    tolvane::coding::decodeIfPresent(j, key, v);
    out.wrappedValue = v ? std::move(*v) : Provider::defaultValue();
}
} // namespace coding

// The wrapper coded on its own (outside a keyed record): a record {"wrappedValue": …}; null decodes to the default.
template <class Provider>
void to_json(tolvane::Json& j, const CodableDefault<Provider>& v)
{
    j = tolvane::Json{{"wrappedValue", v.wrappedValue}};
}
template <class Provider>
void from_json(const tolvane::Json& j, CodableDefault<Provider>& v)
{
    if (j.is_null())
        v.wrappedValue = Provider::defaultValue();
    else
        v.wrappedValue = j.get<typename Provider::Value>();
}

} // namespace mavrel
