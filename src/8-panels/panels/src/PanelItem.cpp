/*
 * Keeps a panel's widgets in two lists, one for the panel context and one for the status context,
 * and stores them as JSON with the panel's id, kind and custom name. A PanelItem holds one
 * WidgetStore, and change announcements climb from the lists to the store and on to the item.
 * copy() duplicates the widgets, while update() merges another item's lists into the existing ones
 * and keeps the widget objects that survive. Decoding sets aside unreadable elements and unknown
 * members so that encoding can write them back.
 */
#include "mavrel/monitor/panels/PanelItem.h"

#include "Coding.h"
#include "mavrel/strings/Localized.h"

#include <algorithm>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
using namespace panels;

namespace panelItemKind {

const std::array<PanelItemKind, 8>& allCases()
{
    using K = PanelItemKind;
    static const std::array<K, 8> all{K::cpuGpu, K::memory, K::storage, K::network, K::sensors, K::power, K::combined, K::custom};
    return all;
}

// The array is indexed by the enum's integer value, so its order has to follow the declaration of
// PanelItemKind. PanelItem::encode stores these strings under "kind", so renaming one makes data
// already stored with the old name unrecognisable.
QString rawValue(PanelItemKind k)
{
    static const char* names[] = {"cpuGpu", "memory", "storage", "network", "sensors", "power", "combined", "custom"};
    return QString::fromLatin1(names[static_cast<int>(k)]);
}

std::optional<PanelItemKind> fromRawValue(const QString& raw)
{
    // Searches through allCases(), so a kind left out of that array could be written but not read
    // back.
    return caseWithRawValue(allCases(), rawValue, raw);
}

QString localizedTitle(PanelItemKind k)
{
    // There is no default branch; a value outside the enum falls through to the empty string
    // below. PanelItem::name() bypasses this title for custom and uses the item's own name.
    switch (k) {
    case PanelItemKind::cpuGpu: return QStringLiteral("CPU & GPU");
    case PanelItemKind::memory: return Localized::panelStatisticMemory();
    case PanelItemKind::storage: return Localized::panelTitleOptionStorage();
    case PanelItemKind::network: return Localized::panelTitleOptionNetwork();
    case PanelItemKind::sensors: return Localized::panelTitleOptionSensors();
    case PanelItemKind::power: return QStringLiteral("Power");
    case PanelItemKind::combined: return QStringLiteral("Combined");
    case PanelItemKind::custom: return Localized::panelTitleOptionCustom();
    }
    return {};
}

QString symbol(PanelItemKind k)
{
    // Indexed by the enum's integer value like rawValue(), so a new kind needs its entry at the
    // same position in both arrays.
    static const char* symbols[] = {"squareshape.dashed.squareshape", "memorychip", "externaldrive", "antenna.radiowaves.left.and.right",
                                    "thermometer", "bolt.circle", "rectangle.split.2x1", "rectangle.portrait"};
    return QString::fromLatin1(symbols[static_cast<int>(k)]);
}

} // namespace panelItemKind

// ---- widget store ----

WidgetStore::WidgetStore(std::vector<WidgetPtr> panelWidgets, std::vector<WidgetPtr> statusWidgets)
    : panelWidgets_(WidgetArray::create(std::move(panelWidgets))), statusWidgets_(WidgetArray::create(std::move(statusWidgets)))
{
    // Contexts are applied before the store subscribes to its lists, so nothing this step
    // announces is forwarded by the store.
    updateContexts();
    observeWidgets();
}

WidgetStore::~WidgetStore() { *alive_ = false; }

const std::shared_ptr<WidgetArray>& WidgetStore::widgets(WidgetContext context) const
{
    return context == WidgetContext::panel ? panelWidgets_ : statusWidgets_;
}

std::set<QUuid> WidgetStore::linkedPanelIds() const
{
    // Only the panel list is searched for links. The set collapses duplicates: two widgets linked
    // to the same panel yield one id.
    std::set<QUuid> ids;
    for (const auto& w : panelWidgets_->items())
        if (w && w->linkedPanel())
            ids.insert(*w->linkedPanel());
    return ids;
}

std::set<WidgetStatistic> WidgetStore::statistics(WidgetContext context) const
{
    // Takes just the keys of each widget's statistics and drops the indexes, so a statistic used
    // by several widgets appears once.
    std::set<WidgetStatistic> out;
    for (const auto& w : widgets(context)->items())
        if (w)
            for (const auto& [statistic, indexes] : w->statistics().entries)
                out.insert(statistic);
    return out;
}

// The list a widget sits in decides its context. update() runs this again because merging can
// bring fresh copies into either list.
void WidgetStore::updateContexts()
{
    for (const auto& w : panelWidgets_->items())
        if (w)
            w->apply(WidgetContext::panel);
    for (const auto& w : statusWidgets_->items())
        if (w)
            w->apply(WidgetContext::status);
}

void WidgetStore::observeWidgets()
{
    cancellables_.clear();
    const ObservableObject* self = this;
    cancellables_.push_back(panelWidgets_->objectWillChange().sink([self](const tolvane::Unit&) { self->sendWillChange(); }));
    cancellables_.push_back(statusWidgets_->objectWillChange().sink([self](const tolvane::Unit&) { self->sendWillChange(); }));
    // The index follows replacements of either list: both lists as they will be once the replacement is stored.
    std::weak_ptr<bool> alive = alive_;
    // A null argument means "read the stored list". When the status list is replaced, for example,
    // the panel half comes from panelWidgets_ and the status half from the items passed in. The
    // status half is written last, so it wins if an id occurs in both lists.
    auto rebuild = [this, alive](const std::vector<WidgetPtr>* panel, const std::vector<WidgetPtr>* status) {
        if (alive.expired())
            return;
        allWidgets_.clear();
        for (const auto& w : panel ? *panel : panelWidgets_->items())
            if (w)
                allWidgets_[w->id()] = w;
        for (const auto& w : status ? *status : statusWidgets_->items())
            if (w)
                allWidgets_[w->id()] = w;
    };
    rebuild(nullptr, nullptr);
    cancellables_.push_back(panelWidgets_->itemsPublisher().sink([rebuild](const std::vector<WidgetPtr>& items) { rebuild(&items, nullptr); }));
    cancellables_.push_back(statusWidgets_->itemsPublisher().sink([rebuild](const std::vector<WidgetPtr>& items) { rebuild(nullptr, &items); }));
}

// The incoming list decides which widgets remain, their state and their order, while the current
// list supplies the objects. With current [A, B, C] and incoming [C, A], B is dropped, A and C are
// reset from their counterparts, and the sort returns [C, A]. Neither list may hold a null entry,
// as every id is read directly.
std::vector<WidgetPtr> WidgetStore::merge(const std::vector<WidgetPtr>& current, const std::vector<WidgetPtr>& incoming)
{
    std::set<QUuid> incomingIds;
    for (const auto& w : incoming)
        incomingIds.insert(w->id());
    std::set<QUuid> currentIds;
    std::vector<WidgetPtr> result;
    for (const auto& w : current) {
        currentIds.insert(w->id());
        if (incomingIds.count(w->id()))
            result.push_back(w);
    }
    // Resetting the existing object instead of swapping in the incoming one keeps pointers held
    // elsewhere attached to the widget in the list.
    for (const auto& w : result) {
        const auto it = std::find_if(incoming.begin(), incoming.end(), [&](const WidgetPtr& n) { return n->id() == w->id(); });
        if (it != incoming.end())
            w->reset(**it);
    }
    // Widgets new to this list are copied, so the two stores do not end up sharing an object.
    for (const auto& n : incoming)
        if (!currentIds.count(n->id()))
            result.push_back(n->copy(false));
    auto position = [&](const WidgetPtr& w) -> size_t {
        const auto it = std::find_if(incoming.begin(), incoming.end(), [&](const WidgetPtr& n) { return n->id() == w->id(); });
        return it == incoming.end() ? 0 : size_t(it - incoming.begin());
    };
    std::stable_sort(result.begin(), result.end(), [&](const WidgetPtr& a, const WidgetPtr& b) { return position(a) < position(b); });
    return result;
}

// Fills the existing WidgetArray objects rather than replacing them, so the subscriptions made in
// observeWidgets() stay attached to the right lists.
void WidgetStore::update(const WidgetStore& other)
{
    panelWidgets_->setItems(merge(panelWidgets_->items(), other.panelWidgets_->items()));
    statusWidgets_->setItems(merge(statusWidgets_->items(), other.statusWidgets_->items()));
    updateContexts();
}

std::shared_ptr<WidgetStore> WidgetStore::copy() const
{
    std::vector<WidgetPtr> panel, status;
    for (const auto& w : panelWidgets_->items())
        panel.push_back(w->copy(false));
    for (const auto& w : statusWidgets_->items())
        status.push_back(w->copy(false));
    auto s = std::make_shared<WidgetStore>(std::move(panel), std::move(status));
    // Only the unreadable elements are carried over. The kept widgets would be useless here,
    // because encodeList() finds them by pointer and the copies are different objects.
    s->panelKept_.unreadable = panelKept_.unreadable;
    s->statusKept_.unreadable = statusKept_.unreadable;
    s->unknownMembers = unknownMembers;
    return s;
}

Json WidgetStore::encodeList(const WidgetArray& list, const WidgetList& kept)
{
    WidgetList out;
    out.unreadable = kept.unreadable;
    for (const auto& w : list.items()) {
        // A widget read from an element that did not decode keeps its stored element until it changes.
        const auto it = std::find_if(kept.widgets.begin(), kept.widgets.end(), [&](const AnyWidget& a) { return a.widget() == w; });
        out.widgets.push_back(it != kept.widgets.end() ? *it : AnyWidget(w));
    }
    return out.encode();
}

Json WidgetStore::encode() const
{
    // Starts from the members decode() did not know and then assigns both lists, so the known keys
    // win over an equal name.
    Json j = withUnknown(unknownMembers);
    j["panelWidgets"] = encodeList(*panelWidgets_, panelKept_);
    j["statusWidgets"] = encodeList(*statusWidgets_, statusKept_);
    return j;
}

std::shared_ptr<WidgetStore> WidgetStore::decode(const Json& j)
{
    WidgetList panel = WidgetList::decode(tolvane::coding::require(j, "panelWidgets"));
    WidgetList status = WidgetList::decode(tolvane::coding::require(j, "statusWidgets"));
    std::vector<WidgetPtr> p, s;
    // The pointers are taken out before the lists are moved into panelKept_ and statusKept_. Store
    // and kept lists then refer to the same widgets, which the pointer comparison in encodeList()
    // depends on.
    for (const auto& a : panel.widgets)
        p.push_back(a.widget());
    for (const auto& a : status.widgets)
        s.push_back(a.widget());
    auto store = std::make_shared<WidgetStore>(std::move(p), std::move(s));
    store->panelKept_ = std::move(panel);
    store->statusKept_ = std::move(status);
    store->unknownMembers = extraMembers(j, {"panelWidgets", "statusWidgets"});
    return store;
}

// ---- panel item ----

PanelItem::PanelItem(QUuid id, std::vector<WidgetPtr> panelWidgets, std::vector<WidgetPtr> statusWidgets, PanelItemKind kind, QString customName)
    : widgetStore_(std::make_shared<WidgetStore>(std::move(panelWidgets), std::move(statusWidgets))), customName_(std::move(customName)), id_(id),
      kind_(kind)
{
    const ObservableObject* self = this;
    cancellables_.push_back(widgetStore_->objectWillChange().sink([self](const tolvane::Unit&) { self->sendWillChange(); }));
}

void PanelItem::setCustomName(QString name)
{
    // Announces before the name changes, so an observer that reads it at once still sees the old
    // one. Setting an equal name announces as well.
    sendWillChange();
    customName_ = std::move(name);
}

QString PanelItem::name() const { return kind_ == PanelItemKind::custom ? customName_ : panelItemKind::localizedTitle(kind_); }

std::shared_ptr<PanelItem> PanelItem::copy() const
{
    auto p = std::make_shared<PanelItem>(id_, std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, kind_, customName_);
    // The constructor subscribed to the empty store it made itself. After the swap that
    // subscription is dropped and a new one made, otherwise changes in the copied store would not
    // reach the copy's observers.
    p->widgetStore_ = widgetStore_->copy();
    p->cancellables_.clear();
    const ObservableObject* self = p.get();
    p->cancellables_.push_back(p->widgetStore_->objectWillChange().sink([self](const tolvane::Unit&) { self->sendWillChange(); }));
    p->unknownMembers = unknownMembers;
    return p;
}

// Takes over the name and the widgets; the id, the kind and the unknown members stay as they are.
void PanelItem::update(const PanelItem& other)
{
    setCustomName(other.customName_);
    widgetStore_->update(*other.widgetStore_);
}

// Compares by position, so [A, B] does not match [B, A]. With includingId false, items with
// different ids can still match. Unknown members and unreadable elements play no part.
bool PanelItem::matches(const PanelItem& other, bool includingId) const
{
    if (customName_ != other.customName_ || kind_ != other.kind_)
        return false;
    if (includingId && id_ != other.id_)
        return false;
    for (auto context : {WidgetContext::panel, WidgetContext::status}) {
        const auto& mine = widgetStore_->widgets(context)->items();
        const auto& theirs = other.widgetStore_->widgets(context)->items();
        if (mine.size() != theirs.size())
            return false;
        for (size_t i = 0; i < mine.size(); ++i)
            if (!mine[i]->matches(*theirs[i], includingId))
                return false;
    }
    return true;
}

Json PanelItem::encode() const
{
    Json j = withUnknown(unknownMembers);
    j["id"] = BaseWidget::uuidText(id_).toStdString();
    j["kind"] = raw(panelItemKind::rawValue(kind_));
    j["customName"] = customName_.toStdString();
    j["widgetStore"] = widgetStore_->encode();
    return j;
}

std::shared_ptr<PanelItem> PanelItem::decode(const Json& j)
{
    const QUuid id = BaseWidget::parseUuid(tolvane::coding::require(j, "id"), "id");
    const PanelItemKind kind = decodeRaw<PanelItemKind>(j, "kind", panelItemKind::fromRawValue);
    const Json& name = tolvane::coding::require(j, "customName");
    if (!name.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode String for key \"customName\"");
    auto store = WidgetStore::decode(tolvane::coding::require(j, "widgetStore"));
    // Built with empty lists and then given the decoded store, because a store built from the bare
    // widgets would lose the kept elements and unknown members. The subscription has to move along
    // with it, as in copy().
    auto p = std::make_shared<PanelItem>(id, std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, kind, QString::fromStdString(name.get<std::string>()));
    p->widgetStore_ = std::move(store);
    p->cancellables_.clear();
    const ObservableObject* self = p.get();
    p->cancellables_.push_back(p->widgetStore_->objectWillChange().sink([self](const tolvane::Unit&) { self->sendWillChange(); }));
    p->unknownMembers = extraMembers(j, {"id", "kind", "customName", "widgetStore"});
    return p;
}

} // namespace mavrel
