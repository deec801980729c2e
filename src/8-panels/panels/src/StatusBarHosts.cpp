// The panel window and the three status-bar hosts the controller shows its items in: the strip window, the
// system tray and the recording host of tests.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/StripDock.h"
#include "mavrel/support/ViewScheme.h"

#include "PanelWindowX11.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace mavrel {

// ---- panel window ----

PanelWindow::PanelWindow(bool isDetail) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), isDetail_(isDetail)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Not sized by its layout: a size set alone goes out with the position Qt last heard of, which a reparenting
    // window manager reports at its frame's corner for a moment after mapping.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void PanelWindow::setFrame(const QRect& frame)
{
    // Limits wide enough for the old size and the new first, so that neither change resizes it on its own.
    setMinimumSize(frame.size().boundedTo(minimumSize()));
    setMaximumSize(frame.size().expandedTo(maximumSize()));
    if (geometry() != frame)
        setGeometry(frame);
    setFixedSize(frame.size());
}

void PanelWindow::present()
{
    if (!isVisible()) {
        followDesktop();
        preparePanelWindowMap(this);
        // Made by now on X11: the blur goes on the window before it maps.
        applyLook();
    }
    show();
    raise();
}

void PanelWindow::closeEvent(QCloseEvent* event)
{
    // A spontaneous close is the window manager's (its close key or menu); closing all windows as the application
    // quits is not refused.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool PanelWindow::event(QEvent* e)
{
    // The desktop's own options changed: the content's material takes them with what the desktop offers.
    if (e->type() == environmentChangeEvent())
        applyLook();
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest && contentResized && contentSize() != size())
        contentResized();
    return handled;
}

// ---- strip host ----

namespace {
QString screenName(const QWidget* w)
{
    return w && w->screen() ? w->screen()->name() : QString();
}
} // namespace

StripStatusBarHost::StripStatusBarHost(std::shared_ptr<WidgetDataProvider> data, std::shared_ptr<PanelStyle> style,
                                       std::shared_ptr<WidgetViewFactory> views)
    : data_(std::move(data)), style_(std::move(style)), views_(std::move(views))
{
    // It never takes the keyboard, also when clicked: a click on an item leaves it with the panel or where it was.
    strip_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    strip_->setAttribute(Qt::WA_ShowWithoutActivating);
    strip_->setWindowTitle(QStringLiteral("Mavrel Monitor"));
    strip_->installEventFilter(this);
}

StripStatusBarHost::~StripStatusBarHost() { delete strip_.data(); }

void StripStatusBarHost::addItem(const PanelPtr& panel)
{
    auto* view = new StatusItemView(panel, data_, style_, views_, strip_);
    view->installEventFilter(this);
    view->show();
    items_.emplace_back(panel->id(), view);
    relayout();
}

void StripStatusBarHost::removeItem(const QUuid& id)
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->first == id) {
            delete it->second.data();
            items_.erase(it);
            break;
        }
    relayout();
}

void StripStatusBarHost::updateItem(const PanelPtr& panel)
{
    for (auto& [id, view] : items_)
        if (id == panel->id() && view)
            view->setPanel(panel);
    relayout();
}

std::vector<QUuid> StripStatusBarHost::items() const
{
    std::vector<QUuid> ids;
    for (const auto& [id, v] : items_)
        ids.push_back(id);
    return ids;
}

std::optional<QRectF> StripStatusBarHost::itemGeometry(const QUuid& id) const
{
    for (const auto& [itemId, view] : items_)
        if (itemId == id && view)
            return QRectF(view->mapToGlobal(QPoint(0, 0)), QSizeF(view->size()));
    return std::nullopt;
}

bool StripStatusBarHost::holdsWindow(const QWindow* window) const { return strip_ && window && strip_->windowHandle() == window; }

void StripStatusBarHost::setItemHighlighted(const QUuid& id, bool highlighted)
{
    const std::optional<QUuid> now = highlighted ? std::optional(id) : highlighted_ == id ? std::nullopt : highlighted_;
    if (now == highlighted_)
        return;
    for (const auto& [itemId, view] : items_)
        if (view && (itemId == now || itemId == highlighted_))
            view->update();
    highlighted_ = now;
}

void StripStatusBarHost::setLeading(QWidget* widget)
{
    leading_ = widget;
    if (widget) {
        widget->setParent(strip_);
        widget->show();
    }
    relayout();
}

void StripStatusBarHost::relayout()
{
    if (!strip_)
        return;
    int x = 4;
    if (leading_) {
        leading_->adjustSize();
        leading_->setGeometry(x, 2, leading_->width(), 20);
        x += leading_->width() + 2;
    }
    for (auto& [id, view] : items_) {
        if (!view)
            continue;
        view->move(x, 2);
        x += view->width();
    }
    // Every change of a top-level window's size or place is a trip to the display server: only real changes go.
    const QSize size(std::max(x + 4, 24), 24);
    if (strip_->size() != size || strip_->minimumSize() != size || strip_->maximumSize() != size)
        strip_->setFixedSize(size);
    // Along the top of the primary screen, at its right end, like a menu bar's items.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect vis = s->availableGeometry();
        const QPoint place(vis.right() - size.width() - 8, stripTop(vis, keptBand_));
        if (strip_->pos() != place)
            strip_->move(place);
    }
    const bool shown = !items_.empty() || leading_;
    // Its band is kept from maximised windows; said again only when the strip moved or changed its width.
    if (shown && keptBand_ != strip_->geometry())
        keptBand_ = applyStripDock(strip_) ? std::optional(strip_->geometry()) : std::nullopt;
    if (strip_->isVisible() != shown)
        strip_->setVisible(shown);
    notePlaces();
}

void StripStatusBarHost::notePlaces()
{
    // An item that moved or changed its width has the open panel placed again under it.
    std::vector<QRect> placed;
    for (const auto& [id, view] : items_)
        placed.push_back(view ? QRect(view->mapToGlobal(QPoint(0, 0)), view->size()) : QRect());
    if (placed != placed_) {
        placed_ = std::move(placed);
        if (itemsMoved)
            itemsMoved();
    }
}

void StripStatusBarHost::scheduleRelayout()
{
    // Items resize one after another as a beat's readings arrive; the strip follows once, after all of them.
    if (relayoutPending_)
        return;
    relayoutPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] {
            relayoutPending_ = false;
            relayout();
        },
        Qt::QueuedConnection);
}

bool StripStatusBarHost::eventFilter(QObject* watched, QEvent* event)
{
    // The strip put elsewhere by the window manager moves its items with it.
    if (watched == strip_) {
        if (event->type() == QEvent::Move)
            notePlaces();
        return false;
    }
    if (event->type() == QEvent::Resize) {
        scheduleRelayout();
        return false;
    }
    // The item's background, behind its widgets, while its panel is open.
    if (event->type() == QEvent::Paint && highlighted_) {
        for (const auto& [id, view] : items_)
            if (view == watched && id == *highlighted_) {
                QPainter p(view);
                p.setRenderHint(QPainter::Antialiasing);
                QColor fill = view->palette().color(QPalette::WindowText);
                fill.setAlphaF(0.2f);
                QPainterPath path;
                path.addRoundedRect(QRectF(view->rect()).adjusted(0, 1, 0, -1), 4, 4);
                p.fillPath(path, fill);
            }
        return false;
    }
    // The second press of a double click comes as a double click: a click like any other.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (const auto& [id, view] : items_)
            if (view == watched && onClick) {
                const bool command = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier;
                onClick(id, command, screenName(strip_));
                return true;
            }
    }
    return QObject::eventFilter(watched, event);
}

// ---- tray host ----

struct TrayStatusBarHost::Item {
    QUuid id;
    std::unique_ptr<QSystemTrayIcon> icon;
};

TrayStatusBarHost::TrayStatusBarHost(std::shared_ptr<WidgetDataProvider>, std::shared_ptr<PanelStyle>) {}

void TrayStatusBarHost::setContextMenu(QMenu* menu)
{
    menu_ = menu;
    for (auto& i : items_)
        i->icon->setContextMenu(menu);
}

void TrayStatusBarHost::refresh()
{
    if (imagesNeeded)
        imagesNeeded();
}

TrayStatusBarHost::~TrayStatusBarHost() = default;

void TrayStatusBarHost::addItem(const PanelPtr& panel)
{
    auto item = std::make_unique<Item>();
    item->id = panel->id();
    item->icon = std::make_unique<QSystemTrayIcon>();
    item->icon->setToolTip(panel->name());
    const QUuid id = panel->id();
    QObject::connect(item->icon.get(), &QSystemTrayIcon::activated, this, [this, id](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && onClick)
            onClick(id, QGuiApplication::keyboardModifiers() & Qt::ControlModifier, std::nullopt);
    });
    if (menu_)
        item->icon->setContextMenu(menu_);
    // Shown with its first image.
    items_.push_back(std::move(item));
}

void TrayStatusBarHost::removeItem(const QUuid& id)
{
    std::erase_if(items_, [&](const std::unique_ptr<Item>& i) { return i->id == id; });
}

void TrayStatusBarHost::updateItem(const PanelPtr& panel)
{
    for (auto& i : items_)
        if (i->id == panel->id())
            i->icon->setToolTip(panel->name());
}

void TrayStatusBarHost::setItemImage(const QUuid& id, const QImage& image)
{
    for (auto& i : items_)
        if (i->id == id) {
            i->icon->setIcon(QIcon(QPixmap::fromImage(image)));
            ++iconUpdates_;
            if (!i->icon->isVisible())
                i->icon->show();
        }
}

std::vector<QUuid> TrayStatusBarHost::items() const
{
    std::vector<QUuid> ids;
    for (const auto& i : items_)
        ids.push_back(i->id);
    return ids;
}

std::optional<QRectF> TrayStatusBarHost::itemGeometry(const QUuid& id) const
{
    for (const auto& i : items_)
        if (i->id == id && !i->icon->geometry().isEmpty())
            return QRectF(i->icon->geometry());
    return std::nullopt;
}

// ---- fake host ----

void FakeStatusBarHost::addItem(const PanelPtr& panel)
{
    shown.emplace_back(panel->id(), panel);
    operations.push_back("add " + panel->name());
}

void FakeStatusBarHost::removeItem(const QUuid& id)
{
    std::erase_if(shown, [&](const auto& e) { return e.first == id; });
    operations.push_back("remove " + id.toString());
}

void FakeStatusBarHost::updateItem(const PanelPtr& panel)
{
    for (auto& e : shown)
        if (e.first == panel->id())
            e.second = panel;
    operations.push_back("update " + panel->name());
}

void FakeStatusBarHost::setItemImage(const QUuid& id, const QImage& image) { images.emplace_back(id, image); }

bool FakeStatusBarHost::holdsWindow(const QWindow* window) const
{
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

void FakeStatusBarHost::setItemHighlighted(const QUuid& id, bool on)
{
    if (on)
        highlighted.insert(id);
    else
        highlighted.erase(id);
}

std::vector<QUuid> FakeStatusBarHost::items() const
{
    std::vector<QUuid> ids;
    for (const auto& e : shown)
        ids.push_back(e.first);
    return ids;
}

std::optional<QRectF> FakeStatusBarHost::itemGeometry(const QUuid& id) const
{
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].first == id)
            return QRectF(1000 + 60 * double(i), 0, 50, 24);
    return std::nullopt;
}

} // namespace mavrel
