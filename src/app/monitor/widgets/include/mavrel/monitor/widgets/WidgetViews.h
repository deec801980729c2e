#pragma once
// The widget view: one placed widget drawn by kind and context, framed with its title, fed by the live data.
// Panel windows host it as a QWidget; status items draw a strip of widgets into one image.
#include "mavrel/monitor/widgets/WidgetItems.h"

#include <QWidget>

class QPainter;

namespace mavrel {

struct WidgetPaintStyle {
    bool dark = false;
    bool preview = false;
    int panelWidth = 220;
    int statusHeight = 22;
};

// Size and painting of one widget's items with its title (when shown).
QSize widgetSize(const BaseWidget& widget, const WidgetDataProvider& data, const WidgetPaintStyle& style);
void paintWidget(QPainter& p, const QRect& rect, const BaseWidget& widget, const WidgetDataProvider& data, const WidgetPaintStyle& style);

// A status item's image: its widgets side by side.
QImage renderStatusStrip(const std::vector<WidgetPtr>& widgets, const WidgetDataProvider& data, const WidgetPaintStyle& style, qreal scale = 1.0);

class WidgetView : public QWidget {
public:
    WidgetView(WidgetPtr widget, std::shared_ptr<const WidgetDataProvider> data, WidgetPaintStyle style, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const WidgetPtr& widget() const { return widget_; }
    // Redraws with the latest data (the panel refreshes once per beat).
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WidgetPtr widget_;
    std::shared_ptr<const WidgetDataProvider> data_;
    WidgetPaintStyle style_;
    tolvane::CancellableBag subscriptions_;
};

} // namespace mavrel
