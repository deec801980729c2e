#pragma once
// The menu-bar runtime's decisions, kept apart from windows so they can be checked on their own: which status
// items to add, drop and refresh for a model, where panel windows go, and the hover state of the detail panel.
#include "mavrel/monitor/panels/MonitorSettings.h"

#include <QRectF>

class QImage;
class QWindow;

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace mavrel {

// ---- status items ----

// What one model update does to the status items that exist.
struct StatusItemPlan {
    std::set<QUuid> drop;    // removed, and every panel whose status widgets track nothing
    std::vector<PanelPtr> add;    // in panel-list order
    std::vector<PanelPtr> update; // in panel-list order; their items stay where they are
    size_t droppedIds = 0, addedIds = 0, updatedIds = 0; // the id-set sizes the log line reports
};

// Panels without status statistics get no item on the first update either, so no item appears and vanishes.
StatusItemPlan planStatusItems(const PanelStore& store, const std::set<QUuid>& existing);

// Where status items live: a tray, a strip window, or a test's fake.
class StatusBarHost {
public:
    virtual ~StatusBarHost() = default;
    virtual void addItem(const PanelPtr& panel) = 0;
    virtual void removeItem(const QUuid& id) = 0;
    // Shows the panel's new widgets in the item that exists for its id.
    virtual void updateItem(const PanelPtr& panel) = 0;
    virtual std::vector<QUuid> items() const = 0;
    // The item's rectangle in global y-down coordinates, when the host knows it.
    virtual std::optional<QRectF> itemGeometry(const QUuid& id) const = 0;
    // A host that shows each item as a picture (a tray icon) says so and is handed each item's image when it changes.
    virtual bool drawsImages() const { return false; }
    virtual void setItemImage(const QUuid& /*id*/, const QImage& /*image*/) {}
    // Whether the window is the host's own: a press there is an item's click, handled through `onClick`.
    virtual bool holdsWindow(const QWindow* /*window*/) const { return false; }
    // Marks the item whose panel is open; a host without a button of its own shows nothing.
    virtual void setItemHighlighted(const QUuid& /*id*/, bool /*highlighted*/) {}
    // Set by whoever feeds the images: brings them up to date now.
    std::function<void()> imagesNeeded;
    // Set by whoever places windows under the items: told when an item moved or changed its size.
    std::function<void()> itemsMoved;
    // Called with the panel id of a clicked item and whether Ctrl (the Command stand-in) was held.
    std::function<void(const QUuid& id, bool command, std::optional<QString> screen)> onClick;
};

// ---- placement (global y-down coordinates) ----

// A panel of `size` centred 6 points under `anchor`, kept on the visible area of the screen that holds the
// anchor's centre (the nearest screen when none does).
QPointF panelOrigin(const QRectF& anchor, QSizeF size, const std::vector<QRectF>& visibleScreens);

// The detail window beside the main one: right when there is room on the main window's screen, else left; its top
// lines up with the hovered widget (its top edge `topInset` above the widget's) and stays on the screen.
QPointF detailOrigin(const QRectF& mainFrame, QSizeF detailSize, const QRectF& widgetFrame, double topInset,
                     const std::optional<QRectF>& screen);

// ---- application activation ----

// Whose window the active one is: no window, another application's, the open panel's or a status item's (shown
// without activating, so they stand for no application), or another window of this application.
enum class ActiveWindowOwner { none, otherApplication, panel, application };

// Whether the active window changing from one window to another is the activation of an application, which closes
// the open panel: another application's window, or this application's own after another application's. The
// panel's and the status items' windows, and no window at all, activate nothing.
bool activationClosesPanel(ActiveWindowOwner before, ActiveWindowOwner after);

// ---- detail hover ----

// The detail panel's state machine, free of windows and threads: events in, effects out; its one delay runs on
// the scheduler it is given.
class DetailHover {
public:
    enum class State { notShowing, showing, dismissing };
    struct Effects {
        std::function<void(std::optional<QUuid> id, bool animateIn)> highlight;
        std::function<void(const PanelPtr& panel)> showDetail;
        std::function<void()> hideDetail;
    };
    // Widget origins from the main panel (id, top y); the answer for a widget's linked, switched-on panel.
    DetailHover(Effects effects, tolvane::Scheduler& scheduler);
    ~DetailHover();

    void setWidgetFrames(const std::map<QUuid, QRectF>& frames);
    const std::vector<std::pair<QUuid, double>>& sortedOrigins() const { return sorted_; }
    void setModel(std::shared_ptr<MonitorSettings> model) { model_ = std::move(model); }

    void hover(QPointF point);
    void hoverEnded();
    void detailEntered();
    // The panel closed.
    void reset();

    State state() const { return state_; }
    std::optional<QUuid> stateWidget() const { return stateWidget_; }
    std::optional<QUuid> lastHover() const { return lastHover_; }
    std::optional<QUuid> highlighted() const { return highlighted_; }

    static constexpr double dismissDelay = 0.01;

private:
    void showDetail(const QUuid& widget);
    void setHighlight(std::optional<QUuid> id, bool animateIn);

    Effects effects_;
    tolvane::Scheduler& scheduler_;
    std::shared_ptr<MonitorSettings> model_;
    std::map<QUuid, QRectF> frames_;
    std::vector<std::pair<QUuid, double>> sorted_;
    State state_ = State::notShowing;
    std::optional<QUuid> stateWidget_;
    std::optional<QUuid> lastHover_;
    std::optional<QUuid> highlighted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mavrel
