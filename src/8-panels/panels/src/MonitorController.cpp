#include "mavrel/monitor/panels/MonitorController.h"

#include "tolvane/Log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QWindow>

namespace mavrel {

namespace {
// Ctrl+W closes the panel; its showing and hiding, however caused, are told on.
class PanelWindowFilter : public QObject {
public:
    PanelWindowFilter(std::function<void()> close, std::function<void(bool)> shown)
        : close_(std::move(close)), shown_(std::move(shown)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->modifiers() & Qt::ControlModifier) && k->key() == Qt::Key_W)
                close_();
            return true;
        }
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            shown_(event->type() == QEvent::Show);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> close_;
    std::function<void(bool)> shown_;
};

// Installed on the application while the panel is open, which is shown without taking the keyboard: Escape,
// wherever it is typed, closes the panel and goes no further (no shortcut or dialog below takes it), and a press
// in a window that is not the panel's own closes it and still reaches that window.
class PanelDismissal : public QObject {
public:
    PanelDismissal(std::function<bool(const QWindow*)> ours, std::function<void()> close) : ours_(std::move(ours)), close_(std::move(close)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // An open menu takes its own Escape.
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || QApplication::activePopupWidget())
                break;
            // Accepting the override turns the key into a plain key press, which closes the panel below.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                close_();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto* w = qobject_cast<QWidget*>(watched); w && !ours_(w->window()->windowHandle()))
                close_();
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QWindow*)> ours_;
    std::function<void()> close_;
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
    // The panel's windows and the status items' own are the panel's: anything else is somewhere else.
    const auto ours = [this](const QWindow* w) {
        return w && ((main_ && w == main_->windowHandle()) || (detail_ && w == detail_->windowHandle()) || host_.holdsWindow(w));
    };
    dismissal_ = std::make_unique<PanelDismissal>(ours, [this] { hidePanel(); });
    keyFilter_ = std::make_unique<PanelWindowFilter>([this] { hidePanel(); }, [this, alive](bool shown) {
        if (alive.expired())
            return;
        if (shown)
            qApp->installEventFilter(dismissal_.get());
        else
            qApp->removeEventFilter(dismissal_.get());
        if (onPanelShown)
            onPanelShown(shown);
    });
    main_->installEventFilter(keyFilter_.get());
    // Another window of the application taking the focus leaves the panel (a menu or tooltip is passing; none
    // at all is another application, below).
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, main_, [this, alive, ours](QWindow* w) {
        if (alive.expired() || !w || ours(w) || w->type() == Qt::Popup || w->type() == Qt::ToolTip)
            return;
        if (isPanelVisible())
            hidePanel();
    });

    if (host_.drawsImages())
        setUpStatusImages();

    // Another application becoming active closes the panel, on the next turn of the event loop. The panel shows
    // without activating, so only a change away from this application counts.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, main_, [this, alive](Qt::ApplicationState state) {
        if (alive.expired() || state == Qt::ApplicationActive)
            return;
        QMetaObject::invokeMethod(main_, [this, alive] {
            if (!alive.expired())
                closeAllPanels();
        }, Qt::QueuedConnection);
    });

    host_.onClick = [this](const QUuid& id, bool command, std::optional<QString> screen) { handleClick(id, command, std::move(screen)); };

    using Pair = std::tuple<std::shared_ptr<MonitorSettings>, bool>;
    cancellables_.push_back(tolvane::combineLatest(monitorKeys::modelPublisher(store), monitorKeys::enablePublisher(store)).sink([this, alive](const Pair& pair) {
        if (alive.expired())
            return;
        updateModel(std::get<0>(pair), std::get<1>(pair));
        if (onModel)
            onModel(*std::get<0>(pair), std::get<1>(pair));
    }));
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
        updatePanelPosition();
        if (detail_ && isPanelVisible())
            detail_->present();
    };
    effects.hideDetail = [this] {
        if (detail_)
            detail_->hide();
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
    auto* detailView = new PanelView(detailModel_, [this](bool inside, std::optional<QPointF>) {
        if (inside)
            hover_->detailEntered();
    });
    detail_->layout()->addWidget(detailView);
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
    host_.onClick = nullptr;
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
    hover_->reset();
    main_->present();
    updatePanelPosition();
}

void MonitorController::updatePanelPosition()
{
    if (!main_ || !activeItem_)
        return;
    if (const auto anchor = host_.itemGeometry(*activeItem_)) {
        const QSize size = main_->sizeHint().expandedTo(main_->size());
        main_->move(panelOrigin(*anchor, QSizeF(size), visibleScreens()).toPoint());
    }
    if (hover_->state() == DetailHover::State::showing && hover_->stateWidget() && detail_) {
        const auto& frames = static_cast<PanelView*>(main_->layout()->itemAt(0)->widget())->widgetFrames();
        const auto it = frames.find(*hover_->stateWidget());
        if (it == frames.end())
            return;
        const double inset = model_ ? model_->panelStyle()->padding().top() : 0;
        std::optional<QRectF> screen;
        if (QScreen* s = QGuiApplication::screenAt(main_->geometry().center()))
            screen = QRectF(s->geometry());
        const QSize size = detail_->sizeHint().expandedTo(detail_->size());
        detail_->move(detailOrigin(QRectF(main_->geometry()), QSizeF(size), it->second, inset, screen).toPoint());
    }
}

void MonitorController::hidePanel()
{
    activeItem_.reset();
    if (!isPanelVisible())
        return;
    detail_->hide();
    main_->hide();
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
