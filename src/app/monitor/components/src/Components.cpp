/*
 * Draws the monitor's gauges, charts and labels, both the flat single-colour ones of the status
 * items and the fuller ones of the panels. The widgets hold their values as members and turn them
 * into painter paths on each paint, with geometry from the viewkit functions and colours from the
 * widget's render environment or palette. Several panel widgets put their drawing in a shared
 * paint function that takes a painter and a rectangle, so composite widgets draw a bar, icon or
 * row directly instead of nesting child widgets. Size hints and paint events repeat the same
 * measurements, so a change of a gap or height in one has to be made in the other. Two of the
 * status charts also subscribe to a data object and schedule a repaint when it announces a change.
 */
#include "mavrel/monitor/components/Components.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/Animations.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QToolTip>

#include <cmath>

namespace mavrel::components {

using namespace mavrel::viewkit;

namespace {

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * a, 0.0, 1.0)));
    return c;
}

// The inherited foreground of status items: the palette's window text, which the status view sets.
QColor foreground(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

QColor primary(const RenderEnv& env) { return colors::labelColor(appearance(env)); }
QColor secondary(const RenderEnv& env) { return colors::secondaryLabelColor(appearance(env)); }

// The flat colour of status texts: the soft label colour of the menu bar's vibrant appearance.
QColor softLabel(const RenderEnv& env)
{
    return colors::statusAccentColor().resolved(env.dark() ? AppearanceName::vibrantDark : AppearanceName::vibrantLight);
}

// Measuring and drawing both build their font here. A width taken with textWidth therefore fits
// what drawText later paints with the same style.
QFont fontOf(const TextStyle& s)
{
    QFont f = s.font(systemFont(s.pointSize, s.weight));
    f.setPixelSize(s.pointSize); // design points are logical pixels
    return f;
}

double textWidth(const QString& text, const TextStyle& s) { return QFontMetricsF(fontOf(s)).horizontalAdvance(text); }

// One line of text in a rectangle; elided at its end when `elide` is set, else drawn whole (it may overflow).
void drawText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& s, const QColor& color, Qt::Alignment align, bool elide)
{
    // Returning early also leaves the painter untouched, as the font and pen are set only inside
    // the save and restore below.
    if (text.isEmpty())
        return;
    const QFont f = fontOf(s);
    p.save();
    p.setFont(f);
    p.setPen(color);
    QString shown = text;
    // A rectangle squeezed to a negative width counts as zero here, so callers may pass what is
    // left after other parts took their share.
    if (elide)
        shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, std::max(0.0, r.width()));
    // Vertical centring is added for every caller, so the alignment argument needs to give only
    // the horizontal side. TextDontClip is what lets unelided text run beyond the rectangle:
    // right-aligned text grows out to the left, left-aligned text to the right.
    p.drawText(r, int(align | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, shown);
    p.restore();
}

// The style's colour role serves only as a switch: PlaceholderText picks the secondary label
// colour and every other role the primary one. The palette itself is not asked.
void drawStyledText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& s, const RenderEnv& env, Qt::Alignment align, bool elide)
{
    const QColor c = s.colorRole == QPalette::PlaceholderText ? secondary(env) : primary(env);
    // A style with a vibrancy level is drawn by a callback. It has to draw on the painter it is
    // handed, q, and not on p, or the text would miss the vibrancy layers.
    if (s.vibrancyLevel)
        paintVibrant(p, vibrancyLayers(env, *s.vibrancyLevel), [&](QPainter& q) { drawText(q, r, text, s, c, align, elide); });
    else
        drawText(p, r, text, s, c, align, elide);
}

// An image scaled to fit a box, centred, without distortion.
void drawFitted(QPainter& p, const QRectF& box, const QImage& image)
{
    if (image.isNull() || box.isEmpty())
        return;
    // Scales up as well as down, by the logical size of the image. An image of 100 by 50 in a box
    // of 16 by 16 becomes 16 by 8 and starts 4 below the top of the box.
    const QSizeF s = image.deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatio);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()), image);
    p.restore();
}

// Paints `content` as a silhouette in one colour (its coverage kept, its colours discarded).
void paintSilhouette(QPainter& p, const QSize& size, const QColor& color, const std::function<void(QPainter&)>& content)
{
    if (size.isEmpty())
        return;
    // The layer gets the pixel density of the target, so the silhouette stays sharp: 8 by 18 at a
    // ratio of 2 is drawn into 16 by 36 pixels. Without a device the ratio falls back to 1.
    const double dpr = p.device() ? std::max(1.0, p.device()->devicePixelRatioF()) : 1.0;
    QImage layer(size * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is drawn on the target; an image
        // should not be used as a source while a painter is still active on it.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        content(lp);
        // SourceIn keeps the fill only where the content left coverage and multiplies the two
        // opacities. Half-covered edge pixels stay half covered, and a translucent colour makes
        // the whole shape fainter. It has to be set after the content is drawn, on a layer that
        // began transparent.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    }
    p.drawImage(QPointF(0, 0), layer);
}

// The panel texts read the preview mode for their weights.
TextStyle titleStyle(const RenderEnv& e) { return panelTitleStyle(e.previewMode); }
TextStyle valueStyle(const RenderEnv& e) { return panelValueStyle(e.previewMode); }
TextStyle detailStyle(const RenderEnv& e)
{
    TextStyle s = panelDetailTitleStyle(e.previewMode);
    if (e.previewMode)
        s.colorRole = QPalette::PlaceholderText; // shown in the secondary colour
    return s;
}

// Shared by the event handlers of titled rows. False means the event was no tool tip request and
// the caller must pass it on; true means it was dealt with here, even if nothing was shown.
bool showTitleToolTip(QWidget* w, QEvent* e, const QRectF& titleRect, const std::optional<QString>& title)
{
    if (e->type() != QEvent::ToolTip)
        return false;
    auto* he = static_cast<QHelpEvent*>(e);
    // The tip needs a title, a pointer inside the title's rectangle and a widget outside preview
    // mode. It appears whether or not the title is elided on screen.
    if (title && !renderEnv(w).previewMode && titleRect.contains(he->pos()))
        QToolTip::showText(he->globalPos(), plainToolTip(*title), w);
    else {
        // Takes away a tip left over from the title when the pointer now rests elsewhere in the
        // row. Ignoring the event lets Qt offer the request to the parent widget.
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}

} // namespace

// ================= Status items =================

VerticalBarView::VerticalBarView(float fraction, VerticalBarStyle style, QWidget* parent)
    : QWidget(parent), fraction_(fraction), style_(style)
{
    // Only the width is fixed. The height follows the layout, which is why the geometry is worked
    // out again from height() at each paint.
    setFixedWidth(int(verticalBarWidth(style)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize VerticalBarView::sizeHint() const { return {int(verticalBarWidth(style_)), 18}; }

void VerticalBarView::paintEvent(QPaintEvent*)
{
    const VerticalBarGeometry g = verticalBar(style_, double(fraction_), height());
    const QColor c = foreground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The geometry starts at x = 0 and is moved to the middle, in case the widget is not exactly
    // as wide as the bar.
    p.translate((width() - g.width) / 2, 0);
    // Some styles may come without a track; the fill is painted in either case. Track and fill
    // share the foreground colour and differ only in opacity, so the bar follows the status view's
    // palette.
    if (!g.track.isEmpty())
        p.fillPath(g.track, alpha(c, g.trackOpacity));
    p.fillPath(g.fill, c);
}

CircularBarView::CircularBarView(float fraction, CircularBarStyle style, QWidget* parent)
    : QWidget(parent), fraction_(fraction), style_(style)
{
}

void CircularBarView::paintEvent(QPaintEvent*)
{
    // The shape is derived from the whole current size of the widget, both width and height, so
    // resizing needs no extra handling.
    const CircularBarGeometry g = circularBar(style_, double(fraction_), QSizeF(size()));
    const QColor c = foreground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!g.track.isEmpty())
        p.fillPath(g.track, alpha(c, g.trackOpacity));
    if (!g.value.isEmpty())
        p.fillPath(g.value, c);
}

HorizontalBarView::HorizontalBarView(float fraction, QWidget* parent) : QWidget(parent), fraction_(fraction)
{
    setFixedWidth(int(horizontalBarWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void HorizontalBarView::paintEvent(QPaintEvent*)
{
    const HorizontalBarGeometry g = horizontalBar(double(fraction_), height());
    const QColor c = foreground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track goes first at half opacity and the fill on top in the full colour; in the opposite
    // order the track would tint the fill.
    p.fillPath(g.track, alpha(c, 0.5));
    p.fillPath(g.fill, c);
}

ArcBarView::ArcBarView(float fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) { setFixedSize(24, 18); }

void ArcBarView::paintEvent(QPaintEvent*)
{
    // The geometry is given the fraction and the thickness but no widget size. The arc therefore
    // does not scale with the widget, whose size is fixed at 24 by 18 in the constructor.
    const ArcBarGeometry g = arcBar(double(fraction_), thickness);
    const QColor c = foreground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(g.track, alpha(c, 0.15));
    p.fillPath(g.value, c);
}

// Takes over the content widget: making it a child hands its lifetime to Qt's parent ownership, so
// the caller must not delete it separately. A null content is allowed and leaves a view that
// paints nothing.
StatusMaskView::StatusMaskView(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    if (content_) {
        content_->setParent(this);
        content_->hide(); // laid out, never shown: it is drawn only as the mask
    }
}

QSize StatusMaskView::sizeHint() const { return content_ ? content_->sizeHint() : QSize(); }

void StatusMaskView::resizeEvent(QResizeEvent*)
{
    // The hidden content belongs to no layout of this view, so its size has to be kept in step by
    // hand; otherwise the mask would be laid out for an outdated size.
    if (content_)
        content_->resize(size());
}

void StatusMaskView::paintEvent(QPaintEvent*)
{
    if (!content_)
        return;
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    paintSilhouette(p, size(), env.previewMode ? primary(env) : softLabel(env), [&](QPainter& q) {
        // DrawChildren alone leaves out the window background. A painted background would count as
        // coverage and turn the whole silhouette into a filled rectangle.
        content_->render(&q, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

StatusTitleLabel::StatusTitleLabel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) { setFixedSize(8, 18); }

void StatusTitleLabel::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    const double dpr = std::max(1.0, devicePixelRatioF());
    // The image is requested at the widget's own pixel ratio, the same density paintSilhouette
    // uses for its layer, so it is not resampled on the way.
    const QPixmap image = StatusTitleImage::render(title_).pixmap(QSize(StatusTitleImage::width, StatusTitleImage::height), dpr);
    // Preview: the image as a template tinted with the primary colour; the menu bar: through the mask, soft label.
    paintSilhouette(p, size(), env.previewMode ? primary(env) : softLabel(env), [&](QPainter& q) { q.drawPixmap(QPointF(0, 0), image); });
}

StatusValueLabel::StatusValueLabel(const QString& value, QWidget* parent) : QWidget(parent), value_(value)
{
    setFixedSize(sizeHint());
}

QSize StatusValueLabel::sizeHint() const { return {int(statusValueLabelWidth(value_)), int(std::ceil(statusValueLabelHeight))}; }

void StatusValueLabel::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QFont f = systemFont(13, env.previewMode ? QFont::Medium : QFont::Normal);
    // DejaVu Sans is tried first and the system family stays as the fallback for when it is not
    // installed.
    f.setFamilies({QStringLiteral("DejaVu Sans"), f.family()});
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    // In preview mode the text takes the palette's foreground, otherwise the soft label colour.
    // The two title and mask views above use the primary label colour for their previews instead.
    p.setPen(env.previewMode ? foreground(this) : softLabel(env));
    // Centred in a frame 16 high, never wrapped or shortened.
    p.drawText(QRectF(0, 0, width(), 16), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, value_);
}

// Builds a row of up to two children, the indicator first and the value text after it. Either
// optional may be empty and its widget is then not created, so the matching member must be checked
// before use. The layout and the children belong to this view.
StatusIndicatorView::StatusIndicatorView(std::optional<float> fraction, std::optional<QString> formattedValue, StatusIndicatorStyle style,
                                         QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (fraction) {
        const float f = *fraction;
        switch (style) {
        case StatusIndicatorStyle::roundedBar: indicator_ = new VerticalBarView(f, VerticalBarStyle::roundedThick, this); break;
        case StatusIndicatorStyle::rectangularBar: indicator_ = new VerticalBarView(f, VerticalBarStyle::rectangularThick, this); break;
        case StatusIndicatorStyle::circularBar: indicator_ = new CircularBarView(f, CircularBarStyle::bar, this); break;
        case StatusIndicatorStyle::pie: indicator_ = new CircularBarView(f, CircularBarStyle::pie, this); break;
        case StatusIndicatorStyle::pieBordered: indicator_ = new CircularBarView(f, CircularBarStyle::pieBordered, this); break;
        case StatusIndicatorStyle::horizontalBar: indicator_ = new HorizontalBarView(f, this); break;
        case StatusIndicatorStyle::arcBar: indicator_ = new ArcBarView(f, this); break;
        }
        row->addWidget(indicator_);
    }
    if (formattedValue) {
        // The gap belongs to the label: it is added whenever there is a value text, even if no
        // indicator stands before it.
        row->addSpacing(4);
        label_ = new StatusValueLabel(*formattedValue, this);
        row->addWidget(label_);
    }
}

StatusChartView::StatusChartView(std::shared_ptr<WidgetValueData> data, QWidget* parent) : QWidget(parent), data_(std::move(data))
{
    setFixedWidth(36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    if (data_) {
        // The data object is shared and may outlive this view, so the callback holds a guarded
        // pointer, which turns null when the view is destroyed, instead of a bare this.
        QPointer<StatusChartView> self(this);
        subscription_ = data_->objectWillChange().sink([self](const tolvane::Unit&) {
            // update() only schedules a paint. The readings are fetched later in paintEvent, not
            // inside the notification, and several notifications in a row can end in a single
            // repaint.
            if (self)
                self->update();
        });
    }
}

void StatusChartView::paintEvent(QPaintEvent*)
{
    const QColor c = foreground(this);
    const QRectF all(0, 0, width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(continuousRoundedRect(all, 1.5));
    // The frame is a ring one unit wide: the outer rounded rectangle of radius 2 minus one inset
    // by 1 with radius 1. Reducing the radius by the inset keeps the two corners concentric.
    QPainterPath outline = circularRoundedRect(all, 2).subtracted(circularRoundedRect(all.adjusted(1, 1, -1, -1), 1));
    p.fillPath(outline, alpha(c, 0.5));
    // Without data the empty frame is still shown, so the item keeps its place and outline.
    if (!data_)
        return;
    // The graph starts 2 inside the frame, and its height is 4 less than the widget's to leave the
    // same margin at the bottom: a widget 18 high gives a graph of 14.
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
    // The width depends on the number of items and the style alone, not on the items' values.
    // Missing data counts as zero items.
    const int n = data_ ? int(data_->items().size()) : 0;
    return {int(std::ceil(statusBarChartLayout(style_, n).width)), 18};
}

void StatusBarChartView::paintEvent(QPaintEvent*)
{
    // The list is taken once into a local, so the count, the layout and the loop below all work on
    // the same items.
    const auto items = data_ ? data_->items() : decltype(data_->items()){};
    const int n = int(items.size());
    const StatusBarChartLayout l = statusBarChartLayout(style_, n);
    const QColor c = foreground(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, l.width, height());
    if (l.outline && l.width > 0)
        p.fillPath(circularRoundedRect(all, 3).subtracted(circularRoundedRect(all.adjusted(1, 1, -1, -1), 2)), alpha(c, 0.5));
    const double barW = verticalBarWidth(l.barStyle);
    for (int i = 0; i < n; ++i) {
        const auto& item = items[size_t(i)];
        // An empty item, or one without a fraction, still gets its bar, drawn at 0. Skipping it
        // would shift no other bar but leave a gap where a track belongs.
        const std::optional<float> f = item ? item->fraction() : std::nullopt;
        const VerticalBarGeometry g = verticalBar(l.barStyle, f ? double(*f) : 0.0, height() - 2 * l.padding);
        p.save();
        // Each bar is drawn in its own coordinates, from the padding plus i steps of bar width and
        // spacing. With a bar of 6, a spacing of 1 and a padding of 2, for instance, the third bar
        // starts at 2 + 2 * 7 = 16. The save and restore keep the offsets from adding up.
        p.translate(l.padding + i * (barW + l.spacing), l.padding);
        if (!g.track.isEmpty())
            p.fillPath(g.track, alpha(c, g.trackOpacity));
        p.fillPath(g.fill, c);
        p.restore();
    }
}

// ================= Panels =================

QGradientStops evenStops(const std::vector<QColor>& colors)
{
    // Spreads the colours evenly from 0 to 1, so three colours land at 0, 0.5 and 1. A single
    // colour is put at 0 on its own because dividing by n - 1 would be a division by zero, and an
    // empty list gives no stops.
    QGradientStops stops;
    const size_t n = colors.size();
    for (size_t i = 0; i < n; ++i)
        stops.push_back({n == 1 ? 0.0 : double(i) / double(n - 1), colors[i]});
    return stops;
}

// The accent colours are resolved at the moment of the call and the stops hold plain colours. A
// result kept for later does not follow a change of appearance, whereas the paint functions that
// call this each time do.
QGradientStops accentGradient()
{
    return evenStops({colors::accentColorLighter().current(), colors::accentColorDarker().current()});
}

QGradientStops accentSymbolColors() { return evenStops({colors::accentColorLighter().current(), colors::controlAccentColor()}); }

QColor systemGreen(bool dark) { return dark ? QColor(48, 209, 88) : QColor(52, 199, 89); }
QColor systemBlue(bool dark) { return dark ? QColor(10, 132, 255) : QColor(0, 122, 255); }

namespace {

// The coordinates are those of the painter at the time of filling, so any translation in force
// moves the gradient too. Empty stops are replaced by a transparent pair because Qt would
// otherwise fall back to its default gradient from black to white.
QLinearGradient horizontalGradient(const QGradientStops& stops, double x0, double x1)
{
    QLinearGradient g(x0, 0, x1, 0);
    g.setStops(stops.isEmpty() ? QGradientStops{{0, Qt::transparent}, {1, Qt::transparent}} : stops);
    return g;
}

// The same as the horizontal one along the y axis: the first stop is at y0, which callers pass as
// the top, and the last at y1.
QLinearGradient verticalGradient(const QGradientStops& stops, double y0, double y1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setStops(stops.isEmpty() ? QGradientStops{{0, Qt::transparent}, {1, Qt::transparent}} : stops);
    return g;
}

// The faint track of panel bars, through the vibrancy of its level.
void paintTrack(QPainter& p, const QPainterPath& area, const RenderEnv& env, double level)
{
    const QColor faint = resolved(colors::panelBarBackground(), env);
    paintVibrant(p, vibrancyLayers(env, level), [&](QPainter& q) { q.fillPath(area, faint); });
}

// A border stroked inside a rounded outline, overlay-blended.
void paintInnerBorder(QPainter& p, const QRectF& r, double radius, const RenderEnv& env)
{
    // The border is half a unit wide and lies wholly inside the rectangle. For a bar 4 high with
    // radius 2 the cut-out is 3 high with radius 1.5; the radius is kept from going negative for
    // square corners.
    const QPainterPath outer = continuousRoundedRect(r, radius);
    const QPainterPath ring = outer.subtracted(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
    p.save();
    // Overlay mixes with what is already on the target, so the border has to be painted after the
    // track and the fill.
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setOpacity(env.previewMode ? 0.5 : 1);
    p.fillPath(ring, resolved(colors::panelBarBorder(), env));
    p.restore();
}

// Draws a bar of the given thickness centred vertically in r, which may be taller: a thickness of
// 10 in a row of 20 leaves 5 above and below.
void paintBarIndicator(QPainter& p, const QRectF& r, double fraction, double thickness, const QColor& color, double radius, const RenderEnv& env)
{
    const QRectF bar(r.left(), r.center().y() - thickness / 2, r.width(), thickness);
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = continuousRoundedRect(bar, radius);
    // The clip rounds off both the track and the fill. It also remains in force for the fill after
    // the translation, since Qt keeps a clip where it was set.
    p.setClipPath(clip);
    paintTrack(p, clip, env, 0.65);
    // The track used the caller's coordinates, but the fill path starts at the origin. The move to
    // the bar's corner must therefore come between the two.
    p.translate(bar.topLeft());
    p.fillPath(barIndicatorFill(fraction, bar.size(), radius), color);
    p.restore();
}

} // namespace

BarIndicator::BarIndicator(double fraction, double thickness, QColor color, double cornerRadius, QWidget* parent)
    : QWidget(parent), fraction_(fraction), thickness_(thickness), color_(color), cornerRadius_(cornerRadius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up so that a fractional thickness is not cut off, 3.5 giving a height of 4, and held
    // at zero or more for a negative one.
    setFixedHeight(std::max(0, int(std::ceil(thickness))));
}

QSize BarIndicator::sizeHint() const { return {100, std::max(0, int(std::ceil(thickness_)))}; }

void BarIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBarIndicator(p, QRectF(rect()), fraction_, thickness_, color_, cornerRadius_, renderEnv(this));
}

GradientBar::GradientBar(double fraction, QGradientStops gradient, bool isLarge, QWidget* parent)
    : QWidget(parent), fraction_(fraction), gradient_(std::move(gradient)), isLarge_(isLarge)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(gradientBarHeight(isLarge)));
}

QSize GradientBar::sizeHint() const { return {100, int(gradientBarHeight(isLarge_))}; }

// Needs no GradientBar instance, so other widgets can draw the bar inside their own paint events.
// The widget passed in supplies only the render environment; position and width come from the
// rectangle, in which the bar is centred vertically.
void GradientBar::paint(QPainter& p, const QRectF& rect, double fraction, const QGradientStops& gradient, bool isLarge, const QWidget* envWidget)
{
    const RenderEnv env = renderEnv(envWidget);
    const double H = gradientBarHeight(isLarge);
    const QRectF bar(rect.left(), rect.center().y() - H / 2, rect.width(), H);
    if (bar.width() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = continuousRoundedRect(bar, H / 2);
    // The inner save covers the clip and the translation only. Both must be undone before the
    // border is drawn, as it is placed in the caller's coordinates.
    p.save();
    p.setClipPath(clip);
    paintTrack(p, clip, env, 0.5);
    p.translate(bar.topLeft());
    // The gradient spans the full width of the bar, not the filled part. A colour therefore stays
    // at its place along the bar, and a small fraction shows just the first colours.
    p.fillPath(gradientBarFill(fraction, bar.width(), isLarge), horizontalGradient(gradient, 0, bar.width()));
    p.restore();
    paintInnerBorder(p, bar, H / 2, env);
    p.restore();
}

void GradientBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), fraction_, gradient_, isLarge_, this);
}

// --- Panel bar indicator

PanelBarIndicator::PanelBarIndicator(std::optional<QString> title, std::optional<QImage> icon, std::optional<float> value,
                                     std::optional<QString> formattedValue, bool showValue, GradientFunction gradient, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), icon_(std::move(icon)), value_(value), formattedValue_(std::move(formattedValue)),
      showValue_(showValue), gradient_(std::move(gradient))
{
    setFixedHeight(int(iconSize));
    // Without a title there is no spacer: the row keeps to its parts' width.
    setSizePolicy(title_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// When no value is to be shown the bar is 30 wider: a grid unit of 60 gives 60 with the value and
// 90 without. The unit is read from the environment at each call, since it can differ with the
// widget's surroundings.
double PanelBarIndicator::barWidth() const
{
    const double u = renderEnv(this).gridUnitWidth();
    return showValue_ ? u : u + 30;
}

QGradientStops PanelBarIndicator::barGradient() const
{
    // The gradient function is optional, is given the value even if that is empty, and may itself
    // decline by returning nothing. In both cases without a result the accent gradient is used.
    if (gradient_)
        if (auto g = gradient_(value_))
            return *g;
    return accentGradient();
}

QSize PanelBarIndicator::minimumSizeHint() const
{
    // The title is left out on purpose of the minimum, since it can be elided down to nothing.
    // Icon, value slot and bar keep their sizes.
    const double icon = icon_ ? iconSize + 4 : 0;
    double slot = showValue_ && formattedValue_ ? 40 : 0;
    // A titled row reserves a fixed slot of 40 for the value, 36 for text and 4 as the gap before
    // the bar. Without a title the slot grows with the text: 50 of text needs 54. The paint event
    // applies the same rule.
    if (!title_ && slot > 0)
        slot = std::max(slot, textWidth(*formattedValue_, panelValueStyle(renderEnv(this).previewMode)) + 4);
    return {int(std::ceil(icon + slot + barWidth())), int(iconSize)};
}

QSize PanelBarIndicator::sizeHint() const
{
    QSize s = minimumSizeHint();
    // The preferred width adds the full title and 8 of air to the minimum, so a row given its hint
    // does not have to elide.
    if (title_)
        s.rwidth() += int(std::ceil(textWidth(*title_, panelTitleStyle(renderEnv(this).previewMode)))) + 8;
    return s;
}

// Used for painting and for the tool tip, so the sensitive area matches the drawn title. In a row
// 240 wide with no icon, a value slot of 40 and a bar of 60, the title gets 140. The result is
// empty without a title and never negative in width.
QRectF PanelBarIndicator::titleRect() const
{
    if (!title_)
        return {};
    const double x = icon_ ? iconSize + 4 : 0;
    const double slot = showValue_ && formattedValue_ ? 40 : 0;
    return {x, 0, std::max(0.0, width() - x - slot - barWidth()), iconSize};
}

bool PanelBarIndicator::event(QEvent* e)
{
    if (showTitleToolTip(this, e, titleRect(), title_))
        return true;
    return QWidget::event(e);
}

void PanelBarIndicator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    if (icon_) {
        drawFitted(p, QRectF(0, 0, iconSize, iconSize), *icon_);
        x = iconSize + 4;
    }
    const bool showText = showValue_ && formattedValue_;
    const double W = barWidth();
    const double slot = showText ? 40 : 0;
    // Without a title the parts sit together from the leading edge; with one the bar keeps to the trailing edge.
    // Without a title a value text wider than its slot would fall outside the row: the row makes room for it.
    const double lead = showText ? std::max(slot, textWidth(*formattedValue_, valueStyle(env)) + 4) : 0;
    // The bar's left edge fixes everything else. With a title it is measured back from the right
    // edge; without one it follows the icon and the value.
    const double barX = title_ ? width() - W : x + lead;
    if (title_)
        drawStyledText(p, titleRect(), *title_, titleStyle(env), env, Qt::AlignLeft, true);
    // The text is right-aligned to end 4 before the bar and is not elided. With a lead of 54 the
    // rectangle runs from 14 to 50 past the icon, and text 50 wide overflows it to the left, back
    // to 0, where the wider lead made room.
    if (showText)
        drawStyledText(p, QRectF(barX - slot, 0, slot - 4, iconSize), *formattedValue_, valueStyle(env), env, Qt::AlignRight, false);
    // A missing value is drawn as an empty bar, so the track stays visible.
    GradientBar::paint(p, QRectF(barX, 0, W, iconSize), value_ ? double(*value_) : 0.0, barGradient(), false, this);
}

// --- Continuous gradient bar

PanelContinuousGradientBarIndicator::PanelContinuousGradientBarIndicator(std::optional<QString> title, std::optional<double> value,
                                                                         std::optional<QString> formattedValue, bool showValue,
                                                                         std::vector<QColor> colors, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), formattedValue_(std::move(formattedValue)), showValue_(showValue),
      colors_(std::move(colors))
{
    // In this class height is a constant that hides QWidget::height(), here and in the paint
    // event, while width() still asks the widget.
    setFixedHeight(int(height));
    setSizePolicy(title_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StripWindow PanelContinuousGradientBarIndicator::window() const
{
    // The layout of the colour strip is computed afresh for the size hint and the paint event from
    // the same inputs, so both agree on the width of the visible window.
    return continuousStrip(renderEnv(this).gridUnitWidth(), int(colors_.size()), value_, showValue_);
}

QSize PanelContinuousGradientBarIndicator::sizeHint() const
{
    const StripWindow w = window();
    const double U = renderEnv(this).gridUnitWidth();
    double slot = showValue_ && formattedValue_ ? 40 : 0;
    if (!title_ && slot > 0)
        slot = std::max(slot, textWidth(*formattedValue_, panelValueStyle(renderEnv(this).previewMode)) + 4);
    // The bar is as wide as the visible window when there is a fill, otherwise one grid unit for
    // the bare track.
    double total = slot + (w.hasFill ? w.windowWidth : U);
    if (title_)
        total += textWidth(*title_, panelTitleStyle(renderEnv(this).previewMode)) + 8;
    return {int(std::ceil(total)), int(height)};
}

void PanelContinuousGradientBarIndicator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const StripWindow w = window();
    const double U = env.gridUnitWidth();
    const bool showText = showValue_ && formattedValue_;
    const double slot = showText ? 40 : 0;
    const double stackW = w.hasFill ? w.windowWidth : U;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double lead = showText ? std::max(slot, textWidth(*formattedValue_, valueStyle(env)) + 4) : 0;
    const double barX = title_ ? width() - stackW : lead;
    if (title_)
        drawStyledText(p, QRectF(0, 0, std::max(0.0, barX - slot - 4), height), *title_, titleStyle(env), env, Qt::AlignLeft, true);
    if (showText)
        drawStyledText(p, QRectF(barX - slot, 0, slot - 4, height), *formattedValue_, valueStyle(env), env, Qt::AlignRight, false);

    const QRectF bar(barX, height / 2 - 2, stackW, 4);
    // The rounded clip takes in the whole stack. It trims the square-cornered track and also cuts
    // it where the window is narrower than the grid unit.
    const QPainterPath clip = continuousRoundedRect(bar, 2);
    p.save();
    p.setClipPath(clip);
    QPainterPath track;
    track.addRect(QRectF(barX, bar.top(), U, 4));
    paintTrack(p, track, env, 0.5);
    if (w.hasFill && !colors_.empty()) {
        std::vector<QColor> resolvedColors(colors_.begin(), colors_.end());
        // The gradient belongs to a strip that may begin outside the visible window and be longer
        // than it. Its colours are laid over stripLength from this origin, so moving the origin
        // slides the colours under the window.
        const double x0 = barX + w.stripOrigin;
        // The visible part is a centre line cut to the trim range and stroked 4 wide, which gives
        // it round ends. The intersection below cuts off caps that would reach past the window.
        const QPainterPath mask = strokeOutline(trimmedLine(QLineF(barX, height / 2, barX + w.windowWidth, height / 2), w.trim), 4,
                                                Qt::RoundCap, Qt::RoundJoin);
        QPainterPath window;
        window.addRect(QRectF(barX, bar.top(), w.windowWidth, 4));
        p.fillPath(mask.intersected(window), horizontalGradient(evenStops(resolvedColors), x0, x0 + w.stripLength));
    }
    p.restore();
    // The border follows after the restore because it must not be cut by the clip, and after the
    // fill because it blends with it.
    paintInnerBorder(p, bar, 2, env);
}

// --- Expanded bar and large bar

PanelExpandedBar::PanelExpandedBar(std::optional<QString> title, std::optional<double> value, std::optional<QString> formattedValue,
                                   QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), formattedValue_(std::move(formattedValue))
{
    // The 28 are made up of the bar of 12, a gap of 4 and the text line of 12 that starts at 16 in
    // the paint event.
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelExpandedBar::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    paintBarIndicator(p, QRectF(0, 0, width(), 12), value_.value_or(0), 12, systemBlue(env.dark()), 3.5, env);
    const QRectF line(0, 16, width(), 12);
    double valueW = 0;
    if (formattedValue_) {
        // The value is measured first and drawn whole; the title gets the rest less a gap of 6. In
        // a width of 200 a value of 30 leaves the title 164, beyond which it is elided.
        valueW = textWidth(*formattedValue_, valueStyle(env));
        drawStyledText(p, line, *formattedValue_, valueStyle(env), env, Qt::AlignRight, false);
    }
    if (title_)
        drawStyledText(p, QRectF(0, 16, std::max(0.0, width() - valueW - 6), 12), *title_, titleStyle(env), env, Qt::AlignLeft, true);
}

LargeBarView::LargeBarView(QString title, double value, QString formattedValue, QString detail, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), formattedValue_(std::move(formattedValue)), detail_(std::move(detail))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize LargeBarView::sizeHint() const
{
    const QFontMetricsF title(systemFont(14, QFont::Medium));
    const QFontMetricsF body(font());
    // Title line, gap of 4, bar row of 20, gap of 4 and body line. The paint event uses the same
    // steps, with the bar at title height + 4 and the last line at title height + 28.
    return {200, int(std::ceil(title.height() + 4 + 20 + 4 + body.height()))};
}

void LargeBarView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const QColor text = primary(env);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont titleFont = systemFont(14, QFont::Medium);
    const double th = QFontMetricsF(titleFont).height();
    p.setFont(titleFont);
    p.setPen(text);
    p.drawText(QRectF(0, 0, width(), th), Qt::AlignLeft | Qt::AlignVCenter, title_);
    // The row is 20 high but the bar only 10 thick, so it sits with 5 free above and below. A
    // radius of 0 gives it square corners.
    paintBarIndicator(p, QRectF(0, th + 4, width(), 20), value_, 10, systemGreen(env.dark()), 0, env);
    p.setFont(font());
    p.setPen(text);
    const QRectF line(0, th + 28, width(), QFontMetricsF(font()).height());
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, formattedValue_);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, detail_);
}

// --- Symbol icon

PanelSymbolIcon::PanelSymbolIcon(QString symbol, QGradientStops colors, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colors_(std::move(colors))
{
    setFixedSize(16, 14);
}

void PanelSymbolIcon::paint(QPainter& p, const QRectF& box, const QString& symbol, const QGradientStops& colors, bool preview)
{
    // No colours means no icon at all, which spares drawing a symbol with the transparent fallback
    // gradient.
    if (colors.isEmpty())
        return;
    const TextStyle s = panelTitleStyle(preview);
    // The gradient runs from the top to the bottom of the box, not of the symbol, so symbols of
    // different heights share the same colours at the same level. The symbol takes its size and
    // weight from the title style to match the text beside it.
    paintSymbol(p, box, symbolSide(s.pointSize), symbol, verticalGradient(colors, box.top(), box.bottom()), symbolWeight(s.weight));
}

void PanelSymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, 16, 14), symbol_, colors_, renderEnv(this).previewMode);
}

// --- Value label

ValueLabel::ValueLabel(QString title, std::optional<QString> value, std::optional<QImage> image, std::optional<QString> symbol, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(std::move(value)), image_(std::move(image)), symbol_(std::move(symbol))
{
    if (!value_) {
        // No value: nothing drawn and no space taken.
        setFixedSize(0, 0);
        hide();
        return;
    }
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ValueLabel::minimumSizeHint() const
{
    if (!value_)
        return {0, 0};
    const RenderEnv env = renderEnv(this);
    const double icon = symbol_ || image_ ? rowHeight + 4 : 0;
    // Counts the value and an icon column but not the title, which may be elided away completely.
    return {int(std::ceil(icon + textWidth(*value_, panelValueStyle(env.previewMode)))), int(rowHeight)};
}

QSize ValueLabel::sizeHint() const
{
    if (!value_)
        return {0, 0};
    QSize s = minimumSizeHint();
    s.rwidth() += int(std::ceil(textWidth(title_, panelTitleStyle(renderEnv(this).previewMode)))) + 2;
    return s;
}

namespace {
struct ValueLabelLayout {
    QRectF icon, title, value;
};
// The one place where the row is divided, used for painting, for the tool tip area and for the
// shown title, so these cannot drift apart. The value is placed first at its full width on the
// right and the title takes what is left.
ValueLabelLayout valueLabelLayout(const QRectF& r, const QString& value, bool hasIcon, const RenderEnv& env)
{
    ValueLabelLayout l;
    double x = r.left();
    if (hasIcon) {
        l.icon = QRectF(x, r.top(), ValueLabel::rowHeight, ValueLabel::rowHeight);
        x += ValueLabel::rowHeight + 4;
    }
    const double vw = textWidth(value, panelValueStyle(env.previewMode));
    l.value = QRectF(r.right() - vw, r.top(), vw, ValueLabel::rowHeight);
    // The gap to the value is 2. In a row 100 wide without an icon a value of 30 starts at 70 and
    // the title runs from 0 to 68. A value too wide for the row leaves the title a width of zero.
    l.title = QRectF(x, r.top(), std::max(0.0, l.value.left() - x - 2), ValueLabel::rowHeight);
    return l;
}
} // namespace

// Repeats the eliding of the paint code for the current width, so it tells what is readable on
// screen and not the full title. It is empty for a label without a value.
QString ValueLabel::shownTitle() const
{
    if (!value_)
        return {};
    const RenderEnv env = renderEnv(this);
    const auto l = valueLabelLayout(QRectF(rect()), *value_, symbol_ || image_, env);
    return QFontMetricsF(fontOf(panelTitleStyle(env.previewMode))).elidedText(title_, Qt::ElideRight, l.title.width());
}

void ValueLabel::paint(QPainter& p, const QRectF& r, const QString& title, const QString& value, const std::optional<QImage>& image,
                       const std::optional<QString>& symbol, const QWidget* envWidget)
{
    const RenderEnv env = renderEnv(envWidget);
    const auto l = valueLabelLayout(r, value, symbol || image, env);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A symbol wins over an image if both are given; the layout reserves one icon column either
    // way.
    if (symbol)
        paintSymbol(p, l.icon, symbolSide(12), *symbol, primary(env), SymbolWeight::medium);
    else if (image)
        drawFitted(p, l.icon, *image);
    drawStyledText(p, l.title, title, titleStyle(env), env, Qt::AlignLeft, true);
    drawStyledText(p, l.value, value, valueStyle(env), env, Qt::AlignRight, false);
    p.restore();
}

bool ValueLabel::event(QEvent* e)
{
    // A label without a value has no title on show, so it offers no tool tip and leaves the event
    // to the base class.
    if (value_) {
        const auto l = valueLabelLayout(QRectF(rect()), *value_, symbol_ || image_, renderEnv(this));
        if (showTitleToolTip(this, e, l.title, title_))
            return true;
    }
    return QWidget::event(e);
}

void ValueLabel::paintEvent(QPaintEvent*)
{
    if (!value_)
        return;
    QPainter p(this);
    paint(p, QRectF(rect()), title_, *value_, image_, symbol_, this);
}

// --- Large bar indicator

PanelLargeBarIndicator::PanelLargeBarIndicator(LargeBarOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize PanelLargeBarIndicator::sizeHint() const
{
    // Adds up the same steps by which the paint event moves y, plus 1 spare: 16 for the title row,
    // 4 and the bar height for the bar, and one row for the bottom titles. The bottom row counts
    // only if there is a fraction and both of its titles are set.
    double h = 1;
    if (o_.topLeftTitle)
        h += 16;
    if (o_.fraction) {
        h += 4 + gradientBarHeight(o_.thickBar);
        if (o_.bottomLeftTitle && o_.bottomRightTitle)
            h += ValueLabel::rowHeight;
    }
    return {200, int(std::ceil(h))};
}

void PanelLargeBarIndicator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = 0;
    // The title on the left decides about the whole top row: without it the icon, the right text
    // and the right symbol are not drawn either, and the bar moves up to the top.
    if (o_.topLeftTitle) {
        double x = 0;
        if (o_.symbol) {
            PanelSymbolIcon::paint(p, QRectF(0, 1, 16, 14), *o_.symbol, accentSymbolColors(), env.previewMode);
            x = 16 + 2 + 2;
        } else if (o_.icon) {
            // The box is taller than the row and starts at -1, so its centre is at 8, the middle
            // of the 16-high row. A square icon fills 0 to 16.
            drawFitted(p, QRectF(0, -1, 16, 18), *o_.icon);
            x = 16 + 2 + 2;
        }
        // The right edge moves inwards as parts are placed. In a width of 200 a text of 30
        // occupies 170 to 200 and the edge moves to 168, then the symbol occupies 150 to 166 and
        // the edge moves to 150. With an icon on the left the title has 20 to 150.
        double right = width();
        if (o_.topRightTitle) {
            const double tw = textWidth(*o_.topRightTitle, valueStyle(env));
            drawStyledText(p, QRectF(right - tw, 0, tw, 16), *o_.topRightTitle, valueStyle(env), env, Qt::AlignRight, false);
            right -= tw + 2;
        }
        if (o_.topRightSymbol) {
            PanelSymbolIcon::paint(p, QRectF(right - 2 - 16, 1, 16, 14), *o_.topRightSymbol,
                                   o_.topRightSymbolColors.value_or(accentSymbolColors()), env.previewMode);
            right -= 16 + 2;
        }
        drawStyledText(p, QRectF(x, 0, std::max(0.0, right - x), 15), *o_.topLeftTitle, titleStyle(env), env, Qt::AlignLeft, true);
        y = 16;
    }
    if (o_.fraction) {
        const double H = gradientBarHeight(o_.thickBar);
        // The bar starts 2 below the title row, and advancing by 4 more than its height leaves the
        // other 2 beneath it.
        GradientBar::paint(p, QRectF(0, y + 2, width(), H), double(*o_.fraction), accentGradient(), o_.thickBar, this);
        y += 4 + H;
        if (o_.bottomLeftTitle && o_.bottomRightTitle)
            ValueLabel::paint(p, QRectF(0, y, width(), ValueLabel::rowHeight), *o_.bottomLeftTitle, *o_.bottomRightTitle, std::nullopt,
                              std::nullopt, this);
    }
}

// --- Circle label and widget icon

CircleLabelView::CircleLabelView(std::optional<QString> title, std::optional<QString> symbol, QColor color, double size, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)), color_(color), size_(size)
{
    setFixedSize(sizeHint());
}

QSize CircleLabelView::sizeHint() const
{
    // A size that is not finite is turned into 0 before the conversion, as casting infinity or NaN
    // to int is undefined. Fractions are rounded up, so 17.2 gives a widget of 18 that holds the
    // whole circle.
    const int s = std::isfinite(size_) ? std::max(0, int(std::ceil(size_))) : 0;
    return {s, s};
}

void CircleLabelView::paint(QPainter& p, const QRectF& square, const std::optional<QString>& title, const std::optional<QString>& symbol,
                            const QColor& color, const QColor& glyph)
{
    const double size = square.width();
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // sizes.
    if (!(size > 0))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(square);
    // A symbol comes before the title, and a question mark stands in when neither is given. All
    // are scaled with the circle: at a size of 40 a symbol has a side of 20 and the text a font
    // size of 16.
    if (symbol) {
        paintSymbol(p, square, 0.5 * size, *symbol, glyph, SymbolWeight::regular);
    } else if (title) {
        QFont f = systemFont(0.4 * size, QFont::DemiBold);
        p.setFont(f);
        p.setPen(glyph);
        p.drawText(square, Qt::AlignCenter | Qt::TextDontClip, *title);
    } else {
        paintSymbol(p, square, 0.5 * size, QStringLiteral("questionmark"), glyph, SymbolWeight::semibold);
    }
    p.restore();
}

void CircleLabelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_), title_, symbol_, color_, primary(renderEnv(this)));
}

WidgetIconView::WidgetIconView(std::optional<QString> shortTitle, std::optional<QString> symbol, std::optional<QImage> image, double size,
                               QWidget* parent)
    : QWidget(parent), shortTitle_(std::move(shortTitle)), symbol_(std::move(symbol)), image_(std::move(image)), size_(size)
{
    setFixedSize(sizeHint());
}

QSize WidgetIconView::sizeHint() const
{
    const int s = std::isfinite(size_) ? std::max(0, int(std::ceil(size_))) : 0;
    return {s, s};
}

void WidgetIconView::paint(QPainter& p, const QRectF& square, const std::optional<QString>& shortTitle, const std::optional<QString>& symbol,
                           const std::optional<QImage>& image, const QColor& glyph)
{
    // An image replaces the circle completely; the short title and symbol matter only without one.
    if (image)
        drawFitted(p, square, *image);
    else
        CircleLabelView::paint(p, square, shortTitle, symbol, colors::controlAccentColor(), glyph);
}

void WidgetIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_), shortTitle_, symbol_, image_, primary(renderEnv(this)));
}

// --- Large value label

PanelLargeValueLabel::PanelLargeValueLabel(LargeValueOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize PanelLargeValueLabel::sizeHint() const
{
    const RenderEnv env = renderEnv(this);
    const double line = QFontMetricsF(fontOf(panelValueStyle(env.previewMode))).height();
    const double detail = QFontMetricsF(fontOf(panelDetailTitleStyle(env.previewMode))).height();
    // The taller of the two text columns, or the icon if it is higher still, sets the height; the
    // 4 are the margins of 2 above and below. This has to match the line heights in the paint
    // event.
    const double left = line + (o_.subtitle ? detail : 0);
    const double right = (o_.topRightTitle ? line : 0) + (o_.bottomRightTitle ? detail : 0);
    return {220, int(std::ceil(std::max({iconSize, left, right}) + 4))};
}

void PanelLargeValueLabel::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inner = height() - 4;
    // The middle line on which the icon and both text columns are centred separately, so a
    // one-line column stands level with the middle of a two-line one.
    const double mid = 2 + inner / 2;
    WidgetIconView::paint(p, QRectF(0, mid - iconSize / 2, iconSize, iconSize), o_.shortTitle, o_.symbol, o_.image, primary(env));

    const double lineH = QFontMetricsF(fontOf(valueStyle(env))).height();
    const double detailH = QFontMetricsF(fontOf(detailStyle(env))).height();
    // Right column first: it keeps its width; the left column gives way.
    double rightW = 0;
    const double rightH = (o_.topRightTitle ? lineH : 0) + (o_.bottomRightTitle ? detailH : 0);
    double ry = mid - rightH / 2;
    if (o_.topRightTitle) {
        const double tw = textWidth(*o_.topRightTitle, titleStyle(env));
        // The symbol's 16 and its gap of 4 are added to the width of the right column. It is drawn
        // only next to a top right title, to the left of it.
        const double sym = o_.valueSymbol ? 16 + 4 : 0;
        rightW = tw + sym;
        drawStyledText(p, QRectF(width() - tw, ry, tw, lineH), *o_.topRightTitle, titleStyle(env), env, Qt::AlignRight, false);
        if (o_.valueSymbol)
            PanelSymbolIcon::paint(p, QRectF(width() - tw - 4 - 16, ry + (lineH - 14) / 2, 16, 14), *o_.valueSymbol, accentSymbolColors(),
                                   env.previewMode);
        ry += lineH;
    }
    if (o_.bottomRightTitle) {
        const double bw = textWidth(*o_.bottomRightTitle, detailStyle(env));
        // The column is as wide as the wider of its two lines, so a long detail line below also
        // pushes back the left column.
        rightW = std::max(rightW, bw);
        drawStyledText(p, QRectF(width() - bw, ry, bw, detailH), *o_.bottomRightTitle, detailStyle(env), env, Qt::AlignRight, false);
    }
    const double x = iconSize + 8;
    // What remains after the icon with its gap of 8, the right column and a gap of 4. Title and
    // subtitle are both elided to it, and it drops to zero when the right column takes everything.
    const double leftW = std::max(0.0, width() - x - rightW - 4);
    const double leftH = lineH + (o_.subtitle ? detailH : 0);
    double ly = mid - leftH / 2;
    drawStyledText(p, QRectF(x, ly, leftW, lineH), o_.title, valueStyle(env), env, Qt::AlignLeft, true);
    if (o_.subtitle)
        drawStyledText(p, QRectF(x, ly + lineH, leftW, detailH), *o_.subtitle, detailStyle(env), env, Qt::AlignLeft, true);
}

// --- Title header

PanelTitleHeaderView::PanelTitleHeaderView(QString title, std::optional<QString> symbol, PanelTitleAlignment alignment, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)), alignment_(alignment)
{
    setFixedHeight(int(titleHeaderHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double PanelTitleHeaderView::contentWidth() const
{
    const QFontMetricsF fm(systemFont(11, QFont::Light));
    // Measures the text after headerTitle, the same form the paint event draws. Measuring the raw
    // title would put centred and trailing headers in the wrong place.
    const double text = fm.horizontalAdvance(headerTitle(title_));
    return symbol_ ? symbolSide(11) + 2 + text : text;
}

QSize PanelTitleHeaderView::sizeHint() const { return {int(std::ceil(contentWidth())), int(titleHeaderHeight)}; }

QRectF PanelTitleHeaderView::contentRect(double width) const
{
    const double w = contentWidth();
    // Leading alignment keeps x at 0. For content 80 wide in a width of 200, centring gives 60 and
    // trailing 120. The text is not shortened, so content wider than the view makes x negative for
    // these two.
    double x = 0;
    if (alignment_ == PanelTitleAlignment::center)
        x = (width - w) / 2;
    else if (alignment_ == PanelTitleAlignment::trailing)
        x = width - w;
    return {x, 0, w, 15};
}

void PanelTitleHeaderView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const QRectF r = contentRect(width());
    const QColor c = secondary(env);
    const QFont f = systemFont(11, QFont::Light);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing goes to the painter handed to the callback. The vibrancy level is 0 in previews
    // and 0.4 otherwise.
    paintVibrant(p, vibrancyLayers(env, env.previewMode ? 0 : 0.4), [&](QPainter& q) {
        double x = r.left();
        if (symbol_) {
            const double side = symbolSide(11);
            paintSymbol(q, QRectF(x, (15 - side) / 2 - 0.25, side, side), side, *symbol_, c, SymbolWeight::light);
            x += side + 2;
        }
        q.setFont(f);
        q.setPen(c);
        q.drawText(QRectF(x, 0, r.right() - x, 15), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, headerTitle(title_));
    });
}

// --- Panel bar chart and vertical bar

PanelBarChart::PanelBarChart(std::vector<Reading> readings, QWidget* parent) : QWidget(parent), bars_(barValues(readings))
{
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelBarChart::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const double W = width(), H = panelBarChartHeight;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn 2 lower than the widget's top, so y = 0 is the top of the chart
    // and H its baseline.
    p.translate(0, 2);
    // The grid: four dashed rows and a solid baseline, faint and vibrant.
    const QColor faint = resolved(colors::panelBarBackground(), env);
    paintVibrant(p, vibrancyLayers(env, 0.5), [&](QPainter& q) {
        QPen dashed(faint, 0.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({4, 4}); // 2 on, 2 off, in units of the 0.5 width
        q.setPen(dashed);
        const auto rows = panelBarChartGridRows(H);
        for (int i = 0; i < 4; ++i)
            q.drawLine(QPointF(0, rows[size_t(i)]), QPointF(W, rows[size_t(i)]));
        q.setPen(QPen(faint, 0.5, Qt::SolidLine, Qt::FlatCap));
        q.drawLine(QPointF(0, H - 0.25), QPointF(W, H - 0.25));
    });
    // The bars: 2-point round-capped lines, shown from half a point above the top to half a point above the bottom.
    p.setClipRect(QRectF(0, -0.5, W, H));
    // The bars are turned from stroked lines into one filled outline so that a single gradient can
    // run through all of them.
    const QPainterPath bars = strokeOutline(barChartShape(bars_, W, H, 2, 1), 2, Qt::RoundCap, Qt::MiterJoin);
    // Runs from the bottom of the chart to its top, over the full height and not per bar. Low bars
    // therefore show only the lighter colour's end, and only high ones reach the darker colour.
    QLinearGradient g(0, H, 0, 0);
    g.setColorAt(0, colors::accentColorLighter().resolved(appearance(env)));
    g.setColorAt(1, colors::accentColorDarker().resolved(appearance(env)));
    p.fillPath(bars, g);
}

PanelVerticalBar::PanelVerticalBar(float fraction, QGradientStops gradient, QWidget* parent)
    : QWidget(parent), fraction_(fraction), gradient_(std::move(gradient))
{
    setFixedWidth(3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void PanelVerticalBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient covers the full height of the widget, so a low fill shows only the colours near
    // the bottom, the last of the stops.
    p.fillPath(panelVerticalBarFill(double(fraction_), height()), verticalGradient(gradient_, 0, height()));
}

// --- Block charts

BlockChartView::BlockChartView(std::vector<Reading> readings, QWidget* parent) : QWidget(parent), readings_(std::move(readings))
{
    setFixedHeight(int(blockChartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Of the rectangle only the corner and the width are used; the height is that of the chart itself,
// so callers have to reserve blockChartHeight.
void BlockChartView::paint(QPainter& p, const QRectF& rect, std::span<const Reading> readings, const QWidget* envWidget)
{
    const RenderEnv env = renderEnv(envWidget);
    p.save();
    p.translate(rect.topLeft());
    const QColor faint = resolved(colors::panelBarBackground(), env);
    const QPainterPath grid = blockGrid(rect.width());
    paintVibrant(p, vibrancyLayers(env, 0.65), [&](QPainter& q) { q.fillPath(grid, faint); });
    // The lit blocks go over the faint grid. Both paths are computed for the same width, which is
    // what makes the lit blocks fall on those of the grid.
    p.fillPath(blockLit(readings, rect.width()), colors::controlAccentColor());
    p.restore();
}

void BlockChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, width(), blockChartHeight), readings_, this);
}

BlockChartInfoView::BlockChartInfoView(QString title, std::vector<Reading> readings, QString formattedValue, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), readings_(std::move(readings)), formattedValue_(std::move(formattedValue))
{
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BlockChartInfoView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setClipRect(rect());
    BlockChartView::paint(p, QRectF(0, 0, width(), blockChartHeight), readings_, this);
    const QRectF line(0, blockChartHeight + 4, width(), 16);
    // The value takes precedence but at most the full width, and here it is elided too. In a width
    // of 100 a value of 30 leaves 66 for the title after the gap of 4.
    const double vw = std::min(double(width()), textWidth(formattedValue_, valueStyle(env)));
    drawStyledText(p, QRectF(line.right() - vw, line.top(), vw, 16), formattedValue_, valueStyle(env), env, Qt::AlignRight, true);
    drawStyledText(p, QRectF(0, line.top(), std::max(0.0, width() - vw - 4), 16), title_, titleStyle(env), env, Qt::AlignLeft, true);
}

// --- Circular bars of panels

CircularBar::CircularBar(double value, double size, double thickness, QWidget* parent)
    : QWidget(parent), value_(value), size_(size), thickness_(thickness)
{
    setFixedSize(sizeHint());
}

QSize CircularBar::sizeHint() const
{
    const int s = std::isfinite(size_) ? std::max(0, int(std::ceil(size_))) : 0;
    return {s, s};
}

void CircularBar::paint(QPainter& p, QPointF origin, double value, double size, double thickness)
{
    // The geometry is computed around the origin and moved by the translation, so the ring can be
    // drawn at any place in a larger widget. A circle without width ends the drawing before the
    // painter is changed.
    const RingGeometry g = panelCircularBar(value, size, thickness);
    if (g.circle.width() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(origin);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, thickness, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // The full ring is drawn first in black and the value arc over it with the same thickness,
    // hiding the part it covers. An empty arc is skipped, leaving the bare ring.
    p.drawEllipse(g.circle);
    if (!g.value.isEmpty()) {
        p.setPen(QPen(systemGreen(false), thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(g.value);
    }
    p.restore();
}

void CircularBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), value_, size_, thickness_);
}

PanelCircularBarChart::PanelCircularBarChart(double value, std::optional<QString> title, double size, double thickness, double scale,
                                             QWidget* parent)
    : QWidget(parent), value_(value), title_(std::move(title)), size_(size), thickness_(thickness), scale_(scale)
{
    setFixedSize(sizeHint());
}

QSize PanelCircularBarChart::sizeHint() const
{
    const double s = size_ * scale_;
    // The scale applies to the diameter, and the paint event applies it to the thickness as well,
    // so the ring keeps its proportions. A diameter of 40 at a scale of 0.5 needs 20.
    double w = std::isfinite(s) ? std::max(0.0, s) : 0;
    double h = w;
    if (title_) {
        const TextStyle st = panelTitleStyle(renderEnv(this).previewMode);
        // The title lies over the ring and is not elided, so the widget grows to hold a title
        // wider than the ring; the ring is then centred in the larger area.
        w = std::max(w, textWidth(*title_, st));
        h = std::max(h, QFontMetricsF(fontOf(st)).height());
    }
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void PanelCircularBarChart::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const double s = size_ * scale_;
    QPainter p(this);
    if (std::isfinite(s))
        CircularBar::paint(p, QPointF((width() - s) / 2, (height() - s) / 2), value_, s, thickness_ * scale_);
    // Drawn after the ring, so the text stays on top where the two overlap.
    if (title_)
        drawStyledText(p, QRectF(rect()), *title_, titleStyle(env), env, Qt::AlignHCenter, false);
}

} // namespace mavrel::components
