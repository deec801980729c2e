#include "ResultCellDelegate.h"

#include "mavrel/resultsui/GroupedResultsViewController.h"
#include "mavrel/resultsui/ResultCells.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace mavrel::resultsui {

namespace {

GroupedResultsCellKind itemCellKind(GroupedResultsModel* model)
{
    GroupedResultsCellKind k;
    k.accepts = [](const uninstall::GroupedResultNode&) { return true; };
    k.make = [model] {
        auto* cell = new GroupedResultsItemCellView;
        cell->setIconCache(&model->icons());
        return cell;
    };
    k.setup = [](QWidget& cell, const uninstall::GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks) {
        auto& item = static_cast<GroupedResultsItemCellView&>(cell);
        item.setup(itemCellModel(node, resultsBytes(node.size)));
        item.callbacks = callbacks;
    };
    k.height = [](const uninstall::GroupedResultNode& node) { return resultRowHeight(browserRowKind(node)); };
    k.tracksHover = [](const uninstall::GroupedResultNode& node) { return !node.children().empty(); };
    return k;
}

} // namespace

ResultCellDelegate::ResultCellDelegate(GroupedResultsModel* model, QWidget* host) : QStyledItemDelegate(host), model_(model), host_(host)
{
    addKind(itemCellKind(model));
}

ResultCellDelegate::~ResultCellDelegate()
{
    for (auto& s : stamps_)
        delete s.row;
}

void ResultCellDelegate::addKind(GroupedResultsCellKind kind)
{
    // A window of its own that never reaches the screen: it is set up and drawn for each row of its kind in turn.
    auto* row = new GroupedResultsItemRowView;
    row->setAttribute(Qt::WA_DontShowOnScreen);
    row->setCell(kind.make());
    row->show();
    stamps_.push_back({std::move(kind), row});
}

ResultCellDelegate::Stamp& ResultCellDelegate::stampFor(const uninstall::GroupedResultNode& node) const
{
    for (auto it = stamps_.rbegin(); it != stamps_.rend(); ++it)
        if (it->kind.accepts(node))
            return *it;
    return stamps_.front();
}

QSize ResultCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (const auto* n = model_->nodeAt(index))
        s.setHeight(stampFor(*n).kind.height(*n));
    return s;
}

GroupedResultsItemRowView* ResultCellDelegate::rowFor(const QModelIndex& index, QSize size, bool selected) const
{
    const auto* n = model_->nodeAt(index);
    return n ? prepare(*n, callbacksFor ? callbacksFor(index) : GroupedResultsCellCallbacks{}, size, selected) : nullptr;
}

GroupedResultsItemRowView* ResultCellDelegate::prepare(const uninstall::GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks, QSize size,
                                                       bool selected) const
{
    Stamp& s = stampFor(node);
    // The cells look like the outline they stand in.
    if (s.row->palette() != host_->palette())
        s.row->setPalette(host_->palette());
    if (s.row->font() != host_->font())
        s.row->setFont(host_->font());
    s.kind.setup(*s.row->cell(), node, callbacks);
    s.row->setSelected(selected);
    if (s.row->size() != size)
        s.row->resize(size);
    return s.row;
}

void ResultCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* n = model_->nodeAt(index);
    if (!n) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const GroupedResultsCellCallbacks callbacks = callbacksFor ? callbacksFor(index) : GroupedResultsCellCallbacks{};
    GroupedResultsItemRowView* row = prepare(*n, callbacks, option.rect.size(), option.state & QStyle::State_Selected);
    if (auto* cell = dynamic_cast<HoverHighlightCellView*>(row->cell())) {
        // The same cell draws every row: each row starts without the hover look, and a row that can open gets it
        // through its owner while the pointer is over it.
        cell->setHoverHighlighted(false);
        if (stampFor(*n).kind.tracksHover(*n) && callbacks.hoverChanged)
            callbacks.hoverChanged(bool(option.state & QStyle::State_MouseOver), *cell);
    }
    // Drawn into a picture of the row first: rendering straight into the outline's painter places the row by the
    // painter's device offset, which is not the row's place in the viewport.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = option.rect.size() * ratio;
    if (picture_.size() != pixels)
        picture_ = QPixmap(pixels);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    row->render(&picture_, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), picture_);
}

bool ResultCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton)
        return false;
    GroupedResultsItemRowView* row = rowFor(index, option.rect.size(), option.state & QStyle::State_Selected);
    if (!row)
        return false;
    const QPoint p = e->position().toPoint() - option.rect.topLeft();
    // The cell's own button under the pointer takes the click, and reports it through the row's callbacks.
    for (QWidget* w = row->childAt(p); w && w != row; w = w->parentWidget())
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isVisibleTo(row) && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

} // namespace mavrel::resultsui
