/*
 * Draws the looping driver permission walkthrough and the approval panel around it. A repeating
 * timer asks for repaints, and paintEvent() turns the current loop time into a scene through
 * evaluate(), then applies that scene's pan, zoom and fade to the painter before drawScreen()
 * paints the mock desktop from back to front. The drawing helpers keep no state between frames, so
 * a picture depends on the time and the assets. Helpers multiply the painter's opacity instead of
 * setting it, which lets the fade of the whole screen reach each nested element.
 */
#include "mavrel/screens/DriverWalkthrough.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/TextMetrics.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mavrel::screens {

namespace {

// A name with no image draws nothing. The frame is widened to whole units before painting: the
// menu's frame at (-0.7, 12.8), 119 by 142, becomes (-1, 12), 120 by 143.
void drawAsset(QPainter& p, const char* name, const QRectF& r)
{
    if (auto icon = assets::imageNamed(QString::fromLatin1(name)))
        icon->paint(&p, r.toAlignedRect(), Qt::AlignCenter);
}

// Bars span their whole frame, whatever the proportions of the picture.
void drawAssetStretched(QPainter& p, const char* name, const QRectF& r)
{
    // The file is loaded again on each call, and one that fails to load is skipped.
    QSvgRenderer renderer(assets::imagePath(QString::fromLatin1(name)));
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    if (renderer.isValid())
        renderer.render(&p, r);
}

// A soft shadow under a window or menu, as a few widening translucent outlines.
void drawShadow(QPainter& p, const QRectF& r, double opacity, double radius, QPointF offset)
{
    p.save();
    p.setPen(Qt::NoPen);
    // The rings overlap, so the shadow is darkest next to the window and thins outwards. With
    // opacity 0.5 each ring has alpha int(127.5 / 6) = 21, and with radius 18 the widest one
    // reaches 9 beyond the frame with a corner radius of 15.
    const int rings = 4;
    for (int i = rings; i >= 1; --i) {
        const double grow = radius * i / rings;
        p.setBrush(QColor(0, 0, 0, int(255 * opacity / (rings + 2))));
        p.drawRoundedRect(r.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), 6 + grow / 2, 6 + grow / 2);
    }
    p.restore();
}

const QColor iconGrey = QColor::fromRgbF(0.918057f, 0.918057f, 0.918057f);

// A placeholder icon: its frame given by size and bottom centre, in its item's coordinates.
void drawPlaceholder(QPainter& p, QSizeF size, QPointF bottomCentre, double radius, double border, double degrees)
{
    p.save();
    // The origin moves to the bottom centre before the rotation, so a tilted icon pivots on the
    // point it stands on. A 52 by 50 icon then spans x from -26 to 26 and y from -50 to 0.
    p.translate(bottomCentre);
    p.rotate(degrees);
    const QRectF r(-size.width() / 2, -size.height(), size.width(), size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 77));
    // A translucent copy one unit lower serves as the shadow and must be painted before the icon
    // covers it.
    p.drawRoundedRect(r.translated(0, 1), radius, radius);
    p.setBrush(iconGrey);
    p.setPen(border > 0 ? QPen(Qt::white, border) : Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// A bin with four rounded corners, traced clockwise from the upper left. It runs from y 2 to 58
// and narrows towards the base, from about 45 wide to about 34.
QPainterPath trashOutline()
{
    QPainterPath path({0.588, 11.883});
    path.cubicTo({-0.289, 6.425}, {3.469, 2}, {9.001, 2});
    path.lineTo(36.499001, 2);
    path.cubicTo({42.021999, 2}, {45.904999, 6.441}, {45.172001, 11.915});
    path.lineTo(40.327999, 48.084999);
    path.cubicTo({39.595001, 53.561001}, {34.525002, 58}, {28.999001, 58});
    path.lineTo(18.000999, 58);
    path.cubicTo({12.477, 58}, {7.29, 53.582001}, {6.412, 48.117001});
    path.closeSubpath();
    return path;
}

// Works in the dock's own units, which drawDock() has already shifted and scaled. Each slot is
// drawn between save() and restore(), so its offset and half opacity do not leak into the next
// one.
void drawDockApps(QPainter& p, const DriverPermissionScene& s)
{
    struct Slot {
        double x, y, h;
        int look; // 0 square, 1 disc, 2 tilted pair, 3 tilted square, 4 wide, 5 trash
    };
    // Slots follow each other every 68 units from 72, leaving out 344 and 412. The application's
    // own icon and the settings icon fill those two places at full strength, so they stand out
    // from the dimmed placeholders. The wider step from 616 to 712 leaves room for the divider at
    // 697.
    static const Slot slots[] = {{72, 0, 81, 0}, {140, 0, 81, 1}, {208, 0, 81, 2}, {276, 0, 81, 3}, {480, 0, 81, 3},
                                 {548, 0, 81, 1}, {616, 0, 81, 1}, {712, 1, 80, 4}, {780, 1, 80, 5}};
    for (const Slot& slot : slots) {
        p.save();
        p.translate(slot.x, slot.y);
        p.setOpacity(p.opacity() * 0.5);
        switch (slot.look) {
        case 0:
            drawPlaceholder(p, {52, 50}, {34, 63}, 3, 1, 0);
            // Multiplies on top of the slot's 0.5, so the dot is painted at 0.45 of the dock's
            // opacity.
            p.setOpacity(p.opacity() * 0.9);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(32, 74, 4, 4), 2, 2);
            break;
        case 1: drawPlaceholder(p, {54, 54}, {34, 63}, 27, 2, 0); break;
        case 2:
            p.translate(37 - 28.5, 66 - 61);
            drawPlaceholder(p, {42, 52}, {28.032624, 58}, 0, 1, -8);
            break;
        case 3: drawPlaceholder(p, {50, 50}, {37, 63}, 4, 1, -8); break;
        case 4: drawPlaceholder(p, {56, 50}, {34, 63}, 6, 1, 0); break;
        case 5:
            p.translate(34.5 - 23.5, 67 - 60);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(iconGrey);
            p.drawPath(trashOutline());
            break;
        }
        p.restore();
    }
    // The divider between the applications and the trash.
    p.fillRect(QRectF(684 + 13, 1 + 10, 1, 60), QColor::fromRgbF(0.12549f, 0.196078f, 0.192157f));
    // Falls back to the catalogue picture when the application has no window icon, and to an empty
    // icon, which paints nothing, when that is missing too.
    const QIcon app = qApp->windowIcon().isNull() ? assets::imageNamed(QStringLiteral("diskaccess-mavrel")).value_or(QIcon()) : qApp->windowIcon();
    app.paint(&p, QRectF(377.5 - 30, 40 - 30, 60, 60).toAlignedRect(), Qt::AlignCenter);
    // The settings icon bounces and squishes about its top-left corner; its running indicator goes with it.
    p.save();
    // Translating before scaling keeps the top edge at settingsIconY while the height changes. At
    // a scale of 0.95 the 55 high icon shrinks to 52.25 and the centre of the indicator moves from
    // 64 to 60.8 below that edge.
    p.translate(418, s.settingsIconY);
    p.scale(1, s.settingsIconScaleY);
    drawAsset(p, "drelm-settings-icon", QRectF(0, 0, 58, 55));
    if (s.indicatorShown) {
        p.setOpacity(p.opacity() * s.indicatorOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(29 - 2.25, 64 - 2.25, 4.5, 4.5), 2.25, 2.25);
    }
    p.restore();
}

void drawDock(QPainter& p, const DriverPermissionScene& s)
{
    p.save();
    p.translate(123, 396);
    // Spans 34 to 818 in dock units, which at 0.578 is about 453 wide on the screen.
    p.scale(0.578, 0.578);
    // The frosted backdrop: a light veil over the wallpaper with a faint rim.
    const QRectF back(426 - 392, 0, 784, 83);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.06148f), 1));
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.62f));
    p.drawRoundedRect(back, 5, 5);
    // Shifts the slots 34 to the left, so the first begins at 38, four units inside the backdrop's
    // left edge.
    p.translate(392 - 426, 0);
    drawDockApps(p, s);
    p.restore();
}

// The order of the calls is the stacking order. The menu bar comes after the windows so that it
// covers them, highlights follow what they highlight, and the cursor comes last.
void drawScreen(QPainter& p, const DriverPermissionScene& s)
{
    const QRectF screen(QPointF(0, 0), QSizeF(DriverPermissionWalkthrough::screenSize));
    // Intersecting narrows the clip that paintEvent() set instead of replacing it. It also cuts
    // off the wallpaper, which extends beyond the screen.
    p.setClipRect(screen, Qt::IntersectClip);
    // The wallpaper covers the screen whatever the picture's proportions.
    drawAsset(p, "catalina-wallpaper", QRectF(-20, -20, 780, 488));
    drawDock(p, s);
    if (s.preferencesWindow) {
        drawShadow(p, QRectF(165, 65, 400, 291), 0.5, 18, {0, 10});
        drawAsset(p, "drelm-preferences-window", QRectF(165, 65, 400, 291));
    }
    if (s.securityWindow) {
        p.save();
        // Set before the shadow is drawn so that shadow and window fade in together. The lift runs
        // from 0 to -30 and takes the window's top from 65 to 35.
        p.setOpacity(p.opacity() * s.securityOpacity);
        const QRectF r(122, 65 + s.securityLift, 486, 343);
        drawShadow(p, r, 0.5, 18, {0, 10});
        drawAsset(p, "drelm-security-window", r);
        p.restore();
    }
    if (s.hiddenButtonArea) {
        p.save();
        p.setOpacity(p.opacity() * s.hiddenButtonOpacity);
        drawAsset(p, "drelm-hidden-button-area", QRectF(208, 289, 305, 19));
        p.restore();
    }
    // Lies inside the hidden button area's frame, so it has to be painted after it.
    if (s.allowSelected)
        drawAsset(p, "drelm-allow-selected", QRectF(436, 290, 68, 13));
    drawAssetStretched(p, "drelm-menubar", QRectF(0, 0, 740, 19));
    if (s.selectedMenubar)
        drawAssetStretched(p, "drelm-selected-menubar", QRectF(5, 0, 22, 13));
    if (s.menu) {
        drawShadow(p, QRectF(-0.7, 12.8, 119, 142), 0.25, 6, {0, 3.18});
        drawAsset(p, "drelm-menu", QRectF(-0.7, 12.8, 119, 142));
    }
    if (s.menuItem)
        drawAsset(p, "drelm-preferences", QRectF(0.1, 31.3, 117.4, 12));
    if (s.securityItemSelected)
        drawAsset(p, "drelm-security-item-selected", QRectF(417.488047, 99.080793, 42, 47));
    drawAsset(p, "drelm-cursor", QRectF(s.cursor, QSizeF(24, 33)));
}

} // namespace

DriverPermissionAnimationView::DriverPermissionAnimationView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(DriverPermissionWalkthrough::size);
    auto* timer = new QTimer(this);
    timer->setInterval(33);
    // The timer keeps ticking about 30 times a second for the life of the view. The test here
    // keeps a stopped, frozen or hidden view from repainting.
    connect(timer, &QTimer::timeout, this, [this] {
        if (isRunning() && frozen_ < 0 && isVisible())
            update();
    });
    timer->start();
}

// Calling this while the loop runs leaves its position alone; reset() is the way to begin again
// from the first frame.
void DriverPermissionAnimationView::start()
{
    if (!isRunning())
        reset();
}

// Leaves frozen_ as it is, so a frozen view keeps showing its frame.
void DriverPermissionAnimationView::reset()
{
    startedMs_ = QDateTime::currentMSecsSinceEpoch();
    update();
}

void DriverPermissionAnimationView::freezeAt(double t)
{
    // Negative values of frozen_ mean not frozen, so a negative time is raised to 0, which still
    // freezes.
    frozen_ = std::max(t, 0.0);
    update();
}

double DriverPermissionAnimationView::time() const
{
    if (frozen_ >= 0)
        return frozen_;
    if (!isRunning())
        return 0;
    // If the system clock is set back past the start, the remainder is negative and evaluate()
    // treats it as 0.
    return std::fmod((QDateTime::currentMSecsSinceEpoch() - startedMs_) / 1000.0, DriverPermissionWalkthrough::loopDuration);
}

void DriverPermissionAnimationView::paintEvent(QPaintEvent*)
{
    // Before a start there is no frame to show, although time() reports 0; a frozen view paints
    // without having been started.
    if (!isRunning() && frozen_ < 0)
        return;
    const DriverPermissionScene s = DriverPermissionWalkthrough::evaluate(time());
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    // Translation comes before scaling, so the offsets are in view pixels: with scale 2 and offset
    // (-560, -40), screen point (300, 100) lands at (40, 160).
    p.translate(s.screenTx, s.screenTy);
    p.scale(s.screenScale, s.screenScale);
    p.setOpacity(s.screenOpacity);
    drawScreen(p, s);
}

DriverInstallationApprovalView::DriverInstallationApprovalView(QWidget* parent) : QWidget(parent)
{
    walkthrough_ = new DriverPermissionAnimationView(this);
    title_ = new QLabel(Localized::alertDriverPermissionTitle(), this);
    subtitle_ = new QLabel(Localized::alertDriverPermissionDescription(), this);
    done_ = new QPushButton(Localized::generalActionDone(), this);
    QFont tf = title_->font();
    tf.setPixelSize(14);
    title_->setFont(tf);
    QFont sf = subtitle_->font();
    sf.setPixelSize(12);
    subtitle_->setFont(sf);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* label : {title_, subtitle_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }
    // Lines of 16 and 14, or what the font needs.
    title_->setFixedHeight(lineHeight(tf, 16));
    subtitle_->setFixedHeight(lineHeight(sf, 14));
    connect(done_, &QPushButton::clicked, this, &DriverInstallationApprovalView::donePress);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(walkthrough_, 0, Qt::AlignHCenter);
    l->addSpacing(10);
    l->addWidget(title_);
    l->addSpacing(6);
    l->addWidget(subtitle_);
    l->addSpacing(10);
    l->addWidget(done_, 0, Qt::AlignHCenter);
    // The start frame only lasts until the first layout; the stack fixes the height, the host the width.
    resize(startFrame);
    setMinimumWidth(DriverPermissionWalkthrough::size.width());
    // Repeats the spacings 10, 6 and 10 from the layout above, so the two must change together.
    // The labels' maximum heights stand for their heights because both were fixed earlier, before
    // any layout has run.
    setFixedHeight(DriverPermissionWalkthrough::size.height() + 10 + title_->maximumHeight() + 6 + subtitle_->maximumHeight() + 10 + done_->sizeHint().height());
    walkthrough_->reset();
}

void DriverInstallationApprovalView::donePress()
{
    if (donePressCallback)
        donePressCallback();
}

} // namespace mavrel::screens
