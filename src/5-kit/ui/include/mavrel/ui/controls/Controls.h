#pragma once
// The drawn controls: the picker, flat button, disclosure button, toggle switch, drawn push button, animating text
// field and the captioned line chart, with the pure geometry each one draws from.
#include "mavrel/kit/Easing.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace mavrel::ui {

// ----- Shared helpers -----
QString localizedYesNo(bool value);
Qt::CheckState controlState(bool value);
// The card look: tertiary fill, radius 16, border 1 in the separator colour.
struct CardLook {
    QColor fill;
    double cornerRadius = 16;
    double borderWidth = 1;
    QColor border;
};
CardLook cardLook(const QPalette& palette);
void paintCard(QPainter& painter, const QRectF& rect, const CardLook& look);

// ----- Geometry (pure) -----

// Knob of the switch inside a track of `bounds`, border width 1.
QRectF switchKnobFrame(QSizeF bounds, bool shownOn, bool ignoreRatio, bool isActive);

enum class ImagePosition { noImage, imageOnly, imageLeft, imageRight, imageBelow, imageAbove, imageOverlaps, imageLeading, imageTrailing };
struct FlatButtonPlacement {
    QRectF title;
    QRectF icon;
    double extra = 0;          // below zero: the button widens by |extra|
    QSizeF bounds;             // the bounds the placement used (after widening)
};
FlatButtonPlacement flatButtonPlacement(QSizeF bounds, QSizeF titleSize, QRectF iconFrame, ImagePosition position);
// Nearest whole number, halves away from zero.
double roundHalfAway(double v);

struct DisclosureMetrics {
    static constexpr double leftTextPadding = 10, rightTextPadding = 12, rightImagePadding = 8, height = 22;
};
QSizeF disclosureCellSize(double titleWidth, double alternateTitleWidth, double imageWidth, double alternateImageWidth);
QRectF disclosureTitleRect(QSizeF bounds, QSizeF titleSize);
QRectF disclosureImageRect(QSizeF bounds, QSizeF imageSize);

// The points a line chart shows: the last maxCount values, padded on the left with zeros when asked.
std::vector<QPointF> chartPoints(const std::vector<double>& values, std::optional<int> maxCount, bool drawEmptySpace);

// ----- Picker -----
// A pop-up picker: the user changes it by opening it, or with the keys while it has focus. The scroll wheel never
// changes it (nor gives it focus): the wheel goes to the scroll area around it, so scrolling a list of settings
// past a picker changes nothing.
class PickerBox : public QComboBox {
public:
    explicit PickerBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// ----- Flat button -----
class FlatButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor currentButtonColor READ currentButtonColor WRITE setCurrentButtonColor)
    Q_PROPERTY(QColor currentBorderColor READ currentBorderColor WRITE setCurrentBorderColor)
    Q_PROPERTY(QColor currentIconColor READ currentIconColor WRITE setCurrentIconColor)
public:
    explicit FlatButton(QWidget* parent = nullptr);

    bool isAnimated = true;
    double onAnimationDuration = 0.01;
    double offAnimationDuration = 0.01;
    void setMomentary(bool m);
    bool momentary() const { return momentary_; }
    void setGlow(double radius, double opacity);
    double cornerRadius = 4;
    double borderWidth = 1;
    struct Colors {
        QColor border = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
        QColor activeBorder = Qt::white;
        QColor button = Qt::white;
        QColor activeButton = Qt::white;
        QColor icon = QColor::fromRgbF(0.5, 0.5, 0.5);
        QColor activeIcon = Qt::black;
        QColor text = QColor::fromRgbF(0.5, 0.5, 0.5);
        QColor activeText = QColor::fromRgbF(0.5, 0.5, 0.5);
    };
    void setColors(const Colors& c);
    const Colors& colors() const { return colors_; }
    // The colours of a button nobody gave colours to: the ones above on a light window, dark ones on a dark
    // window (a light button on a dark window would glare and hide its grey title).
    static Colors defaultColors(bool dark);
    void setImage(const QImage& image, const QImage& alternate = {});
    void setImagePosition(ImagePosition p);
    void setTitleFont(const QFont& font);

    bool isOn() const { return on_; }
    void setOn(bool on);
    void animateColor(bool on);
    void positionTitleAndImage();
    const FlatButtonPlacement& placement() const { return placement_; }
    QColor glowColor() const { return glowColor_; }
    QColor titleColor() const { return titleColor_; }

    QColor currentButtonColor() const { return buttonColor_; }
    void setCurrentButtonColor(const QColor& c) { buttonColor_ = c; update(); }
    QColor currentBorderColor() const { return borderColor_; }
    void setCurrentBorderColor(const QColor& c) { borderColor_ = c; update(); }
    QColor currentIconColor() const { return iconColor_; }
    void setCurrentIconColor(const QColor& c) { iconColor_ = c; update(); }

Q_SIGNALS:
    void action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool on_ = false;
    bool momentary_ = true;
    bool pressed_ = false;
    bool pressedState_ = false;
    double glowRadius_ = 0;
    double glowOpacity_ = 0;
    Colors colors_;
    QImage image_, alternate_;
    ImagePosition imagePosition_ = ImagePosition::noImage;
    std::optional<QFont> titleFont_;
    QColor buttonColor_, borderColor_, iconColor_, alternateIconColor_, titleColor_, glowColor_ = Qt::transparent;
    FlatButtonPlacement placement_;
    bool colorsApplied_ = false;
    bool colorsGiven_ = false;
    QImage glow_;
    QString glowKey_;
};

// The room a glow of `radius` needs around the button.
double glowMargin(double radius);
// The glow of a flat button: the shape (icon and title coverage, the button's size) blurred by `radius` device
// pixels and tinted with the colour at `opacity`, padded by `glowMargin` on every side. Empty for no glow.
QImage flatButtonGlow(const QImage& shape, double radius, const QColor& color, double opacity);

// ----- Disclosure button -----
class DisclosureButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double titleOpacity READ titleOpacity WRITE setTitleOpacity)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    explicit DisclosureButton(QWidget* parent = nullptr);
    void setTitle(const QString& t);
    void setAlternateTitle(const QString& t);
    QString title() const { return title_; }
    QString alternateTitle() const { return alternateTitle_; }
    // The text the title shows: the alternate title while expanded.
    QString shownTitle() const { return isChecked() ? alternateTitle_ : title_; }
    bool isHoverHighlighted() const { return hover_; }
    void setHoverHighlighted(bool on, bool animated);
    double titleOpacity() const { return titleOpacity_; }
    void setTitleOpacity(double o) { titleOpacity_ = o; update(); }
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& c) { background_ = c; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_, alternateTitle_;
    bool hover_ = false;
    double titleOpacity_ = 0;
    QColor background_ = Qt::transparent;
};

// ----- Toggle switch -----
class KeshSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF knobRect READ knobRect WRITE setKnobRect)
    Q_PROPERTY(double onProgress READ onProgress WRITE setOnProgress)
public:
    enum class Size { small, medium, large };
    static QSize sizeOf(Size s);
    static constexpr double kGoldenRatio = 1.6180339875;
    static constexpr double kDecreasedGoldenRatio = 1.38;

    explicit KeshSwitch(QWidget* parent = nullptr);

    QColor tintColor = QColor::fromRgbF(0.27, 0.86, 0.36);
    QColor knobBackgroundColor = Qt::white;
    QColor borderColor = QColor::fromRgbF(0, 0, 0, 0.2);
    QColor disabledBackgroundColor = Qt::transparent;
    double animationDuration = 0.4;
    bool lockInteraction = false;
    void setIgnoreRatio(bool v);
    bool ignoreRatio() const { return ignoreRatio_; }
    void setIcons(const QImage& inactive, const QImage& active);

    bool isOn = false;   // a plain store; setOn redraws
    void setOn(bool on, bool animated);
    bool isActive() const { return active_; }
    bool hasDragged() const { return hasDragged_; }
    bool shownSide() const { return hasDragged_ ? draggingTowardsOn_ : isOn; }
    QRectF knobFrame() const;
    // The curve of the last redraw: the overshoot after a drag, linear otherwise.
    const kit::CubicBezierCurve& lastCurve() const { return *lastCurve_; }
    double lastDuration() const { return lastDuration_; }

    // Mouse handling, also reached from the mouse events.
    void press();
    void dragTo(double x);
    void release();

    QRectF knobRect() const { return knob_; }
    void setKnobRect(const QRectF& r) { knob_ = r; update(); }
    double onProgress() const { return onProgress_; }
    void setOnProgress(double p) { onProgress_ = p; update(); }
    QSize sizeHint() const override { return sizeOf(Size::small); }

Q_SIGNALS:
    void action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool blocked() const { return !isEnabled() || lockInteraction; }
    void reload(bool animated);
    bool ignoreRatio_ = true;
    bool active_ = false;
    bool hasDragged_ = false;
    bool draggingTowardsOn_ = false;
    int dragEvents_ = 0;
    QRectF knob_;
    double onProgress_ = 0;
    QImage inactiveIcon_, activeIcon_;
    const kit::CubicBezierCurve* lastCurve_;
    double lastDuration_ = 0;
    QPointer<QAbstractAnimation> knobAnimation_, progressAnimation_;
};

// A check box cell whose clicks go between on and off only.
Qt::CheckState onOffNextState(Qt::CheckState current);

// ----- Drawn push button -----
class MavrelButtonView : public QWidget {
    Q_OBJECT
public:
    enum class Style { primary, standard, destructive };
    enum class Size { standard, large };
    explicit MavrelButtonView(QWidget* parent = nullptr);

    void setStyle(Style s);
    Style style() const { return style_; }
    void setSize(Size s);
    Size size() const { return size_; }
    void setTitle(const std::optional<QString>& title);
    QString text() const;
    // Runs the action as a click does: nothing while the button is disabled.
    void click();
    std::function<void()> action;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    double cornerRadius = 8;
    bool isHighlighted() const { return highlighted_; }
    QLabel* textField() const { return text_; }
    void applyStyle();
    QSize sizeHint() const override { return QSize(160, fixedHeight_); }
    int fixedHeight() const { return fixedHeight_; }
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Style style_ = Style::standard;
    Size size_ = Size::standard;
    QLabel* text_;
    bool highlighted_ = false;
    bool mouseDown_ = false;
    int fixedHeight_ = 32;
};

// ----- Animating text field -----
class AnimatingTextField : public QLabel {
    Q_OBJECT
public:
    explicit AnimatingTextField(QWidget* parent = nullptr);
    // Fades out over interval/2, swaps the text, and fades back in over interval/2 when no later change came.
    void setStringValue(const QString& text, bool animated, double interval);
    void cancelAnimations() { generation_.reset(); }
    std::optional<quint64> animationGeneration() const { return generation_; }
    void animateChange(std::function<void()> change, double interval);

private:
    std::optional<quint64> generation_;
    quint64 counter_ = 0;
};

// ----- Chart with caption -----
class ChartInfoView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        std::optional<QString> subtitleOne = {}, subtitleTwo = {}, subtitleThree = {};
        bool operator==(const Model&) const = default;
    };
    using Data = Model;
    explicit ChartInfoView(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* subtitleLabelOne;
    QLabel* subtitleLabelTwo;
    QLabel* subtitleLabelThree;
};

class LineChart : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPoints(std::vector<QPointF> points) { points_ = std::move(points); update(); }
    const std::vector<QPointF>& points() const { return points_; }
    // Text of a value-axis label; none gives the number in decimal digits, grouped as the locale groups them.
    void setLabelFormatter(std::function<QString(double)> formatter) { labelFormatter_ = std::move(formatter); update(); }
    QString labelText(double value) const;
    QSize sizeHint() const override { return {240, 120}; }

    // The value axis: evenly spaced ticks of a round step (1, 2, 2.5 or 5 times a power of ten) from a multiple of
    // the step at or below `lo` to one at or above `hi`, at most `maxLabels` + 1 of them. A flat series gets the
    // unit above it.
    static std::vector<double> valueAxisTicks(double lo, double hi, int maxLabels = 6);
    // The index axis: the points' indexes 0, k, 2k … below `count`, k a round whole step, at most `maxLabels`.
    static std::vector<std::size_t> indexAxisTicks(std::size_t count, int maxLabels = 6);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPointF> points_;
    std::function<QString(double)> labelFormatter_;
};

class MavrelLineChartView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::vector<double> values;
        ChartInfoView::Model info;
        bool drawEmptySpace = false;
        std::optional<int> maxCount;
        bool operator==(const Model&) const = default;
    };
    using Data = Model;
    explicit MavrelLineChartView(QWidget* parent = nullptr);
    void setup(const Model& model);
    void setModel(const Model& model);
    const Model& model() const { return model_; }
    ChartInfoView* chartInfoView() const { return info_; }
    LineChart* chartView() const { return chart_; }
    QWidget* stackView() const { return stack_; }

private:
    Model model_;
    QWidget* stack_;
    ChartInfoView* info_;
    LineChart* chart_;
};

} // namespace mavrel::ui
