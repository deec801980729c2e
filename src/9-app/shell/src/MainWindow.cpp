/*
 * Shows the main window: a sidebar beside a content area that follows the router. The router's
 * signals drive ContentView, which asks the page registry for widgets and keeps them in a stack,
 * the root page at the bottom and one page above it for each path entry. Pages that nobody
 * registered get a built-in view or a placeholder. Page titles travel back up to the window title,
 * while sidebar state and window geometry are kept in the settings store. The registry and the
 * router must outlive the window's content, and pages should be registered before the window is
 * built, because the first one is made in the constructor.
 */
#include "mavrel/shell/MainWindow.h"

#include "mavrel/kit/FittedWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/FittedWindow.h"
#include "mavrel/kit/Product.h"
#include "mavrel/kit/StackNavigation.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/viewkit/Aurora.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ViewHelpers.h"

namespace mavrel::shell {

using detail::plainLabel;
using detail::sectionHeader;

namespace {

// Title for a detail page, used in the header and on the placeholder. Disk pages show the disk's
// identifier and GPU pages the device number in decimal.
QString subRouteTitle(const SubRoute& s)
{
    using K = SubRoute::Kind;
    switch (s.kind) {
    case K::cleanResults: return QStringLiteral("Clean");
    case K::uninstallerResults: return QStringLiteral("Uninstaller");
    case K::optimizer: return QStringLiteral("Optimizer");
    case K::trim: return QStringLiteral("Trim");
    case K::diskBenchmark: return s.diskIdentifier;
    case K::diskHealth: return s.diskIdentifier;
    case K::diskStatistics: return s.diskIdentifier;
    case K::diskEntities: return s.diskIdentifier;
    case K::gpuStatistics:
    case K::gpuEntities: return QString::number(s.deviceId);
    }
    return {};
}

} // namespace

// ----- Pages -----

QWidget* makeEmptyState(const QString& title, const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    // One part of the free height goes above the text and two parts below it, so the message sits
    // above the middle.
    l->addStretch(1);
    auto* t = plainLabel(title, w);
    QFont f = t->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    t->setFont(f);
    t->setAlignment(Qt::AlignCenter);
    auto* m = plainLabel(message, w);
    m->setAlignment(Qt::AlignCenter);
    m->setWordWrap(true);
    m->setForegroundRole(QPalette::PlaceholderText);
    l->addWidget(t);
    l->addWidget(m);
    l->addStretch(2);
    return w;
}

// Registering a route or kind again replaces the earlier factory.
void PageRegistry::registerPage(AppRoute route, PageFactory factory) { pages_[route] = std::move(factory); }
void PageRegistry::registerSubPage(SubRoute::Kind kind, SubPageFactory factory) { subPages_[kind] = std::move(factory); }

// Null means that there is no factory, that it is an empty function, or that it returned null
// itself. The caller treats them alike and falls back.
QWidget* PageRegistry::makePage(AppRoute route) const
{
    auto it = pages_.find(route);
    return it != pages_.end() && it->second ? it->second() : nullptr;
}

QWidget* PageRegistry::makeSubPage(const SubRoute& sub) const
{
    auto it = subPages_.find(sub.kind);
    return it != subPages_.end() && it->second ? it->second(sub) : nullptr;
}

// Builds the header and the stack, connects the router and then shows the current route.
// showRoute() has to come last, as it uses the button, the title and the stack.
ContentView::ContentView(Router& router, const PageRegistry& pages, QWidget* parent) : QWidget(parent), router_(router), pages_(pages)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 6);
    // The kit's toolbar button: the whole square takes the click and shows it on hover, not the thin glyph alone.
    auto* back = new kit::ToolbarButton(QStringLiteral("‹"), this);
    QFont backFont = back->font();
    // The button's font may be set in pixels (then it has no point size).
    if (backFont.pointSizeF() > 0)
        backFont.setPointSizeF(backFont.pointSizeF() * 1.6);
    else
        backFont.setPixelSize(qRound(backFont.pixelSize() * 1.6));
    back->setFont(backFont);
    back->setFixedSize(32, 32);
    back->setCursor(Qt::PointingHandCursor);
    back->setAccessibleName(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back"));
    back_ = back;
    title_ = plainLabel(QString(), this);
    QFont f = title_->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    title_->setFont(f);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    l->addLayout(bar);
    stack_ = new QStackedWidget(this);
    l->addWidget(stack_, 1);
    connect(back_, &QAbstractButton::clicked, &router_, &Router::pop);
    connect(&router_, &Router::routeChanged, this, &ContentView::showRoute);
    connect(&router_, &Router::pathChanged, this, &ContentView::showPath);
    showRoute();
}

QWidget* ContentView::currentPage() const { return stack_->currentWidget(); }
QString ContentView::navigationTitle() const { return title_->text(); }

// Header title of a top-level page. An empty string is deliberate for the first two routes and
// makes showPath() hide the label.
QString ContentView::navigationTitle(AppRoute route)
{
    switch (route) {
    case AppRoute::monitor:
    case AppRoute::feedback: return {};
    case AppRoute::dashboard: return QStringLiteral("Dashboard");
    case AppRoute::clean: return QStringLiteral("Clean");
    case AppRoute::trim: return QStringLiteral("Trim");
    case AppRoute::optimizer: return QStringLiteral("Optimizer");
    case AppRoute::uninstaller: return QStringLiteral("Uninstaller");
    case AppRoute::storage: return QStringLiteral("Storage");
    case AppRoute::battery: return QStringLiteral("Battery");
    case AppRoute::graphics: return QStringLiteral("Graphics");
    case AppRoute::cooling: return QStringLiteral("Cooling");
    case AppRoute::settings: return QStringLiteral("Settings");
    }
    return {};
}

// Tries the registry first, then the built-in view, then the placeholder, so a registered page
// wins over the built-in one and the result is never null.
QWidget* ContentView::pageFor(AppRoute route)
{
    if (QWidget* page = pages_.makePage(route))
        return page;
    switch (route) {
    case AppRoute::feedback: return new FeedbackView;
    default: break;
    }
    return makeEmptyState(appRoute::title(route), QStringLiteral("This page is not available in this version yet."));
}

QWidget* ContentView::pageFor(const SubRoute& sub)
{
    if (QWidget* page = pages_.makeSubPage(sub))
        return page;
    return makeEmptyState(subRouteTitle(sub), QStringLiteral("This page is not available in this version yet."));
}

void ContentView::showRoute()
{
    // The root page is rebuilt on every navigation, as a freshly evaluated view would be.
    while (stack_->count() > 0) {
        QWidget* w = stack_->widget(0);
        stack_->removeWidget(w);
        // removeWidget() leaves the page alive, and the page may still be running the handler that
        // caused this navigation, so it is deleted only when control is back in the event loop.
        w->deleteLater();
    }
    stack_->addWidget(pageFor(router_.route()));
    // Adds the pages of the path on top of the new root and refreshes the header, so a route
    // change needs no separate path signal.
    showPath();
}

// Brings the stack to the depth of the path by removing from the top or adding what is missing.
// Pages below stay as they are, so going back finds them in the state they were left in.
void ContentView::showPath()
{
    const auto& path = router_.path();
    // One more than the path, for the root page at index 0.
    const int wanted = int(path.size()) + 1;
    while (stack_->count() > wanted) {
        QWidget* w = stack_->widget(stack_->count() - 1);
        stack_->removeWidget(w);
        w->deleteLater();
    }
    // Path entry i belongs at stack index i + 1. With only the root present and two entries, i
    // runs over 0 and 1 and the stack ends with three pages.
    for (int i = stack_->count() - 1; i < int(path.size()); ++i) {
        const auto& entry = path[size_t(i)];
        stack_->addWidget(std::holds_alternative<AppRoute>(entry) ? pageFor(std::get<AppRoute>(entry)) : pageFor(std::get<SubRoute>(entry)));
    }
    stack_->setCurrentIndex(stack_->count() - 1);
    back_->setVisible(!path.empty());
    if (path.empty())
        title_->setText(navigationTitle(router_.route()));
    else if (std::holds_alternative<AppRoute>(path.back()))
        title_->setText(navigationTitle(std::get<AppRoute>(path.back())));
    else
        title_->setText(subRouteTitle(std::get<SubRoute>(path.back())));
    // Hidden only on a root page without a title; inside a path the label stays, even when empty.
    title_->setVisible(!title_->text().isEmpty() || !path.empty());
    followPageTitle();
}

QString ContentView::pageTitle() const
{
    const QWidget* page = currentPage();
    return page ? page->windowTitle() : QString();
}

void ContentView::followPageTitle()
{
    // Drops the link to the previous page, which may still be alive lower in the stack and must no
    // longer change the window title.
    disconnect(pageTitle_);
    if (QWidget* page = currentPage())
        pageTitle_ = connect(page, &QWidget::windowTitleChanged, this, &ContentView::pageTitleChanged);
    // Sent on every switch, since the new page's title can differ without that page having changed
    // it.
    Q_EMIT pageTitleChanged();
}

// ----- Window -----

MainWindow::MainWindow(Router& router, const PageRegistry& pages, AppSettings& store, QWidget* parent) : QMainWindow(parent), store_(store)
{
    const QString name = QGuiApplication::applicationDisplayName();
    setWindowTitle(name);
    setObjectName(QLatin1String(frameName));
    auto* root = new QWidget(this);
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(root);
    sidebar_ = new SidebarMenu(router, split_);
    // One fixed width; the sidebar is either shown at it or collapsed away.
    sidebar_->setFixedWidth(sidebarWidth);
    content_ = new ContentView(router, pages, split_);
    // The title follows the route: a page's own title while it shows, the application's name otherwise.
    auto retitle = [this, name] { setWindowTitle(windowTitleFor(name, content_->pageTitle())); };
    connect(content_, &ContentView::pageTitleChanged, this, retitle);
    // Called once by hand, because ContentView sent its first title signal in its own constructor,
    // before this connection existed.
    retitle();
    split_->addWidget(sidebar_);
    split_->addWidget(content_);
    // Extra width goes to the content when the window grows.
    split_->setStretchFactor(1, 1);
    // Lets the splitter close the sidebar to zero although its width is fixed; the content can
    // never be closed this way.
    split_->setCollapsible(0, true);
    split_->setCollapsible(1, false);
    rootLayout->addWidget(split_);
    background_ = viewkit::auroraBackgroundWithNoise(root, 0, 1, 2.9, 1, -0.44, 0.5);
    setCentralWidget(root);
    // Not written back, as the value has just been read from the store.
    setSidebarVisible(store_.value(SettingsKeys::showSidebar()), false);
    // The user dragging the sidebar shut or open is remembered under "showSidebar".
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        // A width of zero is how the splitter reports a collapsed sidebar. The fields are brought
        // in line here because a drag does not pass through setSidebarVisible().
        const bool shown = split_->sizes().value(0) > 0;
        shown_ = shown;
        reveal_ = shown ? 1 : 0;
        if (shown != store_.value(SettingsKeys::showSidebar()))
            store_.setValue(SettingsKeys::showSidebar(), shown);
    });
    setMinimumSize(minSize);
    // The size for a first start; stored geometry, when there is any, replaces it below.
    resize(minSize);
    const QByteArray saved = store_.rawValue(QStringLiteral("windowFrames/%1").arg(QLatin1String(frameName))).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
    // On a screen smaller than that, the window takes the screen's free part, its frame on the screen.
    kit::holdLeastSize(this, minSize);
    // Set last, so that saveFrame() cannot overwrite the stored geometry with a size from the
    // middle of construction.
    restored_ = true;
}

bool MainWindow::isSidebarVisible() const { return shown_; }

// Sets how far the sidebar is out, from 0 for closed to 1 for fully open, and is run through the
// values between by the animation. Values outside are clamped, so 1.2 counts as 1, and a NaN or
// infinite value falls back to the end state in shown_.
void MainWindow::setSidebarReveal(double reveal)
{
    reveal_ = std::isfinite(reveal) ? std::clamp(reveal, 0.0, 1.0) : (shown_ ? 1.0 : 0.0);
    const int w = int(std::lround(sidebarWidth * reveal_));
    // The sidebar keeps its one width once out; only while it moves is it narrower.
    sidebar_->setFixedWidth(w > 0 ? w : sidebarWidth);
    // The window may not have its final width yet, so the split reckons with at least the minimum
    // width and the content's share does not come out too small.
    split_->setSizes({w, std::max(width(), int(minSize.width())) - w});
}

// Animates only a real change in a visible window. Otherwise it first stops a running animation,
// which would go on moving the sidebar, and then jumps to the end state.
void MainWindow::setSidebarVisible(bool shown, bool store)
{
    const bool changed = shown != shown_;
    // Set before the animation starts, so isSidebarVisible() reports the target and not the state
    // on screen.
    shown_ = shown;
    if (changed && isVisible())
        kit::animateProperty(this, "sidebarReveal", shown ? 1.0 : 0.0, kit::AnimationSpec{});
    else {
        kit::stopPropertyAnimations(this, "sidebarReveal");
        setSidebarReveal(shown ? 1 : 0);
    }
    if (store)
        store_.setValue(SettingsKeys::showSidebar(), shown);
}

QString MainWindow::windowTitleFor(const QString& applicationName, const QString& pageTitle)
{
    return pageTitle.isEmpty() ? applicationName : pageTitle;
}

// Each side is raised on its own: a proposal that is tall enough but too narrow keeps its height.
QSize MainWindow::allowedSize(QSize proposed)
{
    return {std::max(proposed.width(), minSize.width()), std::max(proposed.height(), minSize.height())};
}

// Does nothing until the constructor has finished restoring. The key must match the one read
// there, or the frame is stored but never found again.
void MainWindow::saveFrame()
{
    if (restored_)
        store_.setRawValue(QStringLiteral("windowFrames/%1").arg(QLatin1String(frameName)), saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveFrame();
    // The window is hidden, never destroyed: the process lives on in the status items.
    event->accept();
    // Runs after the frame is stored, so the callback may change the window without affecting what
    // was saved for this close.
    if (onClose_)
        onClose_();
}

void MainWindow::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    // Moves of a hidden window are not the user's, so they are not stored; resizeEvent() follows
    // the same rule.
    if (isVisible())
        saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (isVisible())
        saveFrame();
}

} // namespace mavrel::shell

