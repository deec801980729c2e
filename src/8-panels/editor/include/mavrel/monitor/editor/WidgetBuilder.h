#pragma once
// The editor's drag-and-drop controller over the working copy of the edited panel, and the pointer states the
// canvas draws from. Pointer updates compute add and move events; equal consecutive events are dropped and
// only the last of a burst is applied, 0.05 s after the pointer pauses. Events carry the widget's id, so that one
// applied after the lists changed re-finds its widget or is dropped.
#include "mavrel/monitor/editor/EditorGeometry.h"
#include "mavrel/monitor/panels/PanelItem.h"

#include <QTimer>

#include <functional>

namespace mavrel {

class WidgetInteractionState : public ObservableObject {
public:
    QPointF hoverPoint() const { return hoverPoint_; }
    void setHoverPoint(QPointF p);
    const std::optional<QUuid>& hoveredWidget() const { return hoveredWidget_; }
    void setHoveredWidget(std::optional<QUuid> id);
    const WidgetPtr& draggedWidget() const { return draggedWidget_; }
    // Announces on every assignment.
    void setDraggedWidget(WidgetPtr widget);
    void reset();

private:
    QPointF hoverPoint_;
    std::optional<QUuid> hoveredWidget_;
    WidgetPtr draggedWidget_;
};

class WidgetSelectionState : public ObservableObject {
public:
    const WidgetPtr& widget() const { return widget_; }
    // An equal widget (same id and settings) is not stored and announces nothing.
    void setWidget(WidgetPtr widget);

private:
    WidgetPtr widget_;
};

class WidgetBuilder : public ObservableObject {
public:
    enum class DragState { none, adding, moving, removing, forbidden };
    enum class Operation { none = 0, copy = 1, generic = 4, move = 16, deleteOp = 32 };
    enum class Cursor { arrow, dragCopy, disappearing, forbidden };

    struct Event {
        enum class Type { add, move, remove } type;
        WidgetPtr widget; // add
        QUuid id;         // move, remove: the widget the indices were computed for
        WidgetContext sourceContext = WidgetContext::panel;
        int sourceIndex = 0;
        WidgetContext context = WidgetContext::panel;
        int index = 0;
        bool operator==(const Event& o) const;
    };

    explicit WidgetBuilder(PanelPtr panel);
    ~WidgetBuilder() override;

    const PanelPtr& panel() const { return panel_; }
    // Another working copy; frames and pointer states stay.
    void setPanel(PanelPtr panel);
    WidgetInteractionState& interactionState() { return interaction_; }
    WidgetSelectionState& selectionState() { return selection_; }

    QRectF panelBuilderFrame() const { return panelBuilderFrame_; }
    void setPanelBuilderFrame(QRectF frame) { panelBuilderFrame_ = frame; }
    const editor::FrameList& frames(WidgetContext context) const { return context == WidgetContext::panel ? panelFrames_ : statusFrames_; }
    void setFrames(WidgetContext context, editor::FrameList frames);

    DragState dragState() const { return dragState_; }
    bool isAdding() const { return isAdding_; }
    Cursor cursor() const { return cursor_; }
    // The context whose look the drag preview shows; changes ask for a new preview.
    std::optional<WidgetContext> lastPreviewContext() const { return lastPreviewContext_; }
    std::function<void(WidgetContext)> onPreviewRefresh;
    // The quiet time before an event is applied (tests shorten it).
    void setEventDelay(int ms) { eventTimer_.setInterval(ms); }
    bool hasPendingEvent() const { return pending_.has_value(); }

    std::optional<WidgetContext> context(QPointF p) const { return editor::contextAt(p, panelBuilderFrame_); }
    std::optional<std::tuple<QUuid, QRectF, WidgetContext>> widgetFrame(QPointF p) const;
    WidgetPtr widget(QPointF p) const;
    int insertionIndex(WidgetContext context, QPointF p) const;

    // A drag of a widget: one the working copy does not hold is added. False (and the drag reset) without a widget.
    bool beginDrag(const WidgetPtr& widget);
    Operation draggingUpdated(QPointF location);
    // The drag entered or left the canvas (a release the canvas refuses also ends with a leave).
    void draggingEntered();
    void draggingExited();
    // The pointer of the drag moved, told by the drag's source once the drop targets had the move: outside the
    // canvas, a widget of the working copy is marked for removal.
    void draggingSourceMoved();
    bool dragIsInside() const { return dragIsInside_; }
    // The end of a drag: outside the canvas while removing, and not cancelled, deletes the widget.
    void endDrag(bool cancelled);
    void resetDrag();

    // Applies at once (the event stream does this after its wait).
    void apply(const Event& event);
    void applyPending();
    // Drops the change still waiting for its quiet time (the working copy is about to be discarded).
    void discardPending();
    void deleteDraggedWidget();
    void selectWidget(QPointF p);
    void hover(QPointF p);

private:
    void send(Event event);
    std::vector<QUuid> ids(WidgetContext context) const;
    void setCursor(Cursor c) { cursor_ = c; }

    PanelPtr panel_;
    WidgetInteractionState interaction_;
    WidgetSelectionState selection_;
    QRectF panelBuilderFrame_;
    editor::FrameList panelFrames_;
    editor::FrameList statusFrames_;
    std::optional<QPointF> lastLocation_;
    DragState dragState_ = DragState::none;
    bool isAdding_ = false;
    bool dragIsInside_ = false;
    Cursor cursor_ = Cursor::arrow;
    std::optional<WidgetContext> lastPreviewContext_;
    std::optional<Event> lastSent_;
    std::optional<Event> pending_;
    QTimer eventTimer_;
    tolvane::Cancellable panelObserver_;
};

// ---- the widget library ----

enum class WidgetLibraryGroup { cpu, memory, gpu, storage, network, sensors, power, utility };
enum class WidgetLibraryItem {
    cpuUsage, cpuCores, processCPUUsage, ramUsage, storageUsage, processRAMUsage, gpuUsage, batteryUsage, uptime,
    processEnergyUsage, temperatureSensor, fanSensor, shortcut, networkService, networkInterface
};

namespace widgetLibrary {
std::vector<WidgetLibraryGroup> groups();
QString title(WidgetLibraryGroup g);
QString symbol(WidgetLibraryGroup g);
// The power group leaves out the battery on a machine without one.
std::vector<WidgetLibraryItem> items(WidgetLibraryGroup g, bool portable);
QString title(WidgetLibraryItem i);
WidgetKind kind(WidgetLibraryItem i);
// A brand-new widget (new id) for the item.
WidgetPtr makeWidget(WidgetLibraryItem i);
} // namespace widgetLibrary

class WidgetLibraryCoordinator : public ObservableObject {
public:
    std::vector<std::pair<WidgetLibraryItem, QRectF>> itemFrames;
    std::optional<WidgetLibraryItem> item(QPointF p) const;
    WidgetPtr widget(QPointF p) const;
    void hover(QPointF p);
    std::optional<WidgetLibraryItem> hoveredItem() const { return hoveredItem_; }
    QPointF hoverPoint() const { return hoverPoint_; }

private:
    std::optional<WidgetLibraryItem> hoveredItem_;
    QPointF hoverPoint_;
};

} // namespace mavrel
