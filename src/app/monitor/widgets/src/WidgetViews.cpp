#include "mavrel/monitor/widgets/WidgetViews.h"

#include "mavrel/monitor/widgets/DesktopEntry.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/data/WidgetStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace mavrel {

namespace {

using T = WidgetItem::Type;

struct Palette {
    QColor text, secondary, track, accent;
};

Palette paletteFor(bool dark)
{
    if (dark)
        return {QColor(235, 235, 240), QColor(152, 152, 160), QColor(255, 255, 255, 38), QColor(10, 132, 255)};
    return {QColor(28, 28, 30), QColor(110, 110, 118), QColor(0, 0, 0, 26), QColor(0, 122, 255)};
}

float safeFraction(std::optional<float> f)
{
    if (!f || !std::isfinite(*f))
        return 0.f;
    return std::clamp(*f, 0.f, 1.f);
}

QFont font(int pixelSize, bool bold = false)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

constexpr int titleHeight = 18;
constexpr int indentStep = 8;

int panelHeight(const WidgetItem& i)
{
    switch (i.type) {
    case T::chart: return 34;
    case T::bar: return 20;
    case T::largeBar: return 40;
    case T::valueRow: return 18;
    case T::gradientBar: return 22;
    case T::largeValue: return 38;
    case T::header: return 20;
    case T::shortcuts: return 22;
    case T::text: return 20;
    default: return 0;
    }
}

int statusWidth(const WidgetItem& i)
{
    const QFontMetrics fm(font(11, true));
    switch (i.type) {
    case T::statusChart: return 30;
    case T::statusBars: return std::max<int>(4, static_cast<int>(i.bars.size()) * 3 + 1);
    case T::statusIndicator: return 8 + fm.horizontalAdvance(i.value.value_or(QString())) + 6;
    case T::statusLabel: return fm.horizontalAdvance(i.value.value_or(QString())) + 6;
    case T::statusIcon: return 20;
    case T::text: return QFontMetrics(font(10)).horizontalAdvance(i.value.value_or(QString())) + 4;
    default: return 0;
    }
}

void drawTrack(QPainter& p, const QRectF& r, float fraction, const QColor& track, const std::vector<QColor>& colors, const QColor& accent)
{
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);
    if (fraction <= 0)
        return;
    QRectF fill = r;
    fill.setWidth(std::max(r.height(), r.width() * fraction));
    if (colors.size() >= 2) {
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, colors[0]);
        g.setColorAt(1, colors[1]);
        p.setBrush(g);
    } else {
        p.setBrush(accent);
    }
    p.drawRoundedRect(fill, radius, radius);
}

void drawText(QPainter& p, const QRectF& r, const QString& text, const QColor& c, const QFont& f, Qt::Alignment a)
{
    p.setPen(c);
    p.setFont(f);
    // Outside text (device and process names) is plain text, elided to its room.
    const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideMiddle, static_cast<int>(r.width()));
    p.drawText(r, a | Qt::TextSingleLine, shown);
}

void drawIcon(QPainter& p, const QRectF& r, const std::optional<QImage>& icon)
{
    if (!icon || icon->isNull())
        return;
    p.drawImage(r, *icon);
}

void paintPanelItem(QPainter& p, QRectF r, const WidgetItem& i, const Palette& c)
{
    r.adjust(indentStep * i.indent * (i.indent + 1) / 2.0, 0, 0, 0); // 8, 24, 48…: nested rows indent by their sum
    const QFont small = font(11);
    const QFont bold = font(11, true);
    switch (i.type) {
    case T::chart: {
        drawText(p, QRectF(r.left(), r.top(), r.width(), 14), i.title, c.secondary, small, Qt::AlignLeft | Qt::AlignVCenter);
        const QRectF area(r.left(), r.top() + 16, r.width(), r.height() - 18);
        const int count = 100;
        const qreal w = area.width() / count;
        p.setPen(Qt::NoPen);
        p.setBrush(c.track);
        p.drawRect(area);
        p.setBrush(c.accent);
        const size_t n = std::min<size_t>(i.history.size(), count);
        for (size_t k = 0; k < n; ++k) {
            const float f = safeFraction(i.history[i.history.size() - n + k]);
            const qreal h = area.height() * f;
            p.drawRect(QRectF(area.right() - (n - k) * w, area.bottom() - h, std::max<qreal>(w - 0.5, 0.5), h));
        }
        break;
    }
    case T::bar: {
        qreal left = r.left();
        if (i.icon) {
            drawIcon(p, QRectF(left, r.top() + 2, 16, 16), i.icon);
            left += 20;
        }
        const qreal textW = i.showValue ? 64 : 0;
        drawText(p, QRectF(left, r.top(), r.width() - (left - r.left()) - textW, 10), i.title, c.secondary, font(9), Qt::AlignLeft | Qt::AlignVCenter);
        drawTrack(p, QRectF(left, r.top() + 12, r.right() - left - textW - 4, 6), safeFraction(i.fraction), c.track, i.colors, c.accent);
        if (i.showValue)
            drawText(p, QRectF(r.right() - textW, r.top(), textW, r.height()), i.value.value_or(QString()), c.text, bold, Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case T::largeBar: {
        qreal left = r.left();
        if (i.icon) {
            drawIcon(p, QRectF(left, r.top() + 2, 16, 16), i.icon);
            left += 20;
        }
        drawText(p, QRectF(left, r.top(), r.width() / 2, 16), i.title, c.text, bold, Qt::AlignLeft | Qt::AlignVCenter);
        QString topRight = i.topRight.value_or(QString());
        if (i.topRightSymbol && *i.topRightSymbol == QStringLiteral("heart.fill") && !topRight.isEmpty())
            topRight = QStringLiteral("♥ ") + topRight;
        drawText(p, QRectF(r.center().x(), r.top(), r.width() / 2, 16), topRight, c.secondary, small, Qt::AlignRight | Qt::AlignVCenter);
        drawTrack(p, QRectF(r.left(), r.top() + 19, r.width(), 6), safeFraction(i.fraction), c.track, i.colors, c.accent);
        drawText(p, QRectF(r.left(), r.top() + 26, r.width() * 0.65, 14), i.bottomLeft.value_or(QString()), c.secondary, small, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(p, QRectF(r.left() + r.width() * 0.65, r.top() + 26, r.width() * 0.35, 14), i.bottomRight.value_or(QString()), c.text, bold,
                 Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case T::valueRow: {
        qreal left = r.left();
        if (i.icon) {
            drawIcon(p, QRectF(left, r.top() + 1, 16, 16), i.icon);
            left += 20;
        }
        // The value keeps its room first; the title takes what is left.
        const QString value = i.value.value_or(QString());
        const qreal valueW = std::min<qreal>(QFontMetrics(bold).horizontalAdvance(value) + 2, (r.right() - left) * 0.7);
        drawText(p, QRectF(left, r.top(), r.right() - left - valueW - 4, r.height()), i.title, c.secondary, small, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(p, QRectF(r.right() - valueW, r.top(), valueW, r.height()), value, c.text, bold, Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case T::gradientBar: {
        const qreal textW = 52;
        drawText(p, QRectF(r.left(), r.top(), r.width() - textW, 10), i.title, c.secondary, font(9), Qt::AlignLeft | Qt::AlignVCenter);
        const QRectF track(r.left(), r.top() + 12, r.width() - textW - 4, 6);
        const int n = static_cast<int>(i.colors.size());
        if (n > 0) {
            const qreal seg = track.width() / n;
            p.setPen(Qt::NoPen);
            for (int k = 0; k < n; ++k) {
                QColor col = i.colors[k];
                col.setAlphaF(0.55f);
                p.setBrush(col);
                p.drawRect(QRectF(track.left() + k * seg, track.top(), seg, track.height()));
            }
            if (i.number && std::isfinite(*i.number)) {
                const qreal x = track.left() + std::clamp(*i.number / 10.0 * seg, 0.0, track.width());
                p.setBrush(c.text);
                p.drawRoundedRect(QRectF(x - 2, track.top() - 2, 4, track.height() + 4), 2, 2);
            }
        }
        drawText(p, QRectF(r.right() - textW, r.top(), textW, r.height()), i.value.value_or(QStringLiteral("-")), c.text, bold, Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case T::largeValue: {
        drawText(p, QRectF(r.left(), r.top(), r.width() * 0.65, 18), i.title, c.text, bold, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(p, QRectF(r.left(), r.top() + 18, r.width() * 0.65, 16), i.subtitle.value_or(QString()), c.secondary, small, Qt::AlignLeft | Qt::AlignVCenter);
        drawText(p, QRectF(r.left() + r.width() * 0.65, r.top(), r.width() * 0.35, 18), i.topRight.value_or(QString()), c.text, bold,
                 Qt::AlignRight | Qt::AlignVCenter);
        drawText(p, QRectF(r.left() + r.width() * 0.65, r.top() + 18, r.width() * 0.35, 16), i.bottomRight.value_or(QString()), c.secondary, small,
                 Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case T::header: {
        drawText(p, QRectF(r.left(), r.top(), r.width() - 20, r.height()), i.title, c.text, bold, Qt::AlignLeft | Qt::AlignVCenter);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawEllipse(QRectF(r.right() - 12, r.center().y() - 5, 10, 10));
        break;
    }
    case T::shortcuts: {
        const int n = static_cast<int>(i.shortcuts.size());
        const qreal icon = 20;
        const int gaps = i.center ? n + 1 : n - 1;
        const qreal gap = gaps > 0 ? std::max<qreal>(0, (r.width() - n * icon) / gaps) : 0;
        qreal x = i.center ? r.left() + gap : r.left();
        for (const QUrl& u : i.shortcuts) {
            const QRectF box(x, r.top() + 1, icon, icon);
            const QIcon ic = applicationIcon(u);
            if (!ic.isNull()) {
                ic.paint(&p, box.toRect());
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(c.track);
                p.drawRoundedRect(box, 4, 4);
            }
            x += icon + gap;
        }
        break;
    }
    case T::text:
        drawText(p, r, i.value.value_or(QString()), c.secondary, small, Qt::AlignCenter);
        break;
    default: break;
    }
}

void paintStatusItem(QPainter& p, const QRectF& r, const WidgetItem& i, const Palette& c)
{
    switch (i.type) {
    case T::statusChart: {
        const QRectF area = r.adjusted(1, 3, -1, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(c.track);
        p.drawRect(area);
        p.setBrush(c.text);
        const size_t bars = 15;
        const size_t n = std::min(i.history.size(), bars);
        const qreal w = area.width() / bars;
        for (size_t k = 0; k < n; ++k) {
            const qreal h = area.height() * safeFraction(i.history[i.history.size() - n + k]);
            p.drawRect(QRectF(area.right() - (n - k) * w, area.bottom() - h, w - 0.4, h));
        }
        break;
    }
    case T::statusBars: {
        const QRectF area = r.adjusted(0, 3, 0, -3);
        p.setPen(Qt::NoPen);
        for (size_t k = 0; k < i.bars.size(); ++k) {
            const QRectF slot(area.left() + 1 + k * 3, area.top(), 2, area.height());
            p.setBrush(c.track);
            p.drawRect(slot);
            const qreal h = slot.height() * safeFraction(i.bars[k]);
            p.setBrush(c.text);
            p.drawRect(QRectF(slot.left(), slot.bottom() - h, 2, h));
        }
        break;
    }
    case T::statusIndicator: {
        const QRectF barRect(r.left() + 1, r.top() + 3, 5, r.height() - 6);
        p.setPen(Qt::NoPen);
        p.setBrush(c.track);
        p.drawRect(barRect);
        const qreal h = barRect.height() * safeFraction(i.fraction);
        p.setBrush(c.text);
        p.drawRect(QRectF(barRect.left(), barRect.bottom() - h, barRect.width(), h));
        drawText(p, QRectF(r.left() + 8, r.top(), r.width() - 8, r.height()), i.value.value_or(QString()), c.text, font(11, true),
                 Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    case T::statusLabel:
        drawText(p, r, i.value.value_or(QString()), c.text, font(11, true), Qt::AlignCenter);
        break;
    case T::statusIcon: drawIcon(p, QRectF(r.left() + 1, r.center().y() - 9, 18, 18), i.icon); break;
    case T::text: drawText(p, r, i.value.value_or(QString()), c.secondary, font(10), Qt::AlignCenter); break;
    default: break;
    }
}

std::optional<QString> shownTitle(const BaseWidget& widget, const WidgetDataProvider& data)
{
    if (!widget.titleSettings().showTitle)
        return std::nullopt;
    return data.title(widget);
}

} // namespace

QSize widgetSize(const BaseWidget& widget, const WidgetDataProvider& data, const WidgetPaintStyle& style)
{
    const auto items = widgetItems(widget, data, {style.preview, style.dark});
    const auto title = shownTitle(widget, data);
    if (widget.context() == WidgetContext::panel) {
        if (items.empty())
            return {style.panelWidth, 0};
        int h = title ? titleHeight : 0;
        for (const auto& i : items)
            h += panelHeight(i);
        return {style.panelWidth, h + 8};
    }
    if (items.empty())
        return {0, style.statusHeight};
    int w = 0;
    for (const auto& i : items)
        w += statusWidth(i);
    if (title)
        w += QFontMetrics(font(8, true)).horizontalAdvance(*title) + 5;
    return {w + 4, style.statusHeight};
}

void paintWidget(QPainter& p, const QRect& rect, const BaseWidget& widget, const WidgetDataProvider& data, const WidgetPaintStyle& style)
{
    const auto items = widgetItems(widget, data, {style.preview, style.dark});
    if (items.empty())
        return;
    const Palette c = paletteFor(style.dark);
    const auto title = shownTitle(widget, data);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (widget.context() == WidgetContext::panel) {
        QRectF r = QRectF(rect).adjusted(8, 4, -8, -4);
        if (title) {
            drawText(p, QRectF(r.left(), r.top(), r.width(), titleHeight - 2), *title, c.secondary, font(10, true), Qt::AlignLeft | Qt::AlignVCenter);
            r.setTop(r.top() + titleHeight);
        }
        for (const auto& i : items) {
            const int h = panelHeight(i);
            paintPanelItem(p, QRectF(r.left(), r.top(), r.width(), h), i, c);
            r.setTop(r.top() + h);
        }
    } else {
        qreal x = rect.left() + 2;
        if (title) {
            const QFont f = font(8, true);
            const int w = QFontMetrics(f).horizontalAdvance(*title) + 2;
            drawText(p, QRectF(x, rect.top(), w, rect.height()), *title, c.text, f, Qt::AlignLeft | Qt::AlignVCenter);
            x += w + 3;
        }
        for (const auto& i : items) {
            const int w = statusWidth(i);
            paintStatusItem(p, QRectF(x, rect.top(), w, rect.height()), i, c);
            x += w;
        }
    }
    p.restore();
}

QImage renderStatusStrip(const std::vector<WidgetPtr>& widgets, const WidgetDataProvider& data, const WidgetPaintStyle& style, qreal scale)
{
    std::vector<QSize> sizes;
    int width = 0;
    for (const auto& w : widgets) {
        sizes.push_back(w ? widgetSize(*w, data, style) : QSize());
        width += sizes.back().width();
    }
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(width * scale))), std::max(1, static_cast<int>(std::ceil(style.statusHeight * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    int x = 0;
    for (size_t k = 0; k < widgets.size(); ++k) {
        if (widgets[k] && sizes[k].width() > 0)
            paintWidget(p, QRect(x, 0, sizes[k].width(), style.statusHeight), *widgets[k], data, style);
        x += sizes[k].width();
    }
    return image;
}

// ---- WidgetView ----

WidgetView::WidgetView(WidgetPtr widget, std::shared_ptr<const WidgetDataProvider> data, WidgetPaintStyle style, QWidget* parent)
    : QWidget(parent), widget_(std::move(widget)), data_(std::move(data)), style_(style)
{
    if (widget_)
        subscriptions_.push_back(widget_->objectWillChange().sink([this](const tolvane::Unit&) { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); }));
    if (data_)
        subscriptions_.push_back(data_->objectWillChange().sink([this](const tolvane::Unit&) { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); }));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

QSize WidgetView::sizeHint() const
{
    if (!widget_ || !data_)
        return {};
    return widgetSize(*widget_, *data_, style_);
}

void WidgetView::refresh()
{
    updateGeometry();
    update();
}

void WidgetView::paintEvent(QPaintEvent*)
{
    if (!widget_ || !data_)
        return;
    QPainter p(this);
    WidgetPaintStyle style = style_;
    style.dark = colorScheme(palette()) == ColorScheme::dark;
    paintWidget(p, rect(), *widget_, *data_, style);
}

void WidgetView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only shortcut icons react to clicks, and not in the editor's preview.
    const auto* mw = dynamic_cast<const MonitorWidget*>(widget_.get());
    const auto* model = mw ? dynamic_cast<const ShortcutWidget*>(&mw->model()) : nullptr;
    if (!model || style_.preview || model->urls().empty() || widget_->context() != WidgetContext::panel)
        return QWidget::mouseReleaseEvent(event);
    const int n = static_cast<int>(model->urls().size());
    const QRectF r = QRectF(rect()).adjusted(8, 4 + (widget_->titleSettings().showTitle ? titleHeight : 0), -8, -4);
    const qreal icon = 20;
    const int gaps = model->center ? n + 1 : n - 1;
    const qreal gap = gaps > 0 ? std::max<qreal>(0, (r.width() - n * icon) / gaps) : 0;
    qreal x = model->center ? r.left() + gap : r.left();
    for (const auto& o : model->urls()) {
        if (QRectF(x - 4, r.top() - 3, icon + 8, icon + 8).contains(event->position())) {
            const QUrl url = o.url;
            // Starting a program may block on the disk; keep it off the main thread.
            (void)QtConcurrent::run([url] { openApplication(url); });
            return;
        }
        x += icon + gap;
    }
}

} // namespace mavrel
