// The custom title typed into the inspector, ended by the page's toolbar buttons (which take no focus): what the
// user typed is what Save stores, Cancel leaves nothing pending, and the field leaving focus afterwards changes
// nothing.
#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Works a complete MonitorView, toolbar included, with QTest clicks and keys, then compares the
// typed title with what the store holds. Each row first saves a known title, then selects the
// widget again, types over the title and presses one toolbar button. Writes wait on a manual
// clock, so it is advanced before each read of the store, and queued events are run between steps
// to let the page follow the editor's state.
void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

class TitleField : public ::testing::Test {
protected:
    void SetUp() override
    {
        installWidgetKinds();
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        coordinator = std::make_unique<MonitorCoordinator>(*store, nullptr, clock);
        editor = std::make_unique<WidgetEditorState>(*coordinator);
        EditorEnvironment env;
        env.editor = editor.get();
        env.data = makeSampleWidgetData(WidgetSample::typical);
        // The environment is captured by value because the local one ends with SetUp. The editor
        // pointer inside it stays good, as TearDown destroys the page before the editor state
        // goes.
        page = std::make_unique<MonitorView>(*coordinator, *store, [env](QWidget* parent) { return new WidgetEditor(env, parent); });
        page->resize(1200, 900);
        page->show();
        // Keyboard focus belongs to the active window, and the test depends on the field having
        // it.
        page->activateWindow();
        // Takes the first panel with at least one panel widget, since selectFirstWidget() needs a
        // frame to click.
        for (const auto& p : editor->model()->panelStore()->panels()->items())
            if (p && p->widgetStore()->panelWidgets()->count() > 0) {
                panel = p;
                break;
            }
        ASSERT_TRUE(panel);
        editor->select(panel);
        settleEvents();
    }
    void TearDown() override
    {
        page.reset();
        settleEvents();
    }

    // Edit mode, the panel's first widget clicked on the canvas.
    WidgetPtr selectFirstWidget()
    {
        editor->state().setEditorMode(true);
        settleEvents();
        BuilderCanvas* canvas = nullptr;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (auto* c = dynamic_cast<BuilderCanvas*>(w))
                canvas = c;
        // The check is followed by a plain return because ASSERT cannot be used in a function that
        // returns a value. Callers assert on the result instead.
        EXPECT_TRUE(canvas);
        if (!canvas)
            return nullptr;
        const auto& frames = editor->builder()->frames(WidgetContext::panel);
        EXPECT_FALSE(frames.empty());
        if (frames.empty())
            return nullptr;
        // A real click, so the selection is made by the canvas itself. If nothing was hit, the
        // widget returned below is null.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, frames.front().second.center().toPoint());
        settleEvents();
        return editor->builder()->selectionState().widget();
    }
    // Recognises the field by a "Title" label beside it under the same parent; labels nested
    // deeper do not count. Null if no such field is showing.
    QLineEdit* titleField()
    {
        for (auto* field : page->findChildren<QLineEdit*>()) {
            if (!field->isVisibleTo(page.get()) || !field->parentWidget())
                continue;
            for (auto* label : field->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (label->text() == QStringLiteral("Title"))
                    return field;
        }
        return nullptr;
    }
    void clickToolbar(const QString& title)
    {
        settleEvents(); // the toolbar follows the editor's state
        for (QAction* a : page->toolbar()->actions())
            if (a->text() == title) {
                // The button itself is clicked rather than the action triggered, so that focus
                // behaves as it does for a user.
                QWidget* button = page->toolbar()->widgetForAction(a);
                ASSERT_TRUE(button) << title.toStdString();
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        FAIL() << "no toolbar button " << title.toStdString();
    }
    // Looks the widget up in a model decoded from the store. The bracketed texts make a missing
    // panel or widget plain in a failure message, where an empty string would look like an empty
    // title.
    QString storedTitle(const QUuid& widget)
    {
        const auto model = MonitorSettings::decodeText(store->read(monitorKeys::monitorSettings).value_or(QByteArray()), store->hardware());
        const auto p = model->panelStore()->panel(panel->id());
        if (!p)
            return QStringLiteral("<no panel>");
        for (const auto& w : p->widgetStore()->panelWidgets()->items())
            if (w->id() == widget)
                return w->titleSettings().customTitle;
        return QStringLiteral("<no widget>");
    }

    // Destroyed in reverse order, so the page goes before the editor state it shows, and that
    // before the coordinator and store.
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorCoordinator> coordinator;
    std::unique_ptr<WidgetEditorState> editor;
    std::unique_ptr<MonitorView> page;
    PanelPtr panel;
};


TEST_F(TitleField, TypedTitleIsWhatTheToolbarButtonKeeps)
{
    struct Row {
        const char* button;
        const char* stored; // the title stored afterwards
    };
    // The same typing in both rows: saving stores "cpu load", cancelling leaves the "Before" saved
    // at the start of the row.
    const Row rows[] = {{"Save changes", "cpu load"}, {"Cancel", "Before"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        // A custom title "Before", saved.
        WidgetPtr widget = selectFirstWidget();
        ASSERT_TRUE(widget);
        // A copy of the settings; nothing changes in the widget until it is handed back below.
        auto t = widget->titleSettings();
        t.showTitle = true;
        t.setCustomOverride(true);
        t.customTitle = QStringLiteral("Before");
        widget->setTitleSettings(t);
        editor->saveChanges();
        // Lets the write reach the store, so that "Before" really is the saved title that Cancel
        // returns to.
        clock.advance(1);
        ASSERT_EQ(storedTitle(widget->id()), QStringLiteral("Before"));

        // The user types a new title and presses the toolbar button without leaving the field.
        widget = selectFirstWidget();
        ASSERT_TRUE(widget);
        QLineEdit* field = titleField();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), QStringLiteral("Before"));
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus();
        // Selects the old text so the typing replaces it; otherwise the title would be "cpu load"
        // joined to "Before".
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("cpu load"));
        settleEvents();
        EXPECT_EQ(field->text(), QStringLiteral("cpu load"));
        EXPECT_TRUE(field->hasFocus()) << "each key goes to the same field: typing does not rebuild it";
        // The button may take the field away with the inspector, so from here on it is reached
        // only through a pointer that turns null.
        QPointer<QLineEdit> live(field);
        clickToolbar(QString::fromUtf8(row.button));
        // Focus moves on: a field still alive loses it now.
        if (live && live->hasFocus())
            page->toolbar()->setFocus();
        settleEvents();
        // Time moves on after the field has lost focus, so a late write caused by that would be
        // caught by the check below.
        clock.advance(1);

        EXPECT_EQ(storedTitle(widget->id()), QString::fromUtf8(row.stored));
        EXPECT_FALSE(editor->state().hasChanged()) << "nothing is left unsaved";
        EXPECT_FALSE(editor->state().editorMode());
        // Cancel gave the working copy its saved widget back; the next row starts from the stored title.
        const auto& copy = editor->builder()->panel()->widgetStore()->allWidgets();
        // Looked up by id in the working copy, which must agree with the store after either
        // button.
        const auto it = copy.find(widget->id());
        ASSERT_NE(it, copy.end());
        EXPECT_EQ(it->second->titleSettings().customTitle, QString::fromUtf8(row.stored));
    }
}
