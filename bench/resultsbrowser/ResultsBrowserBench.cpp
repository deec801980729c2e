// Checking and unchecking a group of 20,000 entries while its outline is shown, through the check box of the
// group's row in the group list, as a click does; each step includes the repaint that follows. `longest_ms` is the longest time the GUI
// thread was blocked by one step.
#include "mavrel/resultsui/GroupedResultsViewController.h"

#include <mavrel/uninstallui/UninstallerResultsProvider.h>

#include <benchmark/benchmark.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>

#include <mavrel/ui/items/ListItems.h>

using namespace mavrel;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

namespace {

GroupedResultNode::Ptr benchGroup(const QString& name, int entries)
{
    auto group = GroupedResultNode::make(NodeRole::group, name);
    group->identifier = name;
    group->iconName = QStringLiteral("folder-download");
    for (int i = 0; i < entries; ++i) {
        // Files without a picture of their own, and every fiftieth a folder, as a downloads folder holds.
        const bool folder = i % 50 == 0;
        auto e = GroupedResultNode::make(folder ? NodeRole::subGroup : NodeRole::item, QStringLiteral("download-%1.bin").arg(i));
        e->path = QStringLiteral("/home/someone/Downloads/download-%1.bin").arg(i);
        e->toolTip = e->path;
        e->size = quint64(1000 + i);
        group->append(e);
    }
    group->updateSize();
    return group;
}

// Finds the row titled `title`, then checks and unchecks it through its check box twice per iteration, recording
// the longest block of the GUI thread; `cleared` says whether the tree followed the box back off.
void clickGroupBoxAndTime(benchmark::State& state, resultsui::GroupedResultsViewController& browser, const QString& title,
                          const std::function<bool()>& cleared)
{
    browser.resize(1200, 800);
    browser.show();
    QApplication::processEvents();
    ui::GroupResultViewItem* row = nullptr;
    for (auto* r : browser.findChildren<ui::GroupResultViewItem*>())
        if (r->titleLabel->text() == title)
            row = r;
    if (!row) {
        state.SkipWithError("no row for the group");
        return;
    }
    double longest = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        for (int click = 0; click < 2; ++click) {
            t.start();
            row->checkButton->click();
            QApplication::processEvents();
            longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
        }
    }
    if (!cleared())
        state.SkipWithError("the group did not follow its check box");
    state.counters["longest_ms"] = longest;
}

// `state.range(0)`: the row of the highlighted group (0: none, 1: the large group, whose entries the outline shows).
void CheckUncheckGroup20k(benchmark::State& state)
{
    uninstall::GroupedResultsState results({benchGroup(QStringLiteral("Downloads"), 20000), benchGroup(QStringLiteral("Cache"), 10)});
    results.highlightedGroupIndex = int(state.range(0));
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return results; });
    clickGroupBoxAndTime(state, browser, QStringLiteral("Downloads"), [&] { return results.groups[0]->state == uninstall::CheckState::off; });
}
BENCHMARK(CheckUncheckGroup20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

// The same with the uninstaller's outline: the application's own row on top, drawn with its three kinds of cell,
// and one of its groups of files holding 20,000 files, open.
void CheckUncheckApplicationFiles20k(benchmark::State& state)
{
    auto application = GroupedResultNode::make(NodeRole::group, QStringLiteral("Downloads"));
    auto files = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("Caches"));
    for (int i = 0; i < 20000; ++i) {
        auto f = GroupedResultNode::make(NodeRole::item, QStringLiteral("cache-%1.bin").arg(i));
        f->path = QStringLiteral("/home/someone/.cache/app/cache-%1.bin").arg(i);
        f->size = quint64(1000 + i);
        files->append(f);
    }
    files->updateSize();
    application->append(files);
    application->updateSize();
    uninstall::GroupedResultsState results({application, benchGroup(QStringLiteral("Cache"), 10)});
    results.highlightedGroupIndex = int(state.range(0));
    uninstallui::UninstallerResultsProvider cells;
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return results; });
    browser.setShowsGroupRow(true);
    for (auto& kind : cells.cellKinds())
        browser.addCellKind(std::move(kind));
    clickGroupBoxAndTime(state, browser, QStringLiteral("Downloads"), [&] { return application->state == uninstall::CheckState::off; });
}
BENCHMARK(CheckUncheckApplicationFiles20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
