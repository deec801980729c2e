/*
 * Runs the panel editor against a real settings store in a temporary directory. WidgetEditorState
 * selects a panel, PanelEditorState keeps a working copy of it, and the builder edits that copy;
 * saving writes it through the coordinator, while cancel and reset go back to the saved panel. The
 * tests follow that path and check the model, the text in the store and the builder's selection
 * and pending event. Further tests cover name rules, panel deletion and the choice of a dark or
 * light strip from a wallpaper.
 */
#include "mavrel/monitor/editor/WidgetEditorState.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

class EditorSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        installWidgetKinds();
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        // Fixed answers in place of the real machine, because the default panels depend on the
        // hardware and would differ between computers.
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        coordinator = std::make_unique<MonitorCoordinator>(*store, nullptr, clock);
        editor = std::make_unique<WidgetEditorState>(*coordinator);
    }
    PanelEditorState& state() { return editor->state(); }
    // A copy of the model's list: the shared panels are the saved ones, not the working copy. It
    // has to be fetched again after a panel is created or deleted.
    std::vector<PanelPtr> panels() const { return coordinator->model()->panelStore()->panels()->items(); }
    std::shared_ptr<MonitorSettings> stored() const
    {
        // Decodes the stored text afresh, so the result shows what was written and shares no
        // objects with the model in memory.
        return MonitorSettings::decodeText(store->read(monitorKeys::monitorSettings).value_or(QByteArray()), store->hardware());
    }
    void turn() { QCoreApplication::processEvents(); }

    // Members are destroyed in reverse order: the editor before the coordinator it uses, the
    // coordinator before clock and store, and the directory last. Keep this order when adding a
    // member.
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    // No test here advances this scheduler, so a write that waited for it would not be found in
    // the store.
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorCoordinator> coordinator;
    std::unique_ptr<WidgetEditorState> editor;
};

} // namespace

TEST_F(EditorSequence, StartsOnTheFirstEnabledPanel)
{
    EXPECT_EQ(state().selection(), panels()[0]);
    ASSERT_TRUE(editor->builder());
    // The builder edits the working copy and not the saved panel, which is what lets cancel throw
    // the edits away.
    EXPECT_EQ(editor->builder()->panel(), state().workingCopy());
    EXPECT_FALSE(state().hasChanged());
    EXPECT_FALSE(state().hasChangedFromDefault());
    EXPECT_FALSE(state().editorMode());
}

TEST_F(EditorSequence, AnEmptyPanelListFallsBackToTheDefaults)
{
    auto model = std::make_shared<MonitorSettings>(std::make_shared<PanelStore>(std::vector<PanelPtr>{}), std::make_shared<PanelStyle>(),
                                                   std::make_shared<StatusStyle>(), 2, store->hardware());
    PanelEditorState empty(model);
    // The model itself is filled, not just the editor's view of it, so the selection points to a
    // panel the model really holds.
    EXPECT_FALSE(model->panelStore()->panels()->items().empty());
    EXPECT_TRUE(empty.selection());
}

TEST_F(EditorSequence, EditSaveAndCancel)
{
    state().setEditorMode(true);
    auto* builder = editor->builder();
    const auto copy = state().workingCopy();
    copy->widgetStore()->panelWidgets()->setItems({});
    EXPECT_FALSE(state().hasChanged()); // one event-loop turn later
    // The change flag follows an edit of the store through the event loop; without this turn it
    // would still read false.
    turn();
    EXPECT_TRUE(state().hasChanged());

    // Cancel discards the working copy's edits and nothing else.
    const auto saved = panels()[0]->widgetStore()->panelWidgets()->count();
    builder->selectionState().setWidget(panels()[0]->widgetStore()->statusWidgets()->items().at(0));
    editor->cancelChanges();
    EXPECT_EQ(state().workingCopy()->widgetStore()->panelWidgets()->count(), saved);
    EXPECT_TRUE(state().workingCopy()->matches(*panels()[0], true));
    // The builder pointer was taken before the cancel, so cancelling must keep that object alive
    // and only clear its selection.
    EXPECT_FALSE(builder->selectionState().widget());
    EXPECT_FALSE(state().editorMode());
    EXPECT_FALSE(state().hasChanged());

    // Another panel: a fresh copy; the same panel again keeps the edits.
    editor->select(panels()[2]);
    state().workingCopy()->widgetStore()->statusWidgets()->setItems({});
    // Selecting the panel that is already selected must not make a new copy, or the emptied status
    // list would come back.
    editor->select(panels()[2]);
    EXPECT_EQ(state().workingCopy()->widgetStore()->statusWidgets()->count(), 0u);
    editor->select(panels()[1]);
    // Going to another panel and back drops unsaved edits, so the status widgets are there again.
    editor->select(panels()[2]);
    EXPECT_GT(state().workingCopy()->widgetStore()->statusWidgets()->count(), 0u);

    // Save writes through the coordinator at once.
    state().workingCopy()->widgetStore()->statusWidgets()->setItems({});
    editor->saveChanges();
    const auto onDisk = stored()->panelStore()->panel(panels()[2]->id());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->widgetStore()->statusWidgets()->count(), 0u);
    // Saving does not settle this flag: the saved panel now differs from its default.
    EXPECT_TRUE(state().hasChangedFromDefault());
}

// The page's toolbar saves and cancels through the coordinator's state, not through the editor: a change still
// waiting for the pointer to rest is dropped by Cancel and kept by Save, and no widget stays selected.
TEST_F(EditorSequence, ThePagesCancelAndSaveSettleTheBuilder)
{
    const auto saved = state().selection();
    auto* builder = editor->builder();
    // An hour's delay: the pending add cannot fire during the test, so only cancel or save can
    // settle it.
    builder->setEventDelay(60 * 60 * 1000);
    builder->setPanelBuilderFrame(QRectF(0, 40, 274, 400));
    // Leaves the builder in the middle of a drag with a selected widget, a dragged widget and an
    // add still waiting, and returns the widget being added.
    auto startAdding = [&] {
        state().setEditorMode(true);
        builder->selectionState().setWidget(state().workingCopy()->widgetStore()->panelWidgets()->items().at(0));
        const auto added = widgetLibrary::makeWidget(WidgetLibraryItem::cpuUsage);
        EXPECT_TRUE(builder->beginDrag(added));
        EXPECT_EQ(builder->draggingUpdated(QPointF(100, 100)), WidgetBuilder::Operation::copy);
        EXPECT_TRUE(builder->hasPendingEvent());
        return added;
    };

    const auto dropped = startAdding();
    state().cancelChanges();
    EXPECT_FALSE(builder->hasPendingEvent());
    EXPECT_FALSE(builder->selectionState().widget());
    EXPECT_FALSE(builder->interactionState().draggedWidget());
    EXPECT_EQ(builder->dragState(), WidgetBuilder::DragState::none);
    EXPECT_TRUE(state().workingCopy()->matches(*saved, true));
    // Looked up by id, to show that the waiting add was discarded and not applied to the new
    // working copy.
    EXPECT_FALSE(state().workingCopy()->widgetStore()->allWidgets().count(dropped->id()));

    // The same builder serves again after the cancel, so it has to be working on the new copy by
    // now; otherwise this widget would not reach the store.
    const auto kept = startAdding();
    // The waiting add must be applied before the panel is written, or the stored text would lack
    // the widget.
    coordinator->saveChanges();
    EXPECT_FALSE(builder->hasPendingEvent());
    EXPECT_FALSE(builder->selectionState().widget());
    EXPECT_FALSE(state().editorMode());
    const auto onDisk = stored()->panelStore()->panel(saved->id());
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(onDisk->widgetStore()->allWidgets().count(kept->id()));
}

TEST_F(EditorSequence, ResetChangesKeepsASelectionTheSavedPanelHolds)
{
    auto* builder = editor->builder();
    const auto kept = state().workingCopy()->widgetStore()->panelWidgets()->items().at(0);
    auto added = widgetLibrary::makeWidget(WidgetLibraryItem::uptime);
    editor->resetChanges(); // nothing changed: nothing happens
    builder->apply({WidgetBuilder::Event::Type::add, added, added->id(), WidgetContext::panel, 0, WidgetContext::panel, 0});
    builder->selectionState().setWidget(kept);
    // No event-loop turn comes before this, so the reset has to notice the added widget without
    // waiting for one.
    editor->resetChanges();
    // Compared by id, because after a reset the selection may be another object standing for the
    // same widget.
    EXPECT_EQ(builder->selectionState().widget()->id(), kept->id());
    builder->apply({WidgetBuilder::Event::Type::add, added, added->id(), WidgetContext::panel, 0, WidgetContext::panel, 0});
    builder->selectionState().setWidget(added);
    editor->resetChanges();
    // The saved panel has no widget with this id, so keeping the selection would leave it on a
    // widget that is gone.
    EXPECT_FALSE(builder->selectionState().widget());
    EXPECT_FALSE(state().workingCopy()->widgetStore()->allWidgets().count(added->id()));
}

TEST_F(EditorSequence, NamesCreateAndDelete)
{
    const QString twenty(20, QLatin1Char('n'));
    EXPECT_FALSE(state().isValidName(""));
    EXPECT_FALSE(state().isValidName(QString(21, QLatin1Char('n'))));
    EXPECT_FALSE(state().isValidName(panels()[1]->name()));
    EXPECT_FALSE(state().isValidName(panelItemKind::localizedTitle(PanelItemKind::power)));
    EXPECT_FALSE(state().isValidName(panelItemKind::localizedTitle(PanelItemKind::combined)));
    EXPECT_TRUE(state().isValidName(QStringLiteral(" Memory"))) << "the comparison is exact";

    // The limit counts visible characters: the letter with its combining accent below is two code
    // units, so twenty of them make 40 units and still pass.
    EXPECT_TRUE(state().isValidName(twenty));
    // Twenty user-perceived characters, more code units.
    EXPECT_TRUE(state().isValidName(QString::fromUtf8("e\u0301").repeated(20)));

    const size_t before = panels().size();
    ASSERT_TRUE(editor->createPanel("Work"));
    EXPECT_TRUE(state().isValidName("work")); // letter case counts
    EXPECT_FALSE(editor->createPanel("Work"));
    EXPECT_EQ(panels().size(), before + 1);
    const auto work = panels().back();
    EXPECT_EQ(state().selection(), work);
    // A new panel goes to the end of the list and is selected, but it stays disabled until someone
    // enables it.
    EXPECT_FALSE(coordinator->model()->panelStore()->enabledIds().count(work->id()));

    // Links to a deleted panel go; the last panel's neighbour is the one before it.
    const auto widget = panels()[1]->widgetStore()->panelWidgets()->items().at(0);
    widget->setLinkedPanel(work->id());
    // The new panel is enabled first, so that its removal from the enabled ids by the deletion can
    // be seen.
    auto ids = coordinator->model()->panelStore()->enabledIds();
    ids.insert(work->id());
    coordinator->model()->panelStore()->setEnabledIds(ids);
    editor->deletePanel(work);
    EXPECT_FALSE(widget->linkedPanel());
    EXPECT_FALSE(coordinator->model()->panelStore()->enabledIds().count(work->id()));
    EXPECT_EQ(state().selection(), panels().back());
    // Any other: the one after it.
    const auto second = panels()[1];
    // Taken before the deletion, because afterwards this panel moves to index 1.
    const auto third = panels()[2];
    editor->deletePanel(second);
    EXPECT_EQ(state().selection(), third);
}

TEST_F(EditorSequence, ATitleOfAKindTheListLeavesOutIsAFreeName)
{
    // A machine without sensors gets no sensors panel: no panel shows that title, so a custom panel may take it.
    auto model = std::make_shared<MonitorSettings>(std::make_shared<PanelStore>(std::vector<PanelPtr>{}), std::make_shared<PanelStyle>(),
                                                   std::make_shared<StatusStyle>(), 2, panelDefaults::MachineHardware{false, false, false});
    PanelEditorState bare(model);
    const QString sensors = panelItemKind::localizedTitle(PanelItemKind::sensors);
    for (const auto& p : model->panelStore()->panels()->items())
        ASSERT_NE(p->name(), sensors);
    EXPECT_TRUE(bare.isValidName(sensors));
    // Memory is still refused: a title becomes free because this model's list lacks the panel, not
    // because it is the title of a kind.
    EXPECT_FALSE(bare.isValidName(panelItemKind::localizedTitle(PanelItemKind::memory)));
}

TEST_F(EditorSequence, TheOnlyPanelStays)
{
    while (panels().size() > 1)
        editor->deletePanel(panels().front());
    const auto last = panels().front();
    // With one panel left the deletion does nothing: the editor needs a panel to select.
    editor->deletePanel(last);
    ASSERT_EQ(panels().size(), 1u);
    EXPECT_EQ(state().selection(), last);
}

TEST_F(EditorSequence, SettingsPageHasNoBuilder)
{
    editor->selectSettings();
    EXPECT_TRUE(editor->isSettings());
    // Null on the settings page, so callers have to check the builder before they use it.
    EXPECT_FALSE(editor->builder());
    EXPECT_FALSE(state().hasChanged());
    EXPECT_FALSE(state().hasChangedFromDefault());
}

TEST(WallpaperScheme, TopStripDecides)
{
    QImage img(40, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Only the top 26 of 100 rows are dark. An average over the whole image would come out light,
    // so the result shows that the upper part decides.
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixel(x, y, qRgb(10, 10, 30));
    EXPECT_EQ(wallpaperStripIsDark(img), true);
    img.fill(Qt::white);
    EXPECT_EQ(wallpaperStripIsDark(img), false);
    // A null image has no pixels to judge and must not count as dark.
    EXPECT_FALSE(wallpaperStripIsDark(QImage()));
}
