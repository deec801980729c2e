#include "mavrel/monitor/panels/PanelViews.h"
#include "WidgetViewSupport.h"

#include <QEvent>
#include <QPainter>

namespace mavrel {

StatusItemView::StatusItemView(PanelPtr panel, std::shared_ptr<WidgetDataProvider> data, std::shared_ptr<PanelStyle> style,
                               std::shared_ptr<WidgetViewFactory> views, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), style_(std::move(style)), viewFactory_(widgetviews::orPlaceholders(std::move(views)))
{
    setPanel(std::move(panel));
}

void StatusItemView::setPanel(PanelPtr panel)
{
    panel_ = std::move(panel);
    QPointer<StatusItemView> self(this);
    observer_ = panel_ ? panel_->objectWillChange().sink([self](const tolvane::Unit&) {
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->rebuild();
            },
            Qt::QueuedConnection);
    })
                       : tolvane::Cancellable();
    rebuild();
}

void StatusItemView::rebuild()
{
    for (auto& v : views_)
        delete v.data();
    views_.clear();
    viewsScheme_ = PanelRenderEnv::of(this).material.colorScheme;
    if (panel_)
        for (const auto& w : panel_->widgetStore()->statusWidgets()->items()) {
            QWidget* v = viewFactory_->make(w, WidgetContext::status, style_, data_, this);
            v->show();
            views_.push_back(v);
        }
    place();
}

void StatusItemView::place()
{
    // Called after every layout request of a widget inside; only real changes move, resize or draw anything.
    int x = 8;
    for (const auto& v : views_) {
        if (!v)
            continue;
        const QSize hint = widgetviews::preferredSize(v);
        // As high as the item (22), so that no view of the full status height loses its bottom rows.
        const int height = std::max(18, std::min(hint.height(), 22));
        const QRect frame(x, (22 - height) / 2, hint.width(), height);
        if (v->geometry() != frame)
            v->setGeometry(frame);
        x += hint.width() + 8;
    }
    const QSize size = sizeHint();
    if (size != this->size() || size != minimumSize() || size != maximumSize()) {
        setFixedSize(size);
        update();
    }
}

bool StatusItemView::event(QEvent* e)
{
    // A widget's value text got wider or narrower: the item's width follows.
    if (e->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(e);
}

void StatusItemView::changeEvent(QEvent* e)
{
    // The widgets' views take their colours when made: a change of scheme makes them again.
    if (e->type() == QEvent::PaletteChange && PanelRenderEnv::of(this).material.colorScheme != viewsScheme_)
        rebuild();
    QWidget::changeEvent(e);
}

QImage StatusItemView::renderImage(const PanelPtr& panel, const std::shared_ptr<WidgetDataProvider>& data, const std::shared_ptr<PanelStyle>& style,
                                   const std::shared_ptr<WidgetViewFactory>& views, ColorScheme scheme, qreal scale)
{
    StatusItemView view(panel, data, style, views);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setPalette(mavrel::palette(scheme, view.palette()));
    view.ensurePolished();
    const QSize size = view.size().expandedTo(QSize(1, 1));
    const qreal s = scale > 0 && std::isfinite(scale) ? scale : 1.0;
    QImage image(QSize(int(std::ceil(size.width() * s)), int(std::ceil(size.height() * s))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QSize StatusItemView::sizeHint() const
{
    if (views_.empty()) {
        QFont f = font();
        f.setPixelSize(13);
        return QSize(QFontMetrics(f).horizontalAdvance(QStringLiteral("Missing Widgets")) + 16, 22);
    }
    int w = 8;
    for (const auto& v : views_)
        if (v)
            w += widgetviews::preferredSize(v).width() + 8;
    return QSize(w, 22);
}

void StatusItemView::paintEvent(QPaintEvent*)
{
    if (!views_.empty())
        return;
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    // The status accent: the label colour blended half-way toward the bar's background.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    p.setPen(dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 180));
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter, QStringLiteral("Missing Widgets"));
}

} // namespace mavrel
