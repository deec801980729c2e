#pragma once
// Looping walkthrough illustrations: a fixed timeline evaluated at any time into the scene it shows, and a view
// that draws that scene with the catalogue's mock-up images.
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

namespace mavrel::screens {

// Unit cubic Bézier timing curve through (0,0) and (1,1) with the two given control points: progress → eased.
double timingCurve(double x1, double y1, double x2, double y2, double progress);

// A single cubic Bézier path (start, end, first and second control point).
struct WalkthroughPath {
    QPointF start, end, c1, c2;
    QPointF at(double u) const;
};

struct DiskAccessScene {
    double windowOpacity = 0;
    double windowTx = 0, windowTy = 0, windowScale = 1;
    double lockOpacity = 0, authOpacity = 0, entryOpacity = 0, boxOpacity = 0;
    QPointF cursor{228, 272}; // window coordinates
};

struct DiskAccessWalkthrough {
    static constexpr double loopDuration = 14.700234;
    static constexpr QSize size{680, 400};
    // The scene `t` seconds into a loop (t is taken modulo the loop).
    static DiskAccessScene evaluate(double t);
};

class DiskAccessAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit DiskAccessAnimationView(QWidget* parent = nullptr);
    // Shows the scene at this time of the loop and stops the clock (previews, snapshots).
    void freezeAt(double t);
    void reset();
    double time() const;
    QSize sizeHint() const override { return DiskAccessWalkthrough::size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qint64 startedMs_ = 0;
    double frozen_ = -1;
};

// Which layer of the scene lies under a point of the view, topmost first ("cursor", "diskaccess-window", …).
QString diskAccessLayerAt(const DiskAccessScene& scene, QPointF point);

} // namespace mavrel::screens
