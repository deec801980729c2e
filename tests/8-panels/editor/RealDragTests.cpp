// A widget drag run by the platform's own QDrag under a real X display: the pointer takes a placed widget off the
// canvas, and how the drag ends (Escape, a release where nothing takes it, a drop on the canvas) decides whether
// the widget goes. Events are delivered while the drag's loop runs, as a user's would be.
#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

void spin()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

enum class Ending { escape, release };
enum class Where { offWindow, onPanel };

} // namespace

class RealDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the platform's drag under an X display (run under xvfb-run)";
        installWidgetKinds();
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        coordinator = std::make_unique<MonitorCoordinator>(*store, nullptr, clock);
        editor = std::make_unique<WidgetEditorState>(*coordinator);
        EditorEnvironment env; // the application's runner: a real QDrag
        env.editor = editor.get();
        env.data = makeSampleWidgetData(WidgetSample::typical);
        view = std::make_unique<WidgetEditor>(env);
        view->setGeometry(0, 0, 900, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        for (const auto& p : editor->model()->panelStore()->panels()->items())
            if (p && p->widgetStore()->panelWidgets()->count() > 1) {
                editor->select(p);
                break;
            }
        editor->state().setEditorMode(true);
        editor->builder()->setEventDelay(0);
        spin();
        QTest::qWait(50);
        spin();
    }
    void TearDown() override
    {
        view.reset();
        spin();
    }
    std::vector<QUuid> panelWidgets() const
    {
        std::vector<QUuid> ids;
        for (const auto& w : editor->builder()->panel()->widgetStore()->panelWidgets()->items())
            ids.push_back(w->id());
        return ids;
    }

    // Presses on the first panel widget and pulls it; once the drag runs, the pointer goes to `to` (in the
    // canvas's coordinates) by way of a point still on the canvas, and the drag ends as asked.
    void drag(QPoint to, Ending ending, size_t index = 0)
    {
        BuilderCanvas* canvas = view->canvas();
        const auto& frames = editor->builder()->frames(WidgetContext::panel);
        ASSERT_GT(frames.size(), index);
        const QPoint from = frames[index].second.center().toPoint();
        QTest::mouseMove(canvas, from);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QPointer<BuilderCanvas> c(canvas);
        auto steps = std::make_shared<std::vector<std::function<void()>>>();
        steps->push_back([c, from] { QTest::mouseMove(c, from + QPoint(0, 25)); });
        steps->push_back([c, from] { QTest::mouseMove(c, from + QPoint(0, 30)); });
        steps->push_back([c, to] { QTest::mouseMove(c, to); });
        steps->push_back([c, to] { QTest::mouseMove(c, to + QPoint(1, 1)); });
        steps->push_back([c, to, ending] {
            if (ending == Ending::escape)
                QTest::keyClick(c->window(), Qt::Key_Escape);
            else
                QTest::mouseRelease(c, Qt::LeftButton, {}, to + QPoint(1, 1));
        });
        for (size_t i = 0; i < steps->size(); ++i)
            QTimer::singleShot(int(60 * (i + 1)), c, [steps, i, c] {
                if (c)
                    (*steps)[i]();
            });
        bool ran = false;
        QTimer::singleShot(int(60 * (steps->size() + 1)), c, [&ran] { ran = true; });
        // A drag that somehow outlived its script ends here rather than hanging the run.
        QTimer::singleShot(5000, c, [] { QDrag::cancel(); });
        // The pull past the start distance begins the drag; its loop runs the steps above.
        QTest::mouseMove(canvas, from + QPoint(0, 20));
        QTest::qWait(60 * int(steps->size() + 2));
        EXPECT_TRUE(ran);
        if (ending == Ending::escape)
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, to); // the button the drag left held
        spin();
    }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorCoordinator> coordinator;
    std::unique_ptr<WidgetEditorState> editor;
    std::unique_ptr<WidgetEditor> view;
};


TEST_F(RealDrag, TheWayADragEndsDecidesWhetherTheWidgetGoes)
{
    struct Row {
        const char* name;
        Where where;
        Ending ending;
        bool removed;
    };
    const Row rows[] = {
        {"Escape off the window keeps it", Where::offWindow, Ending::escape, false},
        {"a release off the window removes it", Where::offWindow, Ending::release, true},
        {"a drop on the panel keeps it", Where::onPanel, Ending::release, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<QUuid> before = panelWidgets();
        ASSERT_GE(before.size(), 2u);
        const QRect screen = view->screen()->geometry();
        ASSERT_FALSE(view->frameGeometry().contains(screen.bottomRight() - QPoint(20, 20))) << "the screen must leave room beside the window";
        const QPoint to = row.where == Where::offWindow ? view->canvas()->mapFromGlobal(screen.bottomRight() - QPoint(20, 20))
                                                        : editor->builder()->frames(WidgetContext::panel).back().second.center().toPoint();
        drag(to, row.ending);
        const std::vector<QUuid> after = panelWidgets();
        EXPECT_EQ(editor->builder()->dragState(), WidgetBuilder::DragState::none);
        if (row.removed) {
            ASSERT_EQ(after.size(), before.size() - 1);
            EXPECT_TRUE(std::find(after.begin(), after.end(), before.front()) == after.end());
        } else {
            EXPECT_EQ(after.size(), before.size());
            EXPECT_TRUE(std::find(after.begin(), after.end(), before.front()) != after.end());
        }
    }
}

// The strip does not take the interface widget: let go there or left by Escape, it stays where it was, and the
// working copy has nothing to save.
TEST_F(RealDrag, ARefusedDropOnTheStripKeepsTheWidget)
{
    PanelPtr network;
    for (const auto& p : editor->model()->panelStore()->panels()->items())
        if (p && p->kind() == PanelItemKind::network)
            network = p;
    ASSERT_TRUE(network);
    editor->state().cancelChanges();
    editor->select(network);
    editor->state().setEditorMode(true);
    spin();
    QTest::qWait(50);
    spin();
    for (Ending ending : {Ending::release, Ending::escape}) {
        SCOPED_TRACE(ending == Ending::release ? "release" : "Escape");
        const std::vector<QUuid> before = panelWidgets();
        const auto items = editor->builder()->panel()->widgetStore()->panelWidgets()->items();
        size_t index = items.size();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->kind() == WidgetKind::networkInterface)
                index = i;
        ASSERT_LT(index, items.size());
        drag(QPoint(view->canvas()->width() / 2, 17), ending, index);
        EXPECT_EQ(panelWidgets(), before);
        EXPECT_EQ(editor->builder()->panel()->widgetStore()->statusWidgets()->count(), network->widgetStore()->statusWidgets()->count());
        EXPECT_EQ(editor->builder()->dragState(), WidgetBuilder::DragState::none);
        const auto actions = panelActions(editor->state());
        EXPECT_TRUE(std::find(actions.begin(), actions.end(), PanelAction::saveChanges) == actions.end());
    }
}
