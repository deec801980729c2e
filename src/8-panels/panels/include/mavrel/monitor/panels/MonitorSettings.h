#pragma once
// The monitor model: every panel, the panels switched on, the panel style and the status style; stored as the
// JSON document "monitorSettings" (compact, keys sorted, upper-case UUIDs).
#include "mavrel/monitor/panels/PanelItem.h"
#include "mavrel/monitor/panels/PanelStyle.h"

#include <QByteArray>

#include <set>

namespace mavrel {

class SensorManager;

namespace panelDefaults {
// What of the machine the default widgets need. The defaults leave out widgets of hardware the machine lacks.
struct MachineHardware {
    bool battery = false;
    bool temperatureSensors = false;
    bool fans = false;
    bool operator==(const MachineHardware&) const = default;
};
} // namespace panelDefaults

using PanelArray = ObservableArray<PanelItem>;

class PanelStore : public ObservableObject {
public:
    // Every given panel switched on.
    explicit PanelStore(std::vector<PanelPtr> panels);
    ~PanelStore() override;

    const std::set<QUuid>& enabledIds() const { return enabledIds_; }
    void setEnabledIds(std::set<QUuid> ids);
    // The current set at once, then every new set.
    tolvane::Publisher<std::set<QUuid>> enabledIdsPublisher() const { return enabledIdsPublisher_; }
    const std::shared_ptr<PanelArray>& panels() const { return panels_; }
    // The current list at once, then every replacement.
    tolvane::Publisher<std::vector<PanelPtr>> panelsPublisher() const;

    // The first combined panel of the list, looked up once.
    const PanelPtr& combinedPanel() const;
    bool isCombinedMode() const;
    std::vector<PanelPtr> enabledPanels() const;
    // What the enabled panels' widgets show, in their panels and in their status items.
    std::set<WidgetStatistic> trackedStatistics() const;
    // What the status items show: all that is on screen while no panel is open.
    std::set<WidgetStatistic> statusStatistics() const;
    PanelPtr panel(const QUuid& id) const;
    // The panel that the widget with this id links to.
    PanelPtr linkedPanel(const QUuid& widgetId) const;

    // Elements of "panels" that could not be read, kept with their positions and written back as stored.
    const std::vector<std::pair<size_t, tolvane::Json>>& unreadablePanels() const { return unreadablePanels_; }
    tolvane::Json unknownMembers = tolvane::Json::object();
    // "enabledIds" is written sorted, so that equal models give equal text.
    tolvane::Json encode() const;
    // Throws CodingError when "panels" or "enabledIds" is missing or malformed; a panel that cannot be read is kept
    // aside; a list without a combined panel gets a default one (fitted to `hardware`) in front.
    static std::shared_ptr<PanelStore> decode(const tolvane::Json& j, const panelDefaults::MachineHardware& hardware);

private:
    std::set<QUuid> enabledIds_;
    tolvane::Subject<std::set<QUuid>> enabledIdsSubject_;
    tolvane::Publisher<std::set<QUuid>> enabledIdsPublisher_;
    std::shared_ptr<PanelArray> panels_;
    mutable PanelPtr combinedPanel_;
    std::vector<std::pair<size_t, tolvane::Json>> unreadablePanels_;
    tolvane::Cancellable panelObserver_;
};

// What the last decoding had to replace or keep aside; nothing of the stored text is lost while any of these is
// set, because the coordinator backs the text up before it first writes over it.
struct DecodeReport {
    bool panelStoreReplaced = false;
    bool panelStyleReplaced = false;
    bool statusStyleReplaced = false;
    size_t unreadableElements = 0;
    bool lossy() const { return panelStoreReplaced || panelStyleReplaced || statusStyleReplaced; }
};

class MonitorSettings : public ObservableObject {
public:
    static constexpr int currentVersion = 2;

    // The seven default panels fitted to `hardware`, all switched on; default styles; version 2.
    explicit MonitorSettings(const panelDefaults::MachineHardware& hardware);
    // `hardware` fits the defaults the model goes back to.
    MonitorSettings(std::shared_ptr<PanelStore> store, std::shared_ptr<PanelStyle> panelStyle, std::shared_ptr<StatusStyle> statusStyle, int version,
                    const panelDefaults::MachineHardware& hardware);

    // The machine the model's defaults are fitted to (resetting the panels, a panel's default).
    const panelDefaults::MachineHardware& hardware() const { return hardware_; }

    const std::shared_ptr<PanelStore>& panelStore() const { return panelStore_; }
    const std::shared_ptr<PanelStyle>& panelStyle() const { return panelStyle_; }
    const std::shared_ptr<StatusStyle>& statusStyle() const { return statusStyle_; }
    int version() const { return version_; }

    // Below version 2 the panels go back to the defaults; the version becomes the target. A later version is left
    // as it is: writing it as version 2 would claim a format that drops what the later version added.
    // Only the version this program writes can be a target: any other leaves the model untouched and gives false
    // (stamping 3 on a version-2 model would claim content it lacks).
    bool migrate(int target);
    bool needsMigration() const { return version_ < currentVersion; }
    void resetPanels();

    tolvane::Json encode() const;
    // Throws CodingError when the document is not an object or "version" is not an integer; every other part falls
    // back on its own.
    static std::shared_ptr<MonitorSettings> decode(const tolvane::Json& j, const panelDefaults::MachineHardware& hardware,
                                                   DecodeReport* report = nullptr);

    // The stored text: compact, keys sorted. Throws CodingError when the model cannot be encoded.
    QByteArray encodeText() const;
    // The model of a stored text; the default model for nothing or text that does not decode.
    static std::shared_ptr<MonitorSettings> decodeText(const QByteArray& text, const panelDefaults::MachineHardware& hardware,
                                                       DecodeReport* report = nullptr, bool* usable = nullptr);

    tolvane::Json unknownMembers = tolvane::Json::object();

private:
    std::shared_ptr<PanelStore> panelStore_;
    std::shared_ptr<PanelStyle> panelStyle_;
    std::shared_ptr<StatusStyle> statusStyle_;
    int version_ = currentVersion;
    panelDefaults::MachineHardware hardware_;
};

// ---- default panels ----
namespace panelDefaults {
// The machine as its hardware models describe it: a battery among the power sources, sensors and fans in the
// tables of `sensors` (loaded here if the loading has not finished; none: no sensors or fans).
MachineHardware liveHardware(const std::shared_ptr<SensorManager>& sensors);
// Combined first, then cpuGpu, memory, storage, sensors (only with sensors or fans), network, power; the
// combined panel's widgets link to them.
std::vector<PanelPtr> defaultPanels(const MachineHardware& hardware);
// A new default panel of a themed kind, or an empty custom one; the combined kind logs a warning and gets no links.
PanelPtr defaultItem(PanelItemKind kind, const MachineHardware& hardware);
// The combined panel linking to the panels of the list by kind (a later panel of a kind wins).
PanelPtr defaultCombinedItem(const std::vector<PanelPtr>& panels, const MachineHardware& hardware);
} // namespace panelDefaults

} // namespace mavrel
