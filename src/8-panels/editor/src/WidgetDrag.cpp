#include "mavrel/monitor/editor/EditorViews.h"

#include "mavrel/monitor/data/WidgetDragItem.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/monitor/editor/EditorLooks.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include "LookPainting.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QTimer>
#include <QPainter>
#include <QPainterPath>
#include <QCursor>
#include <QPointer>
#include <QRadialGradient>
#include <QVariantAnimation>

#include "mavrel/kit/Animation.h"


namespace mavrel {

namespace {

// Sees an Escape that ends a drag, and the pointer's moves. The platform's drag eats both in its own filter on the
// application, so this one is installed once the drag runs, after that filter: the last filter installed is asked
// first. A move is told on a later turn of the drag's loop, once the drop targets have had it.
class DragEscapeWatch : public QObject {
public:
    bool escaped = false;
    std::function<void()> moved;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            escaped = true;
        else if (event->type() == QEvent::MouseMove && moved)
            QMetaObject::invokeMethod(this, [this] {
                if (moved)
                    moved();
            }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

WidgetDragRunner qtWidgetDragRunner()
{
    return [](QWidget* source, QMimeData* data, WidgetDragImage& image) {
        auto* drag = new QDrag(source);
        drag->setMimeData(data);
        if (!image.pixmap.isNull()) {
            drag->setPixmap(image.pixmap);
            drag->setHotSpot(image.hotSpot);
        }
        // Where the platform shows a changed image during the drag, the preview follows the widget's context.
        QPointer<QDrag> live(drag);
        image.replace = [live](const QPixmap& p) {
            if (live)
                live->setPixmap(p);
        };
        DragEscapeWatch watch;
        watch.moved = image.moved;
        QTimer::singleShot(0, &watch, [&watch] { qApp->installEventFilter(&watch); });
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        qApp->removeEventFilter(&watch);
        image.replace = nullptr;
        drag->deleteLater();
        // A drop that a target took is never a cancel. Escape and a release where nothing takes the drop both end
        // with no action; only the key tells them apart.
        return action == Qt::IgnoreAction && watch.escaped;
    };
}


QPixmap widgetDragPreview(const EditorEnvironment& env, const WidgetPtr& widget, bool dark)
{
    if (!widget || !env.data)
        return {};
    WidgetView view(widget, env.data, canvasPaintStyle(env, dark));
    view.refresh();
    const bool panel = widget->context() == WidgetContext::panel;
    const QSizeF content = view.sizeHint();
    const QRectF r = editor::dragPreviewRect(widget->context(), content, env.editor->model()->panelStyle()->widgetWidth(), true, {}, std::nullopt);
    view.resize(panel ? r.size().toSize() : content.toSize());
    if (r.size().toSize().isEmpty())
        return {};
    QPixmap out(r.size().toSize());
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (panel) {
        // The panel look: the material's colour at half opacity (black for the minimal theme).
        const bool rounded = env.editor->model()->panelStyle()->shape() == PanelStyle::Shape::rounded;
        const bool macOS = env.editor->model()->panelStyle()->appearance().theme == PanelAppearance::Theme::macOS;
        QColor fill = macOS ? (dark ? QColor(40, 40, 42) : QColor(236, 236, 240)) : QColor(Qt::black);
        fill.setAlphaF(0.5);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(), r.size()), rounded ? 10 : 4, rounded ? 10 : 4);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, fill);
        view.render(&p, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    } else {
        view.render(&p, QPoint(int(editor::statusPreviewMargin), int(editor::statusPreviewMargin)), QRegion(), QWidget::DrawChildren);
    }
    return out;
}

namespace {

// A short-lived picture over the window that animates and then deletes itself: the preview sliding back to where
// its drag started, or the poof where a widget left the canvas.
class DragAftermath : public QWidget {
public:
    DragAftermath(QWidget* window, QPixmap preview, QPointF from, QPointF to) : QWidget(window), preview_(std::move(preview)), from_(from), to_(to)
    {
        start(editor::slideBack.seconds);
    }
    DragAftermath(QWidget* window, QPointF poofAt) : QWidget(window), from_(poofAt), to_(poofAt), poof_(true) { start(editor::poofSeconds); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!poof_) {
            p.drawPixmap(editor::slideBackOrigin(from_, to_, elapsed_), preview_);
            return;
        }
        // A cloud of a few soft grey puffs that grows and fades.
        const auto f = editor::poofFrame(elapsed_);
        p.setOpacity(f.opacity);
        p.setPen(Qt::NoPen);
        const QPointF c = from_;
        const double r = f.side / 4;
        const QPointF puffs[] = {{0, 0}, {-r, -r * 0.4}, {r, -r * 0.3}, {-r * 0.6, r * 0.6}, {r * 0.7, r * 0.5}};
        for (const QPointF& d : puffs) {
            QRadialGradient g(c + d, r * 1.2);
            g.setColorAt(0, QColor(235, 235, 238, 230));
            g.setColorAt(1, QColor(200, 200, 205, 0));
            p.setBrush(g);
            p.drawEllipse(c + d, r * 1.2, r * 1.2);
        }
    }

private:
    void start(double seconds)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(parentWidget()->size());
        raise();
        show();
        auto* a = new QVariantAnimation(this);
        a->setStartValue(0.0);
        a->setEndValue(seconds);
        a->setDuration(int(seconds * 1000));
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            elapsed_ = v.toDouble();
            update();
        });
        connect(a, &QVariantAnimation::finished, this, &QObject::deleteLater);
        kit::AnimationClock::current().start(a);
    }

    QPixmap preview_;
    QPointF from_, to_;
    bool poof_ = false;
    double elapsed_ = 0;
};

} // namespace

void runWidgetDrag(const EditorEnvironment& env, QWidget* source, const WidgetPtr& widget, QPointF pressPoint)
{
    WidgetBuilder* builder = env.editor ? env.editor->builder() : nullptr;
    if (!builder)
        return;
    if (!widget || !builder->beginDrag(widget))
        return;
    const auto payload = WidgetDragItem(AnyWidget(widget)).payload();
    if (!payload) {
        // No data: no drag begins, and the preview and pointer states go back to rest.
        builder->resetDrag();
        return;
    }
    const bool adding = builder->isAdding();
    std::optional<QRectF> frame;
    for (const auto& [id, r] : builder->frames(widget->context()))
        if (id == widget->id())
            frame = r;
    // The preview in the colour scheme of the place it shows: the strip's for a status widget.
    auto darkFor = [&](WidgetContext c) {
        const bool themeDark = colorScheme(source->palette()) == ColorScheme::dark;
        return c == WidgetContext::status ? env.editor->statusBarDark().value_or(themeDark) : themeDark;
    };
    WidgetDragImage image;
    image.pixmap = widgetDragPreview(env, widget, darkFor(widget->context()));
    const QRectF origin = editor::dragPreviewRect(widget->context(), QSizeF(image.pixmap.size()) / std::max(1.0, image.pixmap.devicePixelRatio()),
                                                  env.editor->model()->panelStyle()->widgetWidth(), adding, pressPoint, frame);
    image.hotSpot = (pressPoint - origin.topLeft()).toPoint();
    builder->onPreviewRefresh = [&env, &image, widget, darkFor](WidgetContext c) {
        const QPixmap fresh = widgetDragPreview(env, widget, darkFor(c));
        image.pixmap = fresh;
        if (image.replace)
            image.replace(fresh);
    };
    image.moved = [builder] { builder->draggingSourceMoved(); };
    const bool cancelled = env.runDrag ? env.runDrag(source, WidgetDragItem(AnyWidget(widget)).makeMimeData(), image) : true;
    builder->onPreviewRefresh = nullptr;
    const auto state = builder->dragState();
    const bool inside = builder->dragIsInside();
    QWidget* window = source->window();
    const QPointF releasedAt = QPointF(window->mapFromGlobal(QCursor::pos())) - QPointF(image.hotSpot);
    builder->endDrag(cancelled);
    if (!inside && state == WidgetBuilder::DragState::removing && !cancelled) {
        new DragAftermath(window, QPointF(window->mapFromGlobal(QCursor::pos())));
    } else if ((state == WidgetBuilder::DragState::forbidden || state == WidgetBuilder::DragState::adding) && (cancelled || !inside || state == WidgetBuilder::DragState::forbidden)) {
        // Nothing changed: the preview goes back to where the drag began.
        new DragAftermath(window, image.pixmap, releasedAt, source->mapTo(window, origin.topLeft().toPoint()));
    }
}

} // namespace mavrel
