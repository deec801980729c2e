#pragma once
// Paints the entries outline's rows from their cell model and layout, and turns clicks on the check box and
// the disclosure button into the model's check change and an expansion request.
#include <QStyledItemDelegate>

namespace mavrel::resultsui {

class GroupedResultsModel;

class ResultCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ResultCellDelegate(GroupedResultsModel* model, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    int disclosureWidth(const QFontMetrics& fm) const;

Q_SIGNALS:
    void expansionToggled(const QModelIndex& index);

private:
    GroupedResultsModel* model_;
};

} // namespace mavrel::resultsui
