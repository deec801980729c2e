/*
 * Watches widgets through event filters and writes their size, their bounds or a value read from
 * them into bindings when they move or resize. Each GeometryBinding is a child of its view and is
 * deleted with it. Size and bounds go through write_, which is skipped while the rectangle equals
 * last_. Bindings with a reader go through reportGeometry instead, which writes the largest
 * reading found on their view or below it, so a change in one makes the reader bindings on its
 * ancestors report too.
 */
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

void applyIdentifiableBounds(std::map<QUuid, QRect>& entries, const QUuid& id, const IdentifiableBoundsPreferenceKey::Value& delivered)
{
    if (delivered.empty())
        entries.erase(id);
    else
        entries[id] = delivered.front().bounds;
}

GeometryBinding* GeometryBinding::bindIdentifiableBounds(QWidget* view, QUuid id, Binding<std::map<QUuid, QRect>> binding,
                                                         QWidget* coordinateSpace)
{
    auto* g = new GeometryBinding(view);
    g->space_ = coordinateSpace;
    QPointer<QWidget> space(coordinateSpace);
    g->write_ = [binding, id, space](QWidget* w) {
        IdentifiableBoundsPreferenceKey::Value delivered;
        // A null widget stands for a view being destroyed: delivered stays empty, and
        // applyIdentifiableBounds then erases the entry.
        if (w) {
            QRect r = w->rect();
            // Both corners are mapped to the same window and subtracted: a view at (120, 80) and a
            // space at (100, 50) give an origin of (20, 30). Without a space the origin stays (0,
            // 0).
            if (space)
                r.moveTopLeft(w->mapTo(space->window(), QPoint(0, 0)) - space->mapTo(space->window(), QPoint(0, 0)));
            delivered.push_back({id, r});
        }
        auto dict = binding.get();
        applyIdentifiableBounds(dict, id, delivered);
        binding.set(dict);
    };
    // The lambda holds its own copy of write_, so removing the entry does not depend on this
    // binding's members.
    QObject::connect(view, &QObject::destroyed, view, [write = g->write_] { write(nullptr); });
    g->report();
    return g;
}

GeometryBinding* GeometryBinding::bindGeometry(QWidget* view, Binding<double> binding, Reader reader)
{
    auto* g = new GeometryBinding(view);
    g->reader_ = std::move(reader);
    g->writeGeometry_ = [binding](double v) { binding.set(v); };
    g->readGeometry_ = [binding] { return binding.get(); };
    // A reading below the outer ones may be the largest: they report again too.
    for (QWidget* w = view; w; w = w->parentWidget())
        for (auto* b : w->findChildren<GeometryBinding*>(Qt::FindDirectChildrenOnly))
            if (b->reader_)
                b->reportGeometry();
    return g;
}

std::optional<double> GeometryBinding::geometryPreference(const QWidget* view)
{
    std::optional<double> largest;
    if (!view)
        return largest;
    // The search is recursive and includes the bindings directly on the view itself, so a view's
    // own reading competes with those of its descendants.
    for (const auto* b : view->findChildren<GeometryBinding*>()) {
        if (!b->reader_ || !b->view_)
            continue;
        const double v = b->reader_(*b->view_);
        if (!largest || *largest <= v)
            largest = v;
    }
    return largest;
}

void GeometryBinding::reportGeometry()
{
    const auto now = geometryPreference(view_);
    // Bindings are reported from the innermost out: an inner one may have written its smaller reading into the
    // same binding, which the outer one then puts right.
    if (!now || (lastGeometry_ == now && readGeometry_() == *now))
        return;
    lastGeometry_ = now;
    writeGeometry_(*now);
}

void GeometryBinding::report()
{
    if (reader_) {
        for (QWidget* w = view_; w; w = w->parentWidget())
            for (auto* b : w->findChildren<GeometryBinding*>(Qt::FindDirectChildrenOnly))
                if (b->reader_)
                    b->reportGeometry();
        return;
    }
    if (!view_ || !write_)
        return;
    // The position only counts when there is a space to measure against; otherwise it is fixed at
    // (0, 0), and a move without a resize writes nothing.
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
