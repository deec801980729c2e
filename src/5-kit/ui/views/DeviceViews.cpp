/*
 * Draws a turning fan, a storage usage row, a battery capacity bar and a placeholder bar as plain
 * widgets. The first three take a Model through setup, keep what they need from it and then ask
 * for a repaint or a new layout. The fan is driven by an endless animation that writes angle_ and
 * calls update, so painting just reads the current angle. The storage row places child labels and
 * a bar by hand and paints its icon itself, while the battery bar paints all its texts directly.
 */
#include "mavrel/ui/views/DeviceViews.h"

#include "mavrel/support/TextMetrics.h"

#include "mavrel/Helpers.h"
#include "mavrel/NumberFormatting.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/Assets.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

// ----- Fan -----

FanView::FanView(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(90, 90);
    // Loops until updateRotation stops it. The end value is the start plus one full turn, so the
    // jump back at the end of a loop shows the same picture.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The animation runs up to 360 above its start, so a start of 300 ends at 660. The
        // remainder keeps angle_ below 360, which stops it from growing with every restart.
        angle_ = std::fmod(v.toDouble(), 360.0);
        update();
    });
}

// Maps speed to seconds per turn along a straight line: 1000 rpm gives 4.5 s, 2750 gives 2.75 s
// and 4500 gives 1 s. Speeds outside that range are held at its ends, so 300 rpm still turns at
// the slowest pace. updateRotation handles zero before calling this.
double FanView::secondsPerTurn(int64_t rpm)
{
    const double clamped = double(std::clamp<int64_t>(rpm, 1000, 4500));
    return (1 - (clamped - 1000) / 3500) * 3.5 + 1;
}

// Applies the speed on a later pass of the event loop, so isTurning and turnDurationMs still
// report the old state right after this returns. The speed is captured by value, so the model need
// not outlive the call.
void FanView::setup(const Model& model)
{
    // Context object `this`: a pending update is dropped with the view.
    QTimer::singleShot(0, this, [this, rpm = model.rpm] { updateRotation(rpm); });
}

// Zero stops the fan and puts the blades back at angle 0. Other values restart the animation with
// the duration for that speed.
void FanView::updateRotation(int64_t rpm)
{
    if (rpm == 0) {
        animation_->stop();
        angle_ = 0;
        update();
        return;
    }
    // The new run begins at the angle now shown, so a change of speed does not make the blades
    // jump.
    const double from = angle_;
    animation_->stop();
    animation_->setStartValue(from);
    animation_->setEndValue(from + 360.0);
    animation_->setDuration(int(std::lround(secondsPerTurn(rpm) * 1000)));
    animation_->start();
}

bool FanView::isTurning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

int FanView::turnDurationMs() const
{
    // A stopped animation keeps its last duration, so the state has to be checked first.
    return isTurning() ? animation_->duration() : 0;
}

void FanView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = isDarkMode();
    const QSize size = this->size();
    const QRectF bounds = rect();
    p.drawImage(bounds, *assetImage(dark ? Asset::Icons::fanBaseDark : Asset::Icons::fanBaseLight, size));
    // Blades: turned about the centre, cut to the circle inset by 2, with a soft shadow below.
    QPainterPath circle;
    circle.addEllipse(bounds.adjusted(2, 2, -2, -2));
    p.save();
    // The clip is set before the rotation, so it stays fixed in the widget while the blades turn
    // inside it.
    p.setClipPath(circle);
    p.translate(bounds.center());
    // Positive angles turn clockwise in QPainter, so the minus sign makes the blades run
    // counterclockwise as angle_ grows. The translations around it move the pivot from the top
    // left corner to the centre.
    p.rotate(-angle_);
    p.translate(-bounds.center());
    p.setOpacity(dark ? 0.5 : 0.3);
    p.drawImage(bounds.translated(0, 2), *assetImage(Asset::Icons::fanBladesDark, size));
    p.setOpacity(1);
    p.drawImage(bounds, *assetImage(dark ? Asset::Icons::fanBladesDark : Asset::Icons::fanBladesLight, size));
    p.restore();
    // Shading over the blades, still while they turn.
    QLinearGradient shade(QPointF(bounds.center().x(), bounds.height() * 0.4), QPointF(bounds.center().x(), bounds.height() * 0.8));
    if (dark) {
        shade.setColorAt(0, QColor(0, 0, 0, 77));
        shade.setColorAt(1, QColor(255, 255, 255, 38));
    } else {
        // The light tint ends halfway along the gradient. In a view 90 pixels high the gradient
        // runs from y 36 to 72, so nothing is tinted below 54.
        shade.setColorAt(0, QColor(64, 64, 64, 38));
        shade.setColorAt(0.5, Qt::transparent);
        shade.setColorAt(1, Qt::transparent);
    }
    p.save();
    p.setClipPath(circle);
    p.fillRect(bounds, shade);
    p.restore();
    p.drawImage(bounds, *assetImage(dark ? Asset::Icons::fanCoverDark : Asset::Icons::fanCoverLight, size));
}

// ----- Storage row -----

size_t qHash(const StorageOverviewEntryView::Model& m, size_t seed)
{
    return qHashMulti(hashImage(m.icon, qHash(m.title, seed)), m.usedBytes, m.totalBytes);
}

StorageOverviewEntryView::StorageOverviewEntryView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 13, 600)),
      leftDetailLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      rightDetailLabel(makePlainLabel(this, 11, 600)), barView(new BarView(this))
{
    rightDetailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(300, int(fittedHeight()));
}

int StorageOverviewEntryView::titleLineHeight() { return lineHeight(fontAt(13, 600), 21); }
int StorageOverviewEntryView::detailLineHeight() { return lineHeight(fontAt(11, 600), 20); }
// The 41 is the sum of the two base line heights, 21 and 20. With lines of exactly that size the
// result is height itself, and taller lines add their excess.
double StorageOverviewEntryView::fittedHeight() { return height - 41 + titleLineHeight() + detailLineHeight(); }

double StorageOverviewEntryView::usedFraction(uint64_t used, uint64_t total)
{
    // An unknown or empty volume counts as unused instead of dividing by zero. The result is not
    // capped, so used above total gives more than 1.
    return total == 0 ? 0.0 : double(used) / double(total);
}

QString StorageOverviewEntryView::percentText(double fraction)
{
    // Whole percents are cut, not rounded; the nudge keeps a fraction made from a whole percent (0.29 * 100 is
    // 28.999…) on its own number.
    return percentageString(checkedIntegral<int64_t>(std::floor(fraction * 100 + 1e-9)));
}

void StorageOverviewEntryView::setup(const Model& model)
{
    // A few more bytes used change no text: the labels and the bar repaint themselves when theirs change, and
    // this view (the icon) only when its icon does.
    const double f = usedFraction(model.usedBytes, model.totalBytes);
    const QString percent = percentText(f);
    const QString detail = Localized::usedOutOf(byteString(model.usedBytes), byteString(model.totalBytes));
    // The comparisons must come before the assignments below, which overwrite the old icon and
    // texts.
    const bool iconChanged = icon_ != model.icon;
    const bool textsChanged = titleLabel->text() != model.title || rightDetailLabel->text() != percent || leftDetailLabel->text() != detail;
    titleLabel->setText(model.title);
    icon_ = model.icon;
    rightDetailLabel->setText(percent);
    leftDetailLabel->setText(detail);
    barView->setup({std::nullopt, nullptr, f, ColorRef::accent(), std::nullopt});
    if (iconChanged || textsChanged)
        resizeEvent(nullptr);
    if (iconChanged)
        update();
}

void StorageOverviewEntryView::resizeEvent(QResizeEvent*)
{
    // Icon 32 at the left; title over the detail line; the bar across the bottom.
    const int w = width();
    // Icon width 32 plus a gap of 10. Without an icon the texts and the bar start at the left
    // edge.
    const int x = icon_ ? 42 : 0;
    const int title = titleLineHeight(), detail = detailLineHeight();
    fitTitleAndValue(titleLabel, 13, nullptr, 0, QRect(x, 3, std::max(0, w - x), title), 0);
    // "40.04 GB used out of 270.53 GB" and its percentage whole, down to the bar.
    fitTitleAndValue(leftDetailLabel, 11, rightDetailLabel, 11, QRect(x, 3 + title, std::max(0, w - x), detail), 6);
    barView->setGeometry(x, 4 + title + detail, std::max(0, w - x), 10);
}

void StorageOverviewEntryView::paintEvent(QPaintEvent*)
{
    if (!icon_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon moves down by half of what the lines exceed 41: lines of 25 and 22 make 47, which
    // puts it at y 13 instead of 10.
    p.drawImage(QRectF(0, 10 + (titleLineHeight() + detailLineHeight() - 41) / 2, 32, 32), *icon_);
}

// ----- Battery capacities -----

size_t qHash(const BatteryBarView::Model& m, size_t seed)
{
    return qHashMulti(seed, m.current, m.max, m.design, m.charging, m.chargePercent);
}

// Both results are shares of the design capacity, which is the full bar. With a maximum of 4000, a
// design of 5000 and a charge of 50 percent, health is 0.8 and charge is 0.5 * 0.8 = 0.4. The
// charge therefore never passes the health mark. Without a design capacity, a positive maximum
// counts as full health and anything else as none.
BatteryBarView::Fractions BatteryBarView::fractions(const Model& m)
{
    double health = 0;
    if (m.design > 0)
        health = std::min(1.0, double(m.max) / double(m.design));
    else
        health = m.max > 0 ? 1.0 : 0.0;
    health = clampedFinite(health, 0, 1);
    const double charge = clampedFinite(double(m.chargePercent) / 100, 0, 1);
    return {charge * health, health};
}

BatteryBarView::BatteryBarView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Here height is the class's own constant, which hides the widget's method; the code below
    // writes QWidget::height() when it needs the real height.
    setMinimumHeight(int(height));
}

void BatteryBarView::setup(const Model& model)
{
    model_ = model;
    update();
}

void BatteryBarView::paintEvent(QPaintEvent*)
{
    // Nothing is painted until setup has delivered a first model.
    if (!model_)
        return;
    QPainter p(this);
    beginDrawnTexts(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Fractions f = fractions(*model_);
    const double w = barWidth();
    const double top = (QWidget::height() - barHeight) / 2;
    const QRectF track(0, top, w, barHeight);
    QPainterPath rounded;
    rounded.addRoundedRect(track, 6, 6);
    const QColor green = ColorRef::named(ColorRef::Role::systemGreen).resolved();
    const QColor maxColor = colors::blended(ColorRef::named(ColorRef::Role::barBackground).resolved(), green, 0.05);
    p.fillPath(rounded, ColorRef::named(ColorRef::Role::alternatingBackground).resolved());
    p.save();
    p.setClipPath(rounded);
    p.fillRect(QRectF(0, top, w * f.health, barHeight), maxColor);
    // Painted after the maximum's fill and over its left part, since the charge is at most as
    // wide. The reverse order would hide the green.
    p.fillRect(QRectF(0, top, w * f.charge, barHeight), green);
    p.restore();
    // Markers: the maximum's rises above the bar toward its label, the current one's falls below toward its own.
    const QColor marker = colors::blended(maxColor, Qt::white, 0.2);
    p.fillRect(QRectF(w * f.health, top - barHeight / 2, 1, barHeight * 1.5), marker);
    p.fillRect(QRectF(w * f.charge, top, 1, barHeight * 1.5), marker);
    // Percentage with the bolt while charging, over the middle of the bar.
    QFont value = font();
    value.setPixelSize(14);
    value.setWeight(QFont::DemiBold);
    p.setFont(value);
    p.setPen(QColor(0, 0, 0, 140));
    const QString percent = percentageString(model_->chargePercent);
    const double textW = QFontMetricsF(value).horizontalAdvance(percent);
    // Centres bolt and text as one group, with 12 for the bolt and its gap. For a bar of 200 and a
    // text of 26, x is 81 while charging, so the bolt sits at 81 and the text at 93; without
    // charging the text starts at 87.
    double x = (w - textW - (model_->charging ? 12 : 0)) / 2;
    if (model_->charging) {
        p.setOpacity(0.5);
        p.drawImage(QRectF(x, top + 4, 10, 16), *assetImage(Asset::Icons::tinySharpBolt, QSize(10, 16), Qt::black));
        p.setOpacity(1);
        x += 12;
    }
    drawRecordedText(p, this, QRectF(x, top, textW + 2, barHeight), Qt::AlignVCenter | Qt::AlignLeft, percent);
    // Two-line labels: value in the label colour, caption smaller and dimmer.
    auto label = [&](const QRectF& r, int64_t mAh, const QString& caption, Qt::Alignment align) {
        QFont v = font(), c = font();
        v.setPixelSize(11);
        c.setPixelSize(9);
        p.setFont(v);
        p.setPen(ColorRef::named(ColorRef::Role::label).resolved());
        // The value line takes 14 pixels and the caption 12, which add up to the label height of
        // 26 used by the callers below.
        drawRecordedText(p, this, QRectF(r.x(), r.y(), r.width(), 14), align | Qt::AlignVCenter, capacityText(mAh));
        p.setFont(c);
        p.setPen(ColorRef::named(ColorRef::Role::secondaryLabel).resolved());
        drawRecordedText(p, this, QRectF(r.x(), r.y() + 14, r.width(), 12), align | Qt::AlignVCenter, caption);
    };
    const double labelW = 100;
    label(QRectF(w * f.health - labelW / 2, 0, labelW, 26), model_->max, Localized::batteryMaxCapacity(), Qt::AlignHCenter);
    // Held at the left edge when the charge is low: in a bar of 300, a charge of 0.1 would put the
    // label at 30 - 50 = -20, so it starts at 0 and is no longer centred on its marker.
    label(QRectF(std::max(0.0, w * f.charge - labelW / 2), QWidget::height() - 26, labelW, 26), model_->current,
          Localized::batteryStatusCapacityCurrent(), Qt::AlignHCenter);
    label(QRectF(width() - designLabelWidth, (QWidget::height() - 26) / 2, designLabelWidth, 26), model_->design,
          Localized::batteryStatusCapacityDesign(), Qt::AlignLeft);
}

// ----- Placeholder bar -----

PlaceholderWidgetBarView::PlaceholderWidgetBarView(QWidget* parent)
    : QWidget(parent), titleView(new ColoredView(this)), valueView(new ColoredView(this)), barView(new ColoredView(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    for (ColoredView* text : {titleView, valueView}) {
        text->setBackgroundColor(ColorRef::named(ColorRef::Role::secondaryShimmer));
        text->setCornerRadius(4);
    }
    barView->setBackgroundColor(ColorRef::named(ColorRef::Role::barBackground));
    barView->setCornerRadius(4);
}

void PlaceholderWidgetBarView::resizeEvent(QResizeEvent*)
{
    const double w = width();
    // Grey blocks stand where texts and bar would be: title over the left 40 percent, value over
    // the right 20 percent, bar across the full width below. The layout uses 36 pixels of height.
    titleView->setGeometry(QRectF(0, 2, w * 0.4, 12).toRect());
    valueView->setGeometry(QRectF(w * 0.8, 2, w * 0.2, 12).toRect());
    barView->setGeometry(QRectF(0, 24, w, 12).toRect());
}

} // namespace mavrel::ui
