#include "mavrel/monitor/panels/MonitorRuntime.h"

#include "mavrel/support/Widgets.h"

#include <algorithm>
#include <cmath>

namespace mavrel {

StatusItemPlan planStatusItems(const PanelStore& store, const std::set<QUuid>& existing)
{
    std::set<QUuid> empty;
    for (const auto& p : store.panels()->items())
        if (p->widgetStore()->statistics(WidgetContext::status).empty())
            empty.insert(p->id());
    std::set<QUuid> wanted;
    if (store.isCombinedMode())
        wanted.insert(store.combinedPanel()->id());
    else
        wanted = store.enabledIds();

    auto minus = [](const std::set<QUuid>& a, const std::set<QUuid>& b) {
        std::set<QUuid> out;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
        return out;
    };
    const std::set<QUuid> added = minus(minus(wanted, existing), empty);
    const std::set<QUuid> removed = minus(existing, wanted);
    const std::set<QUuid> updated = minus(minus(wanted, added), empty);

    StatusItemPlan plan;
    plan.drop = removed;
    plan.drop.insert(empty.begin(), empty.end());
    plan.droppedIds = plan.drop.size();
    plan.addedIds = added.size();
    plan.updatedIds = updated.size();
    // Only ids of panels in the list count; an enabled id without a panel gets nothing.
    std::set<QUuid> seen;
    for (const auto& p : store.panels()->items()) {
        if (!seen.insert(p->id()).second)
            continue;
        if (added.count(p->id()))
            plan.add.push_back(p);
        else if (updated.count(p->id()) && existing.count(p->id()))
            plan.update.push_back(p);
    }
    return plan;
}

namespace {
// The y-up arithmetic of the placement helper, in y-down coordinates: flipping y about 0 maps "below" onto
// "below" (y' = −(y + height)).
QRectF flipped(const QRectF& r) { return QRectF(r.x(), -(r.y() + r.height()), r.width(), r.height()); }

double distanceTo(const QRectF& r, QPointF p)
{
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}
} // namespace

QPointF panelOrigin(const QRectF& anchor, QSizeF size, const std::vector<QRectF>& visibleScreens)
{
    std::optional<QRectF> visible;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& s : visibleScreens) {
        const double d = distanceTo(s, anchor.center());
        if (d < best) {
            best = d;
            visible = s;
        }
    }
    const QPointF up = originCenteredBelow(flipped(anchor), size, visible ? std::optional(flipped(*visible)) : std::nullopt);
    return {up.x(), -up.y() - size.height()};
}

bool activationClosesPanel(ActiveWindowOwner before, ActiveWindowOwner after)
{
    switch (after) {
    case ActiveWindowOwner::otherApplication: return true;
    case ActiveWindowOwner::application: return before == ActiveWindowOwner::otherApplication;
    case ActiveWindowOwner::panel:
    case ActiveWindowOwner::none: return false;
    }
    return false;
}

QPointF detailOrigin(const QRectF& main, QSizeF detail, const QRectF& widget, double topInset, const std::optional<QRectF>& screen)
{
    // Top of the detail: level with the widget's top edge less the inset, in y-down.
    double top = main.top() + widget.top() - topInset;
    bool right = true;
    if (screen) {
        right = screen->right() > main.left() + 2 * main.width() + 1;
        // Never so low that the bottom leaves the screen, never above the main window's top (this bound wins).
        top = std::min(top, screen->bottom() - detail.height());
        top = std::max(top, main.top());
    }
    const double x = right ? main.left() + main.width() + 1 : main.left() - (detail.width() + 1);
    double xClamped = x;
    if (screen && !right)
        xClamped = std::max(x, screen->left());
    return {xClamped, top};
}

// ---- detail hover ----

DetailHover::DetailHover(Effects effects, tolvane::Scheduler& scheduler) : effects_(std::move(effects)), scheduler_(scheduler) {}

DetailHover::~DetailHover() { alive_.reset(); }

void DetailHover::setWidgetFrames(const std::map<QUuid, QRectF>& frames)
{
    std::vector<std::pair<QUuid, double>> sorted;
    for (const auto& [id, r] : frames)
        sorted.emplace_back(id, r.top());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (sorted != sorted_)
        sorted_ = std::move(sorted);
    frames_ = frames;
}

void DetailHover::setHighlight(std::optional<QUuid> id, bool animateIn)
{
    if (highlighted_ == id)
        return;
    highlighted_ = id;
    if (effects_.highlight)
        effects_.highlight(id, animateIn);
}

void DetailHover::hover(QPointF point)
{
    // The widget whose top edge is the nearest above the pointer; only the vertical position counts.
    const auto it = std::find_if(sorted_.begin(), sorted_.end(), [&](const auto& o) { return o.second < point.y(); });
    if (it == sorted_.end())
        return;
    const QUuid w = it->first;
    if (lastHover_ == w)
        return;
    lastHover_ = w;
    if (state_ == State::showing && stateWidget_ == w) {
        setHighlight(w, true);
        return;
    }
    showDetail(w);
}

void DetailHover::showDetail(const QUuid& widget)
{
    PanelPtr linked;
    if (model_) {
        linked = model_->panelStore()->linkedPanel(widget);
        if (linked && !model_->panelStore()->enabledIds().count(linked->id()))
            linked = nullptr;
    }
    if (linked) {
        setHighlight(widget, true);
        state_ = State::showing;
        stateWidget_ = widget;
        if (effects_.showDetail)
            effects_.showDetail(linked);
        return;
    }
    state_ = State::notShowing;
    stateWidget_.reset();
    setHighlight(std::nullopt, false);
    if (effects_.hideDetail)
        effects_.hideDetail();
}

void DetailHover::hoverEnded()
{
    if (state_ != State::showing)
        return;
    state_ = State::dismissing;
    lastHover_.reset();
    std::weak_ptr<bool> alive = alive_;
    scheduler_.schedule(dismissDelay, [this, alive] {
        if (alive.expired() || state_ != State::dismissing)
            return;
        setHighlight(std::nullopt, false);
        if (effects_.hideDetail)
            effects_.hideDetail();
    });
}

void DetailHover::detailEntered()
{
    if (state_ == State::dismissing)
        state_ = State::showing;
}

void DetailHover::reset()
{
    state_ = State::notShowing;
    stateWidget_.reset();
    lastHover_.reset();
    highlighted_.reset();
}

} // namespace mavrel
