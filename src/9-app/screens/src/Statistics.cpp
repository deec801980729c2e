/*
 * Shows a list of statistics beside a column of line charts, one chart for each selected row. The
 * provider supplies the data: updateCharts picks up changes in it, while a change of selection
 * goes through updateChartsList. Both wait for the event loop and end in applyCharts, which
 * rebuilds the whole column. Row numbers double as indexes into the provider's statistics, so the
 * list must be filled in the same order.
 */
#include "mavrel/screens/Statistics.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mavrel::screens {

// Keeps the rows that are valid indexes, in ascending order because the set is sorted. With a
// count of 3, the rows {-1, 0, 2, 5} give {0, 2}.
std::vector<size_t> selectedStatistics(size_t count, const std::set<int>& selectedRows)
{
    std::vector<size_t> out;
    for (int row : selectedRows)
        if (row >= 0 && size_t(row) < count)
            out.push_back(size_t(row));
    return out;
}

// Passing the list to the base class appends the item to it at once. The width hint can be 0
// because the list has a fixed width.
StatisticsListCellView::StatisticsListCellView(QListWidget* list) : QListWidgetItem(list)
{
    setSizeHint(QSize(0, height));
}

void StatisticsListCellView::setup(const Model& model) { setText(model.title); }

StatisticsViewerViewController::StatisticsViewerViewController(QWidget* parent) : QWidget(parent)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setFixedWidth(200);
    list_->setFrameShape(QFrame::NoFrame);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setForegroundRole(QPalette::Mid);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    chartsBox_ = new QWidget(scroll);
    chartsLayout_ = new QVBoxLayout(chartsBox_);
    chartsLayout_->setContentsMargins(40, 20, 40, 20);
    chartsLayout_->setSpacing(12);
    // This stretch stays the last entry of the layout and pushes the charts to the top.
    // applyCharts relies on it being there.
    chartsLayout_->addStretch(1);
    scroll->setWidget(chartsBox_);
    l->addWidget(list_);
    l->addWidget(separator);
    l->addWidget(scroll, 1);
    connect(list_, &QListWidget::itemSelectionChanged, this, &StatisticsViewerViewController::updateChartsList);
}

StatisticsViewerViewController::~StatisticsViewerViewController() = default;

void StatisticsViewerViewController::setProvider(std::unique_ptr<StatisticsDataProvider> provider)
{
    provider_ = std::move(provider);
    if (!provider_)
        return;
    // The provider gets a plain pointer back to this view, which owns it.
    provider_->viewerViewController = this;
    setWindowTitle(provider_->title());
    updateStatisticsList();
}

void StatisticsViewerViewController::updateStatisticsList()
{
    // Clearing and reselecting would otherwise emit selection changes and queue needless rebuilds.
    // No rebuild follows from here by itself, so updateCharts calls applyCharts afterwards.
    QSignalBlocker block(list_);
    // The selection is read before clear() deletes the items, and is kept by row. If rows 1 and 4
    // were selected and the new list has 3 entries, only row 1 is selected again.
    const QSet<int> keep = [&] {
        QSet<int> rows;
        for (auto* item : list_->selectedItems())
            rows.insert(list_->row(item));
        return rows;
    }();
    list_->clear();
    const auto* stats = provider_ ? &provider_->statistics() : nullptr;
    listedCount_ = stats ? stats->size() : 0;
    for (size_t i = 0; i < listedCount_; ++i) {
        auto* item = new StatisticsListCellView(list_);
        item->setup({(*stats)[i].statisticsModel.info.title});
        item->setSelected(keep.contains(int(i)));
    }
}

void StatisticsViewerViewController::updateCharts()
{
    QPointer<StatisticsViewerViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // A provider whose list grew or shrank gets a fresh list, so no row names a statistic that is gone.
        const size_t count = self->provider_ ? self->provider_->statistics().size() : 0;
        if (count != self->listedCount_)
            self->updateStatisticsList();
        self->applyCharts();
    });
}

void StatisticsViewerViewController::updateChartsList()
{
    // The rebuild waits until the list has finished handling the selection change.
    QPointer<StatisticsViewerViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->applyCharts();
    });
}

void StatisticsViewerViewController::applyCharts()
{
    std::set<int> rows;
    for (auto* item : list_->selectedItems())
        rows.insert(list_->row(item));
    static const std::vector<StatisticsChartModel> none;
    const auto& stats = provider_ ? provider_->statistics() : none;
    // A selection change does not refresh the list, so the list and the data may differ in length
    // here. Taking the smaller count skips rows without data: with 2 statistics and 3 listed rows,
    // row 2 gets no chart.
    const auto kept = selectedStatistics(std::min(stats.size(), listedCount_), rows);
    // Stops at one entry, the stretch. takeAt hands over the layout item but does not delete the
    // chart inside it, so both are deleted.
    while (chartsLayout_->count() > 1) {
        QLayoutItem* item = chartsLayout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (size_t index : kept) {
        auto* chart = new ui::MavrelLineChartView(chartsBox_);
        chart->setModel(stats[index].statisticsModel);
        chart->setFixedHeight(180);
        // Inserts just before the stretch: the first chart goes to index 0, the next to index 1,
        // which keeps the order of the rows.
        chartsLayout_->insertWidget(chartsLayout_->count() - 1, chart);
    }
}

std::vector<ui::MavrelLineChartView*> StatisticsViewerViewController::charts() const
{
    std::vector<ui::MavrelLineChartView*> out;
    for (int i = 0; i < chartsLayout_->count(); ++i)
        if (auto* c = qobject_cast<ui::MavrelLineChartView*>(chartsLayout_->itemAt(i)->widget()))
            out.push_back(c);
    return out;
}

// Qt also sends show and hide events when a window is minimised and restored, so the provider may
// get several such pairs.
void StatisticsViewerViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (provider_)
        provider_->willAppear();
}

void StatisticsViewerViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (provider_)
        provider_->didDisappear();
}

} // namespace mavrel::screens
