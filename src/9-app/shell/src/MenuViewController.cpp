/*
 * Shows a menu as a column of rows built from a State value. The first show creates the layout,
 * and setState rebuilds the rows when either list of sections changed. A click moves the highlight
 * at once and then asks the item's handler; if it accepts, the new selection goes back through
 * setState, which reports it to the owner.
 */
#include "mavrel/shell/MenuViewController.h"

#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/items/ListItems.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mavrel::shell {

namespace {
// One row: the kit's menu row, which reports a click on an enabled entry to the list.
class MenuRow : public ui::MenuViewItem {
public:
    MenuRow(const MenuViewController::MenuItem& item, std::function<void()> clicked, QWidget* parent)
        : ui::MenuViewItem(parent), clicked_(std::move(clicked)), enabled_(item.isEnabled)
    {
        // The icon is rendered at 20 by 20 with a pixel ratio of 2, so up to 40 by 40 real pixels;
        // a null icon gives a null image.
        const ui::ImageRef icon = item.icon.isNull() ? nullptr : ui::makeImage(item.icon.pixmap(QSize(20, 20), 2.0).toImage());
        setup({item.title, icon, item.isEnabled, item.state == MenuViewController::MenuItem::State::loading});
        setFixedHeight(int(ui::MenuViewItem::height));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A disabled row takes no selection.
        if (enabled_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked_)
            clicked_();
    }

private:
    std::function<void()> clicked_;
    bool enabled_;
};
} // namespace

// The fallback identifier is copied from t, which is then moved into title. Members initialise in
// declaration order, so identifier must stay declared ahead of title; the same holds for
// MenuSection.
MenuViewController::MenuItem::MenuItem(std::optional<QString> id, QString t, State s, QIcon i, bool enabled,
                                       std::function<bool(const std::optional<MenuItem>&, const MenuItem&)> handler)
    : identifier(id.value_or(t)), title(std::move(t)), state(s), icon(std::move(i)), isEnabled(enabled), selectionHandler(std::move(handler))
{
}

MenuViewController::MenuSection::MenuSection(std::optional<QString> id, QString t, std::vector<MenuItem> items, bool shows)
    : identifier(id.value_or(t)), title(std::move(t)), menuItems(std::move(items)), showsHeader(shows)
{
}

MenuViewController::MenuViewController(QWidget* parent) : QWidget(parent) {}

void MenuViewController::showEvent(QShowEvent* e)
{
    loadView();
    QWidget::showEvent(e);
}

void MenuViewController::loadView()
{
    // Every show comes through here, and a widget takes only one layout.
    if (loaded_)
        return;
    loaded_ = true;
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(0, 8, 0, 0);
    list_->setSpacing(0);
}

void MenuViewController::setState(State next)
{
    // An equal state is dropped, with neither a rebuild nor a callback.
    if (next == state_)
        return;
    // state_ is replaced before the rebuild because reloadMenu reads its sections from there.
    const State previous = std::exchange(state_, std::move(next));
    if (!loaded_)
        return;
    // The flag is false when the main sections were empty before, so a first fill counts as not
    // animated.
    if (previous.menuSections != state_.menuSections || previous.bottomSections != state_.bottomSections)
        reloadMenu(!previous.menuSections.empty());
    if (callbacks.stateDidChange)
        callbacks.stateDidChange(state_);
}

void MenuViewController::reloadMenu(bool animated)
{
    if (!loaded_)
        return;
    ++reloads_;
    lastAnimated_ = animated;
    const std::optional<int> remembered = selectedRow_;
    // takeAt only detaches an entry, so the widget and its layout item are both deleted here. The
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    selectedRow_.reset();
    auto addSection = [this](const MenuSection& section) {
        if (section.showsHeader) {
            auto* header = new ui::SidebarMenuHeaderView(this);
            header->setup({section.title});
            header->setFixedHeight(int(ui::SidebarMenuHeaderView::height));
            list_->addWidget(header);
        }
        for (const auto& item : section.menuItems) {
            // Numbers run on through all sections and skip headers: main sections of 3 and 2 items
            // take rows 0 to 4, and the first bottom item is row 5.
            const int row = int(rows_.size());
            auto* w = new MenuRow(item, [this, row] { clickRow(row); }, this);
            list_->addWidget(w);
            rows_.emplace_back(w, item);
        }
    };
    for (const auto& s : state_.menuSections)
        addSection(s);
    list_->addStretch(1);
    for (const auto& s : state_.bottomSections)
        addSection(s);
    // The callback first, then the selection by position, when that position still exists.
    QPointer<MenuViewController> self(this);
    // This runs once control returns to the event loop, so the row count is checked against rows_
    // as it is then. A remembered row 4 is not restored in a menu of 3 rows.
    QTimer::singleShot(0, this, [self, remembered] {
        if (!self)
            return;
        if (self->callbacks.dataSourceDidUpdate)
            self->callbacks.dataSourceDidUpdate();
        if (remembered && *remembered < int(self->rows_.size())) {
            self->selectedRow_ = remembered;
            static_cast<MenuRow*>(self->rows_[size_t(*remembered)].first)->setSelected(true);
        }
    });
}

// Only the first main section can be reached: with 3 items there, 0 to 2 are accepted and 3 is
// ignored. This moves the highlight alone; no handler runs and the state keeps its selected item.
void MenuViewController::selectIndex(int index)
{
    int first = 0;
    if (!state_.menuSections.empty())
        first = int(state_.menuSections.front().menuItems.size());
    if (index < 0 || index >= first || index >= int(rows_.size()))
        return;
    if (selectedRow_)
        static_cast<MenuRow*>(rows_[size_t(*selectedRow_)].first)->setSelected(false);
    selectedRow_ = index;
    static_cast<MenuRow*>(rows_[size_t(index)].first)->setSelected(true);
}

void MenuViewController::clickRow(int row)
{
    if (row < 0 || row >= int(rows_.size()) || !rows_[size_t(row)].second.isEnabled)
        return;
    // The list's own selection moves to the clicked row whatever the handler answers.
    if (selectedRow_)
        static_cast<MenuRow*>(rows_[size_t(*selectedRow_)].first)->setSelected(false);
    selectedRow_ = row;
    static_cast<MenuRow*>(rows_[size_t(row)].first)->setSelected(true);
    select(rows_[size_t(row)].second);
}

void MenuViewController::select(const MenuItem& item)
{
    // Without a handler, or when it answers false, the state stays as it was although the
    // highlight has already moved.
    if (!item.selectionHandler || !item.selectionHandler(state_.selectedMenuItem, item))
        return;
    // Only the selected item differs in this copy, so setState finds no section change to rebuild
    // for.
    State next = state_;
    next.selectedMenuItem = item;
    setState(std::move(next));
}

} // namespace mavrel::shell
