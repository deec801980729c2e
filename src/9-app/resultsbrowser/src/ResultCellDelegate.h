#pragma once
// Draws the entries outline's rows with the cells of their kind, and hands a click to the cell's button under
// the pointer (see ResultCellViews.h for how a cell is used).
#include "mavrel/resultsui/ResultCellViews.h"

#include <QPixmap>
#include <QStyledItemDelegate>

#include <vector>

namespace mavrel::resultsui {

class GroupedResultsModel;

class ResultCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `host` is the outline: the cells take its palette and font.
    ResultCellDelegate(GroupedResultsModel* model, QWidget* host);
    ~ResultCellDelegate() override;
    void addKind(GroupedResultsCellKind kind);
    // The browser's callbacks for one row.
    std::function<GroupedResultsCellCallbacks(const QModelIndex& index)> callbacksFor;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    // The row view and cell that draw `index`, set up for it at `size` (tests look at what a row shows).
    GroupedResultsItemRowView* rowFor(const QModelIndex& index, QSize size, bool selected) const;

private:
    struct Stamp {
        GroupedResultsCellKind kind;
        GroupedResultsItemRowView* row = nullptr;
    };
    Stamp& stampFor(const uninstall::GroupedResultNode& node) const;
    GroupedResultsItemRowView* prepare(const uninstall::GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks, QSize size,
                                       bool selected) const;
    GroupedResultsModel* model_;
    QWidget* host_;
    // The item cell's kind first; the kinds added later are asked first.
    mutable std::vector<Stamp> stamps_;
    mutable QPixmap picture_;
};

} // namespace mavrel::resultsui
