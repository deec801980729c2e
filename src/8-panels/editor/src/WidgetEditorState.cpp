/*
 * Keeps one WidgetBuilder in step with the state's working copy: created when a copy appears,
 * pointed at another copy when it changes, dropped when there is none. Select, save, cancel,
 * create and delete follow the state directly, because the observer catches up only on a later
 * turn of the event loop.
 */
#include "mavrel/monitor/editor/WidgetEditorState.h"

#include "mavrel/support/Appearance.h"
#include "tolvane/Log.h"


namespace mavrel {

WidgetEditorState::WidgetEditorState(MonitorCoordinator& coordinator) : coordinator_(coordinator)
{
    followState();
    // The queued call can outlive this object. The weak token is checked before this is touched,
    // and the destructor expires it.
    std::weak_ptr<bool> alive = alive_;
    stateObserver_ = state().objectWillChange().sink([this, alive](const tolvane::Unit&) {
        // The state announces before it changes: follow it once the change is stored.
        QTimer::singleShot(0, [this, alive] {
            if (!alive.expired())
                followState();
        });
    });
    editingObserver_ = state().editingWillEnd().sink([this](bool saving) { settleBuilder(saving); });
}

WidgetEditorState::~WidgetEditorState()
{
    alive_.reset();
    stateObserver_ = tolvane::Cancellable();
    editingObserver_ = tolvane::Cancellable();
}

void WidgetEditorState::settleBuilder(bool saving)
{
    // The builder may still hold the previous working copy when the selection changed this very turn.
    followState();
    if (!builder_)
        return;
    if (saving) {
        // A queued edit has to reach the working copy before editing ends, or the save would miss
        // it; on a cancel it is thrown away along with the drag.
        builder_->applyPending();
    } else {
        builder_->discardPending();
        builder_->resetDrag();
    }
    builder_->selectionState().setWidget(nullptr);
}

void WidgetEditorState::followState()
{
    const PanelPtr& copy = state().workingCopy();
    if (!copy) {
        if (builder_) {
            sendWillChange();
            builder_.reset();
        }
        return;
    }
    if (!builder_) {
        sendWillChange();
        builder_ = std::make_unique<WidgetBuilder>(copy);
    } else if (builder_->panel() != copy) {
        sendWillChange();
        builder_->setPanel(copy);
    }
}

void WidgetEditorState::select(PanelPtr panel)
{
    state().select(std::move(panel));
    followState();
}

void WidgetEditorState::saveChanges()
{
    coordinator_.saveChanges();
    followState();
}

void WidgetEditorState::cancelChanges()
{
    state().cancelChanges();
    followState();
}

void WidgetEditorState::resetChanges()
{
    state().recompute();
    if (!state().hasChanged())
        return;
    const WidgetPtr selected = builder_ ? builder_->selectionState().widget() : nullptr;
    state().resetChanges();
    if (builder_ && selected) {
        const auto& all = builder_->panel()->widgetStore()->allWidgets();
        // After the reset the selected widget is looked up again by its id; if the store no longer
        // holds it, the selection is cleared.
        const auto it = all.find(selected->id());
        builder_->selectionState().setWidget(it == all.end() ? nullptr : it->second);
    }
}

bool WidgetEditorState::createPanel(const QString& name)
{
    const bool ok = state().createPanel(name);
    followState();
    return ok;
}

void WidgetEditorState::deletePanel(const PanelPtr& panel)
{
    state().deletePanel(panel);
    followState();
}

void WidgetEditorState::updateStatusColorScheme(const QImage& wallpaper)
{
    logInfo(QStringLiteral("Updating Editor color scheme for new wallpaper."));
    const auto dark = wallpaperStripIsDark(wallpaper);
    // An unset value equals neither result, so the first reading is stored even when it is false.
    if (!dark || dark == statusBarDark_)
        return;
    sendWillChange();
    statusBarDark_ = *dark;
}

std::optional<bool> wallpaperStripIsDark(const QImage& wallpaper)
{
    if (wallpaper.isNull() || wallpaper.width() < 1)
        return std::nullopt;
    // Only the top rows count, at most 26: a 1920 by 1080 image is averaged over 1920 by 26, and
    // one 10 rows high over all 10.
    const QImage strip = wallpaper.copy(0, 0, wallpaper.width(), std::min(26, wallpaper.height()));
    const auto colour = colors::averageColor(strip);
    if (!colour)
        return std::nullopt;
    return editor::isDarkStrip(colour->redF(), colour->greenF(), colour->blueF());
}

} // namespace mavrel
