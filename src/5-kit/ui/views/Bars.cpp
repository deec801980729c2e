/*
 * Paints three small gauges with QPainter: a horizontal bar with an optional icon and title, a
 * ring of coloured arcs around two lines of text, and a chart of stacked squares. Figures come in
 * through setup(), which compares them with the stored ones, keeps the new ones and asks for a
 * repaint when the difference can show; the paint events then work from that stored copy. The
 * geometry (fillRect, arcs, gridColumns, litColumns) is computed apart from the drawing. The
 * ring's track and the chart's grid go through paintCached under a key holding their colour, and
 * the coloured parts are painted on top.
 */
#include "mavrel/ui/views/Bars.h"

#include "mavrel/Helpers.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mavrel::ui {

// ----- Bar -----

size_t qHash(const BarView::Model& m, size_t seed)
{
    seed = hashOptional(m.title, seed);
    seed = hashImage(m.icon, seed);
    seed = qHash(m.fraction, seed);
    seed = hashColor(m.color, seed);
    // The added 1 keeps a model with a background colour apart from one whose hash simply ends
    // before it.
    return m.backgroundColor ? hashColor(*m.backgroundColor, seed + 1) : seed;
}

BarView::BarView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void BarView::setup(const Model& model)
{
    // The same figures again draw nothing: a beat whose values did not change costs no paint.
    if (model_ && *model_ == model)
        return;
    // A copy of the new model with the old fraction put in: if it equals the stored model, nothing
    // but the fraction differs.
    Model sameFraction = model;
    if (model_)
        sameFraction.fraction = model_->fraction;
    const bool onlyFraction = model_ && sameFraction == *model_;
    // Stored before the early return below, so a skipped repaint still leaves the newest fraction
    // for the next paint. Since the distance is taken from drawnFraction_ and not from the
    // previous model, many tiny steps add up until one of them repaints.
    model_ = model;
    // A fill whose edge moves by less than 1/256 of a device pixel from the one drawn changes no pixel (a drive's
    // few more bytes used): it is drawn at the next paint.
    const double moved = std::abs(fillRect(size(), model.fraction).width() - fillRect(size(), drawnFraction_).width());
    if (onlyFraction && moved * devicePixelRatioF() < 1.0 / 256)
        return;
    update();
}

QRectF BarView::fillRect(QSizeF bounds, double fraction)
{
    // The fraction is not clamped by the users; the track's outline cuts what lies beyond it.
    const double f = clampedFinite(fraction, 0, 1);
    return QRectF(0, 0, f * bounds.width(), bounds.height());
}

void BarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath track;
    track.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    // Without a model, or without a background colour in it, the track falls back to the named bar
    // colour.
    const QColor trackColor = (model_ && model_->backgroundColor) ? model_->backgroundColor->resolved()
                                                                   : ColorRef::named(ColorRef::Role::barBackground).resolved();
    p.fillPath(track, trackColor);
    const QColor barColor = model_ ? model_->color.resolved() : ColorRef::accent().resolved();
    // Records what is on screen now, for setup() to measure against. Without a model it is 0,
    // which matches the empty fill.
    drawnFraction_ = model_ ? model_->fraction : 0;
    const QRectF fill = fillRect(bounds.size(), drawnFraction_);
    if (fill.width() > 0) {
        p.save();
        // The fill is a plain rectangle; clipping it to the track gives it the rounded ends. The
        // restore lifts the clip again before the icon and title are drawn.
        p.setClipPath(track);
        p.fillRect(fill, barColor);
        p.restore();
    }
    // Stands before the early return, so it also runs for a paint that draws no title.
    beginDrawnTexts(this);
    if (!model_)
        return;
    // Icon (height/2 by 0.8 height, alpha 0.5) then the title, centred together with a spacing of 2.
    const double h = bounds.height();
    QFont f = font();
    // At least 1, because QFont does not accept a pixel size of 0, which a very flat bar would
    // round to. A bar 20 high gets 14.
    f.setPixelSize(std::max(1, int(std::lround(h * 0.7))));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QString title = textOrEmpty(model_->title);
    const double textWidth = title.isEmpty() ? 0 : QFontMetricsF(f).horizontalAdvance(title);
    const QSizeF iconSize(h / 2, h * 0.8);
    // The gap of 2 counts only when both icon and title are there. With a height of 20 and a title
    // 30 wide this is 10 + 2 + 30 = 42, so in a bar 100 wide the icon starts at 29 and the title
    // at 41.
    const double total = (model_->icon ? iconSize.width() + (textWidth > 0 ? 2 : 0) : 0) + textWidth;
    double x = (bounds.width() - total) / 2;
    if (model_->icon) {
        p.setOpacity(0.5);
        const QRectF iconRect(x, (h - iconSize.height()) / 2, iconSize.width(), iconSize.height());
        const QSizeF img = model_->icon->deviceIndependentSize();
        // The smaller ratio keeps the image's proportions inside iconRect: a 32 by 32 image in 10
        // by 16 is scaled by 0.3125 to 10 by 10. The lower bound of 1 avoids a division by zero
        // for an empty image.
        const double scale = std::min(iconRect.width() / std::max(1.0, img.width()), iconRect.height() / std::max(1.0, img.height()));
        const QSizeF drawn = img * scale;
        p.drawImage(QRectF(iconRect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), *model_->icon);
        p.setOpacity(1);
        x += iconSize.width() + 2;
    }
    if (!title.isEmpty()) {
        p.setPen(QColor(0, 0, 0, 128));
        drawRecordedText(p, this, QRectF(x, 0, textWidth + 1, h), Qt::AlignVCenter | Qt::AlignLeft, title);
    }
}

// ----- Ring gauge -----

size_t qHash(const NSCircularBar::Model& m, size_t seed)
{
    seed = hashOptional(m.title, seed);
    seed = hashOptional(m.value, seed);
    for (const auto& e : m.entries)
        seed = hashColor(e.color, qHash(e.fraction, seed));
    return seed;
}

NSCircularBar::NSCircularBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    resize(120, 120);
}

void NSCircularBar::setup(const Model& model)
{
    if (model_ == model)
        return;
    model_ = model;
    update();
}

// Lays the entries end to end and returns one element per entry, empty where nothing shows, so
// that paintEvent can use the same index for the entry's colour. Fractions 0.5, 0.7 and 0.2 give 0
// to 0.5, 0.5 to 1, and nothing.
std::vector<std::optional<NSCircularBar::Arc>> NSCircularBar::arcs(const std::vector<BarEntry>& entries)
{
    std::vector<std::optional<Arc>> out;
    out.reserve(entries.size());
    double s = 0;
    for (const BarEntry& e : entries) {
        const double f = finiteOrZero(e.fraction);
        // Stroke positions outside the path draw nothing: clip to [0, 1].
        const double a = std::clamp(s, 0.0, 1.0), b = std::clamp(s + f, 0.0, 1.0);
        out.push_back(b > a ? std::optional<Arc>(Arc{a, b}) : std::nullopt);
        // The running sum stays unclamped, so entries after a full ring remain beyond 1 and come
        // out empty.
        s += f;
    }
    return out;
}

void NSCircularBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The design square, scaled to the smaller side and centred.
    const double k = std::min(width(), QWidget::height()) / 120.0;
    p.translate((width() - 120 * k) / 2, (QWidget::height() - 120 * k) / 2);
    p.scale(k, k);
    const QRectF ring(60 - radius, 60 - radius, 2 * radius, 2 * radius);
    const QColor track = ColorRef::named(ColorRef::Role::barBackground).resolved();
    const int side = int(std::ceil(120 * k));
    p.save();
    // The cached track is placed in widget coordinates and scales itself by k inside the callback;
    // with the transform left on, it would be scaled twice. The restore brings the design square
    // back for the arcs and texts.
    p.resetTransform();
    paintCached(p, QPointF((width() - side) / 2.0, (QWidget::height() - side) / 2.0), QSize(side, side),
                QStringLiteral("ring %1").arg(track.rgba(), 0, 16), [&](QPainter& ip) {
                    ip.setRenderHint(QPainter::Antialiasing);
                    ip.scale(k, k);
                    ip.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
                    ip.drawEllipse(ring);
                });
    p.restore();
    QPen pen(track, lineWidth, Qt::SolidLine, Qt::FlatCap);
    const std::vector<std::optional<Arc>> visible = arcs(model_.entries);
    for (size_t i = 0; i < visible.size(); ++i) {
        if (!visible[i])
            continue;
        pen.setColor(model_.entries[i].color.resolved());
        p.setPen(pen);
        // Qt angles are counter-clockwise in 1/16 degree from 3 o'clock; ours run clockwise from 12 o'clock.
        const int start = int(std::lround((90 - visible[i]->start * 360) * 16));
        // Negative because Qt counts clockwise spans below zero. An arc from 0.25 to 0.5 starts at
        // 0, which is 3 o'clock, and spans -1440, a quarter turn down to 6 o'clock.
        const int span = -int(std::lround((visible[i]->end - visible[i]->start) * 360 * 16));
        p.drawArc(ring, start, span);
    }
    QFont value = font();
    value.setPixelSize(20);
    value.setWeight(QFont::Medium);
    QFont title = font();
    title.setPixelSize(12);
    const double valueH = QFontMetricsF(value).height(), titleH = QFontMetricsF(title).height();
    // Centres the two lines and the gap of 1 between them, as one block, on the ring's middle at
    // 60.
    const double top = 60 - (valueH + 1 + titleH) / 2;
    p.setFont(value);
    p.setPen(ColorRef::named(ColorRef::Role::label).resolved());
    beginDrawnTexts(this);
    drawRecordedText(p, this, QRectF(10, top, 100, valueH), Qt::AlignCenter, textOrEmpty(model_.value));
    p.setFont(title);
    p.setPen(ColorRef::named(ColorRef::Role::secondaryLabel).resolved());
    drawRecordedText(p, this, QRectF(10, top + valueH + 1, 100, titleH), Qt::AlignCenter, textOrEmpty(model_.title));
}

// ----- Block chart -----

size_t qHash(const NSBlockChartView::Model& m, size_t seed)
{
    for (int64_t v : m.values)
        seed = qHash(v, seed);
    return hashColor(m.color, seed);
}

NSBlockChartView::NSBlockChartView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

// Rounds to the nearest multiple of 10, halves away from zero: 14 gives 10, 15 gives 20 and -15
// gives -20.
int64_t NSBlockChartView::rounded(int64_t value)
{
    // Integer arithmetic: exact for every value, and saturating where v / 10 rounded × 10 leaves the range.
    const int64_t q = value / 10, r = value % 10;
    int64_t t = q;
    if (r >= 5)
        t = q + 1;
    else if (r <= -5)
        t = q - 1;
    // Tested before the multiplication, since signed overflow is undefined. The largest int64_t
    // ends in 7, so its t is one above max / 10 and the result is the maximum itself.
    if (t > std::numeric_limits<int64_t>::max() / 10)
        return std::numeric_limits<int64_t>::max();
    if (t < std::numeric_limits<int64_t>::min() / 10)
        return std::numeric_limits<int64_t>::min();
    return t * 10;
}

void NSBlockChartView::setup(const Model& model)
{
    std::vector<int64_t> values;
    values.reserve(model.values.size());
    for (int64_t v : model.values)
        values.push_back(rounded(v));
    // Compares rounded readings, so a change from 51 to 54 costs no paint. values_ is empty until
    // the first call, so even an empty first list counts as a change.
    if (values == values_ && model.color == color_)
        return;
    values_ = std::move(values);
    color_ = model.color;
    update();
}

std::vector<NSBlockChartView::Column> NSBlockChartView::gridColumns(double width)
{
    std::vector<Column> out;
    // Only an upper limit for the loop, which ends earlier once a column leaves the view; the
    // clamp keeps the conversion to int in range.
    const int n = int(std::ceil(clampedFinite(width, 0, 1e6) / size));
    for (int i = 0; i <= n; ++i) {
        const double x = columnX(width, i);
        if (x <= 0 || width < x)
            break;
        out.push_back({x, rows});
    }
    return out;
}

// Walks the readings from the last, which gets column 0, back to the first. A reading of 50 lights
// 5 blocks; zero and negative ones light none but still use up their column, so the older ones
// keep their places.
std::vector<NSBlockChartView::Column> NSBlockChartView::litColumns(double width, const std::vector<int64_t>& values)
{
    std::vector<Column> out;
    int k = 0;
    for (auto it = values.rbegin(); it != values.rend(); ++it, ++k) {
        const double x = columnX(width, k);
        if (x <= 0)
            break;   // every older reading lies further left
        // More than the strip's height can show is never drawn; cap so huge readings cost nothing.
        const int blocks = int(std::clamp<int64_t>(*it / 10, 0, 1000));
        if (width < x || blocks <= 0)
            continue;
        out.push_back({x, blocks});
    }
    return out;
}

void NSBlockChartView::paintEvent(QPaintEvent*)
{
    // Until the first setup() not even the grid is drawn.
    if (!values_)
        return;
    QPainter p(this);
    const double w = width(), h = height();
    // y grows upwards from the bottom edge.
    auto paintColumns = [&](const std::vector<Column>& columns, const QColor& color) {
        for (const Column& c : columns) {
            // The blocks that fit the height, plus one to spare; taller columns are cut here.
            const int visible = std::min(c.blocks, int(std::ceil(h / (size + spacing))) + 1);
            for (int j = 0; j < visible; ++j)
                p.fillRect(QRectF(c.x, h - size - j * (size + spacing), size, size), color);
        }
    };
    const QColor grid = ColorRef::named(ColorRef::Role::barBackground).resolved();
    // The grid goes first, as lit blocks cover the same squares. QWidget::size() is qualified
    // because size here means the side of a block.
    paintCached(p, QPointF(0, 0), QWidget::size(), QStringLiteral("blocks %1").arg(grid.rgba(), 0, 16), [&](QPainter& ip) {
        for (const Column& c : gridColumns(w))
            for (int j = 0; j < std::min(rows, int(std::ceil(h / (size + spacing))) + 1); ++j)
                ip.fillRect(QRectF(c.x, h - size - j * (size + spacing), size, size), grid);
    });
    paintColumns(litColumns(w, *values_), color_.resolved());
}

} // namespace mavrel::ui
