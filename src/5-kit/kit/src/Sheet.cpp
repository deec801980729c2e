#include "mavrel/kit/Sheet.h"

#include "tolvane/Log.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace mavrel::kit {

namespace {
constexpr const char* sheetProperty = "mavrelSheet";
constexpr const char* kitEndedProperty = "mavrelSheetEndedByKit";

QString describe(const std::optional<Route>& r)
{
    return r ? r->description() : QStringLiteral("none");
}
} // namespace

SheetCenter* SheetCenter::of(QWidget* window)
{
    if (!window)
        return nullptr;
    if (auto* center = window->findChild<SheetCenter*>(QString(), Qt::FindDirectChildrenOnly))
        return center;
    return new SheetCenter(window);
}

namespace {
// Places its sheet whenever the sheet shows or its window moves or changes size.
class SheetPlacer final : public QObject {
public:
    // A child of the sheet: it goes with the sheet, which is a widget for as long as this lives.
    SheetPlacer(QDialog* sheet, QWidget* window) : QObject(sheet), sheet_(sheet), window_(window), watchedWindow_(window)
    {
        sheet->installEventFilter(this);
        window->installEventFilter(this);
    }
    ~SheetPlacer() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }

    void place()
    {
        if (!window_ || !window_->isVisible())
            return;
        const QScreen* screen = window_->screen();
        const QRect free = screen ? screen->availableGeometry() : QRect();
        sheet_->move(sheetOrigin(window_->geometry(), sheet_->frameGeometry().size(), free));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Compared as objects, never cast: the sheet is watched while its destructor runs, when it is a QDialog no
        // more.
        const auto type = event->type();
        if (watched == sheet_) {
            if (type == QEvent::Show || type == QEvent::Resize)
                place();
        } else if (watched == watchedWindow_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && sheet_->isVisible()) {
            place();
        }
        return false;
    }

private:
    QWidget* const sheet_;
    QPointer<QWidget> window_;
    const QObject* const watchedWindow_;
};
} // namespace

QPoint sheetOrigin(const QRect& contents, QSize sheet, const QRect& screen)
{
    int x = contents.left() + (contents.width() - sheet.width()) / 2;
    int y = contents.top() + std::max(0, (contents.height() - sheet.height()) / 2);
    if (!screen.isEmpty()) {
        // On the window's screen where it fits; the title bar's side wins over the screen's bottom.
        x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - sheet.width()));
        y = std::max(std::min(y, screen.bottom() + 1 - sheet.height()), std::max(contents.top(), screen.top()));
    }
    return {x, y};
}

void keepSheetOnWindow(QDialog* sheet, QWidget* window)
{
    if (!sheet || !window)
        return;
    auto* placer = new SheetPlacer(sheet, window->window());
    placer->place();
}

QDialog* makeSheetDialog(QWidget* window, QWidget* content)
{
    auto* sheet = new QDialog(window, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setProperty(sheetProperty, true);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    keepSheetOnWindow(sheet, window);
    QPointer<QWidget> parentWindow(window);
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, parentWindow] {
        if (parentWindow)
            Q_EMIT SheetCenter::of(parentWindow)->didEndSheet(parentWindow.data(), sheet);
        sheet->deleteLater();
    });
    return sheet;
}

QList<QDialog*> attachedSheets(const QWidget* window)
{
    QList<QDialog*> out;
    if (!window)
        return out;
    for (auto* d : window->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->property(sheetProperty).toBool() && d->isVisible())
            out.push_back(d);
    return out;
}

bool hasWindow(const QWidget* widget)
{
    if (!widget)
        return false;
    const QWidget* w = widget->window();
    return w && w->windowHandle() != nullptr && w->testAttribute(Qt::WA_WState_Created);
}

QSize SheetController::preferredContentSize(QSize fitting)
{
    if (fitting.width() > 0 && fitting.height() > 0)
        return fitting;
    return {fallbackWidth, fallbackHeight};
}

SheetController::SheetController(QWidget* host, QueueNavigator& navigator, NavigationRouter& router, tolvane::Scheduler& scheduler)
    : host_(host), navigator_(navigator), router_(router), scheduler_(scheduler)
{
    registerLogEmoji(QStringLiteral("📃"));
    logDebug(QStringLiteral("Initialized"));
    observeHostWindowChanges();

    std::weak_ptr<bool> alive = alive_;
    navigator_.routesPublisher()
        .map([](const RouteList& l) { return l.empty() ? std::optional<Route>() : std::optional<Route>(l.front()); })
        .removeDuplicates()
        .sink([this, alive](const std::optional<Route>& first) {
            // Reacted to on a later turn: the store is not readable yet while it is announced.
            scheduler_.schedule(0, [this, alive, first] {
                if (alive.lock())
                    handleRouteChange(first);
            });
        })
        .store(cancellables_);
}

SheetController::~SheetController()
{
    *alive_ = false;
    alive_.reset();
}

void SheetController::observeHostWindowChanges()
{
    if (!host_)
        return;
    host_->installEventFilter(this);
    windowMaybeChanged();
}

void SheetController::followSheetEnds(QWidget* window)
{
    disconnect(sheetEnds_);
    if (!window)
        return;
    sheetEnds_ = connect(SheetCenter::of(window), &SheetCenter::didEndSheet, this, [this](QWidget* ended, QDialog* sheet) {
        if (!host_)
            return;
        const QWidget* hostWindow = hasWindow(host_) ? host_->window() : nullptr;
        if (ended != hostWindow)
            return;
        logDebug(QStringLiteral("Received didEndSheetNotification"));
        handleSheetDismissal(sheet);
    });
}

void SheetController::windowMaybeChanged()
{
    if (!host_)
        return;
    QWidget* window = host_->window();
    if (window != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window;
        if (window && window != host_)
            window->installEventFilter(this);
        followSheetEnds(window);
    }
    const bool has = hasWindow(host_);
    if (has == lastHadWindow_)
        return;
    lastHadWindow_ = has;
    if (has) {
        logDebug(QStringLiteral("Host window became non-nil, trying to present pending route"));
        tryPresentPendingRoute();
    }
}

bool SheetController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
        windowMaybeChanged();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SheetController::handleRouteChange(const std::optional<Route>& route)
{
    logDebug(QStringLiteral("Route changed: ") + describe(route));
    if (route)
        present(*route);
    else
        dismissCurrentSheet();
}

void SheetController::present(const Route& route)
{
    if (!host_) {
        logDebug(QStringLiteral("No host controller"));
        return;
    }
    if (!hasWindow(host_)) {
        logDebug(QStringLiteral("Host view has no window — deferring route ") + route.description());
        pendingRoute_ = route;
        return;
    }
    logDebug(QStringLiteral("Presenting sheet for route: ") + route.description());
    pendingRoute_.reset();
    dismissCurrentSheet();

    QWidget* content = router_.viewController(route);
    content->ensurePolished();
    if (content->layout())
        content->layout()->activate();
    const QSize size = preferredContentSize(content->sizeHint());
    logDebug(QStringLiteral("Preferred content size: (%1, %2)").arg(size.width()).arg(size.height()));

    QWidget* window = host_->window();
    if (!window->isVisible() || !window->isActiveWindow()) {
        logDebug(QStringLiteral("host.window is not key or visible — calling makeKeyAndOrderFront"));
        window->show();
        window->raise();
        window->activateWindow();
    }
    QDialog* sheet = makeSheetDialog(window, content);
    sheet->resize(size);
    sheet->open();
    logDebug(QStringLiteral("Sheet presentation triggered"));
    presentedVC_ = sheet;
}

void SheetController::dismissCurrentSheet()
{
    if (!host_ || !presentedVC_)
        return;
    logDebug(QStringLiteral("Dismissing current sheet"));
    QPointer<QDialog> sheet = presentedVC_;
    presentedVC_ = nullptr;
    // Ended by the kit: the end must not move the queue.
    sheet->setProperty(kitEndedProperty, true);
    sheet->reject();
}

void SheetController::handleSheetDismissal(QDialog* ended)
{
    const bool endedByKit = !ended || ended->property(kitEndedProperty).toBool();
    if (host_ && hasWindow(host_) && attachedSheets(host_->window()).isEmpty()) {
        if (endedByKit || ended != presentedVC_) {
            logDebug(QStringLiteral("Sheet ended by the kit — queue unchanged"));
            return;
        }
        logDebug(QStringLiteral("Sheet dismissed — dequeueing next"));
        presentedVC_ = nullptr;
        navigator_.dequeue();
        return;
    }
    logDebug(QStringLiteral("Sheet dismissal skipped — sheets still active"));
}

void SheetController::tryPresentPendingRoute()
{
    if (!pendingRoute_) {
        logDebug(QStringLiteral("No pending route to present"));
        return;
    }
    logDebug(QStringLiteral("Trying to present deferred route: ") + pendingRoute_->description());
    const Route route = *pendingRoute_;
    present(route);
}

SheetCoordinator::SheetCoordinator(QWidget* host, RouteList initialRoutes, Configure configure, tolvane::Scheduler& scheduler)
{
    router_ = std::make_unique<NavigationRouter>();
    navigator_ = std::make_unique<QueueNavigator>(std::move(initialRoutes));
    if (configure)
        configure(*router_);
    controller_ = std::make_unique<SheetController>(host, *navigator_, *router_, scheduler);
}

} // namespace mavrel::kit
