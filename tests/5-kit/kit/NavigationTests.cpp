// Router, navigators, sheets, split and stack navigation, driven by a manual scheduler and animation clock.
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/NavigationRouter.h"
#include "mavrel/kit/Navigator.h"
#include "mavrel/kit/Sheet.h"
#include "mavrel/kit/SplitNavigation.h"
#include "mavrel/kit/StackNavigation.h"

#include "tolvane/Log.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMutex>

#include <memory>

using namespace mavrel::kit;

namespace {

enum class Page { home, settings, about };
// Holder and Derived have the same payload and equal hashes on purpose, so only the stored type
// can tell their routes apart.
struct Holder {
    int value;
    bool operator==(const Holder&) const = default;
};
struct Derived {
    int value;
    bool operator==(const Derived&) const = default;
};
} // namespace

// A std::hash specialisation cannot be declared inside the unnamed namespace, which is why that
// namespace is closed here and reopened below.
template <>
struct std::hash<Holder> {
    size_t operator()(const Holder& h) const noexcept { return std::hash<int>{}(h.value); }
};
template <>
struct std::hash<Derived> {
    size_t operator()(const Derived& h) const noexcept { return std::hash<int>{}(h.value); }
};

namespace {

using kittest::ScopedLog;

// The text doubles as the object name, so tests can identify a widget without casting it. The
// label has no parent, so whoever receives it must take ownership.
QWidget* labelled(const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(text);
    return l;
}

// ----- Routes and router -----

TEST(Route, EqualityAndHashFollowTheValueAndItsExactType)
{
    EXPECT_EQ(Route(Page::home), Route(Page::home));
    EXPECT_NE(Route(Page::home), Route(Page::settings));
    // Equal payloads of different types are different routes.
    EXPECT_NE(Route(1), Route(Holder{1}));
    EXPECT_NE(Route(Holder{1}), Route(Derived{1}));
    EXPECT_EQ(Route(Holder{7}).hash(), Route(Holder{7}).hash());
    EXPECT_EQ(Route(Holder{1}).typeName(), QStringLiteral("Holder"));
    // The pointer leads into a temporary Route, which lives until the end of the full expression;
    // that is enough for the null check here and the value read below.
    ASSERT_NE(Route(Holder{3}).get<Holder>(), nullptr);
    EXPECT_EQ(Route(Holder{3}).get<Holder>()->value, 3);
    EXPECT_EQ(Route(Holder{3}).get<Derived>(), nullptr);
}

TEST(NavigationRouter, KeysFactoriesByExactTypeAndTheLastRegistrationWins)
{
    // The log capture has to exist before the router registers anything, since the registration
    // messages are counted at the end.
    ScopedLog log;
    NavigationRouter router;
    int viewCalls = 0, controllerCalls = 0;
    router.navigationViewDestination<Holder>([&](const Holder& h) {
        ++viewCalls;
        return labelled(QStringLiteral("view-%1").arg(h.value));
    });
    // This registers the same type again in the other form and replaces the first factory, so even
    // view() below ends up calling the controller factory and wrapping its widget.
    router.navigationDestination<Holder>([&](const Holder& h) {
        ++controllerCalls;
        return labelled(QStringLiteral("controller-%1").arg(h.value));
    });
    std::unique_ptr<QWidget> v(router.view(Holder{2}));
    EXPECT_EQ(viewCalls, 0);
    EXPECT_EQ(controllerCalls, 1);
    EXPECT_EQ(log.capture->count(QStringLiteral("Resolved ViewController for route")), 1);
    EXPECT_EQ(log.capture->count(QStringLiteral(", wrapping in AnyView")), 1);
    ASSERT_TRUE(routeIdentity(v.get()));
    EXPECT_EQ(*routeIdentity(v.get()), Route(Holder{2}));
    // findChild looks only at descendants, so this also shows that the label sits inside the
    // returned widget and is not that widget itself.
    EXPECT_NE(v->findChild<QLabel*>(QStringLiteral("controller-2")), nullptr);

    // A different type with an equal payload is not registered.
    std::unique_ptr<QWidget> other(router.viewController(Derived{2}));
    EXPECT_EQ(controllerCalls, 1);
    // An unregistered route yields a real but empty widget, not null, so callers can place the
    // result without a check.
    EXPECT_EQ(other->findChildren<QWidget*>().size(), 0);
    EXPECT_EQ(log.capture->count(QStringLiteral("Attempting to present unregistered route: ")), 1);
    EXPECT_EQ(log.capture->count(QStringLiteral("Registered View destination for Holder")), 1);
    EXPECT_EQ(log.capture->count(QStringLiteral("Registered ViewController destination for Holder")), 1);
}

TEST(NavigationRouter, ViewFormGivesIdentityAndANewHostEachTime)
{
    NavigationRouter router;
    router.navigationViewDestination<Page>([](const Page&) { return labelled(QStringLiteral("page")); });
    std::unique_ptr<QWidget> a(router.view(Page::home)), b(router.view(Page::home)), c(router.view(Page::about));
    // a and b are separate widgets, yet they share an identity because it comes from the route and
    // not from the widget.
    EXPECT_EQ(*routeIdentity(a.get()), *routeIdentity(b.get()));
    EXPECT_NE(*routeIdentity(a.get()), *routeIdentity(c.get()));
    std::unique_ptr<QWidget> h1(router.viewController(Page::home)), h2(router.viewController(Page::home));
    EXPECT_NE(h1.get(), h2.get());
    EXPECT_NE(qobject_cast<HostingWidget*>(h1.get()), nullptr);
}

TEST(NavigationRouter, UnregisteredRoutesWarnOnEveryCall)
{
    ScopedLog log;
    NavigationRouter router;
    std::unique_ptr<QWidget> a(router.view(Page::home)), b(router.viewController(Page::home));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // One warning comes from view() and one from viewController(); a repeated route is not
    // silenced.
    EXPECT_EQ(log.capture->count(QStringLiteral("Attempting to present unregistered route: ")), 2);
}

TEST(CustomToolbar, IsHeldWeakly)
{
    QWidget window;
    auto toolbar = std::make_unique<Toolbar>();
    setCustomToolbar(&window, toolbar.get());
    EXPECT_EQ(customToolbar(&window), toolbar.get());
    // The toolbar is destroyed while the window still refers to it, and the lookup must then give
    // null rather than a dangling pointer.
    toolbar.reset();
    EXPECT_EQ(customToolbar(&window), nullptr);
    Toolbar again;
    setCustomToolbar(&window, &again);
    setCustomToolbar(&window, nullptr);
    EXPECT_EQ(customToolbar(&window), nullptr);
}

// ----- Navigators -----

std::vector<int> ints(const RouteList& l)
{
    // A route that holds something other than an int becomes -1, so a wrong payload shows up as a
    // mismatch in the comparison.
    std::vector<int> out;
    for (const auto& r : l)
        out.push_back(r.get<int>() ? *r.get<int>() : -1);
    return out;
}

// Notes each list a navigator publishes after construction. The sink captures this, so a Recorder
// must stay where it was built and not be copied or moved.
struct Recorder {
    std::vector<std::vector<int>> lists;
    tolvane::Cancellable c;
    explicit Recorder(const Navigator& n)
    {
        c = n.routesPublisher().sink([this](const RouteList& l) { lists.push_back(ints(l)); });
        // Subscribing delivers the current list at once; without this clear, each expectation
        // would start with an extra entry.
        lists.clear(); // drop the replayed current list
    }
};

TEST(CollectionNavigator, OperationsAndTheirPublications)
{
    struct Case {
        const char* name;
        std::vector<int> start;
        std::function<void(CollectionNavigator&)> op;
        std::vector<std::vector<int>> published;
    };
    // An empty published list means that nothing was sent, while {{}} means one publication of an
    // empty list. A move publishes twice, first without the item and then with it put back, and
    // its target counts positions after the removal: moving 0 to 2 in {1, 2, 3} gives {2, 3}, then
    // {2, 3, 1}. A target of 3 lies past that shortened list and still places the item last.
    const std::vector<Case> cases{
        {"insert at count appends", {1, 2}, [](auto& n) { n.insert(3, 2); }, {{1, 2, 3}}},
        {"insert past count ignored", {1, 2}, [](auto& n) { n.insert(3, 3); }, {}},
        {"insert negative ignored", {1, 2}, [](auto& n) { n.insert(3, -1); }, {}},
        {"replace out of range ignored", {1}, [](auto& n) { n.replace(1, 5); }, {}},
        {"remove value removes all", {1, 2, 1}, [](auto& n) { n.remove(Route(1)); }, {{2}}},
        {"remove missing still publishes", {2}, [](auto& n) { n.remove(Route(9)); }, {{2}}},
        {"move 0 to 2 publishes twice", {1, 2, 3}, [](auto& n) { n.move(0, 2); }, {{2, 3}, {2, 3, 1}}},
        {"move 1 to 0", {1, 2, 3}, [](auto& n) { n.move(1, 0); }, {{1, 3}, {2, 1, 3}}},
        {"move to count places last", {1, 2, 3}, [](auto& n) { n.move(0, 3); }, {{2, 3}, {2, 3, 1}}},
        {"move negative target ignored", {1, 2}, [](auto& n) { n.move(0, -1); }, {}},
        {"clear", {1, 2}, [](auto& n) { n.clear(); }, {{}}},
    };
    for (const auto& c : cases) {
        RouteList start;
        for (int v : c.start)
            start.emplace_back(v);
        // Each case gets its own navigator, and the recorder joins only after the start list is in
        // place, so only the operation itself is recorded.
        CollectionNavigator n(start);
        Recorder rec(n);
        c.op(n);
        EXPECT_EQ(rec.lists, c.published) << c.name;
    }
}

TEST(QueueNavigator, QueueRules)
{
    QueueNavigator q(RouteList{Route(1)});
    Recorder rec(q);
    q.enqueue(Route(1)); // already queued: nothing
    EXPECT_TRUE(rec.lists.empty());
    // Duplicates are judged against what was queued before the batch, not within it. With {1}
    // queued both 2s pass, giving {1, 2, 2}, while the batch {1} below adds nothing yet publishes
    // the same list again.
    q.enqueue(RouteList{Route(2), Route(2)});
    q.enqueue(RouteList{Route(1)}); // nothing passes, still one store
    EXPECT_EQ(rec.lists, (std::vector<std::vector<int>>{{1, 2, 2}, {1, 2, 2}}));
    auto first = q.dequeue();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first->get<int>(), 1);
    QueueNavigator empty;
    Recorder none(empty);
    // Dequeuing an empty queue returns no route and publishes nothing, unlike the batch enqueue
    // above that adds nothing.
    EXPECT_FALSE(empty.dequeue());
    EXPECT_TRUE(none.lists.empty());
}

TEST(RootStackNavigator, StackRules)
{
    // Route 1 stands at positions 1 and 3, so popping to it shows which occurrence counts: cutting
    // after position 3 drops only the 5.
    RootStackNavigator s(RouteList{Route(0), Route(1), Route(9), Route(1), Route(5)});
    s.pop(Route(1)); // cuts after the later occurrence
    EXPECT_EQ(ints(s.routes()), (std::vector<int>{0, 1, 9, 1}));
    Recorder rec(s);
    s.pop(Route(1)); // already last
    s.pop(Route(42));
    EXPECT_TRUE(rec.lists.empty());
    // An empty stack is refused: nothing is published, and the four routes are still there for
    // setRoot below.
    s.setStack({});
    EXPECT_TRUE(rec.lists.empty());
    // Only position 0 is replaced; the routes above the root keep their places.
    s.setRoot(Route(7));
    EXPECT_EQ(ints(s.routes()), (std::vector<int>{7, 1, 9, 1}));
    s.popToRoot();
    EXPECT_EQ(ints(s.routes()), (std::vector<int>{7}));
    // With just the root left, a pop changes nothing, so the stack never empties this way.
    s.pop();
    EXPECT_EQ(ints(s.routes()), (std::vector<int>{7}));

    RootStackNavigator emptyStack;
    emptyStack.popToRoot(); // no root: nothing, no failure
    EXPECT_FALSE(emptyStack.root());

    std::vector<int> current;
    RootStackNavigator c(RootStackNavigator::withRoot(Route(0)));
    auto sub = c.currentPublisher().sink([&](const Route& r) { current.push_back(*r.get<int>()); });
    c.push(Route(1));
    c.push(Route(1)); // the same current route again: nothing
    c.pop();          // [0, 1]: still 1
    c.pop();
    // The list runs [0], [0, 1], [0, 1, 1], [0, 1], [0], but the publisher sends only changes of
    // the last route. That leaves 0 on subscribing, 1 after the first push and 0 after the last
    // pop.
    EXPECT_EQ(current, (std::vector<int>{0, 1, 0}));
}

// ----- Sheets -----

struct SheetFixture {
    // Member order matters. The coordinator comes last and so is destroyed first, while the
    // scheduler it was given and the window that owns the host still exist.
    tolvane::ManualScheduler scheduler;
    QWidget window;
    QWidget* host = new QWidget(&window);
    int builds = 0;
    std::unique_ptr<SheetCoordinator> coordinator;

    // With shown false the window stays hidden, which lets a test start with a route that cannot
    // be presented yet.
    explicit SheetFixture(bool shown = true, RouteList initial = {})
    {
        window.resize(600, 400);
        if (shown)
            window.show();
        coordinator = std::make_unique<SheetCoordinator>(host, std::move(initial), [this](NavigationRouter& r) {
            r.navigationDestination<int>([this](const int& v) {
                // Counts factory calls, so a test can tell a sheet left in place from one built a
                // second time. The lambdas capture this, so the fixture must not move.
                ++builds;
                auto* l = labelled(QStringLiteral("sheet-%1").arg(v));
                // Gives the sheet a known fitting size, different from the 400 by 300 fallback, so
                // a test can see which of the two was used.
                l->setMinimumSize(520, 340);
                return l;
            });
        }, scheduler);
    }
    // Runs one turn: first the work put off on the scheduler, without moving its time, then the
    // events Qt has queued itself. Most expectations on sheets hold only after this.
    void turn()
    {
        scheduler.advance(0);
        QApplication::processEvents();
    }
    QDialog* shown() const { return coordinator->controller().presentedSheet(); }
    QString shownName() const
    {
        auto* d = shown();
        if (!d)
            return {};
        auto* l = d->findChild<QLabel*>();
        return l ? l->objectName() : QString();
    }
    // Asks the window rather than the controller, so a sheet the controller has forgotten but left
    // open would still be counted.
    int visibleSheets() const { return int(attachedSheets(&window).size()); }
    // The user closes the sheet on screen.
    void userCloses()
    {
        // A failed ASSERT returns from this helper only, and the calling test goes on. The macro
        // also requires the helper to return void.
        ASSERT_NE(shown(), nullptr);
        // QDialog also calls reject() when the user presses Escape, so this takes the same path as
        // a real dismissal.
        shown()->reject();
        turn();
    }
};

TEST(Sheets, FirstRouteIsShownAndDuplicatesAreIgnored)
{
    SheetFixture f;
    f.coordinator->enqueue(Route(1));
    f.turn();
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-1"));
    EXPECT_EQ(f.shown()->size(), QSize(520, 340));
    // The route is still at the front of the queue while its sheet is open, so this second enqueue
    // is a duplicate and builds nothing.
    f.coordinator->enqueue(Route(1));
    f.turn();
    EXPECT_EQ(f.builds, 1);
    EXPECT_EQ(f.visibleSheets(), 1);
}

TEST(Sheets, UserClosingAdvancesTheQueueByOne)
{
    SheetFixture f;
    f.coordinator->enqueue(Route(1));
    f.coordinator->enqueue(Route(2));
    f.turn();
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-1"));
    // One close removes route 1 and, within the same turn, brings up route 2.
    f.userCloses();
    EXPECT_EQ(ints(f.coordinator->navigator().routes()), (std::vector<int>{2}));
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-2"));
    f.userCloses();
    EXPECT_TRUE(f.coordinator->navigator().routes().empty());
    EXPECT_EQ(f.shown(), nullptr);
    EXPECT_EQ(f.visibleSheets(), 0);
}

TEST(Sheets, RemovingTheShownRouteShowsTheNextWithoutLosingIt)
{
    SheetFixture f;
    f.coordinator->enqueue(Route(1));
    f.coordinator->enqueue(Route(2));
    f.coordinator->enqueue(Route(3));
    f.turn();
    // Route 1 is on screen at this point, so the call has to close its sheet as well as shorten
    // the queue. If that close counted as the user's, 2 would be dequeued too and 3 shown.
    f.coordinator->remove(Route(1));
    f.turn();
    // The kit ended sheet 1 itself: the queue must not move on past 2.
    EXPECT_EQ(ints(f.coordinator->navigator().routes()), (std::vector<int>{2, 3}));
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-2"));
    EXPECT_EQ(f.visibleSheets(), 1);
}

TEST(Sheets, ClearDismissesAndPresentsNothing)
{
    SheetFixture f;
    f.coordinator->enqueue(Route(1));
    f.coordinator->enqueue(Route(2));
    f.turn();
    // Route 2 is still waiting when sheet 1 is ended, and it must not come up in its place.
    f.coordinator->clear();
    f.turn();
    EXPECT_EQ(f.shown(), nullptr);
    EXPECT_EQ(f.visibleSheets(), 0);
    EXPECT_TRUE(f.coordinator->navigator().routes().empty());
}

TEST(Sheets, ARouteQueuedWhileACompletionDequeuesIsShown)
{
    SheetFixture f;
    f.coordinator->enqueue(Route(1));
    f.turn();
    // The sheet's own completion dequeues, and the same route comes back before the next turn.
    f.coordinator->dequeue();
    // Both calls fall in one turn, so the queue goes from [1] to [] and back to [1] before any
    // deferred work runs. The outcome must still be one open sheet for route 1, neither none nor
    // two.
    f.coordinator->enqueue(Route(1));
    f.turn();
    EXPECT_EQ(ints(f.coordinator->navigator().routes()), (std::vector<int>{1}));
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-1"));
    EXPECT_EQ(f.visibleSheets(), 1);

    // And a different route queued meanwhile is shown too.
    f.coordinator->dequeue();
    f.coordinator->enqueue(Route(2));
    f.turn();
    EXPECT_EQ(ints(f.coordinator->navigator().routes()), (std::vector<int>{2}));
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-2"));
}

TEST(Sheets, ARouteWaitsForTheHostWindow)
{
    ScopedLog log;
    // A window that has not been shown counts as no window here: the route is kept as pending and
    // must come up once the window appears, without being queued again.
    SheetFixture f(false, RouteList{Route(4)});
    f.turn();
    EXPECT_EQ(f.shown(), nullptr);
    EXPECT_EQ(log.capture->count(QStringLiteral("Host view has no window — deferring route")), 1);
    ASSERT_TRUE(f.coordinator->controller().pendingRoute());
    f.window.show();
    f.turn();
    EXPECT_EQ(f.shownName(), QStringLiteral("sheet-4"));
    EXPECT_FALSE(f.coordinator->controller().pendingRoute());
}

TEST(Sheets, EndsOnOtherWindowsAreIgnoredAndOtherSheetsHoldTheQueue)
{
    ScopedLog log;
    SheetFixture f;
    f.coordinator->enqueue(Route(1));
    f.coordinator->enqueue(Route(2));
    f.turn();
    QWidget other;
    other.show();
    // This sheet belongs to another window, so its end must not be taken for the end of sheet 1
    // and advance the queue.
    presentSheet(&other, new QLabel(QStringLiteral("x")), std::nullopt, QSize(100, 100))->reject();
    f.turn();
    EXPECT_EQ(ints(f.coordinator->navigator().routes()), (std::vector<int>{1, 2}));

    // A second sheet still attached to the host window keeps the queue where it is.
    QDialog* extra = presentSheet(&f.window, new QLabel(QStringLiteral("extra")), std::nullopt, QSize(100, 100));
    // Sheet 1 ends while extra is still attached to the same window, so the dismissal is skipped
    // and route 1 stays at the front.
    f.shown()->reject();
    f.turn();
    EXPECT_EQ(log.capture->count(QStringLiteral("Sheet dismissal skipped — sheets still active")), 1);
    EXPECT_EQ(ints(f.coordinator->navigator().routes()), (std::vector<int>{1, 2}));
    extra->reject();
    f.turn();
}

TEST(Sheets, AReleasedHostShowsNothing)
{
    ScopedLog log;
    SheetFixture f;
    // A deleted QWidget removes itself from its parent, so the window will not delete the host a
    // second time. The coordinator outlives its host here and must notice that it is gone.
    delete f.host;
    f.coordinator->enqueue(Route(1));
    f.turn();
    EXPECT_EQ(f.shown(), nullptr);
    EXPECT_EQ(log.capture->count(QStringLiteral("No host controller")), 1);
}

TEST(Sheets, FittingSizeFallback)
{
    EXPECT_EQ(SheetController::preferredContentSize(QSize(0, 300)), QSize(400, 300));
    // One zero dimension discards both: the usable width of 300 is not kept, and the whole size
    // becomes 400 by 300.
    EXPECT_EQ(SheetController::preferredContentSize(QSize(300, 0)), QSize(400, 300));
    EXPECT_EQ(SheetController::preferredContentSize(QSize(520, 340)), QSize(520, 340));
}

// ----- Split navigation -----

TEST(SplitNavigation, PanesFollowTheListAndAreReused)
{
    // Declared before the coordinator so that it outlives it; the same holds for builds, which the
    // factory captures by reference.
    tolvane::ManualScheduler scheduler;
    int builds = 0;
    SplitViewCoordinator c(RouteList{Route(1), Route(2)}, [&](NavigationRouter& r) {
        r.navigationDestination<int>([&](const int& v) {
            ++builds;
            return labelled(QStringLiteral("pane-%1").arg(v));
        });
    }, scheduler);
    scheduler.advance(0);
    // Reads the panes afresh on each call, in display order. The names are those of the labels, so
    // the factory's widgets are themselves the panes.
    auto names = [&] {
        QStringList out;
        for (auto* p : c.controller()->panes())
            out << p->objectName();
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"pane-1", "pane-2"}));
    // The first pane is capped at a width of 200, while the second has 200 as its minimum and may
    // grow beyond it.
    EXPECT_EQ(c.controller()->pane(Route(1))->maximumWidth(), 200);
    EXPECT_EQ(c.controller()->pane(Route(2))->minimumWidth(), 200);
    EXPECT_GT(c.controller()->pane(Route(2))->maximumWidth(), 200);

    // Swapping the routes only reorders the existing panes, so builds stays at 2.
    c.setRoutes(RouteList{Route(2), Route(1)});
    scheduler.advance(0);
    EXPECT_EQ(names(), (QStringList{"pane-2", "pane-1"}));
    EXPECT_EQ(builds, 2);
    // The first pane's limit stays with the route it was built for.
    EXPECT_EQ(c.controller()->pane(Route(1))->maximumWidth(), 200);

    // Setting an equal list again must not rebuild anything either.
    c.setRoutes(RouteList{Route(2), Route(1)});
    scheduler.advance(0);
    EXPECT_EQ(builds, 2);

    c.setRoutes(RouteList{Route(3)});
    scheduler.advance(0);
    EXPECT_EQ(names(), (QStringList{"pane-3"}));

    // Four routes give three panes: the second 3 maps to the pane that the first already has, and
    // 5 follows 4 directly.
    c.setRoutes(RouteList{Route(3), Route(4), Route(3), Route(5)}); // a repeat keeps one pane
    scheduler.advance(0);
    EXPECT_EQ(names(), (QStringList{"pane-3", "pane-4", "pane-5"}));

    c.clear();
    scheduler.advance(0);
    EXPECT_TRUE(names().isEmpty());
}

// ----- Stack navigation -----

struct StackFixture {
    tolvane::ManualScheduler scheduler;
    // The clock is not passed to the coordinator; while it exists, the slides advance only when a
    // test moves it. It is declared before the coordinator so that it is there first and goes
    // last.
    ManualAnimationClock clock;
    // Counts builds by route value, which lets a test prove that one particular screen was reused.
    std::map<int, int> builds;
    std::unique_ptr<StackNavigationCoordinator> c;
    explicit StackFixture(RouteList initial)
    {
        c = std::make_unique<StackNavigationCoordinator>(std::move(initial), [this](NavigationRouter& r) {
            r.navigationDestination<int>([this](const int& v) {
                ++builds[v];
                auto* w = labelled(QStringLiteral("screen-%1").arg(v));
                // The navigation item takes its title from the screen's window title, so this text
                // is what the title checks expect.
                w->setWindowTitle(QStringLiteral("Title %1").arg(v));
                return w;
            });
        }, scheduler);
        // Fixes the width at 400, the distance from which a pushed screen starts its slide.
        c->controller()->resize(400, 300);
    }
    QString top() const
    {
        // During a slide both the old and the new screen are embedded. The result is then "2
        // embedded" instead of a name, so comparing too early fails with a telling message.
        auto e = c->controller()->embeddedWrappers();
        return e.size() == 1 ? e.front()->viewController()->objectName() : QStringLiteral("%1 embedded").arg(e.size());
    }
};

TEST(StackNavigation, InitialStackShowsTheTopAtOnce)
{
    StackFixture f(RouteList{Route(1), Route(2), Route(3)});
    // There is no scheduler turn before this check: the initial stack must be in place when the
    // constructor returns, without a slide.
    EXPECT_EQ(f.top(), QStringLiteral("screen-3"));
    EXPECT_EQ(f.c->controller()->wrappers().size(), 3u);
    auto& item = f.c->controller()->navigationItem();
    EXPECT_EQ(item.title.value(), QStringLiteral("Title 3"));
    // The index counts from zero, so the top of three routes has index 2.
    EXPECT_EQ(item.index.value(), 2);
    EXPECT_TRUE(static_cast<bool>(item.backAction.value()));
}

TEST(StackNavigation, PushSlidesAndDetachesTheOldTopWhenDone)
{
    StackFixture f(RouteList{Route(1)});
    // A lone root has nowhere to go back to, so its back action is empty.
    EXPECT_FALSE(static_cast<bool>(f.c->controller()->navigationItem().backAction.value()));
    f.c->push(Route(2));
    f.scheduler.advance(0);
    auto* top = f.c->controller()->wrappers().back();
    EXPECT_EQ(top->pos().x(), 400); // starts one width to the right
    // 0.175 falls inside the slide, so the screen is strictly between 400 and 0; a further 0.2,
    // making 0.375 in all, is past its end.
    f.clock.advance(0.175);
    EXPECT_GT(top->pos().x(), 0);
    EXPECT_LT(top->pos().x(), 400);
    EXPECT_EQ(f.c->controller()->embeddedWrappers().size(), 2);
    f.clock.advance(0.2);
    EXPECT_EQ(top->pos(), QPoint(0, 0));
    EXPECT_EQ(f.top(), QStringLiteral("screen-2"));
    auto& item = f.c->controller()->navigationItem();
    // The direction is trailing after a push and turns to leading once the back action has popped
    // the screen.
    EXPECT_EQ(item.transitionDirection.value(), Edge::trailing);
    // The back action pops.
    item.backAction.value()();
    f.scheduler.advance(0);
    f.clock.finishAll();
    EXPECT_EQ(f.top(), QStringLiteral("screen-1"));
    EXPECT_EQ(item.transitionDirection.value(), Edge::leading);
    EXPECT_EQ(f.builds[1], 1); // the root was reused, not rebuilt
}

TEST(StackNavigation, AnOvertakenTransitionDoesNothingWhenItEnds)
{
    StackFixture f(RouteList{Route(1)});
    f.c->push(Route(2));
    f.scheduler.advance(0);
    f.clock.advance(0.1);
    // The second push arrives while the first slide is still under way. When that first slide
    // ends, it must not detach or move anything that now belongs to the slide to screen 3.
    f.c->push(Route(3));
    f.scheduler.advance(0);
    f.clock.finishAll();
    EXPECT_EQ(f.top(), QStringLiteral("screen-3"));
    // Covered screens are detached but keep their wrappers, so all three remain although only one
    // is embedded.
    EXPECT_EQ(f.c->controller()->wrappers().size(), 3u);
}

TEST(StackNavigation, PopToRootReleasesTheScreensBetween)
{
    StackFixture f(RouteList{Route(1), Route(2), Route(3), Route(4)});
    // QPointer becomes null when its widget is destroyed, so it can show that screen 2 was really
    // freed and not just hidden.
    QPointer<QWidget> second = f.c->controller()->wrappers()[1]->viewController();
    f.c->pop(); // 3 routes
    f.scheduler.advance(0);
    f.clock.finishAll();
    // The stack is [1, 2, 3] here, so the jump to the root passes over screen 2 without ever
    // showing it.
    f.c->popRoot();
    f.scheduler.advance(0);
    f.clock.finishAll();
    EXPECT_EQ(f.top(), QStringLiteral("screen-1"));
    EXPECT_TRUE(second.isNull());
    // A single route cannot be popped.
    const int id = f.c->controller()->animationID();
    f.c->pop();
    f.scheduler.advance(0);
    // An unchanged id shows that no transition was started, not merely that the same screen is on
    // top.
    EXPECT_EQ(f.c->controller()->animationID(), id);
}

TEST(StackNavigation, ScreensFindTheirNavigator)
{
    StackFixture f(RouteList{Route(1)});
    QWidget* screen = f.c->controller()->wrappers().back()->viewController();
    EXPECT_EQ(stackNavigator(screen), &f.c->navigator());
    QWidget loose;
    // A widget outside any navigation stack gets null, so callers have to check the result.
    EXPECT_EQ(stackNavigator(&loose), nullptr);
}

TEST(NavigationItemView, LabelFollowsOneTurnLateWithTheLatestIndex)
{
    tolvane::ManualScheduler scheduler;
    NavigationItem item;
    item.title = QStringLiteral("Home");
    NavigationItemView view(&item, scheduler);
    EXPECT_FALSE(view.label()); // nothing in the first frame
    item.title = QStringLiteral("Disks");
    // The title changed first and the index after it, within one turn. The label must pair "Disks"
    // with index 1, so the index has to be read when the turn runs and not when the title changed.
    item.index = 1;
    scheduler.advance(0);
    ASSERT_TRUE(view.label());
    EXPECT_EQ(view.label()->index, 1);
    EXPECT_EQ(NavigationItemView::identity(*view.label()), QStringLiteral("title-1-Disks"));
    // A label without an index counts as index 0 in its identity.
    EXPECT_EQ(NavigationItemView::identity({QStringLiteral("X"), std::nullopt}), QStringLiteral("title-0-X"));
}

TEST(Toolbar, ModelRules)
{
    Toolbar t;
    // setLeading has two forms: a number sets the inset, a factory sets the content. reset() drops
    // the content and the hidden state but keeps the inset of 40.
    t.setLeading(40);
    t.setLeading([] { return new QWidget; });
    t.setHidden(true);
    t.reset();
    EXPECT_FALSE(static_cast<bool>(t.leadingContent()));
    EXPECT_FALSE(t.isHidden());
    EXPECT_EQ(t.leading(), 40.0);
    EXPECT_EQ(t.view()->leadingInset(), 40);
    Toolbar unset;
    // With no inset set, the view falls back to its default padding.
    EXPECT_EQ(unset.view()->leadingInset(), ToolbarView::defaultLeadingPadding);
    struct Row {
        bool dark, down, hovered;
        double opacity;
    };
    // Pressed takes precedence over hovered: a light button that is both gives 0.75, not the 0.4
    // of hovering alone. With neither, the fill is fully transparent in both appearances.
    for (const Row& r : {Row{true, true, false, 0.16}, Row{false, true, true, 0.75}, Row{true, false, true, 0.08},
                         Row{false, false, true, 0.4}, Row{true, false, false, 0}, Row{false, false, false, 0}})
        EXPECT_DOUBLE_EQ(ToolbarButton::fillOpacity(r.dark, r.down, r.hovered), r.opacity);
}

} // namespace

namespace {

TEST(StackNavigation, TheWindowToolbarShowsTheNavigationItem)
{
    tolvane::ManualScheduler scheduler;
    ManualAnimationClock clock;
    ToolbarWindow window;
    window.resize(500, 300);
    // Declared after the scheduler, the clock and the window, so the coordinator is destroyed
    // while all three still exist.
    StackNavigationCoordinator c(RouteList{Route(1), Route(2)}, [](NavigationRouter& r) {
        r.navigationDestination<int>([](const int& v) {
            auto* w = new QLabel;
            w->setWindowTitle(QStringLiteral("Title %1").arg(v));
            // The cast gives the lambda a QWidget* return type, as labelled() does for the other
            // factories.
            return static_cast<QWidget*>(w);
        });
    }, scheduler);
    window.setContent(c.controller());
    window.show();
    // One round is not enough, because the title label follows its item a turn late and work done
    // in one turn can start a slide or put off more work. Each round runs a turn and then ends the
    // animations.
    for (int i = 0; i < 3; ++i) {
        scheduler.advance(0);
        clock.finishAll();
    }
    auto* slot = window.toolbarView()->view()->leadingSlot();
    ASSERT_NE(slot, nullptr);
    // The cast gives null if the slot holds another kind of widget, so this also checks that the
    // navigation item's view was placed there.
    auto* itemView = qobject_cast<NavigationItemView*>(slot);
    ASSERT_NE(itemView, nullptr);
    EXPECT_TRUE(itemView->backButton()->isVisible());
    ASSERT_NE(itemView->titleLabel(), nullptr);
    EXPECT_EQ(itemView->titleLabel()->text(), QStringLiteral("Title 2"));
    EXPECT_TRUE(itemView->titleLabel()->isVisible());
    // A label can count as visible in Qt while lying wholly outside its parent, so its geometry is
    // compared with the parent's area too.
    EXPECT_TRUE(itemView->titleLabel()->geometry().intersects(itemView->titleLabel()->parentWidget()->rect()));
}

} // namespace
