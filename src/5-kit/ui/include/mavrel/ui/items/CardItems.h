#pragma once
// The hardware pages' cards: fan card, sensor block-chart card, large line chart, device card with a pill badge,
// card with a large badge, the large entity header and the benchmark result row.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mavrel::ui {

class FanViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QPointer<FanView> fanView;   // owned by the page, kept across models
        QString title;
        std::optional<int64_t> currentRpm;
        BlockChartWidgetView::Model chartModel;
        bool operator==(const Model& o) const
        {
            return fanView.data() == o.fanView.data() && title == o.title && currentRpm == o.currentRpm && chartModel == o.chartModel;
        }
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 164;
    // Taller where the application's font needs more for the name and the speed under the fan.
    static double fittedHeight();
    explicit FanViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // "1200 RPM", "0 RPM (inactive)", or the catalogue's "Unknown".
    static QString speedText(std::optional<int64_t> rpm);
    LineLimitedLabel* nameLabel;
    QLabel* speedLabel;
    BlockChartWidgetView* chartView;
    QWidget* fanViewContainer;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class ModularBlockChartViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        ImageRef icon;
        std::vector<DataSetupableViewModel> chartModels;
        std::optional<QString> average;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double rowSpacing = 12, columnSpacing = 22, fixedPart = 66;
    // The title's line: 22, or as tall as the application's font needs.
    static int titleLineHeight();
    explicit ModularBlockChartViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // (rows − 1)(h + 12) + 66 + h with two widgets a row, and what a taller title line adds.
    static std::optional<double> estimatedHeight(double width, const Model& model);
    const std::vector<QWidget*>& widgets() const { return widgets_; }
    LineLimitedLabel* titleLabel;
    QLabel* rightTitleLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QWidget*> widgets_;
    std::vector<QString> typeNames_;
    ImageRef icon_;
};

class LargeLineChartViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::vector<double> values;
        std::optional<QString> title;
        std::optional<QString> description;
        bool drawEmptySpace = false;
        std::optional<int> maxCount;
        std::function<QString(double)> formatter = wholeNumberText;   // not compared
        bool operator==(const Model& o) const
        {
            return values == o.values && maxCount == o.maxCount && drawEmptySpace == o.drawEmptySpace && title == o.title &&
                   description == o.description;
        }
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 160;
    // The value truncated toward zero, in plain digits; empty for values that are not finite or out of range.
    static QString wholeNumberText(double value);
    explicit LargeLineChartViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    static constexpr int titleLines = 2, descriptionLines = 2;
    // The width of the text column beside the chart: 40 % of the card (220 at most), widened to the title's own
    // width up to half the card, so a statistic's title shows whole on one line where it can, else on two; a
    // longer one ends in an ellipsis.
    static int textColumnWidth(int cardWidth, int titleWidth);
    LineLimitedLabel* titleLabel;
    LineLimitedLabel* descriptionLabel;
    LineChart* chartView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class CardViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        ImageRef image;
        std::optional<QString> badgeText;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit CardViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // Title and subtitle wrap to two lines each; the second ends in an ellipsis when the text goes on.
    static constexpr int maxLines = 2;
    LineLimitedLabel* titleLabel;
    LineLimitedLabel* subtitleLabel;
    QLabel* badgeLabel;
    bool badgeShown() const { return !badgeLabel->isHidden(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef image_;
    QRectF imageBox_;
};

// A round badge: a ring in the model's vertical gradient around a disc of the background colours, and the image's
// shape cut out of the same gradient.
class LargeBadgeView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        ImageRef image;
        ColorRef topColor;
        ColorRef bottomColor;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit LargeBadgeView(QWidget* parent = nullptr);
    // Applied at once, never faded.
    void setup(const Model& model);
    const std::optional<Model>& model() const { return model_; }
    // A disc in the model's gradient, an inner disc 5 points in (leaving the ring), and the image square 26 in.
    static constexpr double ringWidth = 5, imageInset = 26;
    struct Geometry {
        QRectF border, background, image;
    };
    static Geometry geometry(QSizeF bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
};

class BadgeCardViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> description;
        LargeBadgeView::Model badgeModel;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit BadgeCardViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    LineLimitedLabel* titleLabel;
    LineLimitedLabel* descriptionLabel;   // as many whole lines as the card's height holds
    LargeBadgeView* badgeView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class LargeEntityHeaderViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        std::optional<QString> detail;
        ImageRef image;
        std::optional<QString> sizeTitle;
        std::optional<QString> sizeDetailTitle;
        std::vector<DataSetupableViewModel> accessoryViews;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit LargeEntityHeaderViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    LineLimitedLabel* titleLabel;
    LineLimitedLabel* subtitleLabel;
    LineLimitedLabel* detailLabel;
    QLabel* sizeLabel;
    QLabel* sizeDetailLabel;
    bool sizeBoxShown() const { return sizeBoxShown_; }
    const std::vector<QWidget*>& accessories() const { return accessories_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int sizeBoxWidth() const;
    std::optional<Model> model_;
    std::vector<QWidget*> accessories_;
    std::vector<double> accessoryHeights_;
    bool sizeBoxShown_ = false;
};

class BenchmarkResultView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString value;
        ColorRef color;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed = 0) { return hashColor(m.color, qHashMulti(seed, m.title, m.value)); }
    };
    using Data = Model;
    explicit BenchmarkResultView(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* valueLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRef color_;
};

class DiskBenchmarkResultViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        enum class Rank { first = 0, second = 1, third = 2 };
        // 0, 1 and 2 name the three ranks; any other number none.
        static std::optional<Rank> rankFromRaw(int raw)
        {
            return raw >= 0 && raw <= 2 ? std::optional<Rank>(static_cast<Rank>(raw)) : std::nullopt;
        }
        QString title;
        ImageRef image;
        std::optional<QString> subtitle;
        uint64_t readResult = 0;    // bytes a second
        uint64_t writeResult = 0;
        std::optional<Rank> rank;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 58;
    // The row grown where the application's font needs more than the title's 21 and the subtitle's 18, or a tile
    // more than 42.
    static int tileHeight();
    static double fittedHeight();
    // A byte count a second: the byte text and "/s" with no space.
    static QString speedText(uint64_t bytesPerSecond);
    explicit DiskBenchmarkResultViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    LineLimitedLabel* titleLabel;   // one line each, ended with an ellipsis
    LineLimitedLabel* subtitleLabel;
    BenchmarkResultView* readView;
    BenchmarkResultView* writeView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef image_;
};

// A picture with its upper corners rounded over a title (two lines), a detail (one) and a description (two); the
// lines take the height their fonts need and the picture what is left of the card, 60 % at most.
class HeroViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> detail;
        std::optional<QString> description;
        ImageRef image;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit HeroViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    LineLimitedLabel* titleLabel;
    LineLimitedLabel* detailLabel;
    LineLimitedLabel* descriptionLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef image_;
    int imageHeight_ = 0;
};

// A card with a large picture, a title and a subtitle (the disk page's benchmark, health and statistics tiles).
class LargeThumbnailViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        ImageRef image;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit LargeThumbnailViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* subtitleLabel;
    const ImageRef& image() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef image_;
};

} // namespace mavrel::ui
