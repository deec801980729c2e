#include "mavrel/monitor/panels/MonitorCoordinator.h"

#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"
#include "tolvane/Log.h"

#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>

namespace mavrel {

// ---- editor state ----

PanelEditorState::PanelEditorState(std::shared_ptr<MonitorSettings> model) : model_(std::move(model))
{
    const auto& store = model_->panelStore();
    if (store->panels()->items().empty())
        model_->resetPanels();
    const auto items = store->panels()->items();
    PanelPtr first;
    for (const auto& p : items)
        if (p && store->enabledIds().count(p->id())) {
            first = p;
            break;
        }
    if (!first && !items.empty())
        first = items.front();
    select(first);
}

PanelEditorState::~PanelEditorState() { alive_.reset(); }

void PanelEditorState::select(PanelPtr panel)
{
    if (panel && selection_ && panel->id() == selection_->id() && workingCopy_)
        return;
    sendWillChange();
    selection_ = std::move(panel);
    editorMode_ = false;
    workingCopy_ = selection_ ? selection_->copy() : nullptr;
    // The flags follow edits of the working copy one event-loop turn later, once per burst.
    std::weak_ptr<bool> alive = alive_;
    copyObserver_ = workingCopy_ ? workingCopy_->objectWillChange().sink([this, alive](const tolvane::Unit&) {
        sendWillChange();
        if (recomputeQueued_)
            return;
        recomputeQueued_ = true;
        QTimer::singleShot(0, [this, alive] {
            if (alive.expired())
                return;
            recomputeQueued_ = false;
            recompute();
        });
    })
                               : tolvane::Cancellable();
    recompute();
}

void PanelEditorState::setEditorMode(bool on)
{
    if (on == editorMode_)
        return;
    sendWillChange();
    editorMode_ = on;
}

PanelPtr PanelEditorState::defaultFor(const PanelItem& panel) const
{
    if (panel.kind() == PanelItemKind::combined)
        return panelDefaults::defaultCombinedItem(model_->panelStore()->panels()->items(), model_->hardware());
    return panelDefaults::defaultItem(panel.kind(), model_->hardware());
}

void PanelEditorState::recompute()
{
    bool changed = false;
    bool fromDefault = false;
    if (selection_ && workingCopy_) {
        changed = !workingCopy_->matches(*selection_, false);
        fromDefault = selection_->kind() != PanelItemKind::custom && !selection_->matches(*defaultFor(*selection_), false);
    }
    if (changed == hasChanged_ && fromDefault == hasChangedFromDefault_)
        return;
    sendWillChange();
    hasChanged_ = changed;
    hasChangedFromDefault_ = fromDefault;
}

void PanelEditorState::saveChanges()
{
    if (!selection_ || !workingCopy_)
        return;
    editingWillEnd_.send(true);
    selection_->update(*workingCopy_);
    setEditorMode(false);
    recompute();
}

bool PanelEditorState::isValidName(const QString& name) const
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    if (count < 1 || count > 20)
        return false;
    // Every panel's shown name counts (a built-in panel's is its kind's title); names of panels the list does not
    // hold are free.
    for (const auto& p : model_->panelStore()->panels()->items())
        if (p && p->name() == name)
            return false;
    return true;
}

bool PanelEditorState::rename(const QString& name)
{
    if (!selection_ || !workingCopy_ || !isValidName(name))
        return false;
    workingCopy_->setCustomName(name);
    return true;
}

bool PanelEditorState::createPanel(const QString& name)
{
    if (!isValidName(name))
        return false;
    auto panel = std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, PanelItemKind::custom, name);
    model_->panelStore()->panels()->append(panel);
    select(panel);
    return true;
}

void PanelEditorState::resetToDefault()
{
    if (!selection_ || !workingCopy_)
        return;
    workingCopy_->update(*defaultFor(*selection_));
    recompute();
}

void PanelEditorState::cancelChanges()
{
    editingWillEnd_.send(false);
    if (selection_ && workingCopy_)
        workingCopy_->update(*selection_);
    setEditorMode(false);
    recompute();
}

void PanelEditorState::resetChanges()
{
    if (!hasChanged_ || !selection_ || !workingCopy_)
        return;
    workingCopy_->update(*selection_);
    recompute();
}

void PanelEditorState::deletePanel(const PanelPtr& panel)
{
    if (!panel)
        return;
    const auto& store = model_->panelStore();
    auto items = store->panels()->items();
    const auto it = std::find_if(items.begin(), items.end(), [&](const PanelPtr& p) { return p && p->id() == panel->id(); });
    if (it == items.end() || items.size() < 2)
        return;
    const QUuid id = panel->id();
    for (const auto& p : items)
        for (const auto& [wid, w] : p->widgetStore()->allWidgets())
            if (w->linkedPanel() == id)
                w->setLinkedPanel(std::nullopt);
    auto ids = store->enabledIds();
    ids.erase(id);
    store->setEnabledIds(std::move(ids));
    const size_t index = size_t(it - items.begin());
    items.erase(it);
    store->panels()->setItems(items);
    // The panel before it when it was the last, else the one after it (now at its position).
    select(items[std::min(index, items.size() - 1)]);
}

// ---- coordinator ----

MonitorCoordinator::MonitorCoordinator(MonitorSettingsStore& store, std::shared_ptr<WidgetDataProvider> dataProvider, tolvane::Scheduler& scheduler)
    : store_(store), dataProvider_(std::move(dataProvider)), scheduler_(scheduler)
{
    const auto stored = store_.read(monitorKeys::monitorSettings);
    DecodeReport report;
    bool usable = false;
    auto model = MonitorSettings::decodeText(stored.value_or(QByteArray()), store_.hardware(), &report, &usable);
    // Nothing the user stored is overwritten without a copy: text that fell back (wholly or in part) is kept
    // beside the setting before anything is written over it.
    if (stored && !stored->isEmpty() && (!usable || report.lossy())) {
        const auto file = store_.backup(monitorKeys::monitorSettings, *stored);
        logError(QStringLiteral("The stored monitor model could not be read in full; a copy is kept in %1.").arg(file.value_or(QStringLiteral("(none)"))));
    }
    if (usable && model->version() != MonitorSettings::currentVersion) {
        if (model->needsMigration()) {
            logInfo(QStringLiteral("Migrating Monitor model version."));
            if (model->migrate(MonitorSettings::currentVersion))
                monitorKeys::writeModel(store_, *model);
        } else {
            logInfo(QStringLiteral("Keeping the monitor model of the later version %1 as it is.").arg(model->version()));
        }
    }
    editorState_ = std::make_unique<PanelEditorState>(model);

    // The switches and the panel list deliver their current value on subscription: each source's first value is
    // dropped, so an edit made in the first tenth of a second still gets stored.
    const auto& m = editorState_->model();
    using U = tolvane::Unit;
    auto changes = tolvane::merge<U>({m->panelStyle()->objectWillChange().publisher(), m->statusStyle()->objectWillChange().publisher(),
                                      m->panelStore()->enabledIdsPublisher().dropFirst().map([](const std::set<QUuid>&) { return U{}; }),
                                      m->panelStore()->panelsPublisher().dropFirst().map([](const std::vector<PanelPtr>&) { return U{}; })});
    std::weak_ptr<bool> alive = alive_;
    cancellables_.push_back(changes.debounce(0.1, scheduler_).sink([this, alive](const U&) {
        if (alive.expired())
            return;
        logInfo(QStringLiteral("Monitor Coordinator changed"));
        scheduler_.schedule(0, [this, alive] {
            if (alive.expired())
                return;
            if (write())
                logInfo(QStringLiteral("Saved Monitor model due to editing."));
        });
    }));
}

MonitorCoordinator::~MonitorCoordinator() { alive_.reset(); }

bool MonitorCoordinator::hasUnsavedChanges() const { return unsaved_ || store_.isPending(monitorKeys::monitorSettings); }

bool MonitorCoordinator::write()
{
    if (monitorKeys::writeModel(store_, *editorState_->model())) {
        unsaved_ = false;
        return true;
    }
    // The model stays as edited and unsaved; it is written again a while later (and with every later save).
    logError(QStringLiteral("Could not save the Monitor model; trying again in %1 seconds.").arg(retryDelaySeconds));
    unsaved_ = true;
    if (!retryPending_) {
        retryPending_ = true;
        std::weak_ptr<bool> alive = alive_;
        scheduler_.schedule(retryDelaySeconds, [this, alive] {
            if (alive.expired())
                return;
            retryPending_ = false;
            if (unsaved_ && write())
                logInfo(QStringLiteral("Saved Monitor model after an earlier failure."));
        });
    }
    return false;
}

void MonitorCoordinator::saveChanges()
{
    editorState_->saveChanges();
    if (write())
        logInfo(QStringLiteral("Saved Monitor model due to save action."));
}

bool MonitorCoordinator::rename(const QString& name)
{
    if (!editorState_->rename(name))
        return false;
    saveChanges();
    return true;
}

void MonitorCoordinator::resetToDefault()
{
    editorState_->resetToDefault();
    saveChanges();
}

} // namespace mavrel
