#pragma once
// The spinning fan drawing, one row of the storage overview, and the placeholder bar that stands in for a row.
#include "mavrel/ui/views/Bars.h"
#include "mavrel/ui/views/ColoredViews.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QVariantAnimation;

namespace mavrel::ui {

class FanView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        int64_t rpm = 0;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed = 0) { return qHash(m.rpm, seed); }
    };
    using Data = Model;
    explicit FanView(QWidget* parent = nullptr);   // 90 by 90
    // Applies the speed on the next turn of the event loop; the update never outlives the view.
    void setup(const Model& model);

    // Seconds one turn takes: the speed held to 1,000–4,500 rpm, 4.5 s at the low end falling to 1 s at the top.
    static double secondsPerTurn(int64_t rpm);
    bool isTurning() const;
    double angle() const { return angle_; }
    // The duration of the running turn in milliseconds, 0 when still.
    int turnDurationMs() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateRotation(int64_t rpm);
    QVariantAnimation* animation_;
    double angle_ = 0;
};

class StorageOverviewEntryView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ImageRef icon;
        uint64_t usedBytes = 0;
        // What the share is taken of: the text names it, the percentage and the bar are usedBytes over it.
        uint64_t totalBytes = 0;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 63;
    // Title line 21 and detail line 20 at the least, as tall as the application's font needs.
    static int titleLineHeight();
    static int detailLineHeight();
    static double fittedHeight();
    explicit StorageOverviewEntryView(QWidget* parent = nullptr);
    void setup(const Model& model);

    // used / total (0 when total is 0); the percentage text truncates (0.999 reads 99).
    static double usedFraction(uint64_t used, uint64_t total);
    static QString percentText(double fraction);

    QLabel* titleLabel;
    QLabel* leftDetailLabel;
    QLabel* rightDetailLabel;
    BarView* barView;
    const ImageRef& icon() const { return icon_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef icon_;
};

// The battery's capacities: the maximum capacity as a bar of the design capacity, the charge within it, markers
// and mAh labels for current, maximum and design capacity.
class BatteryBarView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        int64_t current = 0;
        int64_t max = 0;
        int64_t design = 0;
        bool charging = false;
        int64_t chargePercent = 0;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 100, barHeight = 24, rightLabelPadding = 6, designLabelWidth = 80;
    struct Fractions {
        double charge = 0;   // of the whole bar: charge × health
        double health = 0;   // max / design, at most 1
        bool operator==(const Fractions&) const = default;
    };
    // A design capacity of 0 or less is unknown: the maximum then fills the bar (0 when it is 0 too); readings
    // that are not numbers give 0.
    static Fractions fractions(const Model& model);
    static QString capacityText(int64_t mAh) { return QString::number(mAh) + QStringLiteral(" mAh"); }

    explicit BatteryBarView(QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<Model>& model() const { return model_; }
    double barWidth() const { return std::max(0.0, width() - designLabelWidth - rightLabelPadding); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
};

// Three rounded blocks where a title, a value and a bar will be.
class PlaceholderWidgetBarView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderWidgetBarView(QWidget* parent = nullptr);
    ColoredView* titleView;
    ColoredView* valueView;
    ColoredView* barView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace mavrel::ui
