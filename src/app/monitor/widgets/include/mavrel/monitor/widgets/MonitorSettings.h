#pragma once
// The root of the stored monitor model ("monitorSettings"): the version, the panel store and the looks of panels
// and status items. The panel model owns the formats of its three members and supplies them through
// MonitorModelParts; the root keeps each member as its stored object, so it reads, repairs and writes back
// whatever the panel model defines.
#include "tolvane/Json.h"

#include <cstdint>
#include <functional>

namespace mavrel {

// What the panel model supplies to the root: fresh defaults and a check of each stored member.
struct MonitorModelParts {
    // A store of freshly built default panels, every one enabled.
    std::function<tolvane::Json()> defaultPanelStore;
    std::function<tolvane::Json()> defaultPanelStyle;
    std::function<tolvane::Json()> defaultStatusStyle;
    // Each throws when the stored member cannot be read and may return it normalised.
    std::function<tolvane::Json(const tolvane::Json&)> readPanelStore;
    std::function<tolvane::Json(const tolvane::Json&)> readPanelStyle;
    std::function<tolvane::Json(const tolvane::Json&)> readStatusStyle;
};

namespace monitorModelParts {
// Installed by the panel model at start-up; until then, an empty store and plain objects.
void install(MonitorModelParts parts);
MonitorModelParts current();
} // namespace monitorModelParts

class MonitorSettings {
public:
    static constexpr int64_t currentVersion = 2;

    // Default panels, default looks, the current version.
    MonitorSettings();
    // Throws tolvane::CodingError only when the text is not an object or "version" is missing or not an integer;
    // any other damaged member is replaced by its default.
    static MonitorSettings decode(const tolvane::Json& j);
    // {"version", "panelStore", "panelStyle", "statusStyle"}
    tolvane::Json encode() const;

    int64_t version() const { return version_; }
    void setVersion(int64_t v) { version_ = v; }
    // A model older than the threshold gets fresh default panels. A newer model keeps its version: an older
    // program never stamps a model of a later one down to its own number.
    void migrate(int64_t toVersion);
    // Whether migrate() would change anything for this program.
    bool needsMigration() const { return version_ < currentVersion; }
    void resetPanels();

    const tolvane::Json& panelStore() const { return panelStore_; }
    void setPanelStore(tolvane::Json store) { panelStore_ = std::move(store); }
    const tolvane::Json& panelStyle() const { return panelStyle_; }
    void setPanelStyle(tolvane::Json style) { panelStyle_ = std::move(style); }
    const tolvane::Json& statusStyle() const { return statusStyle_; }
    void setStatusStyle(tolvane::Json style) { statusStyle_ = std::move(style); }

    // Members of the stored root this version does not know; written back unchanged.
    tolvane::Json unknownMembers = tolvane::Json::object();

    bool operator==(const MonitorSettings&) const = default;

private:
    struct Decoding {};
    explicit MonitorSettings(Decoding) {}

    int64_t version_ = currentVersion;
    tolvane::Json panelStore_;
    tolvane::Json panelStyle_;
    tolvane::Json statusStyle_;
};

} // namespace mavrel
