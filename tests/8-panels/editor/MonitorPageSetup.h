#pragma once
// The Monitor page as the application makes it, over sample data and a store in a temporary folder, with the first
// panel that holds widgets selected once it shows.
#include "mavrel/monitor/editor/EditorViews.h"
#include "mavrel/monitor/panels/MonitorPage.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QTemporaryDir>

#include <optional>

namespace mavreltest {

// The stored panel of this kind opened in the editor, with nothing changed in the working copy.
inline mavrel::PanelPtr editPanelOfKind(mavrel::WidgetEditorState& editor, mavrel::PanelItemKind kind)
{
    mavrel::PanelPtr found;
    for (const auto& p : editor.model()->panelStore()->panels()->items())
        if (p && p->kind() == kind)
            found = p;
    if (!found)
        return found;
    editor.state().cancelChanges();
    editor.select(found);
    editor.state().setEditorMode(true);
    return found;
}

struct MonitorPageSetup {
    QTemporaryDir dir;
    mavrel::MonitorSettingsStore store{dir.path()};
    tolvane::ManualScheduler clock;
    std::optional<mavrel::MonitorCoordinator> coordinator;
    std::optional<mavrel::WidgetEditorState> editor;
    mavrel::EditorEnvironment env;
    std::optional<mavrel::MonitorView> page;

    MonitorPageSetup()
    {
        mavrel::installWidgetKinds();
        store.setHardwareQuery([] { return mavrel::panelDefaults::MachineHardware{false, true, true}; });
        coordinator.emplace(store, nullptr, clock);
        editor.emplace(*coordinator);
        env.editor = &*editor;
        env.data = mavrel::makeSampleWidgetData(mavrel::WidgetSample::typical);
    }

    // Made when asked, so that a test sets what the page reads at its making (the palette) first.
    mavrel::MonitorView& showPage(const QRect& geometry)
    {
        const mavrel::EditorEnvironment made = env;
        page.emplace(*coordinator, store, [made](QWidget* parent) { return new mavrel::WidgetEditor(made, parent); });
        page->setGeometry(geometry);
        page->show();
        for (const auto& p : editor->model()->panelStore()->panels()->items())
            if (p && p->widgetStore()->panelWidgets()->count() > 0) {
                editor->select(p);
                break;
            }
        return *page;
    }
};

} // namespace mavreltest
