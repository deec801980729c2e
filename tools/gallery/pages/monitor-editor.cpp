// The widget editor: the canvas in preview and in edit mode, the inspector's panel list and sidebar, the style
// page, and every kind's settings view.
#include "Gallery.h"
#include "Samples.h"

#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace gallery_monitor_editor {

using namespace mavrel;

// A scratch model of the default panels, one per page so that pages do not see each other's edits.
EditorEnvironment scratchEditor()
{
    installWidgetKinds();
    // One directory serves all pages. Being static, it lasts until the program ends, when
    // QTemporaryDir removes it together with its content.
    static QTemporaryDir dir;
    // The counter gives each call its own path, editor-1, then editor-2 and so on, which is what
    // keeps the stores apart.
    static int serial = 0;
    auto* store = new MonitorSettingsStore(dir.filePath(QStringLiteral("editor-%1").arg(++serial)));
    // The hardware query is replaced before the coordinator gets the store, so the coordinator
    // never works with a store that still has its default query.
    store->setHardwareQuery([] { return gallery::machineHardware(); });
    auto* coordinator = new MonitorCoordinator(*store, makeSampleWidgetData(WidgetSample::typical));
    EditorEnvironment env;
    env.editor = new WidgetEditorState(*coordinator);
    // The editor draws from the coordinator's own provider, so both work on the same typical
    // sample data.
    env.data = coordinator->dataProvider();
    return env;
}

// Combines the flags into one editor state. settingsPage wins over emptyPanel, and with neither
// set the second default panel is selected, so the default model must hold at least two panels.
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
    auto* view = new WidgetEditor(env);
    // There may be no builder, in which case selectWidget has no effect. A panel without widgets
    // likewise leaves the selection as it was.
    if (selectWidget && editor.builder()) {
        const auto widgets = editor.builder()->panel()->widgetStore()->panelWidgets()->items();
        if (!widgets.empty())
            editor.builder()->selectionState().setWidget(widgets.front());
    }
    return view;
}

// The editor with the pointer over a panel widget and over a library tile: tilt, glare, shadow and border.
QWidget* hoverPage()
{
    EditorEnvironment env = scratchEditor();
    auto& editor = *env.editor;
    editor.select(editor.model()->panelStore()->panels()->items().at(1));
    editor.state().setEditorMode(true);
    auto* view = new WidgetEditor(env);
    // The zero timer puts the hovering off until the event loop runs, after this function has
    // returned the view. Passing the view as context cancels the call if the view is destroyed
    // first.
    QTimer::singleShot(0, view, [view, state = env.editor] {
        // The frames read next come from the layout, so it is brought up to date first.
        view->canvas()->relayout();
        if (auto* b = state->builder(); b && b->frames(WidgetContext::panel).size() > 1) {
            const QRectF r = b->frames(WidgetContext::panel)[1].second;
            // The point lies near the upper right corner, well off centre so that the tilt has a
            // direction. A frame at (100, 50) sized 200 by 100 gives (280, 65).
            b->hover(QPointF(r.left() + r.width() * 0.9, r.top() + r.height() * 0.15));
        }
        // The cast selects the library by its C++ type, which works even for a class without
        // Q_OBJECT, whereas findChildren with that class would need the macro.
        for (QWidget* w : view->findChildren<QWidget*>())
            if (auto* library = dynamic_cast<WidgetLibraryView*>(w)) {
                // Refreshes itemFrames before they are read; with no tiles reported, the hover is
                // skipped.
                library->reportFrames();
                const auto frames = library->coordinator().itemFrames;
                if (!frames.empty()) {
                    const QRectF r = frames.front().second;
                    library->coordinator().hover(QPointF(r.left() + r.width() * 0.85, r.top() + r.height() * 0.2));
                }
            }
    });
    return view;
}

// The style page outside system mode (four captioned choices, the chosen one marked), rectangular panels.
QWidget* styleModesPage()
{
    EditorEnvironment env = scratchEditor();
    auto style = env.editor->model()->panelStyle();
    // Theme, mode and shape are set before the editor is built, so it starts out with them.
    style->setAppearance(PanelAppearance{PanelAppearance::Theme::minimal, PanelAppearance::Mode::dark});
    style->setShape(PanelStyle::Shape::rectangular);
    env.editor->selectSettings();
    return new WidgetEditor(env);
}

QWidget* settingsPage(WidgetKind kind)
{
    installWidgetKinds();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 12, 12, 12);
    auto* column = new QWidget;
    // At the registered page width of 300, the two margins of 12 leave 276, so the column of 270
    // fits without being squeezed.
    column->setFixedWidth(270);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(makeWidgetSettingsView(MonitorWidget::makeDefault(kind)));
    // The stretch takes up the spare height, so a short settings view stays at the top at its own
    // height.
    cv->addStretch(1);
    v->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
    return page;
}

const bool registered = [] {
    const QString area = QStringLiteral("monitor-editor");
    gallery::add({area, QStringLiteral("editor-preview"), QSize(900, 760), [] { return editorPage(false, false, false, false); }});
    // The flags are editing, settings page, select widget and empty panel, in that order. This
    // page is the only one that selects a widget.
    gallery::add({area, QStringLiteral("editor-editing"), QSize(900, 760), [] { return editorPage(true, false, true, false); }});
    gallery::add({area, QStringLiteral("editor-empty-panel"), QSize(900, 560), [] { return editorPage(true, false, false, true); }});
    gallery::add({area, QStringLiteral("editor-custom-panel-list"), QSize(900, 560), [] { return editorPage(false, false, false, true); }});
    gallery::add({area, QStringLiteral("editor-style"), QSize(900, 560), [] { return editorPage(false, true, false, false); }});
    gallery::add({area, QStringLiteral("editor-style-modes"), QSize(900, 620), [] { return styleModesPage(); }});
    gallery::add({area, QStringLiteral("editor-hover"), QSize(900, 560), [] { return hoverPage(); }});
    // One page for each kind. The kind is captured by value because the function may run long
    // after the loop variable is gone.
    for (WidgetKind k : widgetKind::allCases())
        gallery::add({area, QStringLiteral("editor-settings-%1").arg(widgetKind::rawValue(k)), QSize(300, 620), [k] { return settingsPage(k); }});
    return true;
}();

} // namespace gallery_monitor_editor
