#pragma once
// The shimmer: a band of lower opacity that sweeps across a content view again and again while it is on, with a
// short fade in when it starts and the current sweep finished and faded out when it stops.
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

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
    double phase() const { return phase_; }
    double coverOpacity() const { return cover_; }   // 1: the mask is covered (content shows plain)

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restartSweep();
    QPointer<QWidget> content_;
    bool shimmering_ = false;
    bool stopping_ = false;
    double phase_ = 0;
    double cover_ = 1;
    QVariantAnimation* sweep_;
    QVariantAnimation* fade_;
};

} // namespace mavrel::ui
