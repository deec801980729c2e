#pragma once
// The device overview card (ring, widget rows, bottom entries) and the row views it stacks: block chart widget,
// bar widget, chart legend and bottom entry. Rows reach the card as DataSetupableViewModels.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/views/Bars.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace mavrel::ui {

// Hash of a row description: its view type alone, since equality compares view type and data and the data has
// no hash of its own (the identifier is not compared, so it must not be hashed either).
size_t qHash(const DataSetupableViewModel& model, size_t seed = 0);
size_t hashViewModels(const std::vector<DataSetupableViewModel>& models, size_t seed = 0);

class BlockChartWidgetView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString value;
        std::optional<QString> detail;
        NSBlockChartView::Model chartModel;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    // Laid out for a title line of 19 and a detail line of 16; lines grow to what the application's font needs.
    static constexpr double height = 63;
    static int titleLineHeight();
    static int detailLineHeight();
    static double fittedHeight();
    explicit BlockChartWidgetView(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* valueLabel;
    QLabel* bottomLeftLabel;
    NSBlockChartView* chartView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class DeviceBarWidgetView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString value;
        double fraction = 0;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 41;
    static int titleLineHeight();
    static double fittedHeight();
    explicit DeviceBarWidgetView(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* valueLabel;
    BarView* barView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class DeviceBottomEntryView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString leftTitle;
        QString rightTitle;
        ImageRef icon;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 16;
    static double fittedHeight();
    explicit DeviceBottomEntryView(QWidget* parent = nullptr);
    void setup(const Model& model);
    const ImageRef& icon() const { return icon_; }
    bool iconHidden() const { return !icon_; }
    QLabel* leftLabel;
    QLabel* rightLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef icon_;
};

class ChartEntriesEntryView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString value;
        ColorRef color;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 16;
    static double fittedHeight();
    explicit ChartEntriesEntryView(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* valueLabel;
    BackgroundView* colorView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A vertical list of rows rebuilt only when the sequence of row identifiers changes.
class ChartEntriesWidgetView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::vector<DataSetupableViewModel> entries;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed = 0) { return hashViewModels(m.entries, seed); }
    };
    using Data = Model;
    static constexpr double spacing = 2;
    explicit ChartEntriesWidgetView(QWidget* parent = nullptr);
    void setup(const Model& model);
    // Sum of the rows' estimates plus 2 between rows; an empty list needs no room (0, not -2).
    static std::optional<double> estimatedHeight(double width, const Model& model);
    const std::vector<QWidget*>& rows() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRows();
    std::vector<QWidget*> rows_;
    std::vector<double> rowHeights_;
};

// Keeps a list of row views in step with a list of descriptions: the views stay and are reconfigured while the
// sequence of view types is the same, and are all made anew otherwise.
class RowStack {
public:
    explicit RowStack(QWidget* host) : host_(host) {}
    // True when the views were made anew.
    bool apply(const std::vector<DataSetupableViewModel>& models, double width);
    const std::vector<QWidget*>& views() const { return views_; }
    const std::vector<double>& heights() const { return heights_; }
    double totalHeight(double spacing) const;
    // Places the rows top to bottom from y in a column at x of width w; returns the y below the last row.
    double place(double x, double y, double w, double spacing) const;

private:
    QWidget* host_;
    std::vector<QWidget*> views_;
    std::vector<QString> typeNames_;
    std::vector<double> heights_;
};

class DeviceOverviewView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        ImageRef icon;
        NSCircularBar::Model circularBarData;
        std::vector<DataSetupableViewModel> widgetViewModels;
        std::vector<DataSetupableViewModel> bottomWidgetModels;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    // Geometry the estimate and the layout share.
    static constexpr double widgetSpacing = 8, bottomSpacing = 2, centerGap = 16, separatorArea = 16, titleArea = 22,
                            fixedBottom = 36, sideInset = 16, topInset = 14, titleGap = 14;
    // The title's line: titleArea, or taller where the application's font needs it.
    static double titleLine();

    explicit DeviceOverviewView(QWidget* parent = nullptr);
    void setup(const Model& model);
    static std::optional<double> estimatedHeight(double width, const Model& model);

    const std::optional<Model>& model() const { return model_; }
    const std::vector<QWidget*>& widgetViews() const { return widgets_.views(); }
    const std::vector<QWidget*>& bottomViews() const { return bottoms_.views(); }
    bool separatorShown() const { return separatorShown_; }
    NSCircularBar* circularBar() const { return circularBar_; }
    QLabel* titleLabel() const { return titleLabel_; }
    const ImageRef& icon() const { return model_ ? model_->icon : noIcon_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutContent();
    // Where the separator line is drawn; -1 when none is.
    double separatorY() const;
    std::optional<Model> model_;
    NSCircularBar* circularBar_;
    QLabel* titleLabel_;
    RowStack widgets_;
    RowStack bottoms_;
    bool separatorShown_ = false;
    ImageRef noIcon_;
};

} // namespace mavrel::ui
