/*
 * Paints the small status items: bars, pies, an arc, value text, a stacked title and two charts.
 * The fraction views share one path: a geometry function turns the fraction and the widget's size
 * or thickness into a track and a fill, which are laid over each other in the status foreground
 * colour. StatusIndicatorView builds one of these views, a value label or both, and later passes
 * new readings down to them. The chart views hold shared data instead and schedule a repaint when
 * it signals a change.
 */
#include "ComponentPainting.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/Animations.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QToolTip>

#include <cmath>

namespace mavrel::components {

using namespace mavrel::viewkit;
using namespace detail;

VerticalBarView::VerticalBarView(float fraction, VerticalBarStyle style, QWidget* parent)
    : FractionView(fraction, parent), style_(style)
{
    // Only the width is fixed by the style. The height comes from the layout, and paintEvent
    // computes the bar anew for whatever height it finds.
    setFixedWidth(int(verticalBarWidth(style)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize VerticalBarView::sizeHint() const { return {int(verticalBarWidth(style_)), 18}; }

void VerticalBarView::paintEvent(QPaintEvent*)
{
    const VerticalBarGeometry g = verticalBar(style_, double(fraction_), height());
    const QColor c = statusForeground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the bar. If the shape is wider than the widget, the offset turns negative and both
    // sides are cut alike.
    p.translate((width() - g.width) / 2, 0);
    if (!g.track.isEmpty())
        p.fillPath(g.track, alpha(c, g.trackOpacity));
    p.fillPath(g.fill, c);
}

CircularBarView::CircularBarView(float fraction, CircularBarStyle style, QWidget* parent)
    : FractionView(fraction, parent), style_(style)
{
}

void CircularBarView::paintEvent(QPaintEvent*)
{
    const CircularBarGeometry g = circularBar(style_, double(fraction_), QSizeF(size()));
    const QColor c = statusForeground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!g.track.isEmpty())
        p.fillPath(g.track, alpha(c, g.trackOpacity));
    if (!g.value.isEmpty())
        p.fillPath(g.value, c);
}

HorizontalBarView::HorizontalBarView(float fraction, QWidget* parent) : FractionView(fraction, parent)
{
    setFixedWidth(int(horizontalBarWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void HorizontalBarView::paintEvent(QPaintEvent*)
{
    const HorizontalBarGeometry g = horizontalBar(double(fraction_), height());
    const QColor c = statusForeground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track goes first, at half strength of the same colour, so the fill covers it up to the
    // current fraction.
    p.fillPath(g.track, alpha(c, 0.5));
    p.fillPath(g.fill, c);
}

// The arc geometry takes no size, only fraction and thickness, so the widget must keep a fixed
// size that matches it.
ArcBarView::ArcBarView(float fraction, QWidget* parent) : FractionView(fraction, parent) { setFixedSize(24, 18); }

void ArcBarView::paintEvent(QPaintEvent*)
{
    const ArcBarGeometry g = arcBar(double(fraction_), thickness);
    const QColor c = statusForeground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(g.track, alpha(c, 0.15));
    p.fillPath(g.value, c);
}

StatusMaskView::StatusMaskView(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    if (content_) {
        // Reparenting hands ownership over: Qt deletes the content together with this view.
        content_->setParent(this);
        // Qt shows children along with their parent unless they were hidden explicitly, so the
        // call is needed even though setParent hides too.
        content_->hide(); // laid out, never shown: it is drawn only as the mask
    }
}

QSize StatusMaskView::sizeHint() const { return content_ ? content_->sizeHint() : QSize(); }

void StatusMaskView::resizeEvent(QResizeEvent*)
{
    // No layout manages the content, so its size must follow by hand for the mask to cover the
    // view.
    if (content_)
        content_->resize(size());
}

void StatusMaskView::paintEvent(QPaintEvent*)
{
    if (!content_)
        return;
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    // The content is rendered into the painter that paintSilhouette supplies, not into p.
    // DrawChildren alone leaves out DrawWindowBackground, which would force a background into the
    // mask and fill its gaps.
    paintSilhouette(p, size(), env.previewMode ? primary(env) : softLabel(env), [&](QPainter& q) {
        content_->render(&q, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

StatusTitleLabel::StatusTitleLabel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) { setFixedSize(sizeHint()); }

void StatusTitleLabel::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    const double dpr = std::max(1.0, devicePixelRatioF());
    const QPixmap image = StatusTitleImage::render(title_).pixmap(textBox().size().toSize(), dpr);
    // Preview: the image as a template tinted with the primary colour; the menu bar: through the mask, soft label.
    paintSilhouette(p, size(), env.previewMode ? primary(env) : softLabel(env), [&](QPainter& q) { q.drawPixmap(textBox().topLeft(), image); });
}

QRectF StatusTitleLabel::textBox() const
{
    // The 1:3 image as high as the label allows in whole pixels, on a whole pixel so its letters stay sharp.
    const int h = height() / 3 * 3;
    // For a height of 20, h is 18: the box is 6 wide and starts at 1. Since h is a multiple of 3,
    // h / 3 loses nothing.
    return QRectF(0, (height() - h) / 2, h / 3, h);
}

StatusValueLabel::StatusValueLabel(const QString& value, QWidget* parent) : QWidget(parent), value_(value)
{
    setFixedSize(sizeHint());
}

void StatusValueLabel::setValue(const QString& value)
{
    if (value == value_)
        return;
    value_ = value;
    // Most new readings keep the width of the old one: then neither the item nor the strip is laid out again.
    const QSize hint = sizeHint();
    // setFixedSize sets the limits as well as the size, so all three are compared: a matching size
    // alone does not mean the label is held at it.
    if (hint != size() || hint != minimumSize() || hint != maximumSize())
        setFixedSize(hint);
    // With an unchanged size no resize triggers a repaint, so the new text has to ask for one.
    update();
}

QFont StatusValueLabel::valueFont(bool preview)
{
    QFont f = systemFont(13, preview ? QFont::Medium : QFont::Normal);
    // Families are tried in order, so the system font steps in where DejaVu Sans is missing or
    // lacks a glyph.
    f.setFamilies({QStringLiteral("DejaVu Sans"), f.family()});
    return f;
}

QSize StatusValueLabel::sizeHint() const
{
    // The width of the character count, or of the text measured in its widest weight where that is more.
    const double measured = QFontMetricsF(valueFont(true)).horizontalAdvance(value_) + 2;
    // With a count width of 30 and a text advance of 31.2, the larger value is 33.2, which rounds
    // up to 34. The mode plays no part, so switching to or from preview keeps the width.
    return {int(std::ceil(std::max(statusValueLabelWidth(value_), measured))), int(std::ceil(statusValueLabelHeight))};
}

QRectF StatusValueLabel::textBox() const
{
    const QFontMetricsF m(valueFont(renderEnv(this).previewMode));
    const double w = m.horizontalAdvance(value_), h = m.ascent() + m.descent();
    // Uses the font of the current mode, unlike sizeHint. The vertical centre is that of the
    // 16-high frame paintEvent draws in, not of the widget; text 18 high starts at -1.
    return QRectF((width() - w) / 2, (16 - h) / 2, w, h);
}

void StatusValueLabel::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const QFont f = valueFont(env.previewMode);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(env.previewMode ? foreground(this) : softLabel(env));
    // Centred in a frame 16 high, never wrapped or shortened.
    p.drawText(QRectF(0, 0, width(), 16), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, value_);
}

StatusIndicatorView::StatusIndicatorView(std::optional<float> fraction, std::optional<QString> formattedValue, StatusIndicatorStyle style,
                                         QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (fraction) {
        const float f = *fraction;
        // The closure keeps the concrete view type, so setReading can pass on a fraction without
        // knowing the style. The raw pointer relies on the view being a child of this widget.
        auto made = [this](auto* view) {
            indicator_ = view;
            setFraction_ = [view](float next) { view->setFraction(next); };
        };
        // A new style needs its own case: addWidget below relies on one of them having set
        // indicator_.
        switch (style) {
        case StatusIndicatorStyle::roundedBar: made(new VerticalBarView(f, VerticalBarStyle::roundedThick, this)); break;
        case StatusIndicatorStyle::rectangularBar: made(new VerticalBarView(f, VerticalBarStyle::rectangularThick, this)); break;
        case StatusIndicatorStyle::circularBar: made(new CircularBarView(f, CircularBarStyle::bar, this)); break;
        case StatusIndicatorStyle::pie: made(new CircularBarView(f, CircularBarStyle::pie, this)); break;
        case StatusIndicatorStyle::pieBordered: made(new CircularBarView(f, CircularBarStyle::pieBordered, this)); break;
        case StatusIndicatorStyle::horizontalBar: made(new HorizontalBarView(f, this)); break;
        case StatusIndicatorStyle::arcBar: made(new ArcBarView(f, this)); break;
        }
        row->addWidget(indicator_);
    }
    if (formattedValue) {
        row->addSpacing(4);
        label_ = new StatusValueLabel(*formattedValue, this);
        row->addWidget(label_);
    }
}

bool StatusIndicatorView::setReading(std::optional<float> fraction, const std::optional<QString>& formattedValue)
{
    // Which parts exist is settled in the constructor. A view built with only a fraction returns
    // false when a text arrives too, before anything is changed, and the caller needs a different
    // view.
    if (fraction.has_value() != (indicator_ != nullptr) || formattedValue.has_value() != (label_ != nullptr))
        return false;
    if (fraction && setFraction_)
        setFraction_(*fraction);
    if (formattedValue)
        label_->setValue(*formattedValue);
    return true;
}

StatusChartView::StatusChartView(std::shared_ptr<WidgetValueData> data, QWidget* parent) : QWidget(parent), data_(std::move(data))
{
    setFixedWidth(36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The parameter has been moved from by now, so the body must use data_.
    if (data_) {
        QPointer<StatusChartView> self(this);
        subscription_ = data_->objectWillChange().sink([self](const tolvane::Unit&) {
            // The QPointer turns null once the widget is destroyed, so a late signal does nothing.
            // update() only queues a paint; the readings are fetched when that paint runs.
            if (self)
                self->update();
        });
    }
}

void StatusChartView::paintEvent(QPaintEvent*)
{
    const QColor c = statusForeground(this);
    const QRectF all(0, 0, width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(continuousRoundedRect(all, 1.5));
    p.fillPath(innerOutline(all, 2, 1), alpha(c, 0.5));
    // Without data the outline is still drawn, as an empty chart.
    if (!data_)
        return;
    // Insets the graph by 2 from the top left; height() - 4 below leaves the same 2 at the bottom,
    // so a height of 18 gives a graph 14 high.
    p.translate(2, 2);
    const auto& readings = data_->readings();
    p.fillPath(chartGraph(statusChartWindow(readings), statusChartWidth, height() - 4, true, true), c);
}

StatusBarChartView::StatusBarChartView(std::shared_ptr<Items> data, StatusBarChartStyle style, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), style_(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    if (data_) {
        QPointer<StatusBarChartView> self(this);
        subscription_ = data_->objectWillChange().sink([self](const tolvane::Unit&) {
            if (self) {
                self->updateGeometry();
                self->update();
            }
        });
    }
    setFixedWidth(sizeHint().width());
}

QSize StatusBarChartView::sizeHint() const
{
    const int n = data_ ? int(data_->items().size()) : 0;
    return {int(std::ceil(statusBarChartLayout(style_, n).width)), 18};
}

void StatusBarChartView::paintEvent(QPaintEvent*)
{
    // decltype does not evaluate its operand, so null data yields an empty list without being
    // dereferenced, and the loop below does not run.
    const auto items = data_ ? data_->items() : decltype(data_->items()){};
    const int n = int(items.size());
    const StatusBarChartLayout l = statusBarChartLayout(style_, n);
    const QColor c = statusForeground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, l.width, height());
    if (l.outline && l.width > 0)
        p.fillPath(innerOutline(all, 3, 1), alpha(c, 0.5));
    const double barW = verticalBarWidth(l.barStyle);
    for (int i = 0; i < n; ++i) {
        const auto& item = items[size_t(i)];
        // A missing item or one without a fraction is drawn as 0, so it keeps its slot and the
        // other bars stay in place.
        const std::optional<float> f = item ? item->fraction() : std::nullopt;
        const VerticalBarGeometry g = verticalBar(l.barStyle, f ? double(*f) : 0.0, height() - 2 * l.padding);
        p.save();
        // With padding 2, spacing 1 and bars 4 wide, the third bar (i = 2) starts at 2 + 2 * 5 =
        // 12. The save and restore around it keep the offsets from adding up.
        p.translate(l.padding + i * (barW + l.spacing), l.padding);
        if (!g.track.isEmpty())
            p.fillPath(g.track, alpha(c, g.trackOpacity));
        p.fillPath(g.fill, c);
        p.restore();
    }
}

} // namespace mavrel::components
