#pragma once
// A panel: a named set of widgets shown in two places, its status widgets in a status item and its panel widgets
// in the panel window that opens from it.
#include "mavrel/monitor/data/Widget.h"
#include "mavrel/support/Observable.h"

#include <QUuid>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace mavrel {

enum class PanelItemKind { cpuGpu, memory, storage, network, sensors, power, combined, custom };

namespace panelItemKind {
const std::array<PanelItemKind, 8>& allCases();
QString rawValue(PanelItemKind k);
std::optional<PanelItemKind> fromRawValue(const QString& raw); // exact, case-sensitive
QString localizedTitle(PanelItemKind k);
QString symbol(PanelItemKind k);
} // namespace panelItemKind

using WidgetArray = ObservableArray<BaseWidget>;

// The two ordered widget lists of a panel, with every widget indexed by id.
class WidgetStore : public ObservableObject {
public:
    WidgetStore(std::vector<WidgetPtr> panelWidgets, std::vector<WidgetPtr> statusWidgets);
    ~WidgetStore() override;

    const std::shared_ptr<WidgetArray>& panelWidgets() const { return panelWidgets_; }
    const std::shared_ptr<WidgetArray>& statusWidgets() const { return statusWidgets_; }
    const std::shared_ptr<WidgetArray>& widgets(WidgetContext context) const;
    // By id; a status widget wins over a panel widget with the same id.
    const std::map<QUuid, WidgetPtr>& allWidgets() const { return allWidgets_; }

    // The panels the panel widgets link to.
    std::set<QUuid> linkedPanelIds() const;
    std::set<WidgetStatistic> statistics(WidgetContext context) const;
    // Offers each list's context to its widgets.
    void updateContexts();
    // Takes over the other store's widgets, keeping the objects of widgets present on both sides.
    void update(const WidgetStore& other);
    std::shared_ptr<WidgetStore> copy() const;
    static std::vector<WidgetPtr> merge(const std::vector<WidgetPtr>& current, const std::vector<WidgetPtr>& incoming);

    // {"panelWidgets": […], "statusWidgets": […]}: elements that could not be read are written back as stored.
    tolvane::Json encode() const;
    // Throws CodingError when a list is missing or not an array; unreadable elements are kept aside.
    static std::shared_ptr<WidgetStore> decode(const tolvane::Json& j);
    // Elements kept as stored because they could not be read (a widget kind of a later version, damage).
    size_t unreadableCount() const { return panelKept_.unreadable.size() + statusKept_.unreadable.size(); }
    tolvane::Json unknownMembers = tolvane::Json::object();

private:
    void observeWidgets();
    static tolvane::Json encodeList(const WidgetArray& list, const WidgetList& kept);

    std::shared_ptr<WidgetArray> panelWidgets_;
    std::shared_ptr<WidgetArray> statusWidgets_;
    std::map<QUuid, WidgetPtr> allWidgets_;
    // What was read, so that stored elements that were not understood go back unchanged.
    WidgetList panelKept_;
    WidgetList statusKept_;
    tolvane::CancellableBag cancellables_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PanelItem : public ObservableObject {
public:
    PanelItem(QUuid id, std::vector<WidgetPtr> panelWidgets, std::vector<WidgetPtr> statusWidgets, PanelItemKind kind, QString customName = {});

    const QUuid& id() const { return id_; }
    PanelItemKind kind() const { return kind_; }
    const QString& customName() const { return customName_; }
    void setCustomName(QString name);
    // The custom name of a custom panel, the kind's title otherwise.
    QString name() const;
    const std::shared_ptr<WidgetStore>& widgetStore() const { return widgetStore_; }

    // Same id, kind and name; new widget objects with the same ids.
    std::shared_ptr<PanelItem> copy() const;
    void update(const PanelItem& other);
    // Names, kinds and both lists position by position (widget ids not compared); with includingId the panel ids too.
    bool matches(const PanelItem& other, bool includingId) const;

    tolvane::Json unknownMembers = tolvane::Json::object();
    tolvane::Json encode() const;
    static std::shared_ptr<PanelItem> decode(const tolvane::Json& j);

private:
    std::shared_ptr<WidgetStore> widgetStore_;
    QString customName_;
    QUuid id_;
    PanelItemKind kind_;
    tolvane::CancellableBag cancellables_;
};

using PanelPtr = std::shared_ptr<PanelItem>;

} // namespace mavrel
