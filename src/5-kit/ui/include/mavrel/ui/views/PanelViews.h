#pragma once
// The feature pages' panels: the TRIM switch panel with its bolt, the bar of selected items with Delete and
// Cancel, the two-value delete bar, the content tab, and the disk benchmark's gauge pair.
#include "mavrel/ui/views/ViewSupport.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace mavrel::visuals {
class VisualizationViewController;
}

namespace mavrel::ui {

class KeshSwitch;
class Speedometer;

// An indeterminate spinner; it turns only between start and stop.
class SpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerView(QWidget* parent = nullptr);
    void start();
    void stop();
    bool isSpinning() const;
    int startCount() const { return starts_; }
    QColor color;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* animation_;
    double angle_ = 0;
    int starts_ = 0;
};

// The TRIM panel: the switch, a status line, a spinner while a change is under way, and a bolt whose glow fades in
// when TRIM is on.
class TrimView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        bool isEnabled = false;
        QString statusMessage;
        bool isLoading = false;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed = 0) { return qHashMulti(seed, m.isEnabled, m.statusMessage, m.isLoading); }
    };
    using Data = Model;
    struct Callbacks {
        std::function<void(bool)> switchStateChanged;
    };
    static constexpr int glowDurationMs = 400;

    explicit TrimView(QWidget* parent = nullptr);
    void setup(const Model& model);           // at once; leaves the switch's enabled state and the spinner alone
    void setupAnimated(const Model& model);   // fades the glow and the status text
    Callbacks callbacks;

    BackgroundView* topView;
    BackgroundView* bottomView;
    BackgroundView* topBorderView;
    BackgroundView* bottomBorderView;
    BackgroundView* centerBackgroundView;
    QWidget* boltBorderView;
    QLabel* statusLabel;
    KeshSwitch* switchButton;
    SpinnerView* loadingIndicator;
    // The animated blocks under the top part, showing through the bolt's cut-out.
    visuals::VisualizationViewController* visualizationView;

    struct Glow {
        double background = 0, center = 0, shadow = 0;
    };
    const Glow& glow() const { return glow_; }
    QRectF boltRect() const { return boltRect_; }   // in the bolt view, fixed when the panel is made
    bool isGlowAnimating() const;
    // The status text being faded in, or nothing when no fade runs.
    bool isStatusFading() const;

    // The bolt's shape in a rect (y grows downwards).
    static QPainterPath boltPath(const QRectF& rect);
    static constexpr QSizeF boltSize{88, 140};

    struct Colors {
        QColor glowBackground, glowShadow, glowCenter, boltBorder, glassBlur;
        double glowShadowOpacity = 0;
    };
    static Colors boltColors(bool dark);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();
    void paintBolt(QPainter& p);
    void updateColors();
    QRectF boltRect_;
    Glow glow_;
    QVariantAnimation* glowAnimation_;
    QVariantAnimation* statusFade_;
    QGraphicsOpacityEffect* statusOpacity_;
    QString pendingStatus_;
};

// The bar shown while items are selected: a count title, up to seven icons and "+N", Delete and Cancel.
class MavrelButtonView;
class LoginItemDeleteView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        std::vector<ImageRef> items;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    struct Callbacks {
        std::function<void()> deleteCallback;
        std::function<void()> cancelCallback;
    };
    static constexpr int maxIconCount = 7;
    static constexpr double height = 56, iconSize = 20;
    // How many icons show, and the overflow text ("" when every item has its icon).
    static int shownIconCount(size_t items) { return int(std::min<size_t>(items, maxIconCount)); }
    static QString overflowText(size_t items);

    explicit LoginItemDeleteView(QWidget* parent = nullptr);
    void setup(const Model& model);
    Callbacks callbacks;
    const std::optional<Model>& model() const { return model_; }
    int iconCount() const { return int(icons_.size()); }
    QLabel* titleLabel;
    QLabel* exceedingIconCountLabel;
    MavrelButtonView* deleteButton;
    MavrelButtonView* cancelButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
    std::vector<ImageRef> icons_;
};

// A container whose presses never move the window.
class ContentTabView : public QWidget {
    Q_OBJECT
public:
    explicit ContentTabView(QWidget* parent = nullptr) : QWidget(parent) {}
    static constexpr bool mouseDownCanMoveWindow = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A bar with two titled values and a delete button.
class DeleteActionView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> leftTitle, leftDetail, rightTitle, rightDetail;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 56;
    explicit DeleteActionView(QWidget* parent = nullptr);
    void setup(const Model& model);
    // Run by the delete button (with true: the user asked to delete).
    std::function<void(bool)> didPressDelete;
    QLabel* leftTitleLabel;
    QLabel* leftDetailLabel;
    QLabel* rightTitleLabel;
    QLabel* rightDetailLabel;
    MavrelButtonView* deleteButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The disk benchmark's panel: two gauges, and between them two badges, a spinner while a run works and a
// checkmark that lights up when it has finished.
class BenchmarkSpeedometer : public QWidget {
    Q_OBJECT
public:
    enum class State { none, working, finished };
    static constexpr double decorationWidth = 74, decorationHeight = 41, circleSize = 24;
    static constexpr int fadeMs = 200;
    explicit BenchmarkSpeedometer(QWidget* parent = nullptr);
    Speedometer* leftSpeedometer;
    Speedometer* rightSpeedometer;
    State state() const { return state_; }
    void setState(State state);   // a change runs the fades once; the same state again does nothing
    SpinnerView* loadingIndicator;
    double spinnerOpacity() const { return spinnerOpacity_; }
    double checkmarkOpacity() const { return checkmarkOpacity_; }
    void finishFades();
    struct Placement {
        QRectF topDecoration, bottomDecoration, spinner, checkmark;
    };
    // Where the middle column's pieces sit in a panel of this size (y grows downwards).
    static Placement placement(QSizeF size);
    static constexpr double gaugeSize = 290;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateState();
    void fade(double& value, double to);
    State state_ = State::none;
    double spinnerOpacity_ = 0, checkmarkOpacity_ = 0;
    std::vector<QPointer<QVariantAnimation>> fades_;
};

} // namespace mavrel::ui
