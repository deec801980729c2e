/*
 * Draws a small checkable button with an arrow that points down when checked and right when not,
 * plus a title that comes and goes with the hover highlight. Both titles feed sizeHint, and their
 * setters resize the widget to it. setHoverHighlighted drives the title opacity and the
 * background, either through animated properties or directly, and paintEvent reads those fields
 * together with the checked and pressed states.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"
#include "mavrel/kit/Animation.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mavrel::ui {

using kit::AnimationSpec;
using kit::CubicBezierCurve;

using namespace controls_detail;

// ----- Disclosure button -----

namespace {

// Drawn in black because only its alpha counts: paintEvent replaces the colour.
QImage arrowImage(bool down)
{
    QImage img(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (down)
        p.drawPolyline(QPolygonF({QPointF(2, 3.5), QPointF(5, 6.5), QPointF(8, 3.5)}));
    else
        p.drawPolyline(QPolygonF({QPointF(3.5, 2), QPointF(6.5, 5), QPointF(3.5, 8)}));
    return img;
}

} // namespace

DisclosureButton::DisclosureButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // sizeHint measures with this font, so it is set before the resize below.
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
    resize(sizeHint());
}

void DisclosureButton::setTitle(const QString& t)
{
    title_ = t;
    resize(sizeHint());
    update();
}

void DisclosureButton::setAlternateTitle(const QString& t)
{
    alternateTitle_ = t;
    resize(sizeHint());
    update();
}

QSize DisclosureButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The two 10s match the width of the image made by arrowImage, which is the same for both
    // directions.
    const QSizeF s = disclosureCellSize(fm.horizontalAdvance(title_), fm.horizontalAdvance(alternateTitle_), 10, 10);
    return s.toSize();
}

void DisclosureButton::setHoverHighlighted(bool on, bool animated)
{
    hover_ = on;
    QColor target = palette().color(QPalette::Button);
    if (!on)
        target = Qt::transparent;
    if (animated) {
        const AnimationSpec spec{kit::durations::standard, linearCurve()};
        kit::animateProperty(this, "titleOpacity", on ? 1.0 : 0.0, spec);
        kit::animateProperty(this, "backgroundColor", target, spec);
    } else {
        titleOpacity_ = on ? 1 : 0;
        background_ = target;
    }
    update();
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (background_.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(r, 3, 3);
    }
    if (isDown()) {
        QColor c = palette().color(QPalette::Highlight);
        c.setAlphaF(0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r, 3, 3);
    }
    const QFontMetricsF fm(font());
    if (titleOpacity_ > 0) {
        p.setOpacity(titleOpacity_);
        p.setPen(palette().color(QPalette::ButtonText));
        const QRectF tr = disclosureTitleRect(r.size(), QSizeF(fm.horizontalAdvance(title_), fm.height()));
        // Only the left edge of tr matters here: the text box is as high as the widget and
        // AlignVCenter centres the text in it.
        p.drawText(QRectF(tr.x(), 0, r.width(), r.height()), Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
        // The arrow below is drawn at full strength whatever the title's opacity.
        p.setOpacity(1);
    }
    QImage arrow = arrowImage(isChecked());
    QPainter ap(&arrow);
    // SourceIn keeps the arrow's alpha and swaps its black for the current button text colour.
    ap.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ap.fillRect(arrow.rect(), palette().color(QPalette::ButtonText));
    ap.end();
    p.drawImage(disclosureImageRect(r.size(), arrow.size()), arrow);
}

} // namespace mavrel::ui
