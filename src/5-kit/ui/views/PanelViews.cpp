/*
 * Holds a spinner, two bars with delete buttons, and a panel with two gauges and a status column
 * between them. The bars copy texts from their models into child labels, lay them out by hand and
 * pass button presses on to callbacks. In the gauge panel a change of state starts or stops the
 * spinner and fades two opacities, which the fade animations write and paintEvent may read.
 * Geometry that both layout and painting need is either shared through placement or repeated in
 * both places.
 */
#include "mavrel/ui/views/PanelViews.h"

#include "PanelColors.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/Speedometer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace mavrel::ui {

// ----- Spinner -----

SpinnerView::SpinnerView(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(24, 24);
    animation_->setStartValue(0.0);
    animation_->setEndValue(360.0);
    animation_->setDuration(1000);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
}

void SpinnerView::start()
{
    // A second start while running is ignored, so the motion does not begin again and starts_
    // counts real starts.
    if (isSpinning())
        return;
    ++starts_;
    animation_->start();
}

void SpinnerView::stop()
{
    animation_->stop();
    // The repaint removes the spokes, since paintEvent draws nothing once the animation has
    // stopped.
    update();
}

bool SpinnerView::isSpinning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void SpinnerView::paintEvent(QPaintEvent*)
{
    if (!isSpinning())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect().center();
    const double r = std::min(width(), height()) / 2.0;
    const QColor base = color.isValid() ? color : ColorRef::named(ColorRef::Role::secondaryLabel).resolved();
    for (int i = 0; i < 8; ++i) {
        QColor spoke = base;
        // The pattern moves on by one spoke for every 45 degrees, eight steps per second. At an
        // angle of 90 the shift is 2: spoke 5 gets 7 / 7 and full opacity, spoke 6 wraps to 0 and
        // gets 0.2. The remainder also covers the end value 360, which looks the same as 0.
        spoke.setAlphaF(float(0.2 + 0.8 * ((i + int(angle_ / 45)) % 8) / 7.0));
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        p.setPen(QPen(spoke, std::max(1.5, r / 6), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}


// ----- Delete panel -----

size_t qHash(const LoginItemDeleteView::Model& m, size_t seed)
{
    size_t h = qHash(m.title, seed);
    for (const auto& image : m.items)
        h = hashImage(image, h);
    return h;
}

// Text for the items that have no icon of their own: with a maxIconCount of 5, eight items give
// +3. Up to the limit it is empty, which makes setup hide the label; the check also keeps the
// unsigned subtraction from wrapping.
QString LoginItemDeleteView::overflowText(size_t items)
{
    return items > size_t(maxIconCount) ? QStringLiteral("+%1").arg(items - maxIconCount) : QString();
}

LoginItemDeleteView::LoginItemDeleteView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 13, 600)), exceedingIconCountLabel(makePlainLabel(this, 12, 500)),
      deleteButton(new MavrelButtonView(this)), cancelButton(new MavrelButtonView(this))
{
    resize(600, int(height));
    exceedingIconCountLabel->hide();
    deleteButton->setStyle(MavrelButtonView::Style::destructive);
    deleteButton->setTitle(Localized::generalActionDelete());
    cancelButton->setTitle(Localized::generalActionCancel());
    // The callbacks are looked up at the moment of the press, so they can be set or replaced after
    // construction, and an unset one makes the button do nothing.
    deleteButton->action = [this] {
        if (callbacks.deleteCallback)
            callbacks.deleteCallback();
    };
    cancelButton->action = [this] {
        if (callbacks.cancelCallback)
            callbacks.cancelCallback();
    };
}

void LoginItemDeleteView::setup(const Model& model)
{
    model_ = model;
    titleLabel->setText(model.title);
    // shownIconCount serves as an iterator offset, so it must not exceed the number of items.
    icons_.assign(model.items.begin(), model.items.begin() + shownIconCount(model.items.size()));
    const QString overflow = overflowText(model.items.size());
    exceedingIconCountLabel->setText(overflow);
    exceedingIconCountLabel->setVisible(!overflow.isEmpty());
    // Run by hand because the overflow label's position depends on iconCount(), which can change
    // without a change of size.
    resizeEvent(nullptr);
    update();
}

void LoginItemDeleteView::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    const int bw = 100, bh = deleteButton->fixedHeight();
    // Laid out from the right edge: at a width of 600 the delete button covers 484 to 584 and the
    // cancel button 376 to 476, with 8 between them.
    deleteButton->setGeometry(w - 16 - bw, (h - bh) / 2, bw, bh);
    cancelButton->setGeometry(w - 16 - 2 * bw - 8, (h - bh) / 2, bw, bh);
    const int titleW = std::min(220, std::max(0, w / 3));
    titleLabel->setGeometry(16, 0, titleW, h);
    const int iconsX = 16 + titleW + 12;
    // The 24 per icon has to agree with the step of iconSize + 4 in paintEvent, or the overflow
    // text no longer follows the last icon.
    exceedingIconCountLabel->setGeometry(iconsX + iconCount() * 24 + 4, (h - 16) / 2, 40, 16);
}

void LoginItemDeleteView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    BackgroundView::paintCardLook(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // Repeats the title width and icon start from resizeEvent; both must stay equal for icons and
    // overflow label to line up.
    const int titleW = std::min(220, std::max(0, width() / 3));
    double x = 16 + titleW + 12;
    for (const auto& icon : icons_) {
        if (icon)
            p.drawImage(QRectF(x, (QWidget::height() - iconSize) / 2, iconSize, iconSize), *icon);
        // Advances for a missing image too, so its slot stays blank and the later icons keep their
        // places.
        x += iconSize + 4;
    }
}

// ----- Content tab and delete bar -----

void ContentTabView::mousePressEvent(QMouseEvent* event)
{
    // Taken here so that it never reaches a window that moves by its background.
    event->accept();
}

size_t qHash(const DeleteActionView::Model& m, size_t seed)
{
    return hashOptional(m.rightDetail, hashOptional(m.rightTitle, hashOptional(m.leftDetail, hashOptional(m.leftTitle, seed))));
}

DeleteActionView::DeleteActionView(QWidget* parent)
    : QWidget(parent), leftTitleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      leftDetailLabel(makePlainLabel(this, 14, 600)),
      rightTitleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      rightDetailLabel(makePlainLabel(this, 14, 600)), deleteButton(new MavrelButtonView(this))
{
    resize(600, int(height));
    deleteButton->setStyle(MavrelButtonView::Style::destructive);
    deleteButton->setTitle(Localized::generalActionDelete());
    deleteButton->action = [this] {
        if (didPressDelete)
            didPressDelete(true);
    };
}

void DeleteActionView::setup(const Model& m)
{
    // Missing texts become empty strings, which clears what an earlier model left in the label.
    leftTitleLabel->setText(textOrEmpty(m.leftTitle));
    leftDetailLabel->setText(textOrEmpty(m.leftDetail));
    rightTitleLabel->setText(textOrEmpty(m.rightTitle));
    rightDetailLabel->setText(textOrEmpty(m.rightDetail));
}

void DeleteActionView::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    const int bw = 110, bh = deleteButton->fixedHeight();
    deleteButton->setGeometry(w - 16 - bw, (h - bh) / 2, bw, bh);
    // Shares what the button, the outer margins and the gaps leave between two columns. At a width
    // of 600 each gets (600 - 110 - 48) / 2 = 221, so the texts span 16 to 237 and 245 to 466, and
    // the button starts at 474.
    const int col = std::max(0, (w - bw - 48) / 2);
    leftTitleLabel->setGeometry(16, h / 2 - 18, col, 16);
    leftDetailLabel->setGeometry(16, h / 2 - 2, col, 20);
    rightTitleLabel->setGeometry(24 + col, h / 2 - 18, col, 16);
    rightDetailLabel->setGeometry(24 + col, h / 2 - 2, col, 20);
}

// ----- Benchmark gauges -----

BenchmarkSpeedometer::Placement BenchmarkSpeedometer::placement(QSizeF size)
{
    const double W = size.width(), H = size.height();
    const double w = decorationWidth, h = decorationHeight, c = circleSize;
    Placement out;
    out.topDecoration = QRectF((W - w) * 0.5, H / 3 - h * 0.5 - 16, w, h);
    out.bottomDecoration = QRectF((W - w) * 0.5, 2 * H / 3 - h * 0.5 + 16, w, h);
    out.spinner = QRectF((W - c) * 0.5, (H - c) * 0.5 - 21, c, c);
    out.checkmark = QRectF((W - c) * 0.5, (H - c) * 0.5 + 21, c, c);
    return out;
}

BenchmarkSpeedometer::BenchmarkSpeedometer(QWidget* parent)
    : QWidget(parent), leftSpeedometer(new Speedometer(this)), rightSpeedometer(new Speedometer(this)),
      loadingIndicator(new SpinnerView(this))
{
    resize(int(gaugeSize * 2 + 120), int(gaugeSize));
    loadingIndicator->color = colors::controlAccentColor();
    // Brings the spinner and the opacities in line with the initial state, because setState
    // ignores a state that is already set.
    updateState();
}

void BenchmarkSpeedometer::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    updateState();
}

// The spinner is visible just while working and the checkmark just when finished; in other states
// both fade to 0. finishFades repeats these end values, so the two must change together.
void BenchmarkSpeedometer::updateState()
{
    if (state_ == State::working)
        loadingIndicator->start();
    else
        loadingIndicator->stop();
    fade(spinnerOpacity_, state_ == State::working ? 1 : 0);
    fade(checkmarkOpacity_, state_ == State::finished ? 1 : 0);
}

// Animates one opacity member to its new value. The reference must be to a member of this panel,
// because its address is kept by the animation's handlers after the call returns.
void BenchmarkSpeedometer::fade(double& value, double to)
{
    if (value == to)
        return;
    // The animation belongs to the panel, so it ends with it.
    auto* a = new QVariantAnimation(this);
    a->setDuration(fadeMs);
    // Starts from the current value, so a fade that is turned round at 0.4 goes on from 0.4.
    a->setStartValue(value);
    a->setEndValue(to);
    double* target = &value;
    connect(a, &QVariantAnimation::valueChanged, this, [this, target](const QVariant& v) {
        *target = v.toDouble();
        update();
    });
    connect(a, &QVariantAnimation::finished, this, [this, target, to] {
        *target = to;
        update();
    });
    // A later fade of the same value takes over from this one.
    for (auto& f : fades_)
        if (f && f->property("mavrelTarget").value<quintptr>() == quintptr(target))
            f->stop();
    // The address is stored as a number to tell which opacity a fade drives; the loop above
    // compares against it.
    a->setProperty("mavrelTarget", QVariant::fromValue(quintptr(target)));
    // Entries whose animation is gone test as null and are dropped here, which keeps the list from
    // growing.
    fades_.erase(std::remove_if(fades_.begin(), fades_.end(), [](const auto& f) { return !f; }), fades_.end());
    fades_.push_back(a);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// Jumps straight to the end values of the current state. The running fades are then stopped, so no
// later tick can overwrite them.
void BenchmarkSpeedometer::finishFades()
{
    spinnerOpacity_ = state_ == State::working ? 1 : 0;
    checkmarkOpacity_ = state_ == State::finished ? 1 : 0;
    for (auto& f : fades_)
        if (f)
            f->stop();
    fades_.clear();
    update();
}

void BenchmarkSpeedometer::resizeEvent(QResizeEvent*)
{
    // The gauges shrink with a low panel but do not grow beyond gaugeSize.
    const int g = std::min(height(), int(gaugeSize));
    leftSpeedometer->setGeometry(0, (height() - g) / 2, g, g);
    rightSpeedometer->setGeometry(width() - g, (height() - g) / 2, g, g);
    const QRectF s = placement(size()).spinner;
    loadingIndicator->setGeometry(s.toRect());
}

void BenchmarkSpeedometer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkMode();
    // The panel's shape: two round gauges joined by a band through the middle column.
    const double g = std::min(double(height()), gaugeSize);
    QPainterPath shape;
    shape.addEllipse(QRectF(0, (height() - g) / 2, g, g));
    shape.addEllipse(QRectF(width() - g, (height() - g) / 2, g, g));
    // The band reaches from the centre of the left gauge to the centre of the right one. With
    // gauges of 160 in a width of 440 it starts at 80, is 280 wide and 96 high.
    shape.addRoundedRect(QRectF(g / 2, height() / 2.0 - g * 0.3, width() - g, g * 0.6), 12, 12);
    p.fillPath(shape.simplified(), ColorRef::named(ColorRef::Role::tertiaryFill).resolved());
    const Placement at = placement(size());
    // Badges: a face and its border, the lower one mirrored top to bottom.
    auto badge = [&](const QRectF& r, bool mirrored) {
        QPainterPath face;
        // The flat edge lies at y0 and the curves meet at y1, so swapping the two flips the badge
        // without a second path.
        const double y0 = mirrored ? r.bottom() : r.top(), y1 = mirrored ? r.top() : r.bottom();
        face.moveTo(r.left(), y0);
        face.lineTo(r.right(), y0);
        face.cubicTo(r.right() - 8, y0, r.center().x() + 14, y1, r.center().x(), y1);
        face.cubicTo(r.center().x() - 14, y1, r.left() + 8, y0, r.left(), y0);
        p.fillPath(face, panelControlBackground(dark));
        p.strokePath(face, QPen(panelWithAlpha(panelUnemphasized(dark), 0.8), 1));
    };
    badge(at.topDecoration, false);
    badge(at.bottomDecoration, true);
    const QColor grey = panelUnemphasized(dark);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    // Both circles are painted in grey first; the accent circle and its tick then fade in over the
    // lower one, while the spinner is a child widget and appears above the upper one.
    p.drawEllipse(at.spinner);
    p.drawEllipse(at.checkmark);
    if (checkmarkOpacity_ > 0) {
        const QColor accent = colors::controlAccentColor();
        p.setOpacity(checkmarkOpacity_);
        p.setBrush(accent);
        p.drawEllipse(at.checkmark);
        QPainterPath tick;
        const QRectF c = at.checkmark;
        tick.moveTo(c.left() + c.width() * 0.28, c.top() + c.height() * 0.52);
        tick.lineTo(c.left() + c.width() * 0.44, c.top() + c.height() * 0.68);
        tick.lineTo(c.left() + c.width() * 0.74, c.top() + c.height() * 0.34);
        p.strokePath(tick, QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setOpacity(1);
    }
}

} // namespace mavrel::ui
