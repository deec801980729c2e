#pragma once
// The history of one device's statistics: a list of their names, and one large chart per selected name.
#include "mavrel/ui/controls/Controls.h"

#include <QListWidgetItem>
#include <QPointer>
#include <QWidget>

#include <set>
#include <vector>

class QListWidget;
class QVBoxLayout;

namespace mavrel::screens {

class StatisticsViewerViewController;

struct StatisticsChartModel {
    QString identifier;
    ui::MavrelLineChartView::Model statisticsModel;
};

class StatisticsDataProvider {
public:
    virtual ~StatisticsDataProvider() = default;
    QPointer<StatisticsViewerViewController> viewerViewController;
    virtual QString title() const = 0;
    virtual const std::vector<StatisticsChartModel>& statistics() const = 0;
    virtual void willAppear() {}
    virtual void didDisappear() {}
};

// One row of the viewer's list: a statistic's name, rows all of one height.
class StatisticsListCellView : public QListWidgetItem {
public:
    struct Model {
        QString title;
        bool operator==(const Model&) const = default;
    };
    static constexpr int height = 28;

    explicit StatisticsListCellView(QListWidget* list = nullptr);
    void setup(const Model& model);
};

// The positions of the statistics to chart: the selected rows that name a statistic, in list order.
std::vector<size_t> selectedStatistics(size_t count, const std::set<int>& selectedRows);

class StatisticsViewerViewController : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsViewerViewController(QWidget* parent = nullptr);
    ~StatisticsViewerViewController() override;
    void setProvider(std::unique_ptr<StatisticsDataProvider> provider);
    StatisticsDataProvider* provider() const { return provider_.get(); }

    // New data from the provider: the charts follow at once; the list reloads when the number of statistics changed.
    void updateCharts();
    void updateChartsList();
    void updateStatisticsList();

    QListWidget* tableView() const { return list_; }
    // The charts now shown, in order.
    std::vector<ui::MavrelLineChartView*> charts() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyCharts();

    std::unique_ptr<StatisticsDataProvider> provider_;
    QListWidget* list_;
    QWidget* chartsBox_;
    QVBoxLayout* chartsLayout_;
    size_t listedCount_ = 0;
};

} // namespace mavrel::screens
