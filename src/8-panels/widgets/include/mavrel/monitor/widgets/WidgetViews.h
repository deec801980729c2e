#pragma once
// The widget view: one placed widget drawn by kind and context, framed with its title, composed of the widget
// view components and fed by the live data. Panel windows host it as a QWidget; status items draw a strip of
// widgets into one image.
#include "mavrel/monitor/widgets/WidgetItems.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace mavrel {

struct WidgetPaintStyle {
    bool preview = false;
    bool dark = false;
    int panelWidth = 220;
    int statusHeight = 22;
};

// The widget's content as components in a new widget (a vertical stack in a panel, a row in a status item),
// with its title when shown; an empty widget when the kind shows nothing.
QWidget* composeWidget(const BaseWidget& widget, const WidgetDataProvider& data, const WidgetPaintStyle& style, QWidget* parent = nullptr);

// What a widget without data shows in preview: "Missing data" in the surrounding style; in a panel across the
// full width, centred, with 12 points above and below, in a status item the bare text.
QWidget* missingDataLabel(WidgetContext context, QWidget* parent = nullptr);
// A status item's image: its widgets side by side.
QImage renderStatusStrip(const std::vector<WidgetPtr>& widgets, const WidgetDataProvider& data, const WidgetPaintStyle& style, qreal scale = 1.0);

// One placed widget that rebuilds its content when the widget, the data table or one of its entries changes, or on
// refresh(). In a status item new readings of the same shape go to the components it shows, which draw again only
// where a text or value changed and resize only where a width did.
class WidgetView : public QWidget {
public:
    WidgetView(WidgetPtr widget, std::shared_ptr<const WidgetDataProvider> data, WidgetPaintStyle style, QWidget* parent = nullptr);
    const WidgetPtr& widget() const { return widget_; }
    QWidget* content() const { return content_; }
    void refresh();

private:
    void queueRefresh();
    void followEntries();
    // Hands the new readings of a status widget to its components; false when they need new components.
    bool updateStatusInPlace();

    WidgetPtr widget_;
    std::shared_ptr<const WidgetDataProvider> data_;
    WidgetPaintStyle style_;
    QWidget* content_ = nullptr;
    bool refreshQueued_ = false;
    bool rebuildQueued_ = false;
    // What a status widget shows: its title, its items and the component made for each (null where none was).
    std::optional<QString> shownTitle_;
    std::vector<WidgetItem> shownItems_;
    std::vector<QPointer<QWidget>> shownComponents_;
    tolvane::CancellableBag subscriptions_;
    tolvane::CancellableBag entries_;
};

// The row of shortcut icons; a click opens the application unless in preview.
class ShortcutsRow : public QWidget {
public:
    ShortcutsRow(std::vector<QUrl> urls, bool center, bool preview, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 22}; }
    // The icon boxes at the current width.
    std::vector<QRectF> iconRects() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* e) override;

private:
    std::vector<QUrl> urls_;
    std::vector<QIcon> icons_;
    bool center_;
    bool preview_;
};

} // namespace mavrel

namespace mavrel {
class WidgetViewFactory;
// Registers the kinds' model codecs.
void installWidgetKinds();
// The factory that draws widgets with the kinds' views, for the panels and status items it is handed to.
std::shared_ptr<WidgetViewFactory> makeWidgetKindViews();
} // namespace mavrel
