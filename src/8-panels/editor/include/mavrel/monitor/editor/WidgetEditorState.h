#pragma once
// The editor as the Monitor page drives it: the coordinator's editor state (selection, working copy, flags) with
// the drag-and-drop builder over the working copy. Saving always goes through the coordinator, which writes the
// model with its atomic write.
#include "mavrel/monitor/editor/WidgetBuilder.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"

#include <QImage>

namespace mavrel {

class WidgetEditorState : public ObservableObject {
public:
    explicit WidgetEditorState(MonitorCoordinator& coordinator);
    ~WidgetEditorState() override;

    MonitorCoordinator& coordinator() { return coordinator_; }
    PanelEditorState& state() { return coordinator_.editorState(); }
    const std::shared_ptr<MonitorSettings>& model() const { return coordinator_.model(); }
    // None while the settings page is selected.
    WidgetBuilder* builder() const { return builder_.get(); }

    void select(PanelPtr panel);
    void selectSettings() { select(nullptr); }
    bool isSettings() const { return !coordinator_.editorState().selection(); }
    void saveChanges();
    void cancelChanges();
    // Back to the saved panel; a selected widget that the saved panel holds stays selected.
    void resetChanges();
    bool rename(const QString& name) { return coordinator_.rename(name); }
    bool createPanel(const QString& name);
    void deletePanel(const PanelPtr& panel);
    void resetToDefault() { coordinator_.resetToDefault(); }

    // The strip is drawn dark over a dark wallpaper top, light over a light one; unknown (no wallpaper read):
    // the theme decides.
    std::optional<bool> statusBarDark() const { return statusBarDark_; }
    void updateStatusColorScheme(const QImage& wallpaper);

private:
    void followState();
    // Save and cancel, from here or from the page's toolbar: the builder's last change is kept (save) or dropped
    // (cancel) before the working copy is committed or reset, and no widget stays selected.
    void settleBuilder(bool saving);

    MonitorCoordinator& coordinator_;
    std::unique_ptr<WidgetBuilder> builder_;
    std::optional<bool> statusBarDark_;
    tolvane::Cancellable stateObserver_;
    tolvane::Cancellable editingObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The colour scheme of a wallpaper's top 26 rows; none for an empty image.
std::optional<bool> wallpaperStripIsDark(const QImage& wallpaper);

} // namespace mavrel
