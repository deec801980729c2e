#include "mavrel/ui/collection/Layout.h"

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

namespace {

double finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

double nonNegative(double v)
{
    return std::max(0.0, finite(v));
}

// How many copies of a lone absolute-width item a horizontal list group fills its width with.
int fillCount(const LayoutGroup& g, double groupWidth)
{
    if (g.axis != LayoutGroup::Axis::horizontal || g.count > 0 || g.subitems.size() != 1 || g.subitems[0].group
        || g.subitems[0].size.width.kind != Dimension::Kind::absolute)
        return 0;
    const double w = g.subitems[0].size.width.value;
    const double s = nonNegative(g.interItemSpacing);
    if (w <= 0)
        return 1;
    return std::max(1, static_cast<int>(std::floor((groupWidth + s) / (w + s))));
}

struct Placer {
    std::vector<QRectF>* out;
    int remaining;

    // Places the leaves of `item` inside `frame` (already resolved), as far as items remain.
    void place(const LayoutItem& item, QRectF frame)
    {
        if (remaining <= 0)
            return;
        if (!item.group) {
            out->push_back(frame);
            --remaining;
            return;
        }
        const LayoutGroup& g = *item.group;
        const bool horizontal = g.axis == LayoutGroup::Axis::horizontal;
        const double spacing = nonNegative(g.interItemSpacing);
        const QSizeF inner = frame.size();
        std::vector<std::pair<const LayoutItem*, QSizeF>> children;
        if (g.count > 0 && !g.subitems.empty()) {
            const double length = horizontal ? inner.width() : inner.height();
            const double each = nonNegative((length - (g.count - 1) * spacing) / g.count);
            for (int i = 0; i < g.count; ++i) {
                const LayoutItem& sub = g.subitems[0];
                QSizeF s = horizontal ? QSizeF(each, sub.size.height.resolve(inner)) : QSizeF(sub.size.width.resolve(inner), each);
                children.emplace_back(&sub, s);
            }
        } else if (const int fill = fillCount(g, inner.width()); fill > 0) {
            const LayoutItem& sub = g.subitems[0];
            for (int i = 0; i < fill; ++i)
                children.emplace_back(&sub, QSizeF(sub.size.width.resolve(inner), sub.size.height.resolve(inner)));
        } else {
            for (const LayoutItem& sub : g.subitems)
                children.emplace_back(&sub, QSizeF(sub.size.width.resolve(inner), sub.size.height.resolve(inner)));
        }
        double along = 0;
        for (const auto& [sub, size] : children) {
            if (remaining <= 0)
                break;
            const EdgeSpacing& e = sub->edgeSpacing;
            const double lead = nonNegative(horizontal ? e.leading.value_or(0) : e.top.value_or(0));
            const double cross = nonNegative(horizontal ? e.top.value_or(0) : e.leading.value_or(0));
            along += lead;
            const QPointF origin = horizontal ? QPointF(frame.x() + along, frame.y() + cross) : QPointF(frame.x() + cross, frame.y() + along);
            place(*sub, QRectF(origin, size));
            along += (horizontal ? size.width() : size.height()) + nonNegative(horizontal ? e.trailing.value_or(0) : e.bottom.value_or(0))
                     + spacing;
        }
    }
};

} // namespace

double Dimension::resolve(QSizeF container) const
{
    switch (kind) {
    case Kind::fractionalWidth:
        return nonNegative(value * container.width());
    case Kind::fractionalHeight:
        return nonNegative(value * container.height());
    case Kind::absolute:
    case Kind::estimated:
        break;
    }
    return nonNegative(value);
}

int LayoutItem::leafCount() const
{
    if (!group)
        return 1;
    if (group->count > 0)
        return group->subitems.empty() ? 0 : group->count * group->subitems[0].leafCount();
    int n = 0;
    for (const LayoutItem& sub : group->subitems)
        n += sub.leafCount();
    return n;
}

static LayoutItem makeGroup(LayoutGroup::Axis axis, LayoutSize size, std::vector<LayoutItem> subitems, int count, double spacing)
{
    auto g = std::make_shared<LayoutGroup>();
    g->axis = axis;
    g->subitems = std::move(subitems);
    g->count = std::max(0, count);
    g->interItemSpacing = spacing;
    return LayoutItem{size, {}, std::move(g)};
}

LayoutItem LayoutGroup::horizontal(LayoutSize size, LayoutItem subitem, int count, double spacing)
{
    return makeGroup(Axis::horizontal, size, {std::move(subitem)}, std::max(1, count), spacing);
}
LayoutItem LayoutGroup::vertical(LayoutSize size, LayoutItem subitem, int count, double spacing)
{
    return makeGroup(Axis::vertical, size, {std::move(subitem)}, std::max(1, count), spacing);
}
LayoutItem LayoutGroup::horizontal(LayoutSize size, std::vector<LayoutItem> subitems, double spacing)
{
    return makeGroup(Axis::horizontal, size, std::move(subitems), 0, spacing);
}
LayoutItem LayoutGroup::vertical(LayoutSize size, std::vector<LayoutItem> subitems, double spacing)
{
    return makeGroup(Axis::vertical, size, std::move(subitems), 0, spacing);
}

LayoutSection LayoutSection::empty()
{
    LayoutSection s;
    s.group = LayoutGroup::horizontal({Dimension::absolute(0), Dimension::absolute(0)}, std::vector<LayoutItem>{});
    return s;
}

SectionGeometry layoutSection(const LayoutSection& section, int itemCount, QSizeF container, double top)
{
    SectionGeometry geo;
    geo.top = top;
    const DirectionalInsets in{nonNegative(section.contentInsets.top), nonNegative(section.contentInsets.leading),
                               nonNegative(section.contentInsets.bottom), nonNegative(section.contentInsets.trailing)};
    const double contentWidth = nonNegative(container.width() - in.leading - in.trailing);
    const QSizeF content(contentWidth, nonNegative(container.height()));

    double y = top;
    for (const BoundaryItem& b : section.boundaryItems) {
        if (b.alignment != BoundaryItem::Alignment::top)
            continue;
        const QSizeF s(b.size.width.resolve(content), b.size.height.resolve(content));
        geo.supplementaries.push_back({b.elementKind, QRectF(QPointF(in.leading + b.offset.x(), y + b.offset.y()), s)});
        y += s.height();
    }
    y += in.top;

    const double groupSpacing = nonNegative(section.interGroupSpacing.value_or(0));
    const int leaves = section.group.leafCount();
    const int count = std::max(0, itemCount);
    geo.items.reserve(static_cast<std::size_t>(count));
    double contentEnd = y;
    if (leaves > 0) {
        const EdgeSpacing& e = section.group.edgeSpacing;
        while (static_cast<int>(geo.items.size()) < count) {
            const QSizeF size(section.group.size.width.resolve(content), section.group.size.height.resolve(content));
            const double lead = nonNegative(e.top.value_or(0));
            Placer placer{&geo.items, count - static_cast<int>(geo.items.size())};
            const std::size_t before = geo.items.size();
            placer.place(section.group, QRectF(QPointF(in.leading + nonNegative(e.leading.value_or(0)), y + lead), size));
            y += lead + size.height() + nonNegative(e.bottom.value_or(0));
            contentEnd = y;
            if (geo.items.size() == before)
                break;
            y += groupSpacing;
        }
    }
    // Whatever the group could not place is stacked below at the full content width.
    y = contentEnd;
    while (static_cast<int>(geo.items.size()) < count) {
        geo.items.emplace_back(QPointF(in.leading, y), QSizeF(contentWidth, 0));
    }
    double end = contentEnd + in.bottom;
    for (const BoundaryItem& b : section.boundaryItems) {
        if (b.alignment != BoundaryItem::Alignment::bottom)
            continue;
        const QSizeF s(b.size.width.resolve(content), b.size.height.resolve(content));
        const QRectF f(QPointF(in.leading + b.offset.x(), contentEnd + in.bottom + b.offset.y()), s);
        geo.supplementaries.push_back({b.elementKind, f});
        end = std::max(end, f.bottom());
    }
    geo.height = nonNegative(end - top);
    return geo;
}

} // namespace mavrel::ui
