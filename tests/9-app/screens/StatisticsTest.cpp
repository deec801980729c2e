/*
 * Checks the viewer at two levels: the plain function that turns selected rows into chart indices,
 * then the widget itself over a provider whose list the test edits. Data runs from the provider's
 * vector to the list's rows, and from the rows selected there to the charts. A change to the
 * vector reaches the widget through updateCharts(), and events are processed before the charts are
 * read.
 */
#include "mavrel/screens/Statistics.h"

#include <QCoreApplication>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace mavrel::screens;

namespace {
// The vector is public and handed out by reference, so an edit made by a test is what the next
// statistics() call returns.
struct ListedStatistics : StatisticsDataProvider {
    std::vector<StatisticsChartModel> stats;
    QString title() const override { return QStringLiteral("GPU"); }
    const std::vector<StatisticsChartModel>& statistics() const override { return stats; }
};

StatisticsChartModel chartNamed(const QString& title)
{
    StatisticsChartModel m;
    m.identifier = title;
    m.statisticsModel.info.title = title;
    m.statisticsModel.values = {1, 2, 3};
    return m;
}

QStringList chartTitles(const StatisticsViewerViewController& v)
{
    QStringList out;
    for (auto* c : v.charts())
        out << c->model().info.title;
    return out;
}
} // namespace

TEST(StatisticsViewerViewController, SelectionPicksChartsInListOrderAndIgnoresRowsBeyondTheList)
{
    EXPECT_EQ(selectedStatistics(3, {2, 0}), (std::vector<size_t>{0, 2}));
    // With two statistics the valid rows are 0 and 1, so -1, 2 and 7 drop out and 1 is left.
    EXPECT_EQ(selectedStatistics(2, {-1, 1, 2, 7}), (std::vector<size_t>{1}));
    EXPECT_TRUE(selectedStatistics(0, {0}).empty());
}

TEST(StatisticsViewerViewController, TheListFollowsTheCountAndChartsFollowTheSelection)
{
    StatisticsViewerViewController viewer;
    auto owned = std::make_unique<ListedStatistics>();
    // The viewer takes ownership below; this pointer stays usable for editing the list only while
    // the viewer keeps that provider.
    auto* p = owned.get();
    p->stats = {chartNamed(QStringLiteral("a")), chartNamed(QString()), chartNamed(QStringLiteral("c"))};
    viewer.setProvider(std::move(owned));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("GPU"));
    ASSERT_EQ(viewer.tableView()->count(), 3);
    EXPECT_TRUE(viewer.tableView()->item(1)->text().isEmpty());
    // Every row is a list cell of the one row height, named after its statistic.
    for (int row = 0; row < 3; ++row) {
        auto* cell = dynamic_cast<StatisticsListCellView*>(viewer.tableView()->item(row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->sizeHint().height(), StatisticsListCellView::height);
        EXPECT_EQ(cell->text(), p->stats[size_t(row)].statisticsModel.info.title);
    }
    EXPECT_EQ(StatisticsListCellView::height, 28);
    viewer.tableView()->item(0)->setSelected(true);
    viewer.tableView()->item(2)->setSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(chartTitles(viewer), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // The provider drops a statistic: the list reloads and the third row no longer charts anything.
    p->stats.pop_back();
    viewer.updateCharts();
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.tableView()->count(), 2);
    // Row 0 was selected before the reload, and its chart has to outlive it.
    EXPECT_EQ(chartTitles(viewer), QStringList{QStringLiteral("a")});
    p->stats.push_back(chartNamed(QStringLiteral("d")));
    viewer.updateCharts();
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.tableView()->count(), 3);
}

TEST(StatisticsViewerViewController, NoProviderShowsNothing)
{
    StatisticsViewerViewController viewer;
    viewer.updateCharts();
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.tableView()->count(), 0);
    EXPECT_TRUE(viewer.charts().empty());
}
