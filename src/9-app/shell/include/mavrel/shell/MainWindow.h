#pragma once
// The main window: the sidebar of routes beside the page of the current route.
#include "mavrel/shell/Router.h"

#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QMainWindow>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class QAbstractButton;
class QPushButton;

namespace mavrel::kit {
class Updater;
}

namespace mavrel::ui {
class CollectionView;
class CollectionViewDataSource;
class CollectionEntitiesScreen;
class MenuViewItem;
} // namespace mavrel::ui

namespace mavrel::shell {

class AppSettings;
class ThemeManager;

// The routes as the kit's menu: a collection of menu rows under caption headers, the settings section at the
// foot. A click or an arrow key on the list navigates; the router's route is the one row selected.
class SidebarMenu : public QWidget {
    Q_OBJECT
public:
    explicit SidebarMenu(Router& router, QWidget* parent = nullptr);
    const std::vector<RouteSection>& sections() const { return sections_; }
    AppRoute currentRoute() const { return current_; }
    // The row shown for a route, or nullptr when the route has none (hidden, or scrolled out of the list).
    ui::MenuViewItem* item(AppRoute route) const;
    ui::CollectionView* list() const { return list_; }
    // A line under the rows, for the daemon's state; empty hides it.
    void setNotice(const QString& text);
    // The route one row up or down from `route` in the menu's order, held at the ends.
    static AppRoute neighbour(const std::vector<RouteSection>& sections, AppRoute route, int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void select(AppRoute route);
    void scrollToSelection();
    std::optional<ui::IndexPath> pathOf(AppRoute route) const;
    ui::ImageRef iconOf(AppRoute route);

    Router& router_;
    std::vector<RouteSection> sections_;
    AppRoute current_;
    ui::CollectionView* list_;
    ui::CollectionViewDataSource* source_;
    QLabel* notice_;
    std::map<AppRoute, ui::ImageRef> icons_;
    bool selecting_ = false;
};

// The factories of the pages behind the routes, owned by whoever makes the window (the application coordinator,
// the gallery, a test) and handed to its content view. A route without a factory shows its empty state.
class PageRegistry {
public:
    using PageFactory = std::function<QWidget*()>;
    using SubPageFactory = std::function<QWidget*(const SubRoute&)>;

    // A null factory removes the route's page.
    void registerPage(AppRoute route, PageFactory factory);
    void registerSubPage(SubRoute::Kind kind, SubPageFactory factory);
    // The page the route's factory makes, null where there is no factory or it makes none.
    QWidget* makePage(AppRoute route) const;
    QWidget* makeSubPage(const SubRoute& sub) const;

private:
    std::map<AppRoute, PageFactory> pages_;
    std::map<SubRoute::Kind, SubPageFactory> subPages_;
};

// The page of the current route with the detail pages pushed above it.
class ContentView : public QWidget {
    Q_OBJECT
public:
    // `pages` makes the routes' pages; it outlives the view.
    ContentView(Router& router, const PageRegistry& pages, QWidget* parent = nullptr);

    QWidget* currentPage() const;
    QString navigationTitle() const;
    static QString navigationTitle(AppRoute route);
    // The shown page's own title (its windowTitle), empty where it has none.
    QString pageTitle() const;

Q_SIGNALS:
    // Another page shows, or the shown page retitled itself.
    void pageTitleChanged();

private:
    void showRoute();
    void showPath();
    void followPageTitle();
    QWidget* pageFor(AppRoute route);
    QWidget* pageFor(const SubRoute& sub);

    Router& router_;
    const PageRegistry& pages_;
    QLabel* title_;
    QAbstractButton* back_;
    QStackedWidget* stack_;
    QMetaObject::Connection pageTitle_;
};

// A titled page that says what will be here.
QWidget* makeEmptyState(const QString& title, const QString& message, QWidget* parent = nullptr);

// The settings page: the settings provider's sections on a collection screen.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(AppSettings& store, ThemeManager& theme, kit::Updater& updater, QWidget* parent = nullptr);
    ui::CollectionEntitiesScreen* screen() const { return screen_; }

private:
    ui::CollectionEntitiesScreen* screen_;
};

class FeedbackView : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackView(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;
};

// What the split view shows. Every value but detail-only counts as the sidebar shown.
enum class ColumnVisibility { automatic, all, doubleColumn, detailOnly };
inline bool showsSidebar(ColumnVisibility v) { return v != ColumnVisibility::detailOnly; }
inline ColumnVisibility columnVisibility(bool showSidebar) { return showSidebar ? ColumnVisibility::doubleColumn : ColumnVisibility::detailOnly; }

class MainWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(double sidebarReveal READ sidebarReveal WRITE setSidebarReveal)
public:
    static constexpr QSize minSize{980, 612};
    static constexpr const char* frameName = "Main";
    static constexpr int sidebarWidth = 200;

    // `store` keeps the sidebar's state and the window's frame; `pages` makes the routes' pages and outlives the
    // window.
    MainWindow(Router& router, const PageRegistry& pages, AppSettings& store, QWidget* parent = nullptr);

    SidebarMenu* sidebar() const { return sidebar_; }
    bool isSidebarVisible() const;
    // Shows or collapses the sidebar (animated while the window is on screen); `store` keeps the choice under
    // "showSidebar" for the next launch.
    void setSidebarVisible(bool shown, bool store = true);
    ColumnVisibility columnVisibility() const { return shell::columnVisibility(shown_); }
    void setColumnVisibility(ColumnVisibility visibility) { setSidebarVisible(showsSidebar(visibility)); }
    // The backdrop behind the split view.
    QWidget* background() const { return background_; }
    // How far the sidebar is out, 0 (collapsed) to 1 (its full width).
    double sidebarReveal() const { return reveal_; }
    void setSidebarReveal(double reveal);
    ContentView* content() const { return content_; }
    // The size the window may take for a proposed one.
    static QSize allowedSize(QSize proposed);
    // The window's title: the shown page's own title where it has one, the application's name otherwise.
    static QString windowTitleFor(const QString& applicationName, const QString& pageTitle);
    void setCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }
    void saveFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    AppSettings& store_;
    QWidget* background_;
    QSplitter* split_;
    SidebarMenu* sidebar_;
    ContentView* content_;
    std::function<void()> onClose_;
    bool restored_ = false;
    bool shown_ = true;
    double reveal_ = 1;
};

} // namespace mavrel::shell
