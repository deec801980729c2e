#pragma once
// Route-driven sheets: the first route of a queue is shown as a window-modal sheet over a host widget's window.
// When the user (or the sheet's own content) closes the sheet, the queue moves on by one. A sheet the kit ends
// itself (a route removed, the queue cleared, a completion that dequeued) never moves the queue again, so a route
// queued meanwhile is shown, not lost.
#include "mavrel/kit/NavigationRouter.h"
#include "mavrel/kit/Navigator.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace mavrel::kit {

// Announces every sheet that ends on its window (the window, then the sheet). Each window owns its own, so a
// sheet's end reaches only what watches that window.
class SheetCenter : public QObject {
    Q_OBJECT
public:
    // The centre of `window`, made as its child on first use; null without a window.
    static SheetCenter* of(QWidget* window);
Q_SIGNALS:
    void didEndSheet(QWidget* window, QDialog* sheet);

private:
    explicit SheetCenter(QWidget* window) : QObject(window) {}
};

// A window-modal dialog on `window` holding `content`; it announces its end through the window's SheetCenter.
// It stands on its window as keepSheetOnWindow places it.
QDialog* makeSheetDialog(QWidget* window, QWidget* content);
// Where a sheet's frame stands on its window: centred on the window's contents (global coordinates), its top
// never above them, so the window's title bar stays free, and on the window's screen (its free part) where that
// leaves room.
QPoint sheetOrigin(const QRect& contents, QSize sheet, const QRect& screen);
// Places `sheet` on `window` by sheetOrigin when it shows, and again whenever the window moves or changes size while
// the sheet is up (a window manager may place the window only after the sheet has shown).
void keepSheetOnWindow(QDialog* sheet, QWidget* window);
// The sheets shown on a window now.
QList<QDialog*> attachedSheets(const QWidget* window);
// Whether a widget sits in a window that exists on the screen (created), which sheets need.
bool hasWindow(const QWidget* widget);

class SheetController : public QObject {
    Q_OBJECT
public:
    SheetController(QWidget* host, QueueNavigator& navigator, NavigationRouter& router,
                    tolvane::Scheduler& scheduler = tolvane::mainScheduler());
    ~SheetController() override;

    QDialog* presentedSheet() const { return presentedVC_; }
    std::optional<Route> pendingRoute() const { return pendingRoute_; }

    static constexpr int fallbackWidth = 400;
    static constexpr int fallbackHeight = 300;
    // The sheet's size: the content's fitting size when both sides are positive, else 400 by 300.
    static QSize preferredContentSize(QSize fitting);

private:
    void handleRouteChange(const std::optional<Route>& route);
    void present(const Route& route);
    void dismissCurrentSheet();
    void handleSheetDismissal(QDialog* ended);
    void tryPresentPendingRoute();
    void observeHostWindowChanges();
    void windowMaybeChanged();
    void followSheetEnds(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> host_;
    QueueNavigator& navigator_;
    NavigationRouter& router_;
    tolvane::Scheduler& scheduler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    tolvane::CancellableBag cancellables_;
    QPointer<QDialog> presentedVC_;
    std::optional<Route> pendingRoute_;
    QPointer<QWidget> watchedWindow_;
    QMetaObject::Connection sheetEnds_;
    bool lastHadWindow_ = false;
};

class SheetCoordinator {
public:
    using Configure = std::function<void(NavigationRouter&)>;
    SheetCoordinator(QWidget* host, RouteList initialRoutes = {}, Configure configure = {},
                     tolvane::Scheduler& scheduler = tolvane::mainScheduler());

    QueueNavigator& navigator() { return *navigator_; }
    NavigationRouter& router() { return *router_; }
    SheetController& controller() { return *controller_; }

    void enqueue(const Route& route) { navigator_->enqueue(route); }
    void dequeue() { navigator_->dequeue(); }
    void remove(const Route& route) { navigator_->remove(route); }
    void clear() { navigator_->clear(); }

private:
    std::unique_ptr<NavigationRouter> router_;
    std::unique_ptr<QueueNavigator> navigator_;
    std::unique_ptr<SheetController> controller_;
};

} // namespace mavrel::kit
