#pragma once
// The drawn bar, ring gauge and block chart, each set up from a small model, with the pure geometry they draw.
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel::ui {

// ----- Bar -----
class BarView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        ImageRef icon;
        double fraction = 0;
        ColorRef color = ColorRef::accent();
        std::optional<ColorRef> backgroundColor;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit BarView(QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<Model>& model() const { return model_; }
    void setCornerRadius(double r) { cornerRadius_ = r; update(); }
    double cornerRadius() const { return cornerRadius_; }
    // The filled part: x from 0 to fraction × width, cut to the rounded track (an unfinite fraction fills nothing).
    static QRectF fillRect(QSizeF bounds, double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
    double cornerRadius_ = 4;
    double drawnFraction_ = 0; // the fraction of the last paint
};

// ----- Ring gauge -----
class NSCircularBar : public QWidget {
    Q_OBJECT
public:
    struct BarEntry {
        double fraction = 0;
        ColorRef color;
        bool operator==(const BarEntry&) const = default;
    };
    struct Model {
        std::optional<QString> title;
        std::optional<QString> value;
        std::vector<BarEntry> entries;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 120;
    static constexpr double radius = 52, lineWidth = 8;

    explicit NSCircularBar(QWidget* parent = nullptr);
    void setup(const Model& model);
    const Model& model() const { return model_; }
    QSize sizeHint() const override { return {120, 120}; }

    // Each entry's visible arc as stroke positions in [0, 1] from 12 o'clock clockwise; entries run end to end,
    // positions past the full turn draw nothing, an entry of no or negative length draws nothing.
    struct Arc {
        double start = 0, end = 0;
        bool operator==(const Arc&) const = default;
    };
    static std::vector<std::optional<Arc>> arcs(const std::vector<BarEntry>& entries);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Model model_;
};

// ----- Block chart -----
class NSBlockChartView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::vector<int64_t> values;
        ColorRef color = ColorRef::accent();
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double spacing = 1, size = 2;
    static constexpr int rows = 10;

    explicit NSBlockChartView(QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<std::vector<int64_t>>& values() const { return values_; }

    // A reading brought to the nearest multiple of ten, halves away from zero (saturating at the type's ends).
    static int64_t rounded(int64_t value);
    // Left edge of column i (0 = rightmost) in a strip of width w.
    static double columnX(double width, int index) { return width - size - index * (size + spacing); }
    // The columns that fit (x > 0 and x within the width) and how many blocks each lights.
    struct Column {
        double x = 0;
        int blocks = 0;
        bool operator==(const Column&) const = default;
    };
    static std::vector<Column> gridColumns(double width);
    static std::vector<Column> litColumns(double width, const std::vector<int64_t>& roundedValues);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::vector<int64_t>> values_;
    ColorRef color_ = ColorRef::accent();
};

} // namespace mavrel::ui
