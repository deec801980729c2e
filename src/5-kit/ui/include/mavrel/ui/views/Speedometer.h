#pragma once
// The benchmark's speed gauge: a 260-degree arc from 0 to 4000 MB/s with ticks and numbers, a readout counted
// at 30 Hz, live samples that rise in 0.25 s and sink at a full scale per 12 s, and final values that fade in.
#include <QPointer>
#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

namespace mavrel::ui {

class Speedometer : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxValue = 4000, radius = 126, lineWidth = 12, side = 290;
    static constexpr double startAngle = -140, sweep = 260;   // degrees, counter-clockwise from +x, y up
    static constexpr int ticksPerSecond = 30;

    explicit Speedometer(QWidget* parent = nullptr);

    void setTitle(const std::optional<QString>& title);
    // A live sample (MB/s): the bar rises to it in 0.25 s, then sinks; cancels a pending final value.
    void updateValue(double value);
    // A final value: the bar fades out where it stands, then bar and readout fade in showing the value and stay.
    void setValue(double value);

    // ----- Rules (pure) -----
    // Share of the arc: values above the maximum fill it, values that are not numbers or below zero leave it empty.
    static double fillFraction(double value);
    // The readout: the whole part, truncated, no grouping ("1234.9" → "1234").
    static QString readoutText(double value);
    // The readout counter's step per tick to reach a target in a duration.
    static double counterStep(double from, double to, double seconds) { return (to - from) / (seconds * ticksPerSecond); }
    // Seconds the bar takes to sink from a fill to empty.
    static double sinkSeconds(double fill) { return fill * 12; }

    // Brings running animations and the readout to where they are heading (still pictures, previews).
    void finishAnimations();

    double presentedFill() const { return fill_; }
    double currentSpeed() const { return currentSpeed_; }
    double barOpacity() const { return barOpacity_; }
    double readoutOpacity() const { return readoutOpacity_; }
    bool isCounting() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateFill(double to, double seconds, QEasingCurve curve, bool sinkAfter);
    void animateReadout(double to, double seconds);
    void resetToZero();
    void setCurrentSpeed(double v);

    std::optional<QString> title_;
    double fill_ = 0;
    double currentSpeed_ = 0;
    double barOpacity_ = 1;
    double readoutOpacity_ = 1;
    quint64 generation_ = 0;   // the latest value change; a final value acts only while it is still the latest
    QVariantAnimation* fillAnimation_;
    QVariantAnimation* fadeAnimation_;
    QTimer* counter_;
    double counterTarget_ = 0, counterStep_ = 0;
    bool fadingReadout_ = false;
};

} // namespace mavrel::ui
