#include "mavrel/support/Widgets.h"

#include "tolvane/Dispatch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <random>

namespace mavrel {

QPointF WindowPosition::origin(const QRectF& visible, QSizeF size) const
{
    const double p = padding;
    double x = 0, y = 0;
    const double lx = visible.left(), hx = visible.left() + visible.width();
    const double ly = visible.top(), hy = visible.top() + visible.height();
    switch (horizontal) {
    case Horizontal::left: x = lx + p; break;
    case Horizontal::center: x = (hx + lx - size.width()) / 2; break;
    case Horizontal::right: x = hx - size.width() - p; break;
    }
    switch (vertical) {
    case Vertical::top: y = hy - size.height() - p; break;
    case Vertical::center: y = (hy + ly - size.height()) / 2; break;
    case Vertical::bottom: y = ly + p; break;
    }
    return {x, y};
}

QPointF originCenteredBelow(const QRectF& r, QSizeF f, std::optional<QRectF> visible)
{
    double x = r.x() + (r.width() - f.width()) * 0.5;
    double y = r.y() - f.height() - 6;
    // Kept on screen: a panel under a status item near the screen's edge would otherwise be cut off.
    if (visible) {
        x = std::clamp(x, visible->left(), std::max(visible->left(), visible->left() + visible->width() - f.width()));
        y = std::clamp(y, visible->top(), std::max(visible->top(), visible->top() + visible->height() - f.height()));
    }
    return {x, y};
}

namespace {
QScreen* screenFor(QWidget* window, QScreen* screen)
{
    if (screen)
        return screen;
    if (window && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}
} // namespace

void setPosition(QWidget* window, const WindowPosition& position, QScreen* screen)
{
    QScreen* s = screenFor(window, screen);
    if (!window || !s)
        return;
    // Flip to y-up within the visible area, compute, flip back.
    const QRect vis = s->availableGeometry();
    const QRectF upVisible(vis.x(), 0, vis.width(), vis.height());
    const QSize size = window->frameGeometry().size();
    const QPointF o = position.origin(upVisible, size);
    const double top = vis.y() + (vis.height() - (o.y() + size.height()));
    window->move(QPoint(qRound(o.x()), qRound(top)));
}

void setPositionCenteredBelow(QWidget* window, const QRect& anchor, QScreen* screen)
{
    QScreen* s = screenFor(window, screen);
    if (!window)
        return;
    const QSize size = window->frameGeometry().size();
    // In y-down coordinates "below" is a larger y.
    double x = anchor.x() + (anchor.width() - size.width()) * 0.5;
    double y = anchor.y() + anchor.height() + 6;
    if (s) {
        const QRect vis = s->availableGeometry();
        x = std::clamp<double>(x, vis.left(), std::max(vis.left(), vis.left() + vis.width() - size.width()));
        y = std::clamp<double>(y, vis.top(), std::max(vis.top(), vis.top() + vis.height() - size.height()));
    }
    window->move(QPoint(qRound(x), qRound(y)));
}

QWidget* topWidget(QWidget* start, const std::function<bool(QWidget*)>& accepting)
{
    QWidget* current = start;
    for (;;) {
        const auto children = current->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (children.isEmpty())
            return current;
        QWidget* last = children.last();
        if (!accepting(last))
            return current;
        current = last;
    }
}

namespace detail {
static const char* const trampolineProperty = "mavrelActionTrampoline";

ActionTrampoline::ActionTrampoline(QObject* control, const std::type_info& type, std::function<void(QObject*)> a)
    : QObject(control)
    , action(std::move(a))
    , type_(&type)
{
    control->setProperty(trampolineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

void ActionTrampoline::performAction()
{
    if (action)
        action(parent());
}

ActionTrampoline* trampolineOf(QObject* control)
{
    return qobject_cast<ActionTrampoline*>(control->property(trampolineProperty).value<QObject*>());
}

void removeTrampoline(QObject* control)
{
    if (auto* t = trampolineOf(control)) {
        control->setProperty(trampolineProperty, QVariant());
        delete t;
    }
}
} // namespace detail

namespace images {

QImage imageWithColor(const QColor& color, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

std::optional<QImage> noiseImage(int size)
{
    if (size <= 0)
        return std::nullopt;
    QImage img(size, size, QImage::Format_ARGB32);
    std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> d(0, 255);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const int v = d(rng);
            line[x] = qRgba(v, v, v, 255);
        }
    }
    return img;
}

QIcon representation(const QIcon& icon, int size)
{
    // Qt lists an icon's sizes in points; of those whose width is `size` (height not looked at) the tallest wins,
    // the last one on ties. Its pixels are then taken at the highest resolution the icon really holds for it:
    // a ratio counts only when the icon gives back a pixmap of exactly that many pixels.
    std::optional<QSize> best;
    for (const QSize& s : icon.availableSizes())
        if (s.width() == size && (!best || s.height() >= best->height()))
            best = s;
    if (!best)
        return icon;
    for (qreal ratio : {3.0, 2.0, 1.0}) {
        QPixmap pm = icon.pixmap(*best, ratio);
        const QSize wanted(qRound(best->width() * ratio), qRound(best->height() * ratio));
        if (pm.size() == wanted || ratio == 1.0) {
            pm.setDevicePixelRatio(ratio);
            QIcon out;
            out.addPixmap(pm);
            return out;
        }
    }
    return icon;
}

std::optional<QIcon> iconFromFile(const QString& path, std::optional<int> size)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return std::nullopt;
    QIcon icon(path);
    if (icon.isNull())
        return std::nullopt;
    return size ? representation(icon, *size) : icon;
}

QIcon iconForFile(const QString& path, std::optional<int> size)
{
    static QMimeDatabase mimes;
    const auto mime = mimes.mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileInfo(path));
    return size ? representation(icon, *size) : icon;
}

QIcon resizedIcon(const QString& path, int size, int target)
{
    const QIcon icon = iconForFile(path);
    const QIcon best = representation(icon, size);
    if (best.cacheKey() == icon.cacheKey())
        return icon;
    return QIcon(best.pixmap(QSize(target, target)));
}

QImage tinted(const QImage& image, const QColor& color)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(out.rect(), color);
    return out;
}

QImage withAlpha(const QImage& image, double alpha)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(std::clamp(alpha, 0.0, 1.0));
    p.drawImage(0, 0, image);
    return out;
}

bool hasTransparentBounds(const QImage& image)
{
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return false;
    const QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
    for (int x : {0, w - 1})
        for (int y = 0; y < h; ++y)
            if (qAlpha(alpha.pixel(x, y)) == 0)
                return true;
    return false;
}

} // namespace images

namespace views {

void removeAllSubviews(QWidget* widget)
{
    for (auto* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

QWidget* deepSubview(QWidget* widget, const QString& identifier)
{
    if (identifier.isEmpty())
        return nullptr;
    for (auto* w : allSubviewsOf<QWidget>(widget))
        if (w->objectName() == identifier)
            return w;
    return nullptr;
}

QWidget* closestSubview(QWidget* widget, QPointF point)
{
    auto children = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (children.isEmpty())
        return nullptr;
    std::stable_sort(children.begin(), children.end(), [&](QWidget* a, QWidget* b) {
        return geometry::distance(QRectF(a->geometry()), point) < geometry::distance(QRectF(b->geometry()), point);
    });
    return children.first();
}

QImage bitmapImage(QWidget* widget)
{
    return widget->grab().toImage();
}

void setText(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
}

void setTextAnimated(QLabel* label, const QString& text, double duration)
{
    if (label->text() == text)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(label);
        label->setGraphicsEffect(effect);
    }
    for (auto* old : label->findChildren<QSequentialAnimationGroup*>(QString(), Qt::FindDirectChildrenOnly))
        old->stop();
    const int ms = static_cast<int>(duration * 1000);
    auto* group = new QSequentialAnimationGroup(label);
    auto* out = new QPropertyAnimation(effect, "opacity");
    out->setDuration(ms);
    out->setEndValue(0.0);
    out->setEasingCurve(QEasingCurve::OutCubic);
    auto* in = new QPropertyAnimation(effect, "opacity");
    in->setDuration(ms);
    in->setEndValue(1.0);
    in->setEasingCurve(QEasingCurve::InCubic);
    group->addAnimation(out);
    group->addAnimation(in);
    QObject::connect(out, &QPropertyAnimation::finished, label, [label, text] { label->setText(text); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QMessageBox* makeAlert(const std::optional<QString>& title, const std::optional<QString>& message, QMessageBox::Icon style,
                       QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    if (title)
        box->setText(*title);
    if (message)
        box->setInformativeText(*message);
    box->setIcon(style);
    return box;
}

void reloadPreservingSelection(QAbstractItemView* view, const std::function<void()>& reload)
{
    QList<int> rows;
    if (auto* sel = view->selectionModel())
        for (const auto& index : sel->selectedRows())
            rows.push_back(index.row());
    reload();
    auto* sel = view->selectionModel();
    if (!sel || !view->model())
        return;
    for (int row : rows) {
        const QModelIndex index = view->model()->index(row, 0);
        if (index.isValid())
            sel->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void appendText(QPlainTextEdit* view, const QString& text)
{
    QPointer<QPlainTextEdit> weak(view);
    tolvane::mainAsync([weak, text] {
        if (!weak)
            return;
        QTextCursor cursor(weak->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text + "\n");
        weak->verticalScrollBar()->setValue(weak->verticalScrollBar()->maximum());
    });
}

void transitionWithImage(QLabel* label, const QPixmap& image)
{
    for (auto* old : label->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        old->stop();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(label);
        label->setGraphicsEffect(effect);
    }
    if (image.isNull())
        label->clear();
    else
        label->setPixmap(image);
    auto* fade = new QPropertyAnimation(effect, "opacity", label);
    fade->setDuration(250);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

static const char* const overlayProperty = "mavrelOverlayView";

QWidget* overlayView(QWidget* host)
{
    return qobject_cast<QWidget*>(host->property(overlayProperty).value<QObject*>());
}

void setOverlayView(QWidget* host, QWidget* overlay)
{
    QWidget* current = overlayView(host);
    if (current == overlay)
        return;
    if (current) {
        current->hide();
        current->setParent(nullptr);
        current->deleteLater();
    }
    host->setProperty(overlayProperty, overlay ? QVariant::fromValue(static_cast<QObject*>(overlay)) : QVariant());
    if (overlay) {
        overlay->setParent(host);
        overlay->setGeometry(host->rect());
        overlay->raise();
        overlay->show();
        // Keep the overlay covering the host as it resizes.
        struct Filler : QObject {
            QPointer<QWidget> overlay;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Resize && overlay)
                    overlay->setGeometry(static_cast<QWidget*>(o)->rect());
                return false;
            }
        };
        auto* filler = new Filler;
        filler->setParent(overlay);
        filler->overlay = overlay;
        host->installEventFilter(filler);
    }
}

} // namespace views
} // namespace mavrel
