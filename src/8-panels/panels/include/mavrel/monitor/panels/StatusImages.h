#pragma once
// Status items that show a picture (tray icons) get it from here. The measuring loop ticks every second, but most
// beats change nothing that a status item shows, so an item's image is drawn again only when what it is drawn from
// changed (the widgets' values as displayed, the style, the appearance), and handed on only when the new image
// differs from the one shown.
#include "mavrel/monitor/panels/MonitorSettings.h"

#include <QImage>

#include <functional>
#include <map>

namespace mavrel {

class StatusImageUpdater {
public:
    // Everything a status image is drawn from.
    struct Inputs {
        QString content; // the status widgets' display keys, in order
        ColorScheme scheme = ColorScheme::light;
        PanelAppearance appearance;
        qreal scale = 1;
        bool operator==(const Inputs&) const = default;
    };
    using Describe = std::function<Inputs(const PanelPtr&)>;
    using Render = std::function<QImage(const PanelPtr&, const Inputs&)>;
    using Deliver = std::function<void(const QUuid&, const QImage&)>;

    StatusImageUpdater(Describe describe, Render render, Deliver deliver);

    // Draws the panel's image when its inputs changed since the last refresh and hands it on when it differs from
    // the last one handed on. True when it was handed on.
    bool refresh(const PanelPtr& panel);
    // The item went away: its next refresh starts afresh.
    void forget(const QUuid& id);

    int renderCount() const { return renders_; }
    int deliveryCount() const { return deliveries_; }

private:
    struct Entry {
        Inputs inputs;
        QImage image;
    };
    Describe describe_;
    Render render_;
    Deliver deliver_;
    std::map<QUuid, Entry> entries_;
    int renders_ = 0;
    int deliveries_ = 0;
};

} // namespace mavrel
