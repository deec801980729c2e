#pragma once
// What the panel's view and the status item's view share of the widget views they lay out.
#include "mavrel/monitor/panels/PanelViews.h"

#include <QSize>
#include <QWidget>

#include <memory>

namespace mavrel::widgetviews {

// The views given, else the placeholders.
inline std::shared_ptr<WidgetViewFactory> orPlaceholders(std::shared_ptr<WidgetViewFactory> views)
{
    return views ? std::move(views) : makePlaceholderViewFactory();
}

// Widget views may give only a fixed size, only a hint, or both.
inline QSize preferredSize(const QWidget* v) { return v->sizeHint().expandedTo(v->minimumSize()); }

} // namespace mavrel::widgetviews
