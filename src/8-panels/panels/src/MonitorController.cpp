#include "mavrel/monitor/panels/MonitorController.h"

#include "tolvane/Log.h"

#include "ActiveWindowWatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QWindow>

namespace mavrel {

namespace {
// On the application: every key typed in the panel goes no further, not to a shortcut either; Ctrl+W closes it.
// The detail window's keys, and every other window's, pass.
class PanelKeys : public QObject {
public:
    PanelKeys(QPointer<QWidget> panel, std::function<void()> close) : panel_(std::move(panel)), close_(std::move(close)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !panel_ || widget->window() != panel_)
            return false;
        // Taken as the panel's own key, it comes back as a key press instead of starting a shortcut.
        event->accept();
        if (type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_W)
                close_();
        }
        return true;
    }

private:
    QPointer<QWidget> panel_;
    std::function<void()> close_;
};

// On the application: a press in a panel window, told with that window, before any of its widgets takes it.
class PanelPresses : public QObject {
public:
    PanelPresses(std::vector<QPointer<QWidget>> panels, std::function<void(QWidget*)> pressed)
        : panels_(std::move(panels)), pressed_(std::move(pressed))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !event->spontaneous() || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        for (const auto& panel : panels_)
            if (panel && window == panel)
                pressed_(window);
        return false;
    }

private:
    std::vector<QPointer<QWidget>> panels_;
    std::function<void(QWidget*)> pressed_;
};

// Tells the panel windows' showing, hiding, moving and resizing, however caused.
class PanelWindowEvents : public QObject {
public:
    explicit PanelWindowEvents(std::function<void(QObject* window, QEvent::Type)> told) : told_(std::move(told)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: told_(watched, event->type()); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject*, QEvent::Type)> told_;
};

std::vector<QRectF> visibleScreens()
{
    std::vector<QRectF> out;
    for (QScreen* s : QGuiApplication::screens())
        out.emplace_back(s->availableGeometry());
    return out;
}
} // namespace

MonitorController::MonitorController(MonitorSettingsStore& store, StatusBarHost& host, std::shared_ptr<WidgetDataProvider> data,
                                     std::shared_ptr<WidgetViewFactory> views, tolvane::Scheduler& scheduler)
    : host_(host), data_(std::move(data)), views_(views ? std::move(views) : makePlaceholderViewFactory())
{
    auto current = monitorKeys::readModel(store);
    panelModel_ = std::make_shared<PanelViewModel>(nullptr, current->panelStyle(), data_, views_);
    detailModel_ = std::make_shared<PanelViewModel>(nullptr, current->panelStyle(), data_, views_);
    main_ = new PanelWindow(false);
    detail_ = new PanelWindow(true);

    setUpHover(scheduler);
    setUpPanelViews();

    std::weak_ptr<bool> alive = alive_;
    keyFilter_ = std::make_unique<PanelKeys>(main_.data(), [this] { hidePanel(); });
    qApp->installEventFilter(keyFilter_.get());
    // A click in a panel window keeps the keyboard there: a window manager may give it elsewhere on the click (to the
    // application's main window, where Ctrl+W would close that, or to a window of its own).
    pressFilter_ = std::make_unique<PanelPresses>(std::vector<QPointer<QWidget>>{main_.data(), detail_.data()}, [this](QWidget* window) {
        if (keyboardWindow() != window->windowHandle())
            window->activateWindow();
    });
    qApp->installEventFilter(pressFilter_.get());
    // Whenever either window changes size, both are placed again (once, on the next turn). A window manager can
    // also report the main window elsewhere, or move it: it goes back, a few times for each showing, so a window
    // manager that keeps it elsewhere is not fought for ever.
    shownFilter_ = std::make_unique<PanelWindowEvents>([this, alive](QObject* window, QEvent::Type type) {
        if (alive.expired())
            return;
        if (type == QEvent::Show || type == QEvent::Hide) {
            if (window == main_ && onPanelShown)
                onPanelShown(type == QEvent::Show);
            return;
        }
        if (placeQueued_ || !isPanelVisible())
            return;
        if (type == QEvent::Move && (window != main_ || main_->pos() == mainFrame_.topLeft() || ++movedBack_ > 3))
            return;
        placeQueued_ = true;
        QMetaObject::invokeMethod(main_, [this, alive] {
            if (alive.expired())
                return;
            placeQueued_ = false;
            if (isPanelVisible())
                updatePanelPosition();
        }, Qt::QueuedConnection);
    });
    main_->installEventFilter(shownFilter_.get());
    detail_->installEventFilter(shownFilter_.get());
    // A window whose content changed size is sized and placed again in one change.
    for (PanelWindow* w : {main_.data(), detail_.data()})
        w->contentResized = [this, alive] {
            if (!alive.expired() && isPanelVisible())
                updatePanelPosition();
        };
    // A minimise of either window closes the panel, as a transient panel goes when put away: its windows unmapped
    // and withdrawn, its item opens it again with one click.
    for (PanelWindow* w : {main_.data(), detail_.data()})
        w->minimized = [this, alive] {
            if (!alive.expired())
                closeAllPanels();
        };

    if (host_.drawsImages())
        setUpStatusImages();
    watchActivation();

    host_.onClick = [this](const QUuid& id, bool command, std::optional<QString> screen) { handleClick(id, command, std::move(screen)); };

    using Pair = std::tuple<std::shared_ptr<MonitorSettings>, bool>;
    cancellables_.push_back(tolvane::combineLatest(monitorKeys::modelPublisher(store), monitorKeys::enablePublisher(store)).sink([this, alive](const Pair& pair) {
        if (alive.expired())
            return;
        updateModel(std::get<0>(pair), std::get<1>(pair));
        if (onModel)
            onModel(*std::get<0>(pair), std::get<1>(pair));
    }));
    // The item moved or changed its width with its readings: the open panel goes under it again.
    host_.itemsMoved = [this, alive] {
        if (!alive.expired() && isPanelVisible())
            updatePanelPosition();
    };
}

void MonitorController::setUpHover(tolvane::Scheduler& scheduler)
{
    DetailHover::Effects effects;
    effects.highlight = [this](std::optional<QUuid> id, bool animateIn) {
        panelModel_->setHoveredId(id, animateIn ? HighlightAnimation::easeOut : HighlightAnimation::easeIn);
    };
    effects.showDetail = [this](const PanelPtr& panel) {
        if (!detailModel_->panel() || detailModel_->panel()->id() != panel->id())
            detailModel_->setPanel(panel);
        // Measured with its new panel and placed before it shows.
        detailView_->followModelNow();
        updatePanelPosition();
        if (detail_ && isPanelVisible()) {
            detail_->present();
            // The opened detail takes the keyboard: its keys are its own, Ctrl+W included.
            if (keyboardWindow() != detail_->windowHandle())
                detail_->activateWindow();
        }
    };
    effects.hideDetail = [this] {
        if (!detail_)
            return;
        const bool hadKeyboard = detail_->isVisible() && keyboardWindow() == detail_->windowHandle();
        detail_->hide();
        if (hadKeyboard && isPanelVisible())
            main_->activateWindow();
    };
    hover_ = std::make_unique<DetailHover>(std::move(effects), scheduler);
}

void MonitorController::setUpPanelViews()
{
    auto* mainView = new PanelView(
        panelModel_,
        [this](bool inside, std::optional<QPointF> point) {
            if (point)
                hover_->hover(*point);
            else if (!inside)
                hover_->hoverEnded();
        },
        [this](const std::map<QUuid, QRectF>& frames) {
            hover_->setWidgetFrames(frames);
            updatePanelPosition();
        });
    main_->layout()->addWidget(mainView);
    mainView_ = mainView;
    auto* detailView = new PanelView(detailModel_, [this](bool inside, std::optional<QPointF>) {
        if (inside)
            hover_->detailEntered();
    });
    detail_->layout()->addWidget(detailView);
    detailView_ = detailView;
}

QWindow* MonitorController::keyboardWindow() const
{
    // Qt learns of a focus going out late, waiting for another to come in: the display server knows now.
    if (!activeWindow_)
        return QGuiApplication::focusWindow();
    if (const std::uint32_t id = activeWindow_->keyboardOwner())
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && w->winId() == id)
                return w;
    return nullptr;
}

ActiveWindowOwner MonitorController::ownerOf(const QWindow* window) const
{
    if (!window)
        return ActiveWindowOwner::none;
    if ((main_ && window == main_->windowHandle()) || (detail_ && window == detail_->windowHandle()) || host_.holdsWindow(window))
        return ActiveWindowOwner::panel;
    return ActiveWindowOwner::application;
}

void MonitorController::watchActivation()
{
    std::weak_ptr<bool> alive = alive_;
    // As the workspace reports an activation, the panel closes on the next turn of the event loop.
    const auto activated = [this, alive](ActiveWindowOwner before, ActiveWindowOwner after) {
        if (alive.expired() || !isPanelVisible() || !activationClosesPanel(before, after))
            return;
        QMetaObject::invokeMethod(main_, [this, alive] {
            if (!alive.expired())
                closeAllPanels();
        }, Qt::QueuedConnection);
    };
    // The window manager knows which application is active, also when it was never this one: where it leaves the
    // keyboard with another application as the panel opens, the application's own state would not change when
    // the user goes from that application to a third.
    activeWindow_ = ActiveWindowWatch::onX11(
        [this](std::uint32_t id) {
            if (!id)
                return ActiveWindowOwner::none;
            for (QWindow* w : QGuiApplication::allWindows())
                if (w->handle() && w->winId() == id)
                    return ownerOf(w);
            return ActiveWindowOwner::otherApplication;
        },
        activated);
    if (activeWindow_)
        return;
    // Elsewhere the application's own state tells: inactive is another application's turn.
    activeOwner_ = QGuiApplication::applicationState() == Qt::ApplicationActive ? ownerOf(QGuiApplication::focusWindow())
                                                                                 : ActiveWindowOwner::otherApplication;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, main_, [this, activated](Qt::ApplicationState state) {
        const ActiveWindowOwner before = activeOwner_;
        activeOwner_ = state == Qt::ApplicationActive ? ownerOf(QGuiApplication::focusWindow()) : ActiveWindowOwner::otherApplication;
        if (activeOwner_ != before)
            activated(before, activeOwner_);
    });
}

void MonitorController::setUpStatusImages()
{
    std::weak_ptr<bool> alive = alive_;
    images_ = std::make_unique<StatusImageUpdater>(
        [this](const PanelPtr& panel) {
            StatusImageUpdater::Inputs in;
            in.scheme = mavrel::colorScheme(QGuiApplication::palette());
            in.appearance = panelModel_->style()->appearance();
            in.scale = QGuiApplication::primaryScreen() ? std::max<qreal>(1, QGuiApplication::primaryScreen()->devicePixelRatio()) : 1;
            for (const auto& w : panel->widgetStore()->statusWidgets()->items())
                in.content += views_->displayKey(w, WidgetContext::status, data_.get(), in.scheme) + QLatin1Char('\n');
            return in;
        },
        [this](const PanelPtr& panel, const StatusImageUpdater::Inputs& in) {
            return StatusItemView::renderImage(panel, data_, panelModel_->style(), views_, in.scheme, in.scale);
        },
        [this](const QUuid& id, const QImage& image) { host_.setItemImage(id, image); });
    host_.imagesNeeded = [this, alive] {
        if (!alive.expired())
            refreshStatusImages();
    };
    // A replaced table means new entries to follow.
    if (data_)
        tableWatch_ = data_->objectWillChange().sink([this, alive](const tolvane::Unit&) {
            if (alive.expired())
                return;
            entriesStale_ = true;
            queueStatusImages();
        });
}

MonitorController::~MonitorController()
{
    alive_.reset();
    activeWindow_.reset();
    host_.onClick = nullptr;
    host_.itemsMoved = nullptr;
    host_.imagesNeeded = nullptr;
    cancellables_.clear();
    entryWatch_.clear();
    tableWatch_.cancel();
    delete main_.data();
    delete detail_.data();
}

void MonitorController::updateModel(const std::shared_ptr<MonitorSettings>& m, bool enabled)
{
    logInfo(QStringLiteral("Monitor model update..."));
    panelModel_->setStyle(m->panelStyle());
    detailModel_->setStyle(m->panelStyle());
    for (PanelWindow* w : {main_.data(), detail_.data()})
        w->setCornerRadius(panelShape::panelCornerRadius(m->panelStyle()->shape()));
    hover_->setModel(m);
    if (!enabled) {
        for (const auto& id : host_.items())
            host_.removeItem(id);
        model_ = m;
        logInfo(QStringLiteral("Monitor disabled. Cleared all status items."));
        return;
    }
    const auto existing = host_.items();
    const StatusItemPlan plan = planStatusItems(*m->panelStore(), std::set<QUuid>(existing.begin(), existing.end()));
    for (const auto& id : plan.drop)
        if (std::find(existing.begin(), existing.end(), id) != existing.end())
            host_.removeItem(id);
    for (const auto& p : plan.add)
        host_.addItem(p);
    for (const auto& p : plan.update)
        host_.updateItem(p);
    if (model_)
        logInfo(QStringLiteral("Removed %1 items, added %2 items, updated %3 items.").arg(plan.droppedIds).arg(plan.addedIds).arg(plan.updatedIds));
    model_ = m;
    if (images_) {
        for (const auto& id : plan.drop)
            images_->forget(id);
        watchStatusEntries();
        refreshStatusImages();
    }
}

void MonitorController::watchStatusEntries()
{
    entriesStale_ = false;
    entryWatch_.clear();
    if (!data_ || !model_)
        return;
    std::weak_ptr<bool> alive = alive_;
    const auto sink = [this, alive](const tolvane::Unit&) {
        if (!alive.expired())
            queueStatusImages();
    };
    for (const auto& id : host_.items())
        if (const PanelPtr panel = model_->panelStore()->panel(id))
            for (const auto& w : panel->widgetStore()->statusWidgets()->items())
                if (const auto entries = data_->dataItems(w->statistics()))
                    for (const auto& e : *entries)
                        entryWatch_.push_back(e->objectWillChange().sink(sink));
}

// Entries announce before they change and a beat changes many: draw once, after the beat.
void MonitorController::queueStatusImages()
{
    if (imagesQueued_ || !main_)
        return;
    imagesQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        main_.data(),
        [this, alive] {
            if (alive.expired())
                return;
            imagesQueued_ = false;
            if (entriesStale_)
                watchStatusEntries();
            refreshStatusImages();
        },
        Qt::QueuedConnection);
}

void MonitorController::refreshStatusImages()
{
    if (!images_ || !model_)
        return;
    for (const auto& id : host_.items())
        if (const PanelPtr panel = model_->panelStore()->panel(id))
            images_->refresh(panel);
}

bool MonitorController::isPanelVisible() const { return main_ && main_->isVisible(); }

void MonitorController::showPanel(const QUuid& panelId)
{
    if (!model_ || !host_.itemGeometry(panelId))
        return;
    const PanelPtr panel = model_->panelStore()->panel(panelId);
    if (!panel)
        return;
    panelModel_->setPanel(panel);
    activeItem_ = panelId;
    host_.setItemHighlighted(panelId, true);
    hover_->reset();
    // Measured with its panel and placed before it is shown, so the window manager maps it there, at that size.
    movedBack_ = 0;
    mainView_->followModelNow();
    updatePanelPosition();
    main_->present();
    // It takes the keyboard, asked for rather than given on mapping: Ctrl+W reaches it, and going back to the
    // application that was active is an activation like any other.
    main_->activateWindow();
}

void MonitorController::updatePanelPosition()
{
    if (!main_ || !activeItem_)
        return;
    // Each window at its content's size; the detail beside where the main window was put, not where Qt last heard
    // it was (a window manager reports it elsewhere for a moment as it maps it).
    if (const auto anchor = host_.itemGeometry(*activeItem_)) {
        const QSize size = main_->contentSize();
        mainFrame_ = QRect(panelOrigin(*anchor, QSizeF(size), visibleScreens()).toPoint(), size);
        main_->setFrame(mainFrame_);
    }
    if (hover_->state() == DetailHover::State::showing && hover_->stateWidget() && detail_ && mainView_) {
        const auto& frames = mainView_->widgetFrames();
        const auto it = frames.find(*hover_->stateWidget());
        if (it == frames.end())
            return;
        const double inset = model_ ? model_->panelStyle()->padding().top() : 0;
        const QRect main = mainFrame_.isValid() ? mainFrame_ : main_->geometry();
        std::optional<QRectF> screen;
        if (QScreen* s = QGuiApplication::screenAt(main.center()))
            screen = QRectF(s->geometry());
        const QSize size = detail_->contentSize();
        detail_->setFrame(QRect(detailOrigin(QRectF(main), QSizeF(size), it->second, inset, screen).toPoint(), size));
    }
}

void MonitorController::hidePanel()
{
    if (activeItem_)
        host_.setItemHighlighted(*activeItem_, false);
    activeItem_.reset();
    if (!isPanelVisible())
        return;
    // Closed with the keyboard in it (Ctrl+W, a click on its item), not by another window's activation: the keyboard
    // goes back to the window the user was in, not to the strip or nowhere.
    const bool returnKeyboard = activeWindow_ && ownerOf(keyboardWindow()) == ActiveWindowOwner::panel;
    detail_->hide();
    main_->hide();
    if (returnKeyboard)
        activeWindow_->activate(activeWindow_->lastOutside());
    hover_->reset();
    detailModel_->setPanel(nullptr);
    panelModel_->setHoveredId(std::nullopt);
    panelModel_->setPanel(nullptr);
}

void MonitorController::closeAllPanels() { hidePanel(); }

void MonitorController::handleClick(const QUuid& id, bool command, std::optional<QString> screen)
{
    if (!model_ || !model_->panelStore()->panel(id))
        return;
    if (command)
        return;
    if (isPanelVisible()) {
        if (lastScreen_ && *lastScreen_ == screen)
            hidePanel();
        else
            updatePanelPosition();
    } else {
        showPanel(id);
    }
    lastScreen_ = screen;
}

} // namespace mavrel
