/*
 * Draws a line chart with axes, a gradient fill and two range labels, and lays it out beside a
 * caption column. A model enters through setModel, which stores it and runs setup; that fills the
 * caption labels and hands the computed points to the chart. Painting derives the vertical range
 * from the points each time, so no scale is kept between paints.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"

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
    // An absent subtitle clears its label, so text from an earlier model does not linger.
    subtitleLabelOne->setText(model.subtitleOne.value_or(QString()));
    subtitleLabelTwo->setText(model.subtitleTwo.value_or(QString()));
    subtitleLabelThree->setText(model.subtitleThree.value_or(QString()));
}

QString LineChart::labelText(double value) const
{
    // Without a formatter, three significant digits are kept, so 1234.5 becomes 1.23e+03.
    return labelFormatter_ ? labelFormatter_(value) : QString::number(value, 'g', 3);
}

void LineChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(28, 6, -6, -18);
    const QColor axis = separatorColor(palette());
    p.setPen(QPen(axis, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.topLeft(), area.bottomLeft());
    if (points_.empty())
        return;
    // Starting both bounds at zero keeps zero inside the range: values 2 and 5 give 0 to 5, values
    // -3 and -1 give -3 to 0.
    double lo = 0, hi = 0;
    for (const QPointF& pt : points_) {
        if (!std::isfinite(pt.y()))
            continue;
        lo = std::min(lo, pt.y());
        hi = std::max(hi, pt.y());
    }
    // When every finite value is zero, the span falls back to 1 to avoid dividing by zero, and the
    // line lies on the bottom edge.
    const double span = hi - lo > 0 ? hi - lo : 1;
    // Points are spaced by index, not by their x: five points over 200 pixels sit 50 apart. A
    // single point gets step 0.
    const double xs = points_.size() > 1 ? area.width() / static_cast<double>(points_.size() - 1) : 0;
    QPainterPath line;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        // A non-finite value is drawn at the bottom of the range, so it keeps its slot and the
        // line stays unbroken.
        const double y = std::isfinite(points_[i].y()) ? points_[i].y() : lo;
        const QPointF q(area.left() + xs * static_cast<double>(i), area.bottom() - (y - lo) / span * area.height());
        if (i == 0)
            line.moveTo(q);
        else
            line.lineTo(q);
    }
    // The fill uses a copy because closing it adds side and base edges that must not be stroked
    // with the line.
    QPainterPath fill = line;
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
    p.setPen(palette().color(QPalette::PlaceholderText));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    p.drawText(QRectF(0, area.top() - 6, 24, 12), Qt::AlignRight | Qt::AlignVCenter, labelText(hi));
    p.drawText(QRectF(0, area.bottom() - 6, 24, 12), Qt::AlignRight | Qt::AlignVCenter, labelText(lo));
}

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
