#pragma once
// The main window's backdrop: an opaque content background with a wide, soft elliptical glow near the top. Where
// the desktop cannot be sampled behind the window, the glow is the accent colour seen through the same mask.
#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace mavrel::viewkit {

struct AuroraParameters {
    double leadingInset = 0;     // strip at the leading edge the glow is centred beside
    double intensity = 1;        // opacity of the glow, 0…1
    double width = 2.9;          // horizontal stretch about the centre
    double height = 1;           // vertical stretch about the centre
    double verticalOffset = -0.44; // centre at height × (offset + 0.5) from the top
    double feather = 0.5;        // gradient radius as a fraction of the width beside the inset
    bool operator==(const AuroraParameters&) const = default;
};

// Where the glow is drawn in an area of `size`. The gradient is drawn in a space stretched by (scaleX, scaleY) about
// `centre`; its end radius is `radius` and it is fully clear from 0.85 of it on.
struct AuroraGeometry {
    QPointF centre;
    double radius = 0;
    double scaleX = 1;
    double scaleY = 1;
    double opacity = 0;
    QRectF fillRect; // in the stretched space
    double visibleHalfWidth() const { return 0.85 * radius * scaleX; }
    double visibleHalfHeight() const { return 0.85 * radius * scaleY; }
    bool isEmpty() const { return radius <= 0 || opacity <= 0; }
};
AuroraGeometry auroraGeometry(QSizeF size, const AuroraParameters& parameters);

// The 18-stop radial fall-off: `from` at decreasing opacity up to 0.80, `to` at 0.85.
QGradientStops ultraSmoothRadialManual(const QColor& from, const QColor& to);

// Near-black (10, 10, 10) in the dark appearance, near-white (248, 247, 245) otherwise.
QColor contentBackgroundColor(bool dark);
// What shows through the glow: the accent colour, lighter than full strength so text over it stays readable.
QColor auroraGlowColor(bool dark);

// Paints the glow (without the content background) into `rect`.
void paintAurora(QPainter& painter, const QRectF& rect, const AuroraParameters& parameters, const QColor& glow);

// A backdrop widget that stays below its parent's other children and follows the parent's size. With the content
// background it is opaque; without it only the glow is drawn. A change of the leading inset moves the glow over
// 0.2 seconds; other changes take effect at once.
class AuroraBackgroundView : public QWidget {
    Q_OBJECT
public:
    AuroraBackgroundView(const AuroraParameters& parameters, bool withContentBackground, QWidget* parent = nullptr);
    const AuroraParameters& parameters() const { return target_; }
    // The inset being drawn (differs from parameters().leadingInset while the glow moves).
    double drawnLeadingInset() const { return drawnInset_; }
    bool hasContentBackground() const { return withContentBackground_; }
    void setParameters(const AuroraParameters& parameters);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The backdrop as last drawn at full size, and what it was drawn for: a repaint of part of the window (new
    // readings in a card) copies that part instead of filling the gradient again.
    struct Drawn {
        QSize size;
        qreal scale = 0;
        bool dark = false;
        AuroraParameters parameters;
        QRgb glow = 0;
        bool operator==(const Drawn&) const = default;
    };
    const QImage& backdrop(const Drawn& key);

    AuroraParameters target_;
    double drawnInset_ = 0;
    bool withContentBackground_;
    QVariantAnimation* insetAnimation_ = nullptr;
    Drawn cachedFor_;
    QImage cached_;
};

// Places an opaque aurora backdrop behind `view`'s contents and returns it.
AuroraBackgroundView* auroraBackgroundWithNoise(QWidget* view, double leadingInset, double intensity = 1, double width = 2.9,
                                                double height = 1, double verticalOffset = -0.44, double feather = 0.5);
// Places the glow alone behind `view`'s contents (what lies behind shows outside it) and returns it.
AuroraBackgroundView* auroraBackground(QWidget* view, double intensity = 1, double width = 2.9, double height = 1,
                                       double verticalOffset = -0.44, double feather = 0.5, double leadingInset = 0);

} // namespace mavrel::viewkit
