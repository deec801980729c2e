// The browser's delete panel: what is checked, told as a size or the caller's text, with the pictures of the
// checked entries whose parent is not wholly checked.
#include "mavrel/resultsui/GroupedResultsViewController.h"

#include "BrowserPictures.h"

#include <mavrel/kit/Screens.h>
#include <mavrel/strings/Localized.h>

#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/PanelViews.h"

#include <QLabel>

#include <algorithm>

namespace mavrel::resultsui {

using uninstall::CheckState;
using uninstall::GroupedResultNode;

void GroupedResultsViewController::showDeleteBarIcons(const std::vector<GroupedResultNode::Ptr>& top)
{
    // Only the entries that have a picture take part, in order. Neighbours mostly share their picture: it is
    // looked up again only when the name or kind differs, so a group of thousands costs one lookup per kind.
    std::vector<ui::ImageRef> items;
    items.reserve(top.size());
    const GroupedResultNode* last = nullptr;
    ui::ImageRef image;
    for (const auto& n : top) {
        if (!last || n->iconName != last->iconName || n->role() != last->role())
            image = picture(*n);
        last = n.get();
        if (image)
            items.push_back(image);
    }
    ui::LoginItemDeleteView::Model m{deleteView_->titleLabel->text(), std::move(items)};
    deleteView_->setup(m);
}

bool GroupedResultsViewController::isDeleteBarShown() const
{
    return !deleteView_->isHidden();
}

QString GroupedResultsViewController::deleteBarTitle() const { return deleteView_->titleLabel->text(); }

int GroupedResultsViewController::deleteBarIconCount() const
{
    return deleteView_->iconCount();
}

QString GroupedResultsViewController::deleteBarOverflowText() const
{
    return deleteView_->exceedingIconCountLabel->isHidden() ? QString() : deleteView_->exceedingIconCountLabel->text();
}

void GroupedResultsViewController::updateDeleteBar()
{
    auto& s = state_();
    // The checked entries whose parent is not wholly checked, in group order: what the panel's icons stand for.
    const auto topItems = uninstall::selectedItems(s.groups, true, false, false);
    const bool anyChecked = std::any_of(s.groups.begin(), s.groups.end(), [](const auto& g) { return g->state != CheckState::off; });
    cancelButton()->setEnabled(deleteEnabled_ && anyChecked);
    if (selectionText) {
        std::vector<GroupedResultNode::Ptr> top;
        for (const auto& n : topItems)
            if (!n->path.isEmpty())
                top.push_back(n);
        if (!top.empty())
            deleteView_->titleLabel->setText(selectionText(top));
        showDeleteBarIcons(topItems);
        deleteButton()->setEnabled(deleteEnabled_ && !top.empty());
        deleteView_->setVisible(!top.empty());
        return;
    }
    // What the list shows: a group the search hides contributes nothing.
    const auto items = uninstall::selectedItems(s.groups, false, false, false);
    qint64 count = 0;
    quint64 bytes = 0;
    for (const auto& n : items)
        if (!n->path.isEmpty()) {
            ++count;
            bytes += n->size;
        }
    // A wholly checked group removed as a whole (an application its package manager removes) is one more thing to
    // remove, with its entries that have no file of their own (what the package manager takes with it).
    for (const auto& g : s.groups) {
        if (g->state != CheckState::on || !(removesWholeGroup ? removesWholeGroup(*g) : g->children().empty()))
            continue;
        ++count;
        for (const auto& n : g->descendants())
            if (n->children().empty() && n->path.isEmpty())
                bytes += n->size;
    }
    if (count > 0)
        deleteView_->titleLabel->setText(Localized::generalSizeSelected(resultsBytes(bytes)));
    showDeleteBarIcons(topItems);
    deleteButton()->setEnabled(deleteEnabled_ && count > 0);
    deleteView_->setVisible(count > 0);
}

} // namespace mavrel::resultsui
