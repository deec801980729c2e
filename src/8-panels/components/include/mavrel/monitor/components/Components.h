#pragma once
// The widget view components: stateless bars, gauges, charts, labels and icons that the widget kinds compose, in
// status items (drawn in the inherited foreground colour, the palette's window text) and in panels. They read
// the preview mode, colour scheme and panel theme from the render environment of their parents; they never
// clamp, format or animate values.
#include "mavrel/monitor/components/Geometry.h"
#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/Observable.h"

#include <QGradientStops>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace mavrel::components {

// ---------- Status items ----------

// A status component that shows one fraction: a new reading repaints it only when the value changed.
class FractionView : public QWidget {
    Q_OBJECT
public:
    explicit FractionView(float fraction, QWidget* parent = nullptr) : QWidget(parent), fraction_(fraction) {}
    void setFraction(float fraction)
    {
        if (fraction == fraction_)
            return;
        fraction_ = fraction;
        update();
    }

protected:
    float fraction_;
};

class VerticalBarView : public FractionView {
    Q_OBJECT
public:
    VerticalBarView(float fraction, VerticalBarStyle style, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VerticalBarStyle style_;
};

class CircularBarView : public FractionView {
    Q_OBJECT
public:
    CircularBarView(float fraction, CircularBarStyle style, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CircularBarStyle style_;
};

class HorizontalBarView : public FractionView {
    Q_OBJECT
public:
    explicit HorizontalBarView(float fraction, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

class ArcBarView : public FractionView {
    Q_OBJECT
public:
    explicit ArcBarView(float fraction, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 18}; }
    static constexpr double thickness = 2;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Repaints its content as a flat silhouette: the primary colour in preview mode, the soft label colour otherwise.
// The content keeps its place in the layout but is drawn only as the mask.
class StatusMaskView : public QWidget {
    Q_OBJECT
public:
    explicit StatusMaskView(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QWidget* content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* content_;
};

// The short title as a column of up to three tiny letters, 9 by 22 points: the status item's full height, so that
// at one pixel per point each letter has a 7-pixel cell (in 6 it is a smudge), and 2 points after the image.
class StatusTitleLabel : public QWidget {
    Q_OBJECT
public:
    explicit StatusTitleLabel(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {9, 22}; }
    // Where the letters are drawn inside the label.
    QRectF textBox() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
};

// A value text in a frame whose width follows its character count (32, 42, 52, 58), 17.5 points high; wider
// where the text measured in its font needs more, so that it never runs into its neighbour.
class StatusValueLabel : public QWidget {
    Q_OBJECT
public:
    explicit StatusValueLabel(const QString& value, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString value() const { return value_; }
    // A new text: drawn again only when it differs, and resized only when its width changes.
    void setValue(const QString& value);
    // The font of the text (medium in preview, where it is widest).
    static QFont valueFont(bool preview);
    // The measured box of the text inside the label.
    QRectF textBox() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString value_;
};

// One indicator chosen by style, then the value label with 4 points of leading padding.
class StatusIndicatorView : public QWidget {
    Q_OBJECT
public:
    StatusIndicatorView(std::optional<float> fraction, std::optional<QString> formattedValue, StatusIndicatorStyle style,
                        QWidget* parent = nullptr);
    QWidget* indicator() const { return indicator_; }
    StatusValueLabel* valueLabel() const { return label_; }
    // Shows a new reading in the parts that exist; false (and nothing changed) when the reading has a fraction or a
    // value where this view has none, or none where it has one: such a reading needs a new view.
    bool setReading(std::optional<float> fraction, const std::optional<QString>& formattedValue);

private:
    QWidget* indicator_ = nullptr;
    StatusValueLabel* label_ = nullptr;
    std::function<void(float)> setFraction_;
};

// The newest 20 readings as a filled, smoothed area, 32 points wide inside a faint outline (36 in all).
class StatusChartView : public QWidget {
    Q_OBJECT
public:
    explicit StatusChartView(std::shared_ptr<WidgetValueData> data, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<WidgetValueData> data_;
    tolvane::Cancellable subscription_;
};

// One vertical bar per data item, in the rounded, grouped or stacked style.
class StatusBarChartView : public QWidget {
    Q_OBJECT
public:
    using Items = TimestampedObservableArray<WidgetValueData>;
    StatusBarChartView(std::shared_ptr<Items> data, StatusBarChartStyle style, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<Items> data_;
    StatusBarChartStyle style_;
    tolvane::Cancellable subscription_;
};

// ---------- Panels ----------

// The colours panel rows use when the caller gives none.
QGradientStops accentGradient();           // accent highlight → accent deep, evenly spaced
QGradientStops accentSymbolColors();        // accent highlight (top) → accent colour (bottom)
QColor systemGreen(bool dark);
QColor systemBlue(bool dark);
QGradientStops evenStops(const std::vector<QColor>& colors);

class BarIndicator : public QWidget {
    Q_OBJECT
public:
    BarIndicator(double fraction, double thickness, QColor color, double cornerRadius, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_, thickness_;
    QColor color_;
    double cornerRadius_;
};

class GradientBar : public QWidget {
    Q_OBJECT
public:
    GradientBar(double fraction, QGradientStops gradient, bool isLarge, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Paints a bar into a rectangle (the panel rows draw theirs in place).
    static void paint(QPainter& p, const QRectF& rect, double fraction, const QGradientStops& gradient, bool isLarge, const QWidget* env);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
    QGradientStops gradient_;
    bool isLarge_;
};

class PanelBarIndicator : public QWidget {
    Q_OBJECT
public:
    using GradientFunction = std::function<std::optional<QGradientStops>(std::optional<float>)>;
    static constexpr double iconSize = 16;
    PanelBarIndicator(std::optional<QString> title, std::optional<QImage> icon, std::optional<float> value,
                      std::optional<QString> formattedValue, bool showValue, GradientFunction gradient = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double barWidth() const;
    QGradientStops barGradient() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QRectF titleRect() const;
    std::optional<QString> title_;
    std::optional<QImage> icon_;
    std::optional<float> value_;
    std::optional<QString> formattedValue_;
    bool showValue_;
    GradientFunction gradient_;
};

class PanelContinuousGradientBarIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 16;
    PanelContinuousGradientBarIndicator(std::optional<QString> title, std::optional<double> value, std::optional<QString> formattedValue,
                                        bool showValue, std::vector<QColor> colors, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    StripWindow window() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> title_;
    std::optional<double> value_;
    std::optional<QString> formattedValue_;
    bool showValue_;
    std::vector<QColor> colors_;
};

class PanelExpandedBar : public QWidget {
    Q_OBJECT
public:
    PanelExpandedBar(std::optional<QString> title, std::optional<double> value, std::optional<QString> formattedValue, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> title_;
    std::optional<double> value_;
    std::optional<QString> formattedValue_;
};

class LargeBarView : public QWidget {
    Q_OBJECT
public:
    LargeBarView(QString title, double value, QString formattedValue, QString detail, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    double value_;
    QString formattedValue_, detail_;
};

// A symbol filled with a vertical gradient of the colours, centred in a 16 by 14 box.
class PanelSymbolIcon : public QWidget {
    Q_OBJECT
public:
    PanelSymbolIcon(QString symbol, QGradientStops colors, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 14}; }
    static void paint(QPainter& p, const QRectF& box, const QString& symbol, const QGradientStops& colors, bool preview);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QGradientStops colors_;
};

// Title, value and an optional symbol or image in a 16-point row; a row without a value takes no space.
class ValueLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowHeight = 16;
    ValueLabel(QString title, std::optional<QString> value, std::optional<QImage> image = std::nullopt,
               std::optional<QString> symbol = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The title as drawn at the current width (elided on one line).
    QString shownTitle() const;
    static void paint(QPainter& p, const QRectF& rect, const QString& title, const QString& value, const std::optional<QImage>& image,
                      const std::optional<QString>& symbol, const QWidget* env);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QString title_;
    std::optional<QString> value_;
    std::optional<QImage> image_;
    std::optional<QString> symbol_;
};

struct LargeBarOptions {
    std::optional<QImage> icon;
    std::optional<QString> symbol;
    std::optional<QString> topRightSymbol;
    std::optional<QGradientStops> topRightSymbolColors;
    std::optional<QString> topLeftTitle;
    std::optional<QString> topRightTitle;
    std::optional<QString> bottomLeftTitle;
    std::optional<QString> bottomRightTitle;
    std::optional<float> fraction;
    bool thickBar = false;
};

class PanelLargeBarIndicator : public QWidget {
    Q_OBJECT
public:
    explicit PanelLargeBarIndicator(LargeBarOptions options, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LargeBarOptions o_;
};

class CircleLabelView : public QWidget {
    Q_OBJECT
public:
    CircleLabelView(std::optional<QString> title, std::optional<QString> symbol, QColor color, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static void paint(QPainter& p, const QRectF& square, const std::optional<QString>& title, const std::optional<QString>& symbol,
                      const QColor& color, const QColor& glyph);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> title_, symbol_;
    QColor color_;
    double size_;
};

class WidgetIconView : public QWidget {
    Q_OBJECT
public:
    WidgetIconView(std::optional<QString> shortTitle, std::optional<QString> symbol, std::optional<QImage> image, double size,
                   QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static void paint(QPainter& p, const QRectF& square, const std::optional<QString>& shortTitle, const std::optional<QString>& symbol,
                      const std::optional<QImage>& image, const QColor& glyph);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> shortTitle_, symbol_;
    std::optional<QImage> image_;
    double size_;
};

struct LargeValueOptions {
    QString title;
    std::optional<QString> subtitle, topRightTitle, bottomRightTitle, shortTitle, symbol;
    std::optional<QImage> image;
    std::optional<QString> valueSymbol;
};

class PanelLargeValueLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double iconSize = 27;
    explicit PanelLargeValueLabel(LargeValueOptions options, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LargeValueOptions o_;
};

class PanelTitleHeaderView : public QWidget {
    Q_OBJECT
public:
    PanelTitleHeaderView(QString title, std::optional<QString> symbol, PanelTitleAlignment alignment, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Where the content row lies across the given width.
    QRectF contentRect(double width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double contentWidth() const;
    QString title_;
    std::optional<QString> symbol_;
    PanelTitleAlignment alignment_;
};

class PanelBarChart : public QWidget {
    Q_OBJECT
public:
    explicit PanelBarChart(std::vector<Reading> readings, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {250, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<double> bars_;
};

class PanelVerticalBar : public QWidget {
    Q_OBJECT
public:
    PanelVerticalBar(float fraction, QGradientStops gradient, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {3, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float fraction_;
    QGradientStops gradient_;
};

class BlockChartView : public QWidget {
    Q_OBJECT
public:
    explicit BlockChartView(std::vector<Reading> readings, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {299, 29}; }
    static void paint(QPainter& p, const QRectF& rect, std::span<const Reading> readings, const QWidget* env);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Reading> readings_;
};

class BlockChartInfoView : public QWidget {
    Q_OBJECT
public:
    BlockChartInfoView(QString title, std::vector<Reading> readings, QString formattedValue, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {299, 29 + 4 + 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    std::vector<Reading> readings_;
    QString formattedValue_;
};

class CircularBar : public QWidget {
    Q_OBJECT
public:
    CircularBar(double value, double size, double thickness, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static void paint(QPainter& p, QPointF origin, double value, double size, double thickness);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_, size_, thickness_;
};

class PanelCircularBarChart : public QWidget {
    Q_OBJECT
public:
    PanelCircularBarChart(double value, std::optional<QString> title, double size, double thickness, double scale, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_;
    std::optional<QString> title_;
    double size_, thickness_, scale_;
};

} // namespace mavrel::components
