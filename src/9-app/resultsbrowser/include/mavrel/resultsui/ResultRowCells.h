#pragma once
// Row widgets an owner puts in the entries outline in place of the drawn rows: the owner makes and sets up one
// cell per row and gives the row's height; the browser lays the cells out and hears their clicks through the two
// handlers it sets.
#include <mavrel/uninstall/GroupedResults.h>

#include <QStyledItemDelegate>

#include <functional>

class QWidget;

namespace mavrel::resultsui {

class ResultRowCells {
public:
    virtual ~ResultRowCells() = default;
    // A new cell for the node's row.
    virtual QWidget* makeCell(uninstall::GroupedResultNode& node, QWidget* parent) = 0;
    // Shows the node's title, size, mark and expansion in its cell (after every change of marks).
    virtual void setup(QWidget* cell, const uninstall::GroupedResultNode& node, bool expanded) = 0;
    virtual int rowHeight(const uninstall::GroupedResultNode& node) const = 0;
    // With the highlighted group's own row above its entries.
    virtual bool showsGroupRow() const { return false; }

    // Set by the browser: a cell's check box and disclosure button.
    std::function<void(uninstall::GroupedResultNode& node, bool on)> selectionChanged;
    std::function<void(uninstall::GroupedResultNode& node, bool open)> expansionChanged;
};

// The outline's delegate while cells stand in the rows: the cells' heights, and only the selection drawn
// behind them.
class ResultRowCellsDelegate : public QStyledItemDelegate {
public:
    ResultRowCellsDelegate(const ResultRowCells& cells, std::function<const uninstall::GroupedResultNode*(const QModelIndex&)> node,
                           QObject* parent)
        : QStyledItemDelegate(parent), cells_(cells), node_(std::move(node))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ResultRowCells& cells_;
    std::function<const uninstall::GroupedResultNode*(const QModelIndex&)> node_;
};

} // namespace mavrel::resultsui
