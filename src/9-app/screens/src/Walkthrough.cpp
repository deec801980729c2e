/*
 * Plays a looping walkthrough of granting disk access, computed afresh from the time for each
 * frame. DiskAccessWalkthrough::evaluate turns a time into a scene of opacities, a window
 * transform and a cursor position. Painting and hit-testing both use that scene and the same layer
 * table, so a click is matched against what was laid out for that moment.
 */
#include "mavrel/screens/Walkthrough.h"

#include "WalkthroughTimeline.h"

#include "mavrel/support/AssetTypes.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace mavrel::screens {

// Solves the curve for the parameter where x equals the progress, then returns y there. For (0.42,
// 0, 0.58, 1) at 0.5 the parameter is 0.5 and so is the result. Only the progress is clamped, not
// y.
double timingCurve(double x1, double y1, double x2, double y2, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    auto bez = [](double a, double b, double u) { return 3 * a * u * (1 - u) * (1 - u) + 3 * b * u * u * (1 - u) + u * u * u; };
    // x(u) rises monotonically for control x values within 0…1: bisection finds the parameter.
    double lo = 0, hi = 1, u = p;
    for (int i = 0; i < 60; ++i) {
        u = (lo + hi) / 2;
        if (bez(x1, x2, u) < p)
            lo = u;
        else
            hi = u;
    }
    return bez(y1, y2, u);
}

QPointF WalkthroughPath::at(double u) const
{
    const double v = 1 - u;
    return v * v * v * start + 3 * v * v * u * c1 + 3 * v * u * u * c2 + u * u * u * end;
}

namespace {

// Zoom groups last one second; their members start a microsecond in and are cut off with the group.
struct WalkZoom {
    double begin;
    double tx0, tx1, ty0, ty1, s0, s1;
};

// Entries must stay in ascending order of begin, because evaluate stops at the first one still to
// come. Each zoom starts from the values the one before ended on.
const WalkZoom diskAccessZooms[] = {
    {2.708, 0, 50, 0, -400, 1, 2}, {4.806151, 50, 0, -400, 0, 2, 1}, {8.296581, 0, -200, 0, -120, 1, 2}};

struct WalkMove {
    double begin, duration;
    WalkthroughPath path;
};

const WalkMove diskAccessMoves[] = {
    {1.440711, 1.118578, {{228, 272}, {43, 321}, {161, 283}, {91, 321}}},
    {6.132487, 1.118578, {{46, 326}, {248, 196}, {208, 259}, {258, 195}}},
    {10.088168, 0.559289, {{248, 196}, {192, 146}, {231, 172}, {222, 162}}},
};

} // namespace

DiskAccessScene DiskAccessWalkthrough::evaluate(double t)
{
    // Negative times count as 0, and times past the end wrap round.
    t = std::fmod(std::max(t, 0.0), loopDuration);
    using walkthrough::walkValue;
    using C = walkthrough::WalkCurve;
    DiskAccessScene s;
    s.windowOpacity = walkValue({{0.000001, 0.900664, 0, 1, C::easeInOut}, {13, 1.700234, 1, 0, C::easeInOut}}, t, 0);
    // Autoreverses, so the lock fades in from 4.1 to 4.3, out again until 4.5, and then stays at
    // the base value 0.
    s.lockOpacity = walkValue({{4.1, 0.2, 0, 1, C::easeInOut, true}}, t, 0);
    s.authOpacity = walkValue({{4.614413, 0.191738, 0, 1, C::easeInOut}, {7.529355, 0.470645, 1, 0, C::easeInOut}}, t, 0);
    s.entryOpacity = walkValue({{7.618925, 0.551738, 0, 1, C::easeInOut}}, t, 0);
    s.boxOpacity = walkValue({{11.276269, 0.551738, 0, 1, C::easeInOut}}, t, 0);
    for (const auto& z : diskAccessZooms) {
        if (t < z.begin)
            break;
        // Held near 1 once the zoom's second is over: at t = 4 the first zoom leaves the window at
        // about (50, -400) and twice its size.
        const double e = walkthrough::zoomGroupProgress(t, z.begin);
        s.windowTx = z.tx0 + (z.tx1 - z.tx0) * e;
        s.windowTy = z.ty0 + (z.ty1 - z.ty0) * e;
        s.windowScale = z.s0 + (z.s1 - z.s0) * e;
    }
    for (const auto& m : diskAccessMoves) {
        if (t < m.begin)
            break;
        // The progress stops at 1, so the cursor rests at the end of its path until the next move
        // begins.
        s.cursor = m.path.at(std::min((t - m.begin) / m.duration, 1.0));
    }
    return s;
}

namespace {
struct WalkLayer {
    const char* name;
    QRectF frame; // window coordinates, except the background and the window
};
const QRectF diskAccessWindowFrame(131.5, 14, 416, 371);
// Listed from back to front. The order must match the values in diskAccessOpacity, which is read
// by the same index.
const WalkLayer diskAccessWindowLayers[] = {{"diskaccess-lock", {32, 310.5, 22, 21}},
                                            {"diskaccess-auth", {0, 0, 416, 371}},
                                            {"diskaccess-mavrel", {201, 138, 57, 18}},
                                            {"diskaccess-box", {190.000161, 143.000086, 9, 9}}};

// Scales a window point first and then shifts it. With an offset of (50, -400) and scale 2, the
// point (100, 250) lands at (381.5, 114) in the view.
QTransform diskAccessWindowTransform(const DiskAccessScene& s)
{
    QTransform m;
    m.translate(diskAccessWindowFrame.x() + s.windowTx, diskAccessWindowFrame.y() + s.windowTy);
    m.scale(s.windowScale, s.windowScale);
    return m;
}

// The index must be 0 to 3; it is not checked.
double diskAccessOpacity(const DiskAccessScene& s, int index)
{
    const double values[] = {s.lockOpacity, s.authOpacity, s.entryOpacity, s.boxOpacity};
    return values[index];
}
} // namespace

QString diskAccessLayerAt(const DiskAccessScene& s, QPointF point)
{
    if (!QRectF(QPointF(0, 0), QSizeF(DiskAccessWalkthrough::size)).contains(point))
        return {};
    const QTransform m = diskAccessWindowTransform(s);
    bool invertible = false;
    // Maps the point back into window coordinates, where the cursor and layer frames are given.
    const QPointF local = m.inverted(&invertible).map(point);
    if (invertible) {
        // Hit-testing ignores opacity, as the layer tree's does.
        if (QRectF(s.cursor, QSizeF(24, 33)).contains(local))
            return QStringLiteral("cursor");
        // Runs against the paint order so the frontmost layer wins: (195, 147) lies in both the
        // box and the larger auth layer, and the box is returned.
        for (int i = 3; i >= 0; --i)
            if (diskAccessWindowLayers[i].frame.contains(local))
                return QString::fromLatin1(diskAccessWindowLayers[i].name);
        if (QRectF(QPointF(0, 0), diskAccessWindowFrame.size()).contains(local))
            return QStringLiteral("diskaccess-window");
    }
    if (QRectF(-40, 0, 759, 400).contains(point))
        return QStringLiteral("diskaccess-bg");
    return QStringLiteral("DiskAccessAnimationView");
}

DiskAccessAnimationView::DiskAccessAnimationView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(DiskAccessWalkthrough::size);
    reset();
    auto* timer = new QTimer(this);
    // About 30 repaints a second; the timer keeps running while the view is hidden or frozen, but
    // asks for none.
    timer->setInterval(33);
    connect(timer, &QTimer::timeout, this, [this] {
        if (frozen_ < 0 && isVisible())
            update();
    });
    timer->start();
}

void DiskAccessAnimationView::reset()
{
    startedMs_ = QDateTime::currentMSecsSinceEpoch();
    update();
}

void DiskAccessAnimationView::freezeAt(double t)
{
    // Clamped because a negative value means the clock is running.
    frozen_ = std::max(t, 0.0);
    update();
}

double DiskAccessAnimationView::time() const
{
    if (frozen_ >= 0)
        return frozen_;
    // The loop restarts from its first frame once the timeline has run out.
    return std::fmod((QDateTime::currentMSecsSinceEpoch() - startedMs_) / 1000.0, DiskAccessWalkthrough::loopDuration);
}

void DiskAccessAnimationView::paintEvent(QPaintEvent*)
{
    // The time is read once, so all layers show the same moment.
    const DiskAccessScene s = DiskAccessWalkthrough::evaluate(time());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    auto draw = [&](const char* name, const QRectF& r) {
        if (auto icon = assets::imageNamed(QString::fromLatin1(name)))
            icon->paint(&p, r.toAlignedRect(), Qt::AlignCenter);
    };
    // Drawn before the window transform is set, so the background stays still while the window
    // zooms.
    draw("diskaccess-bg", QRectF(-40, 0, 759, 400));
    p.setTransform(diskAccessWindowTransform(s));
    p.setOpacity(s.windowOpacity);
    draw("diskaccess-window", QRectF(QPointF(0, 0), diskAccessWindowFrame.size()));
    for (int i = 0; i < 4; ++i) {
        // Multiplied by the window's opacity so the layers fade with it: 0.5 in a window at 0.5 is
        // drawn at 0.25.
        p.setOpacity(s.windowOpacity * diskAccessOpacity(s, i));
        draw(diskAccessWindowLayers[i].name, diskAccessWindowLayers[i].frame);
    }
    p.setOpacity(s.windowOpacity);
    draw("drelm-cursor", QRectF(s.cursor, QSizeF(24, 33)));
}

void DiskAccessAnimationView::mouseReleaseEvent(QMouseEvent* event)
{
    const QString name = diskAccessLayerAt(DiskAccessWalkthrough::evaluate(time()), event->position());
    if (!name.isEmpty())
        std::printf("Layer %s was clicked.\n", qPrintable(name));
    // Output sent to a pipe or file is usually buffered; flushing makes each click appear at once.
    std::fflush(stdout);
}

} // namespace mavrel::screens
