#pragma once
// Registry access (`IOKit` is this system's own namespace): property dictionaries of registry entries found by
// path, by class or by handle, and the first service of a class matching given properties. Every lookup that
// finds nothing gives its empty value; nothing throws. Any thread.
//
// Property dictionaries are tolvane::Json objects whose values have the property-list kinds: text, integer, real,
// Boolean, byte string (Json binary: `value.is_binary()`, bytes in `value.get_binary()`), array, object.
#include "mavrel/platform/RegistryTree.h"
#include "tolvane/Json.h"

#include <QString>

#include <optional>
#include <vector>

namespace mavrel {

// A registry entry or service; 0 means none. Handles are not reference counted: nothing needs releasing.
using RegistryEntry = platform::RegistryHandle;

namespace IOKit {

// Properties of the entry at a registry path ("IOService:/AppleARMPE/product", "IODeviceTree:/options");
// empty object when there is none.
tolvane::Json propertiesAtPath(const QString& path);
// Properties of the first service of a class; empty object when there is none.
tolvane::Json propertiesMatchingClass(const QString& className);
// Properties of every service of a class, in registry order; empty list when there is none.
std::vector<tolvane::Json> propertiesAllMatchingClass(const QString& className);
// Properties of an entry; none when the handle is unknown or the entry is gone.
std::optional<tolvane::Json> properties(RegistryEntry entry);
// The entry's name in the "IOService" plane (at most 127 bytes of UTF-8, cut at a NUL, invalid sequences
// replaced); none when the handle is unknown.
std::optional<QString> name(RegistryEntry entry);

// The first service of `className` whose properties hold at least one of the pairs of `matchingAny` (a Json
// object) with an equal text form: numbers and Booleans in decimal (a set Boolean matches the integer 1), texts
// as themselves. An empty set of pairs never matches; nor does a service with empty or unreadable properties.
std::optional<RegistryEntry> firstService(const QString& className, const tolvane::Json& matchingAny);

// The walk primitives the cluster and product lookups use.
std::vector<RegistryEntry> servicesMatching(const QString& className);
std::vector<RegistryEntry> children(RegistryEntry entry);
std::optional<RegistryEntry> entryAtPath(const QString& path);

// The text form a value takes when properties are matched.
QString matchText(const tolvane::Json& value);

} // namespace IOKit

// The property dictionaries of every service of a class, in registry order (services whose properties cannot
// be read are skipped); empty when nothing matches.
std::vector<tolvane::Json> IOServiceProperties(const QString& ioClassName);

} // namespace mavrel
