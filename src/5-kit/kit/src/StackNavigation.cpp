#include "mavrel/kit/StackNavigation.h"
#include "mavrel/kit/Views.h"

#include "mavrel/support/Appearance.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace mavrel::kit {

namespace {
void stopAnimations(QObject* target)
{
    for (auto* a : target->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->state() != QAbstractAnimation::Stopped) {
            a->disconnect(a, &QAbstractAnimation::finished, nullptr, nullptr);
            a->stop();
        }
}
const AnimationSpec quickSpec{0.2, CubicBezierCurve::easeInOut()};
} // namespace

// ----- Toolbar -----

Toolbar::Toolbar() = default;

Toolbar::~Toolbar()
{
    if (view_ && !view_->parent())
        delete view_.data();
}

void Toolbar::setLeading(double points)
{
    leading_ = points;
    Q_EMIT modelChanged();
}

void Toolbar::setLeading(ContentFactory content, bool)
{
    leadingContent_ = std::move(content);
    Q_EMIT modelChanged();
}

void Toolbar::setTrailing(ContentFactory content, bool)
{
    trailingContent_ = std::move(content);
    Q_EMIT modelChanged();
}

void Toolbar::setHidden(bool hidden, bool)
{
    isHidden_ = hidden;
    Q_EMIT modelChanged();
}

void Toolbar::reset(bool)
{
    leadingContent_ = nullptr;
    trailingContent_ = nullptr;
    isHidden_ = false;
    Q_EMIT modelChanged();
}

ToolbarView* Toolbar::view()
{
    if (!view_)
        view_ = new ToolbarView(this);
    return view_;
}

ToolbarView::ToolbarView(Toolbar* model, QWidget* parent) : QWidget(parent), model_(model), row_(new QHBoxLayout(this))
{
    setFixedHeight(Toolbar::height);
    row_->setSpacing(6);
    row_->addStretch(1);
    connect(model, &Toolbar::modelChanged, this, &ToolbarView::sync);
    backgroundOpacity_ = model->isHidden() ? 0 : 1;
    sync();
}

int ToolbarView::leadingInset() const
{
    const auto l = model_ ? model_->leading() : std::nullopt;
    return l ? int(*l) : defaultLeadingPadding;
}

void ToolbarView::setBackgroundOpacity(double v)
{
    backgroundOpacity_ = v;
    update();
}

void ToolbarView::sync()
{
    if (!model_)
        return;
    row_->setContentsMargins(leadingInset() + 12, 0, 12, 0);
    auto replaceSlot = [this](QPointer<QWidget>& slot, const Toolbar::ContentFactory& factory, bool& had, bool leading) {
        if (slot) {
            slot->hide();
            slot->deleteLater();
            slot = nullptr;
        }
        if (factory) {
            slot = factory();
            slot->setParent(this);
            if (leading)
                row_->insertWidget(0, slot);
            else
                row_->addWidget(slot);
            // Only a change of presence animates (a fade: the row's layout places the slot).
            slot->show();
            if (!had) {
                setOpacity(slot, 0.0);
                animateOpacity(slot, 1.0, quickSpec);
            }
        }
        had = static_cast<bool>(factory);
    };
    replaceSlot(leadingWidget_, model_->leadingContent(), hadLeading_, true);
    replaceSlot(trailingWidget_, model_->trailingContent(), hadTrailing_, false);
    const double target = model_->isHidden() ? 0.0 : 1.0;
    if (backgroundOpacity_ != target)
        animateProperty(this, "backgroundOpacity", target, quickSpec);
}

void ToolbarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(backgroundOpacity_);
    const QRectF bar = QRectF(rect()).adjusted(leadingInset(), 0, 0, 0);
    const bool dark = isDarkMode();
    p.fillRect(bar, VisualEffectView::fill(Material::titlebar, dark));
    // The shadow band shows only around the bar: inside the widget that is its bottom rim.
    p.fillRect(QRectF(bar.left(), bar.bottom() - 1, bar.width(), 1), QColor(0, 0, 0, int(0.2 * 255 * 0.5)));
    p.fillRect(QRectF(bar.left(), bar.bottom() - 0.5, bar.width(), 0.5), QColor(255, 255, 255, int(0.1 * 255)));
}

ToolbarButton::ToolbarButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    setAttribute(Qt::WA_Hover);
}

double ToolbarButton::fillOpacity(bool dark, bool mouseDown, bool hovered)
{
    if (mouseDown)
        return dark ? 0.16 : 0.75;
    if (hovered)
        return dark ? 0.08 : 0.4;
    return 0;
}

QSize ToolbarButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 20, 28};
}

void ToolbarButton::enterEvent(QEnterEvent* e)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void ToolbarButton::leaveEvent(QEvent* e)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkMode();
    const double opacity = fillOpacity(dark, isDown(), hovered_);
    if (opacity > 0) {
        QColor fill = dark ? QColor(70, 70, 74) : QColor(210, 210, 214);
        fill.setAlphaF(float(opacity));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, fill);
    }
    p.setPen(colors::labelColor(currentAppearance()));
    p.drawText(rect().adjusted(10, 0, -10, -1), Qt::AlignCenter, text());
}

ToolbarWindow::ToolbarWindow(QWidget* parent) : QWidget(parent, Qt::Window), toolbar_(std::make_unique<Toolbar>()), content_(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_->view());
    layout->addWidget(content_, 1);
    auto* inner = new QVBoxLayout(content_);
    inner->setContentsMargins(0, 0, 0, 0);
    setCustomToolbar(this, toolbar_.get());
}

void ToolbarWindow::setContent(QWidget* content)
{
    content_->layout()->addWidget(content);
}

// ----- Navigation item view -----

NavigationItemView::NavigationItemView(NavigationItem* item, tolvane::Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), item_(item), scheduler_(scheduler), back_(new ToolbarButton(QStringLiteral("‹"), this)), titleBlock_(new QWidget(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(back_);
    row->addWidget(titleBlock_, 1);
    titleBlock_->setMinimumHeight(28);
    titleBlock_->setMinimumWidth(120);
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (auto action = item_->backAction.value())
            action();
    });
    std::weak_ptr<bool> alive = alive_;
    tolvane::combineLatest(item->title.publisher(), item->index.publisher())
        .sink([this, alive](const std::tuple<std::optional<QString>, std::optional<int>>& v) {
            const auto title = std::get<0>(v);
            scheduler_.schedule(0, [this, alive, title] {
                if (alive.lock())
                    setLabel(Label{title, item_->index.value()});
            });
        })
        .store(cancellables_);
    item->backAction.publisher().sink([this, alive](const std::function<void()>&) {
        scheduler_.schedule(0, [this, alive] {
            if (alive.lock())
                syncBack();
        });
    }).store(cancellables_);
    item->isHidden.changes().sink([this, alive](bool hidden) {
        scheduler_.schedule(0, [this, alive, hidden] {
            if (alive.lock() && titleLabel_)
                animateOpacity(titleLabel_, hidden ? 0.0 : 1.0, quickSpec);
        });
    }).store(cancellables_);
    back_->setVisible(false);
}

NavigationItemView::~NavigationItemView()
{
    *alive_ = false;
}

QString NavigationItemView::identity(const Label& label)
{
    return QStringLiteral("title-%1-%2").arg(label.index.value_or(0)).arg(label.title.value_or(QString()));
}

void NavigationItemView::syncBack()
{
    const bool has = static_cast<bool>(item_->backAction.value());
    if (has == back_->isVisible())
        return;
    animateShowing(back_, has, 0.2);
}

void NavigationItemView::setLabel(const Label& label)
{
    const bool changed = !label_ || identity(*label_) != identity(label);
    label_ = label;
    if (!changed)
        return;
    const Edge direction = item_->transitionDirection.value();
    if (titleLabel_) {
        QLabel* old = titleLabel_;
        Transition out;
        out.fades = true;
        out.removeTo = direction == Edge::leading ? Edge::trailing : Edge::leading;
        runRemoval(old, out, {0.1, CubicBezierCurve::easeInOut()}, [old] { old->deleteLater(); });
        titleLabel_ = nullptr;
    }
    if (!label.title)
        return;
    titleLabel_ = new QLabel(*label.title, titleBlock_);
    titleLabel_->setTextFormat(Qt::PlainText);
    QFont f = titleLabel_->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    titleLabel_->setFont(f);
    titleLabel_->adjustSize();
    // 16 points either side of the text, pulled 8 points toward the back button.
    titleBlock_->setMinimumWidth(std::max(120, titleLabel_->width() + 32));
    titleLabel_->move(16 - 8, std::max(0, (titleBlock_->height() - titleLabel_->height()) / 2));
    if (item_->isHidden.value())
        setOpacity(titleLabel_, 0.0);
    runInsertion(titleLabel_, transitions::fadeSlide(direction), quickSpec);
}

// ----- Stack -----

StackWrapper::StackWrapper(QWidget* viewController, StackNavigationController* navigationController)
    : viewController_(viewController), navigationController_(navigationController), shade_(new QWidget(this))
{
    viewController_->setParent(this);
    shade_->setObjectName(QStringLiteral("ShadeView"));
    shade_->setAutoFillBackground(true);
    QPalette pal = shade_->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0, int(StackNavigationController::shadeAlpha * 255)));
    shade_->setPalette(pal);
    shade_->hide();
    setOpacity(shade_, 0.0);
}

void StackWrapper::resizeEvent(QResizeEvent*)
{
    viewController_->setGeometry(rect());
    shade_->setGeometry(rect());
}

void StackWrapper::animateShade(bool visible)
{
    shade_->setGeometry(rect());
    shade_->show();
    shade_->raise();
    const CubicBezierCurve& curve = visible ? CubicBezierCurve::easeOut() : CubicBezierCurve::easeIn();
    auto* effect = shade_->graphicsEffect();
    animateProperty(effect, "opacity", visible ? 1.0 : 0.0, {StackNavigationController::transitionDuration, curve}, {},
                    QVariant(visible ? 0.0 : 1.0));
}

StackNavigationController::StackNavigationController(RootStackNavigator& navigator, NavigationRouter& router,
                                                     tolvane::Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), navigator_(navigator), router_(router), scheduler_(scheduler)
{
    std::weak_ptr<bool> alive = alive_;
    navigator_.routesPublisher().dropFirst().sink([this, alive](const RouteList& list) {
        scheduler_.schedule(0, [this, alive, list] {
            if (alive.lock())
                sync(list);
        });
    }).store(cancellables_);
    sync(navigator_.routes());
}

StackNavigationController::~StackNavigationController()
{
    *alive_ = false;
    for (auto* w : wrappers_)
        if (!w->parent())
            delete w;
    for (auto& w : retired_)
        if (w && !w->parent())
            delete w.data();
}

QList<StackWrapper*> StackNavigationController::embeddedWrappers() const
{
    return findChildren<StackWrapper*>(QString(), Qt::FindDirectChildrenOnly);
}

bool StackNavigationController::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
        QWidget* w = window();
        if (w != lastWindow_ && w != this && parentWidget()) {
            lastWindow_ = w;
            std::weak_ptr<bool> alive = alive_;
            scheduler_.schedule(0, [this, alive] {
                if (alive.lock())
                    setupNavigationItem();
            });
        }
    }
    return r;
}

void StackNavigationController::setupNavigationItem()
{
    // The toolbar of the nearest enclosing toolbar window (normally the window itself).
    Toolbar* toolbar = nullptr;
    for (QWidget* w = parentWidget(); w && !toolbar; w = w->parentWidget())
        toolbar = customToolbar(w);
    if (!toolbar)
        return;
    NavigationItem* item = &navigationItem_;
    tolvane::Scheduler* s = &scheduler_;
    toolbar->setLeading([item, s]() -> QWidget* { return new NavigationItemView(item, *s); });
}

void StackNavigationController::resizeEvent(QResizeEvent*)
{
    for (auto* w : embeddedWrappers()) {
        w->resize(size());
        if (wrappers_.empty() || w == wrappers_.back()) {
            bool animating = false;
            for (auto* a : w->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
                animating |= a->state() != QAbstractAnimation::Stopped;
            if (!animating)
                w->move(0, 0);
        }
    }
}

std::vector<StackWrapper*> StackNavigationController::reconcileStack(const RouteList& routes)
{
    std::vector<StackWrapper*> next;
    std::unordered_map<const QWidget*, Route> map;
    for (size_t i = 0; i < routes.size(); ++i) {
        StackWrapper* reuse = nullptr;
        if (i < wrappers_.size()) {
            auto it = vcToRoute_.find(wrappers_[i]->viewController());
            if (it != vcToRoute_.end() && it->second == routes[i])
                reuse = wrappers_[i];
        }
        if (!reuse)
            reuse = new StackWrapper(router_.viewController(routes[i]), this);
        next.push_back(reuse);
        map.emplace(reuse->viewController(), routes[i]);
    }
    for (auto* old : wrappers_)
        if (std::find(next.begin(), next.end(), old) == next.end())
            retired_.emplace_back(old);
    // New wrappers start detached.
    for (auto* w : next)
        if (w->parent() == nullptr)
            w->hide();
    wrappers_ = next;
    vcToRoute_ = std::move(map);
    return next;
}

void StackNavigationController::sync(const RouteList& routes)
{
    const int n = ++animationID_;
    const auto old = wrappers_;
    const auto next = reconcileStack(routes);
    StackWrapper* from = old.empty() ? nullptr : old.back();
    const bool isPush = old.size() < next.size();
    StackWrapper* to = next.empty() ? nullptr : next.back();
    if (to) {
        prepareTransition(from, to, isPush);
        if (from) {
            animateTransition(from, to, isPush, n);
        } else if (animationID_ == n) {
            detachAllBut(to);
            stopAnimations(to);
            to->move(0, 0);
            to->shadeView()->hide();
        }
    } else if (animationID_ == n) {
        detachAllBut(nullptr);
    }
    updateNavigationItem(to, next.empty() ? std::nullopt : std::optional<int>(int(next.size()) - 1));
}

void StackNavigationController::prepareTransition(StackWrapper* from, StackWrapper* to, bool isPush)
{
    stopAnimations(to);
    const int w = width();
    const int start = isPush ? w : int(-0.25 * w);
    if (to->parent() != this) {
        to->setParent(this);
        to->resize(size());
        if (isPush || !from || from->parent() != this)
            to->raise();
        else
            to->stackUnder(from);
        to->show();
    }
    to->move(start, 0);
}

void StackNavigationController::animateTransition(StackWrapper* from, StackWrapper* to, bool isPush, int id)
{
    stopAnimations(from);
    stopAnimations(to);
    if (isPush)
        from->animateShade(true);
    else
        to->animateShade(false);
    const int w = width();
    const AnimationSpec spec{transitionDuration, CubicBezierCurve::easeOut()};
    animateProperty(from, "pos", QPoint(isPush ? int(-0.25 * w) : w, 0), spec);
    std::weak_ptr<bool> alive = alive_;
    QPointer<StackWrapper> f(from), t(to);
    animateProperty(to, "pos", QPoint(0, 0), spec, [this, alive, id, f, t] {
        if (!alive.lock() || animationID_ != id)
            return;
        if (f)
            f->shadeView()->hide();
        if (t) {
            t->shadeView()->hide();
            stopAnimations(t);
            t->move(0, 0);
        }
        detachAllBut(t);
    });
}

void StackNavigationController::detachAllBut(StackWrapper* keep)
{
    for (auto* w : embeddedWrappers()) {
        if (w == keep)
            continue;
        w->hide();
        w->setParent(nullptr);
    }
    releaseUnused();
}

void StackNavigationController::releaseUnused()
{
    for (auto& w : retired_) {
        if (w && !w->parent() && std::find(wrappers_.begin(), wrappers_.end(), w.data()) == wrappers_.end())
            delete w.data();
    }
    std::erase_if(retired_, [](const QPointer<StackWrapper>& w) { return !w; });
}

void StackNavigationController::updateNavigationItem(StackWrapper* top, std::optional<int> index)
{
    if (!top) {
        navigationItem_.title = std::nullopt;
        navigationItem_.backAction = std::function<void()>();
        navigationItem_.index = std::nullopt;
        return;
    }
    const int current = navigationItem_.index.value().value_or(-1);
    navigationItem_.transitionDirection = current < index.value_or(0) ? Edge::trailing : Edge::leading;
    const QString title = top->viewController()->windowTitle();
    navigationItem_.title = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
    navigationItem_.index = index;
    if (wrappers_.size() > 1) {
        std::weak_ptr<bool> alive = alive_;
        navigationItem_.backAction = std::function<void()>([this, alive] {
            if (alive.lock())
                navigator_.pop();
        });
    } else {
        navigationItem_.backAction = std::function<void()>();
    }
}

StackNavigationCoordinator::StackNavigationCoordinator(RouteList initialRoutes, Configure configure, tolvane::Scheduler& scheduler)
{
    router_ = std::make_unique<NavigationRouter>();
    navigator_ = std::make_unique<RootStackNavigator>(std::move(initialRoutes));
    if (configure)
        configure(*router_);
    controller_ = new StackNavigationController(*navigator_, *router_, scheduler);
}

StackNavigationCoordinator::~StackNavigationCoordinator()
{
    if (controller_ && !controller_->parent())
        delete controller_.data();
}

RootStackNavigator* stackNavigator(const QWidget* viewController)
{
    if (!viewController)
        return nullptr;
    auto* wrapper = qobject_cast<StackWrapper*>(viewController->parentWidget());
    if (!wrapper || !wrapper->navigationController())
        return nullptr;
    return &wrapper->navigationController()->navigator();
}

} // namespace mavrel::kit
