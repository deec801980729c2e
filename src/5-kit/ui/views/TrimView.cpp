/*
 * Builds a panel whose upper part has a bolt-shaped hole over an animated view and whose lower
 * part holds a card with status text, a spinner and a switch. A Model comes in through setup,
 * which applies it at once, or setupAnimated, which runs the glow and the text fade. Both
 * animations write into shared state (glow_, the label's opacity and text) that the next paint or
 * layout reads. layoutChildren computes boltRect_, which the masks and paintBolt share, so it must
 * run before painting and again whenever the size or the text changes.
 */
#include "mavrel/ui/views/PanelViews.h"

#include "PanelColors.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/visuals/VisualizationViewController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QRegion>
#include <QVariantAnimation>


namespace mavrel::ui {

// ----- TRIM panel -----

TrimView::TrimView(QWidget* parent)
    : QWidget(parent), topView(new BackgroundView(this)), bottomView(new BackgroundView(this)),
      topBorderView(new BackgroundView(this)), bottomBorderView(new BackgroundView(this)),
      centerBackgroundView(new BackgroundView(this)), boltBorderView(new QWidget(this)),
      statusLabel(makePlainLabel(centerBackgroundView, 12, 500)), switchButton(new KeshSwitch(centerBackgroundView)),
      loadingIndicator(new SpinnerView(centerBackgroundView)), glowAnimation_(new QVariantAnimation(this)),
      statusFade_(new QVariantAnimation(this))
{
    // Lowest of all: the blocks over the panel's material.
    visualizationView = new visuals::VisualizationViewController(this);
    // Created after its siblings, this view would otherwise sit on top of them and cover the
    // panel.
    visualizationView->lower();
    visualizationView->setVisualization(visuals::Visualization::blocks);
    // The panel's own size, then the rounded halves and the bordered card in the middle.
    resize(560, 360);
    topView->cornerRadius = 8;
    topView->roundedCorners = minXMinY | maxXMinY;
    bottomView->cornerRadius = 8;
    bottomView->roundedCorners = minXMaxY | maxXMaxY;
    centerBackgroundView->cornerRadius = 8;
    centerBackgroundView->borderWidth = 1;
    centerBackgroundView->roundedCorners = allCorners;
    // The overlay spans the whole upper part, so it must let the mouse through to what lies
    // beneath.
    boltBorderView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A plain QWidget has no paint code for the bolt; eventFilter draws it when this widget's
    // paint event arrives.
    boltBorderView->installEventFilter(this);
    statusLabel->setWordWrap(true);
    statusOpacity_ = new QGraphicsOpacityEffect(statusLabel);
    statusOpacity_->setOpacity(1);
    statusLabel->setGraphicsEffect(statusOpacity_);
    centerBackgroundView->raise();
    // A widget that is not shown yet gets its resize event only on showing, so the first layout is
    // run by hand.
    layoutChildren();
    glowAnimation_->setDuration(glowDurationMs);
    connect(glowAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        glow_.background = glow_.center = glow_.shadow = v.toDouble();
        boltBorderView->update();
    });
    statusFade_->setDuration(glowDurationMs);
    statusFade_->setStartValue(0.0);
    statusFade_->setEndValue(2.0);
    // Connected after the start and end values are set. The value runs from 0 to 2: at 0.5 the old
    // text is half faded, at 1 the opacity is 0 and the text changes, at 1.5 the new text is half
    // visible.
    connect(statusFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Out over the first half, the new text in over the second.
        const double t = v.toDouble();
        if (t >= 1.0 && statusLabel->text() != pendingStatus_) {
            statusLabel->setText(pendingStatus_);
            // The card's height follows its text, so a new text needs a new layout.
            layoutChildren();
        }
        statusOpacity_->setOpacity(t < 1.0 ? 1.0 - t : t - 1.0);
    });
    // Reached only when the fade runs to its end; stopping it midway does not emit finished.
    // Setting text and opacity here makes the end state independent of which intermediate values
    // were delivered.
    connect(statusFade_, &QVariantAnimation::finished, this, [this] {
        statusLabel->setText(pendingStatus_);
        layoutChildren();
        statusOpacity_->setOpacity(1);
    });
    connect(switchButton, &KeshSwitch::action, this, [this] {
        if (callbacks.switchStateChanged)
            callbacks.switchStateChanged(switchButton->isOn);
    });
    updateColors();
}

// The corners are fractions of the rectangle, with y growing downwards: in a 100 by 200 rectangle
// at the origin the first point is (62, 0). The masks and the painting both use this path, so the
// hole and its outline keep the same shape.
QPainterPath TrimView::boltPath(const QRectF& r)
{
    const double w = r.width(), h = r.height();
    QPainterPath path;
    auto at = [&](double x, double y) { return QPointF(r.x() + x * w, r.y() + y * h); };
    path.moveTo(at(0.62, 0.0));
    path.lineTo(at(0.08, 0.58));
    path.lineTo(at(0.46, 0.58));
    path.lineTo(at(0.34, 1.0));
    path.lineTo(at(0.92, 0.40));
    path.lineTo(at(0.54, 0.40));
    path.closeSubpath();
    return path;
}

// Worked out afresh at each paint of the bolt, so a repaint is enough for these colours to follow
// the appearance.
TrimView::Colors TrimView::boltColors(bool dark)
{
    const QColor blue = panelSystemBlue();
    const QColor cyan(0, 255, 255);
    Colors c;
    c.glowBackground = dark ? blue : colors::blended(blue, cyan, 0.5);
    c.glowShadow = cyan;
    c.glowCenter = cyan;
    c.glowShadowOpacity = dark ? 0.1 : 0.5;
    c.boltBorder = panelWithAlpha(panelUnemphasized(dark), dark ? 0.8 : 0.4);
    c.glassBlur = dark ? QColor(0, 0, 0, 128) : panelWithAlpha(panelControlBackground(false), 0.8);
    return c;
}

// The children receive fixed colours, which resolve to themselves and do not follow a later change
// of appearance; this has to run again for that.
void TrimView::updateColors()
{
    const bool dark = isDarkMode();
    switchButton->tintColor = colors::blended(panelSystemBlue(), QColor(0, 255, 255), 0.35);
    switchButton->disabledBackgroundColor = panelUnemphasized(dark);
    switchButton->borderColor = panelWithAlpha(colors::labelColor(currentAppearance()), 0.15);
    centerBackgroundView->borderColor = ColorRef::fixedColor(panelWithAlpha(panelUnemphasized(dark), 0.8));
    centerBackgroundView->setBackgroundColor(ColorRef::fixedColor(panelControlBackground(dark)));
    topView->setBackgroundColor(ColorRef::fixedColor(panelControlBackground(dark)));
    bottomView->setBackgroundColor(ColorRef::fixedColor(panelControlBackground(dark)));
    topBorderView->setBackgroundColor(ColorRef::fixedColor(panelWithAlpha(panelUnemphasized(dark), 0.8)));
    bottomBorderView->setBackgroundColor(ColorRef::fixedColor(panelWithAlpha(panelUnemphasized(dark), 0.8)));
    switchButton->update();
}

// The order matters: the label's width is needed to find the card's height, and that height then
// centres the switch, the spinner and the label.
void TrimView::layoutChildren()
{
    const int w = width(), h = QWidget::height();
    // Integer arithmetic: at a height of 360 the upper part takes 198 pixels, the border line sits
    // at y 198, and the lower part covers 199 to 359.
    const int top = h * 55 / 100;
    topView->setGeometry(0, 0, w, top);
    topBorderView->setGeometry(0, top, w, 1);
    bottomView->setGeometry(0, top + 1, w, h - top - 1);
    bottomBorderView->setGeometry(0, h - 1, w, 1);
    boltBorderView->setGeometry(0, 0, w, top);
    // The bolt stays centred in the upper part whatever size the panel takes.
    boltRect_ = QRectF((w - boltSize.width()) / 2, (top - boltSize.height()) / 2, boltSize.width(), boltSize.height());
    // The blocks show only through the bolt: the top part is cut out there, and nowhere else do they reach.
    const QRegion boltRegion(boltPath(boltRect_).toFillPolygon().toPolygon());
    // A mask is in its widget's own coordinates. This view, topView and boltBorderView all start
    // at (0, 0) with the same size, so one region and one boltRect_ serve them without
    // translation.
    visualizationView->setGeometry(0, 0, w, top);
    visualizationView->setMask(boltRegion);
    topView->setMask(QRegion(0, 0, w, top).subtracted(boltRegion));
    const int cardW = std::max(0, std::min(w - 32, 400));
    const QSize swHint = KeshSwitch::sizeOf(KeshSwitch::Size::medium);
    // The 36 reserves the spinner's place: it starts 28 pixels before the switch, is 20 wide, and
    // so keeps 8 pixels free on either side.
    const int labelW = std::max(0, cardW - swHint.width() - 16 - 36 - 16);
    // The card grows with its text (the status messages run to five lines) as far as the lower part allows.
    const int cardH = std::clamp(statusLabel->heightForWidth(labelW) + 20, 64, std::max(64, h - top - 24));
    // At 560 by 360 the card is 400 wide at x 80, and its height stays between 64 and 138. The
    // inner max keeps the upper bound from dropping below 64, as std::clamp requires.
    centerBackgroundView->setGeometry((w - cardW) / 2, top + (h - top - cardH) / 2, cardW, cardH);
    const QSize sw = KeshSwitch::sizeOf(KeshSwitch::Size::medium);
    switchButton->setGeometry(cardW - sw.width() - 16, (cardH - sw.height()) / 2, sw.width(), sw.height());
    loadingIndicator->setGeometry(cardW - sw.width() - 16 - 28, (cardH - 20) / 2, 20, 20);
    statusLabel->setGeometry(16, 8, labelW, cardH - 16);
}

void TrimView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
    updateColors();
}

void TrimView::paintEvent(QPaintEvent*)
{
    // The material under the content, and the card's soft shadow.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), isDarkMode() ? QColor(36, 36, 40) : QColor(236, 236, 240));
    const QRectF card = QRectF(centerBackgroundView->geometry()).translated(0, 2);
    // Each pass reaches 2 pixels further out, up to 10. The faint layers overlap, so the shadow is
    // densest next to the card and thins outwards.
    for (int i = 1; i <= 5; ++i) {
        QPainterPath s;
        s.addRoundedRect(card.adjusted(-i * 2, -i * 2, i * 2, i * 2), 8 + i * 2, 8 + i * 2);
        p.fillPath(s, QColor(0, 0, 0, 3));
    }
}

// Returning true ends the event here, so the overlay's own paint handler does not run after
// paintBolt.
bool TrimView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == boltBorderView && event->type() == QEvent::Paint) {
        QPainter p(boltBorderView);
        paintBolt(p);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TrimView::paintBolt(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const Colors c = boltColors(isDarkMode());
    const QPainterPath bolt = boltPath(boltRect_);
    // The glow around the bolt: rings of the shadow colour fading outwards.
    if (glow_.shadow > 0) {
        // A pen of width 2i reaches i pixels beyond the outline. All rings have the same low
        // alpha, and the fading comes from overlap: ten layers lie at the edge, one at 10 pixels
        // out.
        for (int i = 10; i >= 1; --i) {
            QPainterPathStroker stroker;
            stroker.setWidth(i * 2.0);
            stroker.setJoinStyle(Qt::RoundJoin);
            QColor ring = c.glowShadow;
            ring.setAlphaF(float(glow_.shadow * c.glowShadowOpacity * 0.12));
            p.fillPath(stroker.createStroke(bolt).united(bolt), ring);
        }
    }
    // The cut-out: the panel's material and the blocks show through, frosted.
    p.save();
    // The clip keeps the glass, the glow and the inner shadow within the bolt.
    p.setClipPath(bolt);
    p.fillRect(boltRect_, c.glassBlur);
    if (glow_.background > 0) {
        p.setOpacity(glow_.background);
        p.fillPath(bolt, c.glowBackground);
    }
    if (glow_.center > 0) {
        QRadialGradient core(boltRect_.center(), boltRect_.width() * 0.6);
        QColor inner = c.glowCenter;
        QColor outer = inner;
        outer.setAlpha(0);
        core.setColorAt(0, inner);
        core.setColorAt(1, outer);
        p.setOpacity(glow_.center);
        p.fillRect(boltRect_, core);
    }
    // The glow steps may have lowered the opacity, which would weaken the inner shadow too.
    p.setOpacity(1);
    // Inner shadow along the upper edge of the cut-out.
    p.strokePath(bolt.translated(0, 1), QPen(QColor(0, 0, 0, 64), 3));
    p.restore();
    // Drawn after the clip is lifted, since half of the 2 pixel line lies outside the bolt.
    p.strokePath(bolt, QPen(c.boltBorder, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void TrimView::setup(const Model& model)
{
    switchButton->setOn(model.isEnabled, false);
    // A fade still running would go on changing the opacity and could overwrite the text set
    // below.
    statusFade_->stop();
    pendingStatus_ = model.statusMessage;
    statusLabel->setText(model.statusMessage);
    statusOpacity_->setOpacity(1);
    layoutChildren();
    // Stopped first, so that no later animation step replaces the glow values set here.
    glowAnimation_->stop();
    glow_.background = glow_.center = model.isEnabled ? 1 : 0;
    glow_.shadow = model.isEnabled ? 0.5 : 0;
    boltBorderView->update();
}

void TrimView::setupAnimated(const Model& model)
{
    switchButton->setOn(model.isEnabled, true);
    // Compares with the text the label is heading for, which during a fade is the pending one.
    // Sending the same message again therefore does not restart the fade.
    if (model.statusMessage != (statusFade_->state() == QAbstractAnimation::Running ? pendingStatus_ : statusLabel->text())) {
        pendingStatus_ = model.statusMessage;
        statusFade_->stop();
        statusFade_->start();
    }
    switchButton->setEnabled(!model.isLoading);
    if (model.isLoading)
        loadingIndicator->start();
    else
        loadingIndicator->stop();
    const double target = model.isEnabled ? 1.0 : 0.0;
    glowAnimation_->stop();
    // Starts from the glow reached so far: switching off when the background is at 0.4 runs from
    // 0.4 down to 0 without first jumping to 1.
    glowAnimation_->setStartValue(glow_.background);
    glowAnimation_->setEndValue(target);
    glowAnimation_->setEasingCurve(model.isEnabled ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    glowAnimation_->start();
}

bool TrimView::isGlowAnimating() const
{
    return glowAnimation_->state() == QAbstractAnimation::Running;
}

bool TrimView::isStatusFading() const
{
    return statusFade_->state() == QAbstractAnimation::Running;
}

} // namespace mavrel::ui
