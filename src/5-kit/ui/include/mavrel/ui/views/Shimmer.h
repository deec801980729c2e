#pragma once
// The shimmer: a band of lower opacity that sweeps across a content view again and again while it is on, with a
// short fade in when it starts and the current sweep finished and faded out when it stops. Every state is a
// function of the kit's animation clock, so the sweeps of a shimmer stopped and started again keep the phase of its
// first start.
#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <optional>

namespace mavrel::ui {

class ShimmerView : public QWidget {
    Q_OBJECT
public:
    enum class Direction { right, left, up, down };
    struct Settings {
        double speed = 230;             // points a second
        double highlightLength = 1.0;   // share of the content length over which the band's alpha changes
        double pause = 0.4;             // seconds added to every sweep
        double animationOpacity = 0.5;  // alpha at the band's centre
        double opacity = 1.0;           // alpha outside the band
        Direction direction = Direction::right;
        double beginFade = 0.1, endFade = 0.3;
    };

    explicit ShimmerView(QWidget* parent = nullptr);
    // The content is rendered through the shimmer's mask; the former content is released from the view.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return content_; }
    void setShimmering(bool on);
    bool isShimmering() const { return shimmering_; }
    Settings settings;

    // ----- Rules (pure) -----
    // Seconds one sweep takes over content of length L (a speed of zero or less counts as 1 point a second).
    static double sweepSeconds(double length, const Settings& s);
    // How far the band moves in one sweep over content of length L, and where its centre is at a phase (0 … 1).
    static double travel(double length, const Settings& s);
    static double bandCentre(double length, double phase, const Settings& s);
    // The mask's alpha at a point of the content (0 … length along the sweep) at a phase of the sweep (0 … 1).
    static double maskAlpha(double position, double length, double phase, const Settings& s);
    // The phase of the sweeps at clock time `now` for sweeps of `duration` seconds that began at `begin`: 0 before
    // they begin; a backward sweep plays the same phases in reverse.
    static double sweepPhase(double now, double begin, double duration, bool backward);
    double phase() const { return phase_; }
    double coverOpacity() const { return cover_; }   // 1: the mask is covered (content shows plain)
    // The clock time at which the first sweep began; kept across stops and starts (none before the first start).
    std::optional<double> beginTime() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A fade of the cover over the mask, from one opacity to another, starting at a clock time.
    struct Fade {
        double from = 1, to = 1, start = 0, duration = 0;
        double at(double now) const;
    };
    double length() const;
    double sweepDuration() const;
    bool backward() const { return settings.direction == Direction::left || settings.direction == Direction::up; }
    void tick();
    void startTicking();
    void stopTicking();

    QPointer<QWidget> content_;
    bool shimmering_ = false;
    bool masked_ = false;                   // a mask is shown (shimmering, or finishing its last sweep)
    std::optional<double> slideEnd_;        // while finishing: when the last sweep ends
    double beginTime_ = std::numeric_limits<double>::max();   // the first sweep's start; the maximum until then
    Fade fade_;
    double phase_ = 0;
    double cover_ = 1;
    QPointer<QAbstractAnimation> ticker_;
};

} // namespace mavrel::ui
