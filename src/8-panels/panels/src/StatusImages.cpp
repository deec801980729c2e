#include "mavrel/monitor/panels/StatusImages.h"

namespace mavrel {

StatusImageUpdater::StatusImageUpdater(Describe describe, Render render, Deliver deliver)
    : describe_(std::move(describe)), render_(std::move(render)), deliver_(std::move(deliver))
{
}

bool StatusImageUpdater::refresh(const PanelPtr& panel)
{
    if (!panel)
        return false;
    Inputs inputs = describe_(panel);
    auto it = entries_.find(panel->id());
    if (it != entries_.end() && it->second.inputs == inputs)
        return false;
    QImage image = render_(panel, inputs);
    ++renders_;
    const bool changed = it == entries_.end() || it->second.image != image;
    if (it == entries_.end())
        it = entries_.emplace(panel->id(), Entry{}).first;
    it->second.inputs = std::move(inputs);
    if (!changed)
        return false;
    it->second.image = std::move(image);
    ++deliveries_;
    if (deliver_)
        deliver_(panel->id(), it->second.image);
    return true;
}

void StatusImageUpdater::forget(const QUuid& id) { entries_.erase(id); }

} // namespace mavrel
