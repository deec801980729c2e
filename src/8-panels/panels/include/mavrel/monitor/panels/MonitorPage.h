#pragma once
// The Monitor page of the main window: the Start/Stop switch, the selected panel's actions with their dialogs, and
// the monitor's run-state model.
#include "mavrel/monitor/panels/MonitorCoordinator.h"

#include <QStringList>
#include <QWidget>

class QToolBar;

namespace mavrel {

// The actions the edit toolbar shows for the editor's state, left to right.
enum class PanelAction { deletePanel, rename, resetToDefault, editPanel, editCombinedPanel, cancel, saveChanges };
std::vector<PanelAction> panelActions(const PanelEditorState& state);
QString panelActionTitle(PanelAction action);

// The dialogs' texts (names are shown as plain text).
QString deletePanelMessage(const PanelItem& panel);
QString resetPanelTitle(const PanelItem& panel);

class MonitorState : public ObservableObject {
public:
    enum class State { waitingForDaemon, installedRunning, installedNotRunning, notInstalledRunning, notInstalledNotRunning, userIsEnabling, userIsDisabling };
    static QString rawValue(State s);
    static std::optional<State> fromRawValue(const QString& raw);
    static QString title(State s);

    State current() const { return current_; }
    void setCurrent(State s);
    bool isRunning() const { return current_ == State::installedRunning || current_ == State::userIsEnabling; }
    bool canToggle() const { return current_ != State::waitingForDaemon && current_ != State::userIsEnabling && current_ != State::userIsDisabling; }
    void toggle();

private:
    State current_ = State::waitingForDaemon;
};

// The page: a toolbar (Start/Stop, then the panel actions) over the editor's area.
class MonitorView : public QWidget {
public:
    // makeEditor fills the editor's area (the widget editor lives in a library above this one).
    MonitorView(MonitorCoordinator& coordinator, MonitorSettingsStore& store, std::function<QWidget*(QWidget*)> makeEditor = {}, QWidget* parent = nullptr);
    ~MonitorView() override;
    QToolBar* toolbar() const { return toolbar_; }
    // The window subtitle: "Running" or "Stopped".
    QString subtitle() const;
    void rebuildToolbar();

private:
    void run(PanelAction action);

    MonitorCoordinator& coordinator_;
    MonitorSettingsStore& store_;
    QToolBar* toolbar_;
    tolvane::CancellableBag cancellables_;
};

} // namespace mavrel
