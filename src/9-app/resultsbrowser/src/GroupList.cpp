#include "mavrel/resultsui/GroupList.h"

#include "BrowserPictures.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/support/PlainText.h>

#include "mavrel/resultsui/GroupedResultsViewController.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/items/ListItems.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace mavrel::resultsui {

using uninstall::GroupedResultNode;

GroupedResultsListViewController::GroupedResultsListViewController(std::function<uninstall::GroupedResultsState&()> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), searchField_(new QLineEdit(this)), collectionView_(new ui::CollectionView(this)),
      dataSource_(new ui::CollectionViewDataSource(this))
{
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setClearButtonEnabled(true);
    collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dataSource_->setup(collectionView_);
    // A clicked group stays selected; a changed row is set up again in place (its check box, size and count).
    dataSource_->momentarySelection = false;
    dataSource_->reconfiguresKeptItems = true;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(collectionView_);
}

void GroupedResultsListViewController::setSearchEnabled(bool enabled)
{
    searchEnabled_ = enabled;
    searchField_->setVisible(enabled);
    searchField_->setEnabled(enabled);
    reload();
}

void GroupedResultsListViewController::reload(bool animated)
{
    auto& s = state_();
    std::vector<ui::CellModelPtr> rows;
    ui::CellOptions<ui::SearchViewItem> search;
    search.identifier = QStringLiteral("search");
    search.configurator = [this](ui::CollectionView&, ui::SearchViewItem& row, const ui::CollectionViewCellModel&) { row.setField(searchField_); };
    rows.push_back(ui::CollectionViewCellModel::make<ui::SearchViewItem>({searchEnabled_}, std::move(search)));
    std::vector<ui::GroupResultViewItem::Model> models;
    models.reserve(s.groups.size());
    for (const auto& g : s.groups) {
        // The count is of the group's direct entries (a bundle counts once), unless the owner says otherwise.
        QString entries = entryText ? entryText(*g) : Localized::groupedItems(qint64(g->children().size()));
        models.push_back({g->title(), std::move(entries), resultsBytes(g->size), picture ? picture(*g) : nullptr, browserQtState(g->state)});
    }
    // Every row's count and size are sized for the widest of the list: one size in every row.
    std::vector<const ui::GroupResultViewItem::Model*> shown;
    for (const auto& m : models)
        shown.push_back(&m);
    secondLineFit_ = ui::GroupResultViewItem::widestSecondLine(shown);
    for (size_t i = 0; i < s.groups.size(); ++i) {
        const auto& g = s.groups[i];
        ui::CellOptions<ui::GroupResultViewItem> o;
        // Keyed by the node: a group keeps its row (and the row its place) while only its marks change.
        o.identifier = QStringLiteral("group-%1").arg(quintptr(g.get()), 0, 16);
        std::weak_ptr<GroupedResultNode> weak = g;
        o.configurator = [this, weak](ui::CollectionView&, ui::GroupResultViewItem& row, const ui::CollectionViewCellModel&) {
            const GroupedResultNode::Ptr group = weak.lock();
            row.setToolTip(group ? plainToolTip(group->identifier) : QString());
            row.setSecondLineFit(secondLineFit_.first, secondLineFit_.second);
            // The group is looked up at the click, by the row's place: a row set up for one group may show another
            // later without being set up again (equal contents).
            row.callbacks.checkSelectionChanged = [this, &row](bool on) {
                // The owner reloads the list, which sets this row up again and replaces this closure: only
                // locals are used after the call.
                const auto report = callbacks.selectionDidChange;
                if (const auto group = groupAt(collectionView_->indexPathOf(&row)); group && report)
                    report(group, on);
            };
        };
        o.selectionHandler = [this](ui::CollectionView&, ui::IndexPath path, ui::GroupResultViewItem&) {
            if (!selecting_ && callbacks.highlightDidChange)
                callbacks.highlightDidChange(path.item);
        };
        rows.push_back(ui::CollectionViewCellModel::make<ui::GroupResultViewItem>(std::move(models[i]), std::move(o)));
    }
    // Without groups the section is made anew each time.
    const QString id = s.groups.empty() ? ui::defaultIdentifier() : QStringLiteral("groups");
    static const auto layout = std::make_shared<ui::FullWidthLayout>(std::nullopt, false, ui::DirectionalInsets{20, 40, 20, 30}, 0.0, std::nullopt);
    dataSource_->updateSections({std::make_shared<ui::CollectionViewSection>(id, std::move(rows), layout)}, animated);
    // The list shows what the state holds when reload returns.
    dataSource_->flushPending();
    // A kept row whose own model is unchanged is not set up again: it is told the list's widest here.
    for (auto* row : collectionView_->findChildren<ui::GroupResultViewItem*>())
        row->setSecondLineFit(secondLineFit_.first, secondLineFit_.second);
    selectHighlightedGroup();
}

GroupedResultNode::Ptr GroupedResultsListViewController::groupAt(std::optional<ui::IndexPath> path) const
{
    const auto& groups = state_().groups;
    if (!path || path->section != 0 || path->item < 1 || size_t(path->item) > groups.size())
        return nullptr;
    return groups[size_t(path->item - 1)];
}

void GroupedResultsListViewController::selectHighlightedGroup()
{
    const auto& s = state_();
    const std::optional<int> row = s.highlightedGroupIndex;
    if (!row || *row < 1 || size_t(*row) > s.groups.size()) {
        collectionView_->deselectItems(collectionView_->selectionIndexPaths(), false);
        return;
    }
    const ui::IndexPath target{0, *row};
    if (collectionView_->selectionIndexPaths().count(target))
        return;
    selecting_ = true;
    collectionView_->selectItem(target);
    selecting_ = false;
}

} // namespace mavrel::resultsui
