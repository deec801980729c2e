/*
 * Checks what the monitor page offers its user, from the list of actions chosen for a
 * PanelEditorState to the real toolbar of a MonitorView. The first test takes one state object
 * through selection, editing and deletion, so each expectation rests on the steps before it. The
 * second triggers the toolbar's action and reads the setting back from the store that page and
 * coordinator share. The last drives a MonitorState alone through its toggles and derived flags.
 */
#include "mavrel/monitor/panels/MonitorPage.h"

#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {
std::vector<PanelAction> actionsFor(PanelEditorState& state) { return panelActions(state); }
using A = PanelAction;
} // namespace

TEST(MonitorPageTest, ToolbarActionsFollowTheSelectionEditModeAndFlags)
{
    const panelDefaults::MachineHardware hardware{false, true, true};
    auto model = std::make_shared<MonitorSettings>(hardware);
    PanelEditorState state(model);
    EXPECT_EQ(state.selection(), model->panelStore()->panels()->items()[0]); // the first enabled panel
    state.select(nullptr);
    EXPECT_TRUE(actionsFor(state).empty()); // the settings page

    const auto panels = model->panelStore()->panels()->items();
    state.select(panels[0]);
    EXPECT_EQ(actionsFor(state), std::vector<A>{A::editCombinedPanel});
    state.select(panels[1]);
    EXPECT_EQ(actionsFor(state), std::vector<A>{A::editPanel});

    // A built-in panel that differs from its default offers the reset; a custom one delete and rename, never reset.
    panels[1]->widgetStore()->statusWidgets()->setItems({});
    // panels[1] is already selected and was just emptied without the state being told; going to
    // another panel and back makes a new selection before the actions are read.
    state.select(panels[2]);
    state.select(panels[1]);
    EXPECT_EQ(actionsFor(state), (std::vector<A>{A::resetToDefault, A::editPanel}));
    auto custom = panelDefaults::defaultItem(PanelItemKind::custom, hardware);
    model->panelStore()->panels()->append(custom);
    state.select(custom);
    EXPECT_EQ(actionsFor(state), (std::vector<A>{A::deletePanel, A::rename, A::editPanel}));

    // Edit mode: Cancel, and Save only once the working copy changed.
    state.setEditorMode(true);
    EXPECT_EQ(actionsFor(state), std::vector<A>{A::cancel});
    // Only the working copy gains a widget, borrowed from a default panel, and recompute() runs
    // before saveChanges is expected.
    state.workingCopy()->widgetStore()->panelWidgets()->append(panelDefaults::defaultItem(PanelItemKind::cpuGpu, hardware)->widgetStore()->panelWidgets()->items()[0]);
    state.recompute();
    EXPECT_EQ(actionsFor(state), (std::vector<A>{A::cancel, A::saveChanges}));
    state.cancelChanges();
    EXPECT_FALSE(state.editorMode());
    EXPECT_FALSE(state.hasChanged());

    // Deleting clears links to the panel, switches it off and selects its neighbour.
    state.deletePanel(custom);
    EXPECT_FALSE(model->panelStore()->panel(custom->id()));
    // The custom panel was appended last, so its neighbour is the one before it, now the back of
    // the list.
    EXPECT_EQ(state.selection(), model->panelStore()->panels()->items().back());
    EXPECT_EQ(deletePanelMessage(*panels[2]), "Do you want to delete Memory? This action cannot be reversed.");
}

TEST(MonitorPageTest, StartStopFlipsTheSettingAndTheLabelFollowsIt)
{
    // Locals are destroyed in reverse order: the page goes before the coordinator and store it was
    // built on, and the directory goes last.
    QTemporaryDir dir;
    MonitorSettingsStore store(dir.path());
    tolvane::ManualScheduler clock;
    MonitorCoordinator coordinator(store, nullptr, clock);
    MonitorView page(coordinator, store);
    ASSERT_FALSE(page.toolbar()->actions().isEmpty());
    EXPECT_EQ(page.toolbar()->actions()[0]->text(), "Stop");
    EXPECT_EQ(page.subtitle(), "Running");
    page.toolbar()->actions()[0]->trigger();
    // The fallback is true, so false can only come from a value that the trigger stored.
    EXPECT_FALSE(store.boolValue(monitorKeys::enableMonitor, true));
    page.rebuildToolbar();
    EXPECT_EQ(page.toolbar()->actions()[0]->text(), "Start");
    EXPECT_EQ(page.toolbar()->actions()[0]->toolTip(), "Start Monitor");
    EXPECT_EQ(page.subtitle(), "Stopped");
}

TEST(MonitorStateTest, ToggleAndDerivedFlags)
{
    MonitorState s;
    EXPECT_EQ(s.current(), MonitorState::State::waitingForDaemon);
    EXPECT_FALSE(s.isRunning());
    EXPECT_FALSE(s.canToggle());
    // toggle() does not depend on canToggle(): it leaves waitingForDaemon although the flag was
    // false just before.
    s.toggle();
    EXPECT_EQ(s.current(), MonitorState::State::userIsEnabling);
    s.toggle();
    EXPECT_EQ(s.current(), MonitorState::State::userIsDisabling);
    s.toggle();
    EXPECT_EQ(s.current(), MonitorState::State::userIsEnabling);
    s.setCurrent(MonitorState::State::notInstalledRunning);
    // Despite its name this state does not count as running, yet it can be toggled.
    EXPECT_FALSE(s.isRunning());
    EXPECT_TRUE(s.canToggle());
    EXPECT_FALSE(MonitorState::fromRawValue("running"));
    EXPECT_EQ(MonitorState::fromRawValue("installedRunning"), MonitorState::State::installedRunning);
    EXPECT_EQ(MonitorState::title(MonitorState::State::installedNotRunning), "Not running");
}
