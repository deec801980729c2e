#include "mavrel/shell/MenuViewController.h"

#include "ViewHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mavrel::shell {

namespace {
// One row: icon and title, dimmed when disabled, a busy bar while loading.
class MenuRow : public QWidget {
public:
    MenuRow(const MenuViewController::MenuItem& item, std::function<void()> clicked, QWidget* parent)
        : QWidget(parent), clicked_(std::move(clicked)), enabled_(item.isEnabled)
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(10, 4, 10, 4);
        auto* icon = new QLabel(this);
        if (!item.icon.isNull())
            icon->setPixmap(item.icon.pixmap(18, 18));
        icon->setFixedSize(20, 20);
        h->addWidget(icon);
        h->addWidget(detail::plainLabel(item.title, this), 1);
        if (item.state == MenuViewController::MenuItem::State::loading) {
            auto* busy = new QProgressBar(this);
            busy->setRange(0, 0);
            busy->setFixedSize(40, 8);
            busy->setTextVisible(false);
            h->addWidget(busy);
        }
        setEnabled(item.isEnabled);
        setFixedHeight(32);
    }
    void setSelected(bool on)
    {
        selected_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!selected_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.22);
        p.setBrush(fill);
        p.drawRoundedRect(rect().adjusted(2, 1, -2, -1), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A disabled row takes no selection.
        if (enabled_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked_)
            clicked_();
    }

private:
    std::function<void()> clicked_;
    bool enabled_;
    bool selected_ = false;
};
} // namespace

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
    if (loaded_)
        return;
    loaded_ = true;
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(0, 8, 0, 0);
    list_->setSpacing(0);
}

void MenuViewController::setState(State next)
{
    if (next == state_)
        return;
    const State previous = std::exchange(state_, std::move(next));
    if (!loaded_)
        return;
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
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    selectedRow_.reset();
    auto addSection = [this](const MenuSection& section) {
        if (section.showsHeader)
            list_->addWidget(detail::sectionHeader(section.title, this));
        for (const auto& item : section.menuItems) {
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
    if (!item.selectionHandler || !item.selectionHandler(state_.selectedMenuItem, item))
        return;
    State next = state_;
    next.selectedMenuItem = item;
    setState(std::move(next));
}

} // namespace mavrel::shell
