/*
 * Shows a caption of up to four text lines beside a filled line chart.
 * MavrelLineChartView::setModel passes its model to setup, which fills the labels and gives the
 * chart the points that chartPoints made from the values. LineChart works out the rest anew at
 * each paint: value range, round ticks, label width and plot area, then the axes, labels, filled
 * area and line. The two tick functions use nothing but their arguments.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"

#include <tolvane/Formatters.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

using namespace controls_detail;

// ----- Chart with caption -----

ChartInfoView::ChartInfoView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 12, 0);
    l->setSpacing(2);
    auto make = [this, l](double scale, bool bold) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * scale);
        f.setBold(bold);
        label->setFont(f);
        l->addWidget(label);
        return label;
    };
    titleLabel = make(1.15, true);
    subtitleLabelOne = make(0.9, false);
    subtitleLabelTwo = make(0.9, false);
    subtitleLabelThree = make(0.9, false);
    l->addStretch();
}

void ChartInfoView::setup(const Model& model)
{
    titleLabel->setText(model.title);
    // A missing subtitle empties its label, so text from an earlier model does not linger.
    subtitleLabelOne->setText(model.subtitleOne.value_or(QString()));
    subtitleLabelTwo->setText(model.subtitleTwo.value_or(QString()));
    subtitleLabelThree->setText(model.subtitleThree.value_or(QString()));
}

QString LineChart::labelText(double value) const
{
    if (labelFormatter_)
        return labelFormatter_(value);
    // Ticks are round steps: decimal digits with the locale's grouping ("3,000", "0.25"), never an exponent.
    static const tolvane::NumberFormatter decimal(tolvane::NumberFormatter::Style::decimal);
    return decimal.string(value).value_or(QString());
}

namespace {

// The least of 1, 2, 2.5 (where halves are allowed), 5 or 10 times the power of ten at or below `raw` that is at
// least `raw`.
double roundStep(double raw, bool halves)
{
    // For raw = 30 the magnitude is 10, and of the candidates 10, 20, 25 and 50 the last is the
    // first one large enough. The 1e-9 slack accepts a raw that rounding has left a hair above a
    // candidate.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if ((halves || m != 2.5) && raw <= m * magnitude * (1 + 1e-9))
            return m * magnitude;
    return 10 * magnitude;
}

} // namespace

std::vector<double> LineChart::valueAxisTicks(double lo, double hi, int maxLabels)
{
    // Ends that are not finite give no ticks; reversed ends are swapped, and equal ends are spread
    // to a range of 1.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {};
    if (hi < lo)
        std::swap(lo, hi);
    if (hi - lo <= 0)
        hi = lo + 1;
    // maxLabels counts intervals here, so there can be more ticks than that: 0 to 87 with 4 gives
    // 21.75, a step of 25 and the five ticks 0, 25, 50, 75, 100.
    const int intervals = std::max(1, maxLabels);
    const double step = roundStep((hi - lo) / intervals, true);
    // Catches a range too wide for a double, and equal ends so large that adding 1 changed
    // nothing, which gives a step of 0.
    if (!(step > 0) || !std::isfinite(step))
        return {};
    // Rounds lo down to a multiple of the step, so -3 to 10 with 4 intervals starts at -5. The
    // slack keeps a quotient such as 0.3 / 0.1, which comes out just below 3, from dropping a
    // whole step.
    const double first = std::floor(lo / step + 1e-9) * step;
    std::vector<double> ticks;
    // The last tick is the first multiple of the step at or above hi.
    for (int i = 0; i <= intervals + 2; ++i) {
        double v = first + i * step;
        if (std::abs(v) < step * 1e-9)
            v = 0;   // never "-0"
        ticks.push_back(v);
        if (v >= hi - step * 1e-9)
            break;
    }
    return ticks;
}

std::vector<std::size_t> LineChart::indexAxisTicks(std::size_t count, int maxLabels)
{
    std::vector<std::size_t> ticks;
    if (count == 0)
        return ticks;
    const int labels = std::max(1, maxLabels);
    // Whole steps only: an index between two points names no point.
    const std::size_t step = count <= std::size_t(labels) ? 1 : std::size_t(std::llround(roundStep(double(count) / labels, false)));
    // Seven points with six labels give 1.17, a step of 2 and the ticks 0, 2, 4, 6.
    for (std::size_t i = 0; i < count && ticks.size() < std::size_t(labels); i += std::max<std::size_t>(1, step))
        ticks.push_back(i);
    return ticks;
}

void LineChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    const QFontMetricsF fm(f);

    // Both start at 0, so zero is always within the range; values that are not finite do not
    // count.
    double lo = 0, hi = 0;
    for (const QPointF& pt : points_) {
        if (!std::isfinite(pt.y()))
            continue;
        lo = std::min(lo, pt.y());
        hi = std::max(hi, pt.y());
    }
    const std::vector<double> ticks = valueAxisTicks(lo, hi);
    // The plot runs from the first tick to the last, so the outer labels sit at its edges.
    if (ticks.size() >= 2) {
        lo = ticks.front();
        hi = ticks.back();
    }
    std::vector<QString> tickTexts;
    double labelWidth = 0;
    for (double t : ticks) {
        tickTexts.push_back(labelText(t));
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(tickTexts.back()));
    }
    const double labelGap = 4, bottomLabels = 14;
    const QRectF area = QRectF(rect()).adjusted(std::max(12.0, std::ceil(labelWidth)) + labelGap, 6, -6, -bottomLabels);
    const QColor axis = separatorColor(palette());
    p.setPen(QPen(axis, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.topLeft(), area.bottomLeft());

    const double span = hi - lo > 0 ? hi - lo : 1;
    auto yOf = [&](double v) { return area.bottom() - (v - lo) / span * area.height(); };
    // A lone point has no gap to share out the width and sits on the left edge.
    const double xs = points_.size() > 1 ? area.width() / static_cast<double>(points_.size() - 1) : 0;

    // Labels: the value axis on the left (a formatter that writes two ticks alike shows the text once), the
    // point indexes under the chart.
    p.setPen(palette().color(QPalette::PlaceholderText));
    QString previous;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (i > 0 && tickTexts[i] == previous)
            continue;
        previous = tickTexts[i];
        p.drawText(QRectF(0, yOf(ticks[i]) - 6, area.left() - labelGap, 12), Qt::AlignRight | Qt::AlignVCenter, tickTexts[i]);
    }
    for (std::size_t index : indexAxisTicks(points_.size())) {
        const double x = area.left() + xs * static_cast<double>(index);
        p.drawText(QRectF(x - 20, area.bottom() + 2, 40, bottomLabels - 2), Qt::AlignHCenter | Qt::AlignTop, QString::number(index));
    }
    // With no points the axes and labels are already drawn, for a range of 0 to 1.
    if (points_.empty())
        return;

    QPainterPath line;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        // A value that is not finite drops to the bottom of the plot, so the line has no gap.
        const double y = std::isfinite(points_[i].y()) ? points_[i].y() : lo;
        const QPointF q(area.left() + xs * static_cast<double>(i), yOf(y));
        if (i == 0)
            line.moveTo(q);
        else
            line.lineTo(q);
    }
    QPainterPath fill = line;
    // The area closes at the bottom edge, which stands for lo and so lies below zero when there
    // are negative values.
    fill.lineTo(line.currentPosition().x(), area.bottom());
    fill.lineTo(area.left(), area.bottom());
    fill.closeSubpath();
    const QColor accent = accentColor(palette());
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    QColor top = accent, bottom = accent;
    top.setAlphaF(0.5);
    bottom.setAlphaF(0.1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(fill, g);
    p.setPen(QPen(accent, 1.5));
    p.drawPath(line);
}

// stack_ is the parent of the other two, so it has to be initialised first; that follows the order
// of declaration in the class, not the order of this list.
MavrelLineChartView::MavrelLineChartView(QWidget* parent)
    : QWidget(parent), stack_(new QWidget(this)), info_(new ChartInfoView(stack_)), chart_(new LineChart(stack_))
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack_);
    auto* l = new QHBoxLayout(stack_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(info_, 0, Qt::AlignVCenter);
    l->addWidget(chart_, 1);
    // setup shows stack_, so the hide has to come after it.
    setup(model_);
    // Nothing shows until a model is applied again.
    stack_->hide();
}

void MavrelLineChartView::setModel(const Model& model)
{
    model_ = model;
    setup(model);
}

void MavrelLineChartView::setup(const Model& model)
{
    stack_->show();
    info_->setup(model.info);
    chart_->setPoints(chartPoints(model.values, model.maxCount, model.drawEmptySpace));
}

} // namespace mavrel::ui
