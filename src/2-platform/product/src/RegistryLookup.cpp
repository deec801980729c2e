/*
 * Looks up registry entries by path, class or handle and returns their properties as Json. Lookups
 * go to the registry that the platform context holds at the time of the call, so a handle kept
 * between calls is read from whichever registry is installed then. A handle of 0 means no entry
 * and is answered without asking the registry. The object-returning lookups turn failure into an
 * empty object, while the optional-returning ones keep it visible.
 */
#include "mavrel/RegistryLookup.h"

#include "mavrel/platform/PlatformContext.h"

#include <charconv>

namespace mavrel {

using platform::Registry;
using tolvane::Json;

namespace {
std::shared_ptr<Registry> installedRegistry() { return platform::platformContext()->registry; }
} // namespace

namespace IOKit {

Json propertiesAtPath(const QString& path)
{
    // The local shared pointer keeps one registry for both steps, so the handle is read back from
    // the registry that issued it.
    auto registry = installedRegistry();
    auto entry = registry->entryAtPath(path);
    if (!entry)
        return Json::object();
    return registry->properties(*entry).value_or(Json::object());
}

// Only the first match is consulted: if its properties cannot be read the result is an empty
// object, even when a later service has some.
Json propertiesMatchingClass(const QString& className)
{
    auto registry = installedRegistry();
    const auto services = registry->servicesMatching(className);
    if (services.empty())
        return Json::object();
    return registry->properties(services.front()).value_or(Json::object());
}

// Services without readable properties are left out, so the result can be shorter than
// servicesMatching() and positions in the two lists need not correspond.
std::vector<Json> propertiesAllMatchingClass(const QString& className)
{
    auto registry = installedRegistry();
    std::vector<Json> out;
    for (RegistryEntry service : registry->servicesMatching(className))
        if (auto p = registry->properties(service))
            out.push_back(std::move(*p));
    return out;
}

std::optional<Json> properties(RegistryEntry entry)
{
    if (entry == 0)
        return std::nullopt;
    return installedRegistry()->properties(entry);
}

std::optional<QString> name(RegistryEntry entry)
{
    if (entry == 0)
        return std::nullopt;
    auto n = installedRegistry()->name(entry);
    if (!n)
        return std::nullopt;
    // A 128-byte buffer: at most 127 bytes of the name, read up to the first NUL.
    QByteArray bytes = n->toUtf8().left(127);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// Reduces a value to text so that firstService() can compare across Json types: true, the integer
// 1 and the string "1" all become "1".
QString matchText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    // Tested before the signed case so that values above 2^63 - 1 are read through quint64 and
    // keep their magnitude.
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        char buf[64];
        // Gives the shortest text that reads back as the same double, independent of locale, so
        // 1.0 becomes "1" and matches an integer 1.
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    if (value.is_binary()) {
        const auto bytes = platform::registryBytes(value).value_or(QByteArray());
        // The bytes 01 ff become "<01ff>"; the brackets keep a byte string from matching a plain
        // string of the same hex digits.
        return QStringLiteral("<") + QString::fromLatin1(bytes.toHex()) + QStringLiteral(">");
    }
    return QString::fromStdString(value.dump());
}

// Returns the first service, in registry order, for which at least one key of matchingAny is
// present with an equal matchText(). The keys are alternatives, not joint conditions, and an empty
// or non-object matchingAny matches nothing.
std::optional<RegistryEntry> firstService(const QString& className, const Json& matchingAny)
{
    if (!matchingAny.is_object() || matchingAny.empty())
        return std::nullopt;
    auto registry = installedRegistry();
    for (RegistryEntry service : registry->servicesMatching(className)) {
        auto props = registry->properties(service);
        if (!props || !props->is_object() || props->empty())
            continue;
        for (auto it = matchingAny.begin(); it != matchingAny.end(); ++it) {
            auto found = props->find(it.key());
            if (found != props->end() && matchText(*found) == matchText(it.value()))
                return service;
        }
    }
    return std::nullopt;
}

std::vector<RegistryEntry> servicesMatching(const QString& className)
{
    return installedRegistry()->servicesMatching(className);
}

std::vector<RegistryEntry> children(RegistryEntry entry)
{
    if (entry == 0)
        return {};
    return installedRegistry()->children(entry);
}

std::optional<RegistryEntry> entryAtPath(const QString& path) { return installedRegistry()->entryAtPath(path); }

} // namespace IOKit

std::vector<Json> IOServiceProperties(const QString& ioClassName) { return IOKit::propertiesAllMatchingClass(ioClassName); }

} // namespace mavrel
