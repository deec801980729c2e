// The widget editor: the canvas in preview and in edit mode, the inspector's panel list and sidebar, the style
// page, and every kind's settings view.
#include "Gallery.h"

#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using namespace mavrel;

// A scratch model of the default panels, one per page so that pages do not see each other's edits.
EditorEnvironment scratchEditor()
{
    installWidgetKinds();
    static QTemporaryDir dir;
    static int serial = 0;
    auto* store = new MonitorSettingsStore(dir.filePath(QStringLiteral("editor-%1").arg(++serial)));
    auto* coordinator = new MonitorCoordinator(*store, makeSampleWidgetData(WidgetSample::typical));
    EditorEnvironment env;
    env.editor = new WidgetEditorState(*coordinator);
    env.data = coordinator->dataProvider();
    return env;
}

QWidget* editorPage(bool editing, bool settingsPage, bool selectWidget, bool emptyPanel)
{
    EditorEnvironment env = scratchEditor();
    auto& editor = *env.editor;
    const auto panels = editor.model()->panelStore()->panels()->items();
    if (settingsPage)
        editor.selectSettings();
    else if (emptyPanel)
        editor.createPanel(QStringLiteral("A rather long name"));
    else
        editor.select(panels.at(1));
    editor.state().setEditorMode(editing);
    auto* view = new WidgetEditorView(env);
    if (selectWidget && editor.builder()) {
        const auto widgets = editor.builder()->panel()->widgetStore()->panelWidgets()->items();
        if (!widgets.empty())
            editor.builder()->selectionState().setWidget(widgets.front());
    }
    return view;
}

QWidget* settingsPage(WidgetKind kind)
{
    installWidgetKinds();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 12, 12, 12);
    auto* column = new QWidget;
    column->setFixedWidth(270);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(makeWidgetSettingsView(MonitorWidget::makeDefault(kind)));
    cv->addStretch(1);
    v->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
    return page;
}

const bool registered = [] {
    const QString area = QStringLiteral("monitor-editor");
    gallery::add({area, QStringLiteral("editor-preview"), QSize(900, 760), [] { return editorPage(false, false, false, false); }});
    gallery::add({area, QStringLiteral("editor-editing"), QSize(900, 760), [] { return editorPage(true, false, true, false); }});
    gallery::add({area, QStringLiteral("editor-empty-panel"), QSize(900, 560), [] { return editorPage(true, false, false, true); }});
    gallery::add({area, QStringLiteral("editor-style"), QSize(900, 560), [] { return editorPage(false, true, false, false); }});
    for (WidgetKind k : widgetKind::allCases())
        gallery::add({area, QStringLiteral("editor-settings-%1").arg(widgetKind::rawValue(k)), QSize(300, 420), [k] { return settingsPage(k); }});
    return true;
}();

} // namespace
