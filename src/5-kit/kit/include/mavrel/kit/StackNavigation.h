/*
 * Turns a list of routes into a stack of wrapped widgets, and keeps the bar's state in model
 * objects apart from the widgets that draw it. The coordinator's push, pop and popRoot act on its
 * RootStackNavigator alone, while StackNavigationController works from the RouteList given to
 * sync. Text and back action for the bar travel through the controller's NavigationItem, on which
 * a NavigationItemView is built; Toolbar is likewise the model behind ToolbarView. Navigators,
 * routers and schedulers are held by plain reference, so they have to outlive the controllers and
 * views made with them.
 */
#pragma once
// The kit's window toolbar, the navigation item shown in it, and route-driven push-and-pop navigation with a
// horizontal slide and a darkening shade.
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/NavigationRouter.h"
#include "mavrel/kit/Navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QHBoxLayout;

namespace mavrel::kit {

// ----- Toolbar ------------------------------------------------------------------------------------------------

class ToolbarView;

// The bar's model and, once asked for, the widget that shows it.
class Toolbar : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;
    static constexpr int height = 52;

    Toolbar();
    ~Toolbar() override;

    // Both factory getters return a reference into the model, so take a copy if a setter or reset
    // may run while the factory is in use.
    const ContentFactory& leadingContent() const { return leadingContent_; }
    const ContentFactory& trailingContent() const { return trailingContent_; }
    bool isHidden() const { return isHidden_; }
    std::optional<double> leading() const { return leading_; }

    // Empty braces choose this overload, not the factory one: setLeading({}) means an inset of 0.
    // Write ContentFactory{} to address the slot.
    void setLeading(double points);
    void setLeading(ContentFactory content, bool animated = true);
    void setTrailing(ContentFactory content, bool animated = true);
    void setHidden(bool hidden, bool animated = true);
    // Clears both slots and shows the background again; the leading inset stays.
    void reset(bool animated = true);

    ToolbarView* view();

Q_SIGNALS:
    // Carries neither the field that changed nor the animated flag, so a receiver has to read the
    // model again.
    void modelChanged();

private:
    ContentFactory leadingContent_;
    ContentFactory trailingContent_;
    bool isHidden_ = false;
    // Unset differs from 0: unset means no inset was given, 0 is an inset flush with the edge.
    std::optional<double> leading_;
    // Weak, because a parent widget may delete the view; the pointer then reads null instead of
    // dangling.
    QPointer<ToolbarView> view_;
};

class ToolbarView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double backgroundOpacity READ backgroundOpacity WRITE setBackgroundOpacity)
public:
    static constexpr int defaultLeadingPadding = 8;
    explicit ToolbarView(Toolbar* model, QWidget* parent = nullptr);
    double backgroundOpacity() const { return backgroundOpacity_; }
    // Being the property's WRITE function, it is called for each step of a QPropertyAnimation on
    // "backgroundOpacity". Such an animation finds the property by its string name, so a rename
    // shows up at run time, not when compiling.
    void setBackgroundOpacity(double v);
    QWidget* leadingSlot() const { return leadingWidget_; }
    QWidget* trailingSlot() const { return trailingWidget_; }
    // The inset of the whole bar from the window's leading edge.
    int leadingInset() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    QPointer<Toolbar> model_;
    QHBoxLayout* row_;
    QPointer<QWidget> leadingWidget_;
    QPointer<QWidget> trailingWidget_;
    // The slot pointers turn null when their widgets are deleted, so they can't tell by themselves
    // whether a slot was filled before; these flags can.
    bool hadLeading_ = false;
    bool hadTrailing_ = false;
    double backgroundOpacity_ = 1;
};

// The bar's standard button: 28 points high, a rounded fill that shows hover and press.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToolbarButton(const QString& text, QWidget* parent = nullptr);
    // Fill opacity for the states, dark or light scheme.
    static double fillOpacity(bool dark, bool mouseDown, bool hovered);
    QSize sizeHint() const override;
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
};

// A window that shows a kit toolbar along its top edge above its content.
class ToolbarWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarWindow(QWidget* parent = nullptr);
    Toolbar* toolbarView() const { return toolbar_.get(); }
    QWidget* contentArea() const { return content_; }
    void setContent(QWidget* content);

private:
    // Owned here and not through a QObject parent. As a member it is destroyed before QWidget's
    // destructor deletes the child widgets, so a ToolbarView among them outlives its model for a
    // moment and finds model_ null.
    std::unique_ptr<Toolbar> toolbar_;
    QWidget* content_;
};

// ----- Navigation item ----------------------------------------------------------------------------------------

class NavigationItem : public QObject {
    Q_OBJECT
public:
    tolvane::Published<std::optional<QString>> title;
    tolvane::Published<std::optional<int>> index;
    // May hold an empty function, and calling one throws std::bad_function_call, so test it first.
    tolvane::Published<std::function<void()>> backAction;
    tolvane::Published<bool> isHidden{false};
    tolvane::Published<Edge> transitionDirection{Edge::trailing};
};

class NavigationItemView : public QWidget {
    Q_OBJECT
public:
    // Equality compares both fields, so an unset index and index 0 are different labels, although
    // the identity format writes 0 for both: with the title "A", each gives "title-0-A".
    struct Label {
        std::optional<QString> title;
        std::optional<int> index;
        bool operator==(const Label&) const = default;
    };
    explicit NavigationItemView(NavigationItem* item, tolvane::Scheduler& scheduler = tolvane::mainScheduler(),
                                QWidget* parent = nullptr);
    ~NavigationItemView() override;
    std::optional<Label> label() const { return label_; }
    // "title-<index or 0>-<title>": a change of either replaces the title and runs the transition.
    static QString identity(const Label& label);
    QAbstractButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return titleLabel_; }

private:
    void setLabel(const Label& label);
    void syncBack();
    // Not owned and not weak: the item must outlive this view. For a stack's own item, that means
    // the view has to go before the controller holding it.
    NavigationItem* item_;
    tolvane::Scheduler& scheduler_;
    std::optional<Label> label_;
    ToolbarButton* back_;
    QWidget* titleBlock_;
    QLabel* titleLabel_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Declared last so that it is destroyed first, while the members its subscriptions may use
    // still exist. Keep new members above it.
    tolvane::CancellableBag cancellables_;
};

// ----- Stack navigation ---------------------------------------------------------------------------------------

class StackNavigationController;

class StackWrapper : public QWidget {
    Q_OBJECT
public:
    StackWrapper(QWidget* viewController, StackNavigationController* navigationController);
    QWidget* viewController() const { return viewController_; }
    StackNavigationController* navigationController() const { return navigationController_; }
    QWidget* shadeView() const { return shade_; }
    void animateShade(bool visible);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* viewController_;
    // Weak, so navigationController() returns null once the controller is gone, even if the
    // wrapper is still alive.
    QPointer<StackNavigationController> navigationController_;
    QWidget* shade_;
};

class StackNavigationController : public QWidget {
    Q_OBJECT
public:
    static constexpr double transitionDuration = 0.35;
    static constexpr double shadeAlpha = 0.55;

    StackNavigationController(RootStackNavigator& navigator, NavigationRouter& router,
                              tolvane::Scheduler& scheduler = tolvane::mainScheduler(), QWidget* parent = nullptr);
    ~StackNavigationController() override;

    RootStackNavigator& navigator() { return navigator_; }
    NavigationItem& navigationItem() { return navigationItem_; }
    // The whole stack, not just what is on screen, which embeddedWrappers gives. The reference
    // follows later changes to the stack, so copy the vector before a call that may sync.
    const std::vector<StackWrapper*>& wrappers() const { return wrappers_; }
    // The wrappers shown in this controller now.
    QList<StackWrapper*> embeddedWrappers() const;
    int animationID() const { return animationID_; }

    void sync(const RouteList& routes);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    std::vector<StackWrapper*> reconcileStack(const RouteList& routes);
    void prepareTransition(StackWrapper* from, StackWrapper* to, bool isPush);
    // The id is passed by value, so a transition keeps the number it started with and can be told
    // apart from a newer one by comparing it with animationID_.
    void animateTransition(StackWrapper* from, StackWrapper* to, bool isPush, int animationID);
    void detachAllBut(StackWrapper* keep);
    void updateNavigationItem(StackWrapper* top, std::optional<int> index);
    void setupNavigationItem();
    void releaseUnused();

    RootStackNavigator& navigator_;
    NavigationRouter& router_;
    tolvane::Scheduler& scheduler_;
    NavigationItem navigationItem_;
    std::vector<StackWrapper*> wrappers_;
    // Keyed by address, which keeps no widget alive. An entry must go when its widget does, since
    // a new widget may get the same address and would be taken for the old route.
    std::unordered_map<const QWidget*, Route> vcToRoute_;
    // Weak entries, unlike wrappers_: a retired wrapper may be deleted elsewhere, so check each
    // for null before use.
    std::vector<QPointer<StackWrapper>> retired_;
    int animationID_ = 0;
    QPointer<QWidget> lastWindow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last for the same reason as in NavigationItemView: subscriptions end before the stack, the
    // maps and the navigation item are destroyed.
    tolvane::CancellableBag cancellables_;
};

class StackNavigationCoordinator {
public:
    using Configure = std::function<void(NavigationRouter&)>;
    StackNavigationCoordinator(RouteList initialRoutes, Configure configure,
                               tolvane::Scheduler& scheduler = tolvane::mainScheduler());
    ~StackNavigationCoordinator();
    RootStackNavigator& navigator() { return *navigator_; }
    NavigationRouter& router() { return *router_; }
    StackNavigationController* controller() const { return controller_; }
    void push(const Route& route) { navigator_->push(route); }
    void pop() { navigator_->pop(); }
    void popRoot() { navigator_->popToRoot(); }

private:
    std::unique_ptr<NavigationRouter> router_;
    std::unique_ptr<RootStackNavigator> navigator_;
    // Weak, so it neither deletes the controller nor dangles after a parent has. The controller
    // refers to the navigator and router owned above, so whoever keeps the controller in use must
    // keep this coordinator too.
    QPointer<StackNavigationController> controller_;
};

// The navigator of the stack that shows this widget (its parent is a stack wrapper), or none.
RootStackNavigator* stackNavigator(const QWidget* viewController);

} // namespace mavrel::kit
