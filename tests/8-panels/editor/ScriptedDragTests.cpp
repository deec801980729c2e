// A drag scripted with synthesised pointer and drag events under the offscreen platform: a widget is added from
// the library, moved, and dragged off the canvas, and each step reaches the stored "monitorSettings".
#include "mavrel/kit/Animation.h"
#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QApplication>
#include <QStackedWidget>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Drives a WidgetEditor with synthesised Qt events over a settings store kept in a temporary
// directory. The platform's drag loop is replaced by a function in EditorEnvironment that replays
// a DragScript, so a test fills in the script first, then sends the press and move that start the
// drag, and afterwards reads what the script recorded. Outcomes are checked both in the live
// builder and in a fresh model decoded from the store's bytes. The tests at the end use no fixture
// and call the settings view, link and panel list functions directly.
void pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// sendEvent delivers synchronously, so the target's handler has returned when this does. The point
// is in the target's own coordinates and the global position is derived from it.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Qt gives a move no button of its own; the buttons held down travel in the last but one
    // argument. A release is therefore sent with Qt::NoButton there.
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// What the drag does once it runs: the points it passes over the canvas (none: it leaves the canvas).
struct DragScript {
    // Borrowed from the editor view; set at the end of SetUp, once the view exists.
    BuilderCanvas* canvas = nullptr;
    // In canvas coordinates, and never empty when a drag starts: front() places the enter event
    // and back() the drop. A single point gives an enter, one move and the ending, all at the same
    // place.
    std::vector<QPoint> path;
    // Nothing resets the script between two drags of one test, so this stays set and images keeps
    // growing until the test changes them.
    bool leaveAtEnd = false;
    bool sawData = false;
    std::vector<QSize> images; // the first preview, then every replacement
    QPoint hotSpot;
};

class ScriptedDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        installWidgetKinds();
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        // A fixed answer, so that the panels under test do not vary with the machine running them.
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        coordinator = std::make_unique<MonitorCoordinator>(*store, nullptr, clock);
        editor = std::make_unique<WidgetEditorState>(*coordinator);
        EditorEnvironment env;
        env.editor = editor.get();
        env.data = makeSampleWidgetData(WidgetSample::typical);
        // The whole drag is replayed before this returns, with no native drag loop involved. That
        // is why the script has to be ready before the mouse events are sent.
        env.runDrag = [this](QWidget*, QMimeData* data, WidgetDragImage& image) {
            // Takes ownership of the payload, as QDrag would, and frees it when the replay ends.
            // The events below only borrow the raw pointer.
            std::unique_ptr<QMimeData> owned(data);
            script.sawData = data != nullptr;
            // Recorded before any event is sent, so images[0] is the preview the drag began with.
            script.images.push_back(image.pixmap.size());
            script.hotSpot = image.hotSpot;
            image.replace = [this](const QPixmap& p) { script.images.push_back(p.size()); };
            QWidget* c = script.canvas;
            // The first point serves twice, for the enter and for the first move, because Qt
            // follows a drag enter at once with a drag move.
            QDragEnterEvent enter(script.path.front(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c, &enter);
            for (const QPoint& p : script.path) {
                QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(c, &move);
                // The hook is optional, so it is tested before each call.
                if (image.moved)
                    image.moved();
                // Queued work runs between points, so the editor can react to one position before
                // the next arrives.
                pump();
            }
            // A release where the canvas refused the last move reaches it as a leave, as Qt sends it.
            if (script.leaveAtEnd) {
                QDragLeaveEvent leave;
                QApplication::sendEvent(c, &leave);
            } else {
                // The drop lands on the last point moved over. No button is held any more, hence
                // Qt::NoButton.
                QDropEvent drop(QPointF(script.path.back()), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(c, &drop);
            }
            return false;
        };
        view = std::make_unique<WidgetEditor>(env);
        view->resize(900, 900);
        view->show();
        // A panel has to be selected and in edit mode before the tests use its builder. The zero
        // delay lets pump() carry a drag through without waiting on real time.
        editor->select(customPanel());
        editor->state().setEditorMode(true);
        editor->builder()->setEventDelay(0);
        pump();
        script.canvas = view->canvas();
    }
    void TearDown() override
    {
        // The view goes first, while the editor state, coordinator and store it works on still
        // exist; pump() then runs what its destruction queued.
        view.reset();
        pump();
    }
    // An empty custom panel to build in.
    PanelPtr customPanel()
    {
        // Relies on createPanel() leaving the new panel selected. EXPECT is used because a gtest
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(editor->state().createPanel("Desk"));
        return editor->state().selection();
    }
    // Reads the stored bytes into a new model instead of asking the live one, so a change that
    // reached only the working copy does not show. The ids come in panel order; the list is empty
    // if the selected panel is not stored.
    std::vector<QUuid> storedPanelWidgets()
    {
        // A key with no stored value is decoded from an empty byte array.
        const auto model = MonitorSettings::decodeText(store->read(monitorKeys::monitorSettings).value_or(QByteArray()), store->hardware());
        std::vector<QUuid> ids;
        if (const auto p = model->panelStore()->panel(editor->state().selection()->id()))
            for (const auto& w : p->widgetStore()->panelWidgets()->items())
                ids.push_back(w->id());
        return ids;
    }
    // Finds a library tile by its tooltip. Matches hidden within the editor are passed over, and
    // null means none is showing.
    QWidget* tile(const QString& title)
    {
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->toolTip() == title && w->isVisibleTo(view.get()))
                return w;
        return nullptr;
    }
    void dragTile(const QString& title)
    {
        QWidget* t = tile(title);
        ASSERT_TRUE(t) << title.toStdString();
        // From (20, 20) to (60, 60) is a Manhattan distance of 80, well past Qt's default start
        // distance of 10. No release is sent, since the replayed drag supplies its own ending.
        sendMouse(t, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
        sendMouse(t, QEvent::MouseMove, {60, 60}, Qt::LeftButton);
        pump();
    }
    // Frames are in canvas coordinates and follow the last layout, so pump() after a change before
    // asking. An index out of range throws from at().
    QPoint centre(int index)
    {
        const auto& frames = editor->builder()->frames(WidgetContext::panel);
        return frames.at(size_t(index)).second.center().toPoint();
    }
    void dragCanvasWidget(int index)
    {
        const QPoint from = centre(index);
        sendMouse(view->canvas(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The 40 pixels down only start the drag. Where the widget then goes is decided by
        // script.path, not by this point.
        sendMouse(view->canvas(), QEvent::MouseMove, from + QPoint(0, 40), Qt::LeftButton);
        pump();
    }

    // Members are destroyed in reverse order, so each object below goes before the ones it was
    // built from.
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    // Time here passes only when a test calls advance().
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorCoordinator> coordinator;
    std::unique_ptr<WidgetEditorState> editor;
    std::unique_ptr<WidgetEditor> view;
    DragScript script;
};

} // namespace

// Saving ends edit mode, so each later stage switches it on again and pumps before it reads
// frames.
TEST_F(ScriptedDrag, AddMoveAndRemoveReachTheStoredModel)
{
    const QRectF box = editor->builder()->panelBuilderFrame();
    ASSERT_FALSE(box.isEmpty());

    // Add two widgets from the library into the empty panel.
    script.path = {box.center().toPoint(), box.center().toPoint() + QPoint(1, 0)};
    dragTile(QStringLiteral("CPU Usage"));
    ASSERT_TRUE(script.sawData);
    // Asked afresh on each call, because every stage changes the list.
    const auto panelWidgets = [&] { return editor->builder()->panel()->widgetStore()->panelWidgets()->items(); };
    ASSERT_EQ(panelWidgets().size(), 1u);
    const QUuid cpu = panelWidgets()[0]->id();
    // The new widget needs its frame before centre(0) can be used for the next path.
    pump();
    script.path = {centre(0) + QPoint(0, 30), centre(0) + QPoint(0, 31)}; // past the first widget's middle: after it
    dragTile(QStringLiteral("Uptime"));
    ASSERT_EQ(panelWidgets().size(), 2u);
    const QUuid uptime = panelWidgets()[1]->id();
    editor->saveChanges();
    EXPECT_EQ(storedPanelWidgets(), (std::vector<QUuid>{cpu, uptime}));

    // Move the uptime widget before the CPU widget.
    editor->state().setEditorMode(true);
    pump();
    // Just above the middle of the first widget, which means before it: {cpu, uptime} with index 1
    // dragged here becomes {uptime, cpu}.
    script.path = {centre(0) - QPoint(0, 5), centre(0) - QPoint(0, 6)};
    dragCanvasWidget(1);
    pump();
    EXPECT_EQ(panelWidgets()[0]->id(), uptime);
    editor->saveChanges();
    EXPECT_EQ(storedPanelWidgets(), (std::vector<QUuid>{uptime, cpu}));

    // Drag the CPU widget off the panel and out of the canvas: it is removed.
    editor->state().setEditorMode(true);
    pump();
    // One point, 10 pixels left of the panel's frame and 200 below it, so the drag is off the
    // panel before it leaves the canvas.
    script.path = {QPoint(int(box.left()) - 10, int(box.bottom()) + 200)};
    script.leaveAtEnd = true;
    // Index 1 is the CPU widget now, since the stage before swapped the two.
    dragCanvasWidget(1);
    pump();
    ASSERT_EQ(panelWidgets().size(), 1u);
    editor->saveChanges();
    EXPECT_EQ(storedPanelWidgets(), (std::vector<QUuid>{uptime}));
}

// The interface widget is the one kind the strip does not take: let go there, placed or new, it changes nothing.
TEST_F(ScriptedDrag, ARefusedDropOnTheStripChangesNothing)
{
    PanelPtr network;
    for (const auto& p : editor->model()->panelStore()->panels()->items())
        if (p && p->kind() == PanelItemKind::network)
            network = p;
    ASSERT_TRUE(network);
    // SetUp left the custom panel in edit mode; that ends before another panel is chosen.
    editor->state().cancelChanges();
    editor->select(network);
    editor->state().setEditorMode(true);
    pump();
    const auto widgets = [&](WidgetContext c) {
        std::vector<QUuid> ids;
        for (const auto& w : editor->builder()->panel()->widgetStore()->widgets(c)->items())
            ids.push_back(w->id());
        return ids;
    };
    // Both lists are kept, as a wrongly taken drop could add to the strip, remove from the panel,
    // or do both.
    const auto panelBefore = widgets(WidgetContext::panel), statusBefore = widgets(WidgetContext::status);
    // The position among the panel's items is later used as an index into the frames, so the two
    // must share one order. A value of -1 means no interface widget was found, and the test stops
    // below.
    int index = -1;
    for (size_t i = 0; i < panelBefore.size(); ++i)
        if (editor->builder()->panel()->widgetStore()->panelWidgets()->items()[i]->kind() == WidgetKind::networkInterface)
            index = int(i);
    ASSERT_GE(index, 0);
    const int stripY = 17, x = script.canvas->width() / 2;
    script.path = {QPoint(x, stripY), QPoint(x + 1, stripY), QPoint(x + 2, stripY)};
    // The strip refuses the last move, so the ending must be a leave. The setting holds for the
    // library drag further down too.
    script.leaveAtEnd = true;

    dragCanvasWidget(index);
    pump();
    EXPECT_EQ(widgets(WidgetContext::panel), panelBefore);
    EXPECT_EQ(widgets(WidgetContext::status), statusBefore);
    // A refused drag must also leave the builder idle, not waiting for a drop.
    EXPECT_EQ(editor->builder()->dragState(), WidgetBuilder::DragState::none);
    const auto actions = panelActions(editor->state());
    EXPECT_TRUE(std::find(actions.begin(), actions.end(), PanelAction::saveChanges) == actions.end()) << "no \"Save changes\"";

    // The same script again, this time with a new widget that has no place to return to.
    dragTile(widgetLibrary::title(WidgetLibraryItem::networkInterface));
    pump();
    EXPECT_EQ(widgets(WidgetContext::panel), panelBefore);
    EXPECT_EQ(widgets(WidgetContext::status), statusBefore);
    const auto after = panelActions(editor->state());
    EXPECT_TRUE(std::find(after.begin(), after.end(), PanelAction::saveChanges) == after.end());
}

TEST_F(ScriptedDrag, PreviewHangsFromThePointerAndFollowsTheContext)
{
    // A new widget dragged into the status strip: the preview hangs by its top-left corner from the pointer, and
    // once the widget lives in the strip the preview takes the strip's look (no widget-wide panel background).
    const int stripY = 17;
    const int x = script.canvas->width() / 2;
    script.path = {QPoint(x, stripY), QPoint(x + 1, stripY), QPoint(x + 2, stripY)};
    dragTile(QStringLiteral("CPU Usage"));
    ASSERT_EQ(editor->builder()->panel()->widgetStore()->statusWidgets()->count(), 1);
    EXPECT_EQ(script.hotSpot, QPoint(0, 0));
    // Three moves over the strip bring a single replacement: the preview changes with the context,
    // not with every move.
    ASSERT_EQ(script.images.size(), 2u);
    EXPECT_EQ(script.images[0].width(), int(editor->model()->panelStyle()->widgetWidth()));
    EXPECT_NE(script.images[1], script.images[0]);

    // A placed widget is held where the pointer took it: the hot spot is the press point within its frame.
    const auto& frames = editor->builder()->frames(WidgetContext::status);
    ASSERT_EQ(frames.size(), 1u);
    // A copy, because the drag below can change the frames that the reference looks at.
    const QRectF frame = frames.front().second;
    script.images.clear();
    script.path = {QPoint(x, stripY)};
    const QPoint from = frame.center().toPoint();
    sendMouse(view->canvas(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(view->canvas(), QEvent::MouseMove, from + QPoint(0, 40), Qt::LeftButton);
    pump();
    // For example, a frame at (100, 5) sized 40 by 24 is pressed at its centre (120, 17), which
    // gives a hot spot of (20, 12).
    EXPECT_EQ(script.hotSpot, (from - frame.topLeft()).toPoint());
}

TEST_F(ScriptedDrag, SidebarShowsSettingsOnlyWhileAWidgetIsSelected)
{
    const QRectF box = editor->builder()->panelBuilderFrame();
    script.path = {box.center().toPoint(), box.center().toPoint() + QPoint(1, 0)};
    dragTile(QStringLiteral("CPU Usage"));
    pump();
    // The link checkbox stands for the settings as a whole: it counts only if it is visible within
    // the editor.
    auto linkShown = [&] {
        for (auto* c : view->findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("Connect to Panel") && c->isVisibleTo(view.get()))
                return true;
        return false;
    };
    // Dropping a widget does not select it.
    EXPECT_FALSE(linkShown());
    const QPoint at = centre(0);
    // Press and release at one point with no move between them make a click, not a drag.
    sendMouse(view->canvas(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(view->canvas(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    pump();
    ASSERT_TRUE(editor->builder()->selectionState().widget());
    EXPECT_TRUE(linkShown());
    editor->builder()->selectionState().setWidget(nullptr);
    pump();
    EXPECT_FALSE(linkShown());
}

TEST_F(ScriptedDrag, SwitchingPagesFadesTheNewOneIn)
{
    // Hides the fixture's scheduler of the same name: in this test, clock moves the animations. It
    // is made before the page switch so that the fade starts under it.
    kit::ManualAnimationClock clock;
    editor->state().setEditorMode(false);
    editor->selectSettings();
    pump();
    QWidget* canvasPage = view->canvas()->parentWidget();
    // Climbs from the canvas to the ancestor that is a direct child of the stack, which is the
    // page the stack switches.
    while (canvasPage && canvasPage->parentWidget() && !dynamic_cast<QStackedWidget*>(canvasPage->parentWidget()))
        canvasPage = canvasPage->parentWidget();
    ASSERT_TRUE(canvasPage);
    auto* stack = static_cast<QStackedWidget*>(canvasPage->parentWidget());
    QWidget* settingsPage = stack->currentWidget();
    ASSERT_NE(settingsPage, canvasPage);
    EXPECT_NEAR(kit::opacityOf(settingsPage), 0, 1e-9) << "at the start of its fade";
    // The panel's strip and canvas, as they last looked, leave over the page.
    QPointer<QWidget> leaving = view->leavingCanvas();
    // The QPointer turns null when the widget is deleted, which the end of the test relies on.
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage before = leaving->grab().toImage();
    // Part of the way through, so the opacity must be strictly between its ends.
    clock.advance(0.175);
    EXPECT_GT(kit::opacityOf(settingsPage), 0.2);
    EXPECT_LT(kit::opacityOf(settingsPage), 0.8);
    ASSERT_TRUE(leaving);
    EXPECT_NE(leaving->grab().toImage(), before) << "the strip has moved and faded";
    clock.finishAll();
    pump();
    // Processing events outside a running event loop does not deliver these deferred deletions, so
    // they are sent by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settingsPage->graphicsEffect(), nullptr) << "drawn directly once opaque";
    EXPECT_FALSE(leaving) << "gone once the move ends";

    // Back to a panel: its strip slides in; nothing is left leaving.
    editor->select(editor->model()->panelStore()->panels()->items().at(1));
    pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->leavingCanvas());
    clock.finishAll();
}

TEST_F(ScriptedDrag, APanelsSwitchShowsItInTheStatusBarAndIsStored)
{
    // The rows with the switches belong to the panel list, which shows only while not editing.
    editor->state().cancelChanges();
    pump();
    const auto memory = editor->model()->panelStore()->panels()->items().at(2);
    QCheckBox* memorySwitch = nullptr;
    for (QWidget* row : view->findChildren<QWidget*>())
        if (row->toolTip() == memory->name() && row->isVisibleTo(view.get()))
            memorySwitch = row->findChild<QCheckBox*>();
    ASSERT_TRUE(memorySwitch);
    // The starting state is read rather than assumed, so the test holds whether the panel begins
    // on or off.
    const bool wasOn = editor->model()->panelStore()->enabledIds().count(memory->id()) > 0;
    EXPECT_EQ(memorySwitch->isChecked(), wasOn);
    memorySwitch->setChecked(!wasOn);
    EXPECT_EQ(editor->model()->panelStore()->enabledIds().count(memory->id()) > 0, !wasOn);
    // The live model has changed already; the scheduler is moved on so that a delayed write
    // reaches the store before it is read.
    clock.advance(0.2);
    const auto model = MonitorSettings::decodeText(store->read(monitorKeys::monitorSettings).value_or(QByteArray()), store->hardware());
    EXPECT_EQ(model->panelStore()->enabledIds().count(memory->id()) > 0, !wasOn);
}

TEST_F(ScriptedDrag, EveryVisitToEditingGetsAFreshSidebar)
{
    MenuEditorInspector* inspector = nullptr;
    for (QWidget* w : view->findChildren<QWidget*>())
        if (auto* i = dynamic_cast<MenuEditorInspector*>(w))
            inspector = i;
    ASSERT_TRUE(inspector);
    // Held weakly, so the test can tell a sidebar that was deleted from one that was merely
    // hidden.
    QPointer<WidgetEditorSidebar> first = inspector->sidebar();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisibleTo(view.get()));
    editor->state().cancelChanges();
    pump();
    EXPECT_FALSE(inspector->sidebar()) << "the panel list while not editing";
    editor->state().setEditorMode(true);
    pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(inspector->sidebar());
    EXPECT_FALSE(first) << "the last visit's sidebar, with its library state, is gone";
    // Another panel while editing keeps the sidebar, bound to the new builder.
    QPointer<WidgetEditorSidebar> second = inspector->sidebar();
    editor->select(editor->model()->panelStore()->panels()->items().at(1));
    editor->state().setEditorMode(true);
    pump();
    EXPECT_EQ(inspector->sidebar(), second.data());
}

TEST_F(ScriptedDrag, ForeignDragDataIsRefused)
{
    QMimeData foreign;
    // This data was not made by a drag begun in the editor, so the canvas must not accept it.
    foreign.setData(QStringLiteral("org.tolvane.mavrel-widget"), QByteArray("{}"));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->canvas(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(SettingsViews, EveryKindShowsItsOwnView)
{
    installWidgetKinds();
    for (WidgetKind k : widgetKind::allCases()) {
        // Made without a parent, so the test owns the view and frees it on each turn.
        std::unique_ptr<QWidget> view(makeWidgetSettingsView(MonitorWidget::makeDefault(k)));
        bool titled = false;
        for (auto* l : view->findChildren<QLabel*>()) {
            EXPECT_NE(l->text(), QStringLiteral("Unknown widget."));
            // One label with the kind's title is enough, while the fallback text may appear in
            // none.
            titled = titled || l->text() == widgetKind::title(k);
        }
        EXPECT_TRUE(titled) << widgetKind::rawValue(k).toStdString();
    }
}

TEST(SettingsViews, LinkOptionsLeaveOutTheCombinedAndTheEditedPanel)
{
    installWidgetKinds();
    auto combined = std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, PanelItemKind::combined);
    auto edited = std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, PanelItemKind::custom, "A");
    auto other = std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, PanelItemKind::custom, "A");
    auto widget = MonitorWidget::makeDefault(WidgetKind::cpuUsage);
    // Only the combined and the edited panel: switching on links nothing.
    setLinkConnected(*widget, true, linkOptions({combined, edited}, edited->id()));
    EXPECT_FALSE(widget->linkedPanel());
    // Same names are told apart by id; the first option is linked.
    const auto options = linkOptions({combined, edited, other}, edited->id());
    // Three panels go in and one comes out: one is dropped for its kind, one for its id.
    ASSERT_EQ(options.size(), 1u);
    setLinkConnected(*widget, true, options);
    EXPECT_EQ(widget->linkedPanel(), other->id());
    setLinkConnected(*widget, false, options);
    EXPECT_FALSE(widget->linkedPanel());
}

TEST(PanelListSectionsTest, KindsInStoreOrder)
{
    auto make = [](PanelItemKind k, const char* name = "") {
        return std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, k, name);
    };
    const auto custom1 = make(PanelItemKind::custom, "Desk"), memory = make(PanelItemKind::memory), combined = make(PanelItemKind::combined);
    // A custom panel named "Memory" must still land among the custom ones: sections go by kind,
    // not by name.
    const auto combined2 = make(PanelItemKind::combined), cpu = make(PanelItemKind::cpuGpu), custom2 = make(PanelItemKind::custom, "Memory");
    // The null entry is skipped, and each section keeps the order of the input.
    const auto s = panelListSections({custom1, memory, combined, combined2, nullptr, cpu, custom2});
    EXPECT_EQ(s.combined, combined); // a second combined panel shows nowhere
    EXPECT_EQ(s.builtIn, (std::vector<PanelPtr>{memory, cpu}));
    EXPECT_EQ(s.custom, (std::vector<PanelPtr>{custom1, custom2}));
    EXPECT_FALSE(panelListSections({memory}).combined);
}
