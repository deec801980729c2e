#pragma once
// Owns the running application's monitor model: loads it (migrating an old one), hands it to the editor, and
// stores it 0.1 seconds after the last of a burst of style, switch or panel-list changes, and at once when the
// user saves, renames or resets a panel.
#include "mavrel/monitor/data/WidgetDataProvider.h"
#include "mavrel/monitor/panels/MonitorSettingsStore.h"

namespace mavrel {

// The editor's state as far as the Monitor page and the coordinator need it: the selected panel, its working
// copy, edit mode and the two change flags.
class PanelEditorState : public ObservableObject {
public:
    // Selects the first enabled panel (the first panel when none is enabled); an empty panel list gets the
    // default panels first, so that a panel is always selected.
    explicit PanelEditorState(std::shared_ptr<MonitorSettings> model);
    ~PanelEditorState() override;

    const std::shared_ptr<MonitorSettings>& model() const { return model_; }
    // The selected panel (none: the settings page).
    const PanelPtr& selection() const { return selection_; }
    bool isCombined() const { return selection_ && selection_->kind() == PanelItemKind::combined; }
    // Another panel gets a fresh working copy; the selected one again (by id) keeps the edits.
    void select(PanelPtr panel);
    const PanelPtr& workingCopy() const { return workingCopy_; }
    bool editorMode() const { return editorMode_; }
    void setEditorMode(bool on);
    bool hasChanged() const { return hasChanged_; }
    bool hasChangedFromDefault() const { return hasChangedFromDefault_; }

    void saveChanges();
    // 1 to 20 characters (user-perceived) and no panel of the list shows that name already (a built-in panel shows
    // its kind's title); letter case counts.
    bool isValidName(const QString& name) const;
    bool rename(const QString& name);
    // A new empty custom panel at the end of the list, selected and switched off.
    bool createPanel(const QString& name);
    void resetToDefault();
    // The working copy becomes the saved panel again (widget objects of both kept).
    void cancelChanges();
    // As cancel, only while the working copy differs from the saved panel.
    void resetChanges();
    // The only panel of the list stays: there would be nothing left to select.
    void deletePanel(const PanelPtr& panel);
    // The flags after a change of the working copy.
    void recompute();
    // Sent just before a save commits the working copy (true) or a cancel discards it (false), whoever asks for
    // it, so that a drag still settling on the working copy ends first.
    tolvane::Publisher<bool> editingWillEnd() const { return editingWillEnd_.publisher(); }

private:
    PanelPtr defaultFor(const PanelItem& panel) const;

    std::shared_ptr<MonitorSettings> model_;
    PanelPtr selection_;
    PanelPtr workingCopy_;
    bool editorMode_ = false;
    bool hasChanged_ = false;
    bool hasChangedFromDefault_ = false;
    tolvane::Cancellable copyObserver_;
    tolvane::Subject<bool> editingWillEnd_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool recomputeQueued_ = false;
};

class MonitorCoordinator {
public:
    // Loads the model from the store. Delays run on the scheduler (the main thread's in the application).
    MonitorCoordinator(MonitorSettingsStore& store, std::shared_ptr<WidgetDataProvider> dataProvider,
                       tolvane::Scheduler& scheduler = tolvane::mainScheduler());
    ~MonitorCoordinator();

    PanelEditorState& editorState() { return *editorState_; }
    const std::shared_ptr<MonitorSettings>& model() const { return editorState_->model(); }
    const std::shared_ptr<WidgetDataProvider>& dataProvider() const { return dataProvider_; }

    void saveChanges();
    bool rename(const QString& name);
    void resetToDefault();
    // True until the model's edits are in its file: while the store could not take them (written again after
    // retryDelaySeconds) and while the store has not saved them yet (a full disk: it tries again on its own).
    bool hasUnsavedChanges() const;
    static constexpr double retryDelaySeconds = 30;

private:
    // Stores the model; on failure logs it, keeps the model unsaved and plans another try.
    bool write();

    MonitorSettingsStore& store_;
    std::shared_ptr<WidgetDataProvider> dataProvider_;
    std::unique_ptr<PanelEditorState> editorState_;
    tolvane::Scheduler& scheduler_;
    tolvane::CancellableBag cancellables_;
    bool unsaved_ = false;
    bool retryPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mavrel
