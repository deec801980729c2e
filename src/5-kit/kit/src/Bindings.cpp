#include "mavrel/kit/Bindings.h"

#include <QEvent>

namespace mavrel::kit {

QPainter::CompositionMode vibrantBlendMode(bool reduceTransparency, bool increasedContrast, bool dark)
{
    if (reduceTransparency || increasedContrast)
        return QPainter::CompositionMode_SourceOver;
    return dark ? QPainter::CompositionMode_Lighten : QPainter::CompositionMode_Darken;
}

GeometryBinding::GeometryBinding(QWidget* view) : QObject(view), view_(view)
{
    view->installEventFilter(this);
}

GeometryBinding* GeometryBinding::bindSize(QWidget* view, Binding<QSize> binding)
{
    auto* g = new GeometryBinding(view);
    g->write_ = [binding](QWidget* w) { binding.set(w->size()); };
    g->report();
    return g;
}

GeometryBinding* GeometryBinding::bindIdentifiableBounds(QWidget* view, QUuid id, Binding<std::map<QUuid, QRect>> binding,
                                                         QWidget* coordinateSpace)
{
    auto* g = new GeometryBinding(view);
    g->space_ = coordinateSpace;
    QPointer<QWidget> space(coordinateSpace);
    g->write_ = [binding, id, space](QWidget* w) {
        auto dict = binding.get();
        if (!w) {
            dict.erase(id);
        } else {
            QRect r = w->rect();
            if (space)
                r.moveTopLeft(w->mapTo(space->window(), QPoint(0, 0)) - space->mapTo(space->window(), QPoint(0, 0)));
            dict[id] = r;
        }
        binding.set(dict);
    };
    QObject::connect(view, &QObject::destroyed, view, [write = g->write_] { write(nullptr); });
    g->report();
    return g;
}

void GeometryBinding::report()
{
    if (!view_ || !write_)
        return;
    const QRect now(space_ ? view_->mapTo(view_->window(), QPoint()) : QPoint(), view_->size());
    if (last_ == now)
        return;
    last_ = now;
    write_(view_);
}

bool GeometryBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        report();
    return QObject::eventFilter(watched, event);
}

} // namespace mavrel::kit
