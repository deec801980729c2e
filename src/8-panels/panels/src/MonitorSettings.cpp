/*
 * Holds the panel list, the set of enabled panel ids and the two styles of a monitor, and turns
 * them into JSON and back. PanelStore derives from the list and the ids which panels are shown and
 * which statistics they need; an enabled combined panel changes both answers. Reading is tolerant
 * in layers: an unreadable panel is carried along as raw JSON, an unreadable part of the model
 * falls back to its default, and text that fails as a whole yields a default model. Members that
 * decoding does not know are kept and written back by encode. A DecodeReport tells the caller how
 * much was replaced or left unread.
 */
#include "mavrel/monitor/panels/MonitorSettings.h"

#include "Coding.h"
#include "tolvane/Log.h"

#include <algorithm>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
using namespace panels;

// ---- panel store ----

PanelStore::PanelStore(std::vector<PanelPtr> panels) : panels_(PanelArray::create(std::move(panels)))
{
    // A store built from a plain list starts with all its panels enabled. decode() overwrites this
    // set with the stored ids afterwards.
    for (const auto& p : panels_->items())
        enabledIds_.insert(p->id());
    auto subject = enabledIdsSubject_;
    const PanelStore* self = this;
    // A new subscriber is attached first and then handed the current ids, so it need not wait for
    // the next setEnabledIds() to learn the state. The closure reads through the raw self pointer,
    // so subscribing requires that the store is still alive and at the same address.
    enabledIdsPublisher_ = tolvane::Publisher<std::set<QUuid>>([subject, self](tolvane::Publisher<std::set<QUuid>>::Receiver r) {
        auto c = subject.sink(r);
        r(self->enabledIds_);
        return c;
    });
    // A replaced list is a change of the store; a change inside one panel is not.
    panelObserver_ = panels_->itemsPublisher().sink([self](const std::vector<PanelPtr>&) { self->sendWillChange(); });
}

PanelStore::~PanelStore() = default;

void PanelStore::setEnabledIds(std::set<QUuid> ids)
{
    // The will-change signal goes out while enabledIds_ still holds the old set; the subject sends
    // after the assignment, so its receivers find the store already updated. Swapping these steps
    // would show observers the wrong state.
    sendWillChange();
    enabledIds_ = std::move(ids);
    enabledIdsSubject_.send(enabledIds_);
}

tolvane::Publisher<std::vector<PanelPtr>> PanelStore::panelsPublisher() const
{
    // The closure owns a share of the panel array rather than pointing at the store, so this
    // publisher keeps working after the store is gone. As with the enabled ids, a subscriber gets
    // the current list right after it is attached.
    auto array = panels_;
    return tolvane::Publisher<std::vector<PanelPtr>>([array](tolvane::Publisher<std::vector<PanelPtr>>::Receiver r) {
        auto c = array->itemsPublisher().sink(r);
        r(array->items());
        return c;
    });
}

// Finds the first panel of the combined kind and remembers it, so later calls skip the search. A
// miss is not remembered: the result is then null and the next call looks through the list again.
// Callers must allow for null.
const PanelPtr& PanelStore::combinedPanel() const
{
    if (!combinedPanel_) {
        for (const auto& p : panels_->items())
            if (p->kind() == PanelItemKind::combined) {
                combinedPanel_ = p;
                break;
            }
    }
    return combinedPanel_;
}

// Combined mode needs both a combined panel in the list and its id among the enabled ones. Callers
// rely on true here to dereference combinedPanel() without a check of their own.
bool PanelStore::isCombinedMode() const
{
    const auto& c = combinedPanel();
    return c && enabledIds_.count(c->id());
}

// Outside combined mode this is the list in its own order, cut down to enabled ids; an enabled id
// without a panel has no effect. In combined mode the combined panel comes first, and another
// panel follows only if it is enabled and a widget of the combined panel links to it. With
// combined, memory and storage enabled and a link to memory alone, the result is combined, memory.
std::vector<PanelPtr> PanelStore::enabledPanels() const
{
    std::vector<PanelPtr> out;
    if (isCombinedMode()) {
        const auto linked = combinedPanel()->widgetStore()->linkedPanelIds();
        out.push_back(combinedPanel());
        for (const auto& p : panels_->items())
            if (p != combinedPanel() && enabledIds_.count(p->id()) && linked.count(p->id()))
                out.push_back(p);
        return out;
    }
    for (const auto& p : panels_->items())
        if (enabledIds_.count(p->id()))
            out.push_back(p);
    return out;
}

// Joins what the status widgets need with what the panel widgets of the shown panels need. Because
// it goes through enabledPanels(), an enabled panel that nothing links to adds no statistics in
// combined mode.
std::set<WidgetStatistic> PanelStore::trackedStatistics() const
{
    std::set<WidgetStatistic> s = statusStatistics();
    for (const auto& p : enabledPanels()) {
        const auto part = p->widgetStore()->statistics(WidgetContext::panel);
        s.insert(part.begin(), part.end());
    }
    return s;
}

std::set<WidgetStatistic> PanelStore::statusStatistics() const
{
    // In combined mode the status part comes from the combined panel alone; the status widgets of
    // linked panels are not counted, though their panel widgets still are in trackedStatistics().
    if (isCombinedMode())
        return combinedPanel()->widgetStore()->statistics(WidgetContext::status);
    std::set<WidgetStatistic> s;
    for (const auto& p : enabledPanels()) {
        const auto part = p->widgetStore()->statistics(WidgetContext::status);
        s.insert(part.begin(), part.end());
    }
    return s;
}

PanelPtr PanelStore::panel(const QUuid& id) const
{
    for (const auto& p : panels_->items())
        if (p->id() == id)
            return p;
    return nullptr;
}

// Takes a widget id, not a panel id. The first panel that holds the widget settles the answer, and
// null covers three cases: no panel has the widget, the widget has no link, or the link names a
// panel that is not in this store.
PanelPtr PanelStore::linkedPanel(const QUuid& widgetId) const
{
    for (const auto& p : panels_->items()) {
        const auto& all = p->widgetStore()->allWidgets();
        const auto it = all.find(widgetId);
        if (it == all.end())
            continue;
        if (!it->second->linkedPanel())
            return nullptr;
        return panel(*it->second->linkedPanel());
    }
    return nullptr;
}

Json PanelStore::encode() const
{
    // Starting from the unknown members and then setting the known keys makes the known values win
    // should a name occur in both.
    Json j = withUnknown(unknownMembers);
    Json ids = Json::array();
    std::vector<QString> texts;
    for (const auto& id : enabledIds_)
        texts.push_back(BaseWidget::uuidText(id));
    // Sorting by text makes the output independent of how QUuid orders its values, so equal sets
    // are written alike.
    std::sort(texts.begin(), texts.end());
    for (const auto& t : texts)
        ids.push_back(t.toStdString());
    j["enabledIds"] = ids;
    Json list = Json::array();
    for (const auto& p : panels_->items())
        list.push_back(p->encode());
    // Positions refer to the full list and are stored in ascending order, so inserting front to
    // back restores each place. For a stored list A, X, B, Y with X and Y unreadable, the entries
    // are 1 and 3: A, B becomes A, X, B and then A, X, B, Y. If the list has since become shorter,
    // min() puts the element at the end instead of past it.
    for (const auto& [position, element] : unreadablePanels_)
        list.insert(list.begin() + std::ptrdiff_t(std::min(position, list.size())), element);
    j["panels"] = list;
    return j;
}

// Throws when "panels" or "enabledIds" is absent or no array, or when an id cannot be parsed;
// MonitorSettings::decode() then takes the default panels. A failure inside a single panel does
// not throw but is recorded with its index.
std::shared_ptr<PanelStore> PanelStore::decode(const Json& j, const panelDefaults::MachineHardware& hardware)
{
    const Json& list = tolvane::coding::require(j, "panels");
    if (!list.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"panels\"");
    const Json& ids = tolvane::coding::require(j, "enabledIds");
    if (!ids.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"enabledIds\"");
    std::set<QUuid> enabled;
    for (const auto& id : ids)
        enabled.insert(BaseWidget::parseUuid(id, "enabledIds"));

    std::vector<PanelPtr> panels;
    std::vector<std::pair<size_t, Json>> unreadable;
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            panels.push_back(PanelItem::decode(list[i]));
        } catch (const std::exception& error) {
            // A panel of a later version or a damaged one: kept as stored and written back in its place.
            logWarn(QStringLiteral("Keeping unreadable panel %1 as stored: %2.").arg(i).arg(QString::fromUtf8(error.what())));
            unreadable.emplace_back(i, list[i]);
        }
    }
    // The runtime needs a combined panel; a list without one gets a fresh one in front, linking by kind.
    const bool hasCombined = std::any_of(panels.begin(), panels.end(), [](const PanelPtr& p) { return p->kind() == PanelItemKind::combined; });
    if (!hasCombined) {
        logWarn(QStringLiteral("The stored panel list holds no combined panel; adding the default one."));
        panels.insert(panels.begin(), panelDefaults::defaultCombinedItem(panels, hardware));
        // The added panel moves the others back by one, so the remembered positions must move too:
        // an unreadable element at 2 now belongs at 3.
        for (auto& entry : unreadable)
            ++entry.first;
    }
    auto store = std::make_shared<PanelStore>(std::move(panels));
    // Replaces the set the constructor filled, without sending a change, as nobody can have
    // subscribed yet. A combined panel added above has a fresh id that is not among the stored
    // ones, so adding it does not switch combined mode on.
    store->enabledIds_ = std::move(enabled);
    store->unreadablePanels_ = std::move(unreadable);
    store->unknownMembers = extraMembers(j, {"panels", "enabledIds"});
    return store;
}

// ---- monitor settings ----

MonitorSettings::MonitorSettings(const panelDefaults::MachineHardware& hardware)
    : MonitorSettings(std::make_shared<PanelStore>(panelDefaults::defaultPanels(hardware)), std::make_shared<PanelStyle>(), std::make_shared<StatusStyle>(),
                      currentVersion, hardware)
{
}

MonitorSettings::MonitorSettings(std::shared_ptr<PanelStore> store, std::shared_ptr<PanelStyle> panelStyle, std::shared_ptr<StatusStyle> statusStyle,
                                 int version, const panelDefaults::MachineHardware& hardware)
    : panelStore_(std::move(store)), panelStyle_(std::move(panelStyle)), statusStyle_(std::move(statusStyle)), version_(version), hardware_(hardware)
{
}

// Accepts only currentVersion as target. A model of an older version gets the default panels in
// place of its own, while its styles stay; one that is already current or newer is left as it is
// and true is returned.
bool MonitorSettings::migrate(int target)
{
    if (target != currentVersion) {
        logWarn(QStringLiteral("Cannot migrate the monitor model to version %1: this program writes version %2.").arg(target).arg(currentVersion));
        return false;
    }
    if (version_ < currentVersion) {
        resetPanels();
        version_ = target;
    }
    return true;
}

void MonitorSettings::resetPanels()
{
    // The ids must be collected before the list is moved into the store. The existing store object
    // is refilled rather than replaced, so subscriptions to it go on.
    auto panels = panelDefaults::defaultPanels(hardware_);
    std::set<QUuid> ids;
    for (const auto& p : panels)
        ids.insert(p->id());
    panelStore_->panels()->setItems(std::move(panels));
    panelStore_->setEnabledIds(std::move(ids));
}

Json MonitorSettings::encode() const
{
    Json j = withUnknown(unknownMembers);
    j["version"] = version_;
    j["panelStore"] = panelStore_->encode();
    j["panelStyle"] = panelStyle_->encode();
    j["statusStyle"] = statusStyle_->encode();
    return j;
}

// Throws only when the record is not an object or its version is missing or no integer; a bad
// style or panel store is replaced by its default. The report flags such a part only if its key
// was present, so a missing "panelStyle" gives the default without panelStyleReplaced being set.
std::shared_ptr<MonitorSettings> MonitorSettings::decode(const Json& j, const panelDefaults::MachineHardware& hardware, DecodeReport* report)
{
    DecodeReport local;
    DecodeReport& r = report ? *report : local;
    r = {};
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode a keyed record for the monitor model");

    std::shared_ptr<PanelStyle> panelStyle;
    try {
        panelStyle = PanelStyle::decode(tolvane::coding::require(j, "panelStyle"));
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("Using the default panel style: %1.").arg(QString::fromUtf8(error.what())));
        panelStyle = std::make_shared<PanelStyle>();
        r.panelStyleReplaced = j.contains("panelStyle");
    }
    std::shared_ptr<StatusStyle> statusStyle;
    try {
        statusStyle = StatusStyle::decode(tolvane::coding::require(j, "statusStyle"));
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("Using the default status style: %1.").arg(QString::fromUtf8(error.what())));
        statusStyle = std::make_shared<StatusStyle>();
        r.statusStyleReplaced = j.contains("statusStyle");
    }
    const Json& version = tolvane::coding::require(j, "version");
    if (!version.is_number_integer())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Int for key \"version\"");
    std::shared_ptr<PanelStore> store;
    try {
        store = PanelStore::decode(tolvane::coding::require(j, "panelStore"), hardware);
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("Using the default panels: %1.").arg(QString::fromUtf8(error.what())));
        store = std::make_shared<PanelStore>(panelDefaults::defaultPanels(hardware));
        r.panelStoreReplaced = j.contains("panelStore");
    }
    // Counts whole panels kept as raw JSON plus the unreadable elements each readable panel
    // reports for its widgets. It reads the store before that is moved into the settings.
    r.unreadableElements = store->unreadablePanels().size();
    for (const auto& p : store->panels()->items())
        r.unreadableElements += p->widgetStore()->unreadableCount();
    const int64_t v = version.get<int64_t>();
    // Clamping before the narrowing cast keeps a large version large: 5000000000 becomes
    // 2147483647 and still counts as newer, where a plain cast could turn it into an older one and
    // make migrate() reset the panels.
    const int clamped = int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    auto settings = std::make_shared<MonitorSettings>(std::move(store), std::move(panelStyle), std::move(statusStyle), clamped, hardware);
    settings->unknownMembers = extraMembers(j, {"version", "panelStore", "panelStyle", "statusStyle"});
    return settings;
}

QByteArray MonitorSettings::encodeText() const
{
    const std::string text = tolvane::encodeJsonText(encode());
    return QByteArray::fromStdString(text);
}

// Does not throw for unreadable text and does not return null on those paths. The usable flag
// turns true only after a complete decode, so a caller can tell a stored model from defaults given
// for empty or broken text.
std::shared_ptr<MonitorSettings> MonitorSettings::decodeText(const QByteArray& text, const panelDefaults::MachineHardware& hardware, DecodeReport* report,
                                                             bool* usable)
{
    if (usable)
        *usable = false;
    if (report)
        *report = {};
    if (text.isEmpty())
        return std::make_shared<MonitorSettings>(hardware);
    try {
        const Json j = Json::parse(text.toStdString());
        auto m = decode(j, hardware, report);
        if (usable)
            *usable = true;
        return m;
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("The stored monitor model cannot be read: %1.").arg(QString::fromUtf8(error.what())));
        return std::make_shared<MonitorSettings>(hardware);
    }
}

} // namespace mavrel
