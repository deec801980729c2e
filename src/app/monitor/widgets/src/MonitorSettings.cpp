/*
 * Reads, writes and migrates the stored monitor model, leaving the format of its three members to
 * functions installed from elsewhere. Each operation that needs defaults or checks takes a copy of
 * those functions from current(), which fills gaps with plain fallbacks. Decoding is strict about
 * the root and its version but replaces a damaged member with its default.
 */
#include "mavrel/monitor/widgets/MonitorSettings.h"

#include <mutex>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;

namespace {
std::mutex partsMutex;

// Call this only with partsMutex held; the reference gives direct access to the shared parts.
MonitorModelParts& installedParts()
{
    static MonitorModelParts parts;
    return parts;
}

Json passObject(const Json& j)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Dictionary but found ") + j.type_name());
    return j;
}

MonitorModelParts fallbackParts()
{
    MonitorModelParts p;
    p.defaultPanelStore = [] { return Json{{"panels", Json::array()}, {"enabledIds", Json::array()}}; };
    p.defaultPanelStyle = [] { return Json::object(); };
    p.defaultStatusStyle = [] { return Json::object(); };
    p.readPanelStore = passObject;
    p.readPanelStyle = passObject;
    p.readStatusStyle = passObject;
    return p;
}

// A member read on its own: any defect gives the default.
Json readMember(const Json& root, const char* key, const std::function<Json(const Json&)>& read, const std::function<Json()>& fallback)
{
    const auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return fallback();
    // A failure in one reader stays with that member, so a broken panel style does not cost the
    // user the stored panels.
    try {
        return read(*it);
    } catch (const std::exception&) {
        return fallback();
    }
}
} // namespace

namespace monitorModelParts {
// Replaces the whole set: a function left empty in parts falls back to the plain one, not to the
// one installed before.
void install(MonitorModelParts parts)
{
    std::lock_guard lock(partsMutex);
    installedParts() = std::move(parts);
}

MonitorModelParts current()
{
    // The copy is made under the lock, but callers run its functions after the lock is released,
    // so a supplier may itself call current() without deadlock.
    MonitorModelParts p;
    {
        std::lock_guard lock(partsMutex);
        p = installedParts();
    }
    const MonitorModelParts f = fallbackParts();
    if (!p.defaultPanelStore) p.defaultPanelStore = f.defaultPanelStore;
    if (!p.defaultPanelStyle) p.defaultPanelStyle = f.defaultPanelStyle;
    if (!p.defaultStatusStyle) p.defaultStatusStyle = f.defaultStatusStyle;
    if (!p.readPanelStore) p.readPanelStore = f.readPanelStore;
    if (!p.readPanelStyle) p.readPanelStyle = f.readPanelStyle;
    if (!p.readStatusStyle) p.readStatusStyle = f.readStatusStyle;
    return p;
}
} // namespace monitorModelParts

MonitorSettings::MonitorSettings()
{
    const auto parts = monitorModelParts::current();
    panelStore_ = parts.defaultPanelStore();
    panelStyle_ = parts.defaultPanelStyle();
    statusStyle_ = parts.defaultStatusStyle();
}

MonitorSettings MonitorSettings::decode(const Json& j)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Dictionary for the monitor model but found ") + j.type_name());
    const auto parts = monitorModelParts::current();
    // The tag constructor skips building defaults that the reads below would only overwrite.
    MonitorSettings s{Decoding{}};
    s.panelStyle_ = readMember(j, "panelStyle", parts.readPanelStyle, parts.defaultPanelStyle);
    s.statusStyle_ = readMember(j, "statusStyle", parts.readStatusStyle, parts.defaultStatusStyle);
    const Json& v = tolvane::coding::require(j, "version");
    // Integers above INT64_MAX are rejected, since 9223372036854775808 would turn negative in
    // int64_t and look like an old version.
    if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Int for key \"version\"");
    s.version_ = v.get<int64_t>();
    s.panelStore_ = readMember(j, "panelStore", parts.readPanelStore, parts.defaultPanelStore);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "version" && it.key() != "panelStore" && it.key() != "panelStyle" && it.key() != "statusStyle")
            s.unknownMembers[it.key()] = it.value();
    return s;
}

Json MonitorSettings::encode() const
{
    // The known keys are written after the unknown ones, so they win if a name occurs in both.
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["version"] = version_;
    j["panelStore"] = panelStore_;
    j["panelStyle"] = panelStyle_;
    j["statusStyle"] = statusStyle_;
    return j;
}

void MonitorSettings::migrate(int64_t toVersion)
{
    // This test must come before the version is raised, or the reset would be skipped. With
    // migrate(2), version 1 gets fresh panels and becomes 2, while version 3 keeps both its panels
    // and its number.
    if (version_ < currentVersion)
        resetPanels();
    if (version_ < toVersion)
        version_ = toVersion;
}

// Only the panel store is replaced; both styles, the version and the unknown members stay.
void MonitorSettings::resetPanels()
{
    // The panel model decides what a reset store looks like: its fresh default list with every panel enabled.
    panelStore_ = monitorModelParts::current().defaultPanelStore();
}

} // namespace mavrel
