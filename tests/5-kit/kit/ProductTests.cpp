// Analytics and diagnostics, updates, Markdown, the about window, onboarding, error alerts, view models and
// pointer interaction.
#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Bindings.h"
#include "mavrel/kit/Interaction.h"
#include "mavrel/kit/Product.h"
#include "mavrel/kit/Task.h"
#include "mavrel/kit/ViewModel.h"

#include "mavrel/strings/Localized.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>

#include <stdexcept>

using namespace mavrel;
using namespace mavrel::kit;

namespace {

// ----- Analytics -----

TEST(Analytics, EventsAndPropertiesAsSent)
{
    // Analytics is reached through static calls, so its state outlives a test. The reset before
    // and after keeps an earlier sink out of this test and this sink out of later ones.
    auto sink = std::make_shared<RecordingAnalyticsSink>();
    Analytics::reset();
    Analytics::track(AnalyticsEvent::appLaunched); // before configure: nothing, no failure
    Analytics::configure(Analytics::buildConfiguration(), sink, std::nullopt);
    Analytics::track(AnalyticsEvent::appLaunched);
    Analytics::pageViewed(QStringLiteral("feedback"));
    Analytics::track(QStringLiteral("route_changed"), AnalyticsProperties{{QStringLiteral("Route"), QStringLiteral("cleaner")}});
    // Three events and not four: the launch tracked before configure is dropped, not queued for
    // the sink that comes later.
    ASSERT_EQ(sink->events.size(), 3u);
    EXPECT_EQ(sink->events[0].type, QStringLiteral("app_launched"));
    EXPECT_FALSE(sink->events[0].properties); // absent, not empty
    EXPECT_EQ(sink->events[1].type, QStringLiteral("page_viewed"));
    // ASSERT and not EXPECT, because the next lines dereference the optional and index the map.
    ASSERT_TRUE(sink->events[1].properties);
    EXPECT_EQ(sink->events[1].properties->size(), 1u);
    EXPECT_EQ(sink->events[1].properties->at(QStringLiteral("page")).toString(), QStringLiteral("feedback"));
    // A free-form event keeps its keys as given. "Route" stays capitalised, although the known
    // property looked up below is spelled "route".
    EXPECT_EQ(sink->events[2].properties->count(QStringLiteral("Route")), 1u);
    EXPECT_EQ(analyticsEventFromName(QStringLiteral("screen_viewed")), AnalyticsEvent::screenViewed);
    // The lookup is case-sensitive and answers an unknown name with an empty optional, not with
    // some default event.
    EXPECT_FALSE(analyticsEventFromName(QStringLiteral("Screen_viewed")));
    EXPECT_EQ(analyticsPropertyFromName(QStringLiteral("route")), AnalyticsEventProperty::route);
    Analytics::reset();
}

TEST(Analytics, IdentifiesWithTheApplicationIdOrUnknown)
{
    auto sink = std::make_shared<RecordingAnalyticsSink>();
    Analytics::configure({}, sink, std::optional<QString>(std::nullopt));
    Analytics::configure({}, sink, QStringLiteral("org.tolvane.Mavrel"));
    // Each configure call identifies again, so the two calls leave two records in call order.
    ASSERT_EQ(sink->identified.size(), 2u);
    // Without an identifier of its own the main bundle decides; an explicit none is not passed here, so check
    // the explicit identifier and that the key is always app_id.
    EXPECT_EQ(sink->identified[1].at(QStringLiteral("app_id")).toString(), QStringLiteral("org.tolvane.Mavrel"));
    EXPECT_EQ(sink->identified[0].count(QStringLiteral("app_id")), 1u);
    EXPECT_TRUE(Analytics::buildConfiguration().apiKey.isEmpty()); // no key is built in
    Analytics::reset();
}

TEST(Diagnostics, OptionsAndPersonalData)
{
    auto sink = std::make_shared<RecordingDiagnosticsSink>();
    // The flag picks the sampling rate: 0.2 when false, 1.0 when true. The same sink is configured
    // twice and its options are overwritten, so the checks after the second call read the new set.
    Diagnostics::configure(QStringLiteral("dsn"), false, sink);
    ASSERT_TRUE(sink->options);
    EXPECT_EQ(sink->options->tracesSampleRate, 0.2);
    EXPECT_FALSE(sink->options->debug);
    EXPECT_FALSE(sink->options->enableAppHangTracking);
    EXPECT_FALSE(sink->options->enableCaptureFailedRequests);
    Diagnostics::configure(QStringLiteral("dsn"), true, sink);
    EXPECT_EQ(sink->options->tracesSampleRate, 1.0);
    EXPECT_EQ(sink->options->diagnosticLevel, DiagnosticLevel::info);

    Diagnostics::captureError(std::runtime_error("disk gone"), AnalyticsProperties{{QStringLiteral("path"), QStringLiteral("/home/x")}});
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].message, QStringLiteral("disk gone"));
    EXPECT_FALSE(sink->events[0].extra); // personal data stays unless allowed
    // Personal data is not allowed yet, so the id gets through while the email is blanked. The
    // call itself still registers a user.
    Diagnostics::setUser(QStringLiteral("42"), QStringLiteral("a@b.c"), std::nullopt);
    ASSERT_TRUE(sink->user);
    EXPECT_EQ(sink->user->id, QStringLiteral("42"));
    EXPECT_TRUE(sink->user->email.isEmpty());
    // From here personal data may pass. The next call gives no email or name, and both come out as
    // empty strings, so an empty field does not tell "withheld" from "not given".
    Diagnostics::setAllowPersonalData(true);
    Diagnostics::setUser(QStringLiteral("42"), std::nullopt, std::nullopt);
    EXPECT_TRUE(sink->user->email.isEmpty());
    EXPECT_TRUE(sink->user->username.isEmpty());
    Diagnostics::captureError(std::runtime_error("x"), AnalyticsProperties{{QStringLiteral("k"), 1}});
    EXPECT_TRUE(sink->events.back().extra);
    Diagnostics::addBreadcrumb(QStringLiteral("opened"), QStringLiteral("ui"), DiagnosticLevel::info);
    EXPECT_EQ(sink->breadcrumbs.back().second, QStringLiteral("ui"));
    Diagnostics::clearUser();
    EXPECT_FALSE(sink->user);
    // The test's own pointer keeps the sink alive after the reset, which is how it can show that
    // the later message did not reach it.
    Diagnostics::reset();
    Diagnostics::logMessage(QStringLiteral("after reset"), DiagnosticLevel::info); // no reporter: nothing
    EXPECT_TRUE(sink->messages.empty());
}

// ----- Updates -----

TEST(Updater, NeverStartedUntilAskedAndChecksOnlyTellTheUser)
{
    // The controller's callback writes here by reference, so the list is declared before the
    // updater and outlives it.
    std::vector<QString> told;
    // The path given here decides the wording: a program in /usr/bin counts as installed by the
    // package manager, which leads to the managed title expected below.
    Updater updater(std::make_unique<PackageManagerUpdateController>([&](const QString& title, const QString&) { told.push_back(title); },
                                                                     QStringLiteral("/usr/bin/Mavrel")));
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.checksForUpdatesItself()); // so the settings page offers no switch for it
    EXPECT_FALSE(updater.controller().isStarted());
    // The setting is kept and read back even though the controller never checks by itself, and
    // start is still a separate call.
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    updater.start();
    EXPECT_TRUE(updater.controller().isStarted());
    // Calling by name works only while checkForUpdates is known to Qt's meta-object system. Both
    // sides are on one thread, so the call is direct and the message is already recorded when it
    // returns.
    QMetaObject::invokeMethod(&updater, "checkForUpdates");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], Localized::kitUpdatesManagedTitle());
    // Without a controller of its own the package manager's is used, not started.
    Updater plain;
    EXPECT_FALSE(plain.checksForUpdatesItself());
    EXPECT_FALSE(plain.controller().isStarted());
}

// Only a program in the package manager's folders is said to be updated by it; a build folder and a program
// installed by hand are named as what they are.
TEST(Updater, TheMessageSaysWhoInstalledTheProgram)
{
    QTemporaryDir dir;
    // The executable will sit in build/src/9-app while the marker file lies in build, two folders
    // higher, so the build folder is recognised only if the parents are searched too.
    QDir(dir.path()).mkpath(QStringLiteral("build/src/9-app"));
    QFile cache(dir.filePath(QStringLiteral("build/CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    const QString built = dir.filePath(QStringLiteral("build/src/9-app/Mavrel"));
    // Answers "no such file" for every path, so the results for the fixed system paths do not
    // depend on what the testing machine has on its disk.
    const auto noFiles = [](const QString&) { return false; };
    struct Case {
        QString executable;
        InstallKind kind;
    };
    // The folder must match exactly enough to tell /usr/bin from /usr/local/bin: both begin with
    // /usr, but only the first belongs to the package manager. The second entry lies beside the
    // build folder, not in it.
    const std::vector<Case> cases{{built, InstallKind::buildFolder},           {dir.filePath(QStringLiteral("Mavrel")), InstallKind::byHand},
                                  {QStringLiteral("/usr/bin/Mavrel"), InstallKind::packageManager}, {QStringLiteral("/usr/local/bin/Mavrel"), InstallKind::byHand},
                                  {QStringLiteral("/opt/mavrel/bin/Mavrel"), InstallKind::byHand}};
    // Only the build case passes an empty function, which leaves installKind to look at the real
    // disk, where the marker file was just created. The others get the stub above.
    for (const Case& c : cases)
        EXPECT_EQ(installKind(c.executable, c.executable == built ? std::function<bool(const QString&)>() : noFiles), c.kind)
            << c.executable.toStdString();

    std::vector<std::pair<QString, QString>> told;
    // The controller is given only the executable path, so it finds the install kind from the real
    // files. The temporary folder must therefore still exist when the check runs.
    PackageManagerUpdateController fromBuild([&](const QString& t, const QString& m) { told.emplace_back(t, m); }, built);
    fromBuild.checkForUpdates();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, Localized::kitUpdatesBuildTitle());
    EXPECT_TRUE(told[0].second.contains(dir.filePath(QStringLiteral("build/src/9-app")))) << told[0].second.toStdString();
    EXPECT_NE(told[0].first, Localized::kitUpdatesManagedTitle());
}

// ----- Markdown and about -----

TEST(Markdown, GitHubFlavourAndNoRawHtml)
{
    // One source holds a table, a struck-out word, a bare address, both kinds of task item and a
    // raw script block, so a lost extension shows up in exactly one of the checks below.
    const QString html = markdownToHtml(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n~~old~~ and https://example.org\n\n- [x] done\n- [ ] open\n\n<script>alert(1)</script>\n"));
    EXPECT_TRUE(html.contains(QStringLiteral("<table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<s>old</s>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org\">")));
    // Task items become the ballot box characters, ticked (U+2611) and empty (U+2610), so they
    // show as plain text without needing form controls.
    EXPECT_TRUE(html.contains(QChar(0x2611)));
    EXPECT_TRUE(html.contains(QChar(0x2610)));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

TEST(About, TextsButtonAndOneAcknowledgementsWindow)
{
    EXPECT_EQ(AboutView::versionText(QStringLiteral("2.1"), QStringLiteral("415")), QStringLiteral("Version 2.1 (415)"));
    // Without a build number there is no text at all, not a shortened "Version 2.1".
    EXPECT_FALSE(AboutView::versionText(QStringLiteral("2.1"), std::nullopt));
    EXPECT_TRUE(AboutView::rightsNotice(2031).contains(QStringLiteral("2031")));

    // An explicit nullopt means no acknowledgements and so no button. The default constructor used
    // further down gives a view with a button, so the two forms are not interchangeable.
    AboutView without(std::nullopt);
    EXPECT_EQ(without.acknowledgementsButton(), nullptr);
    EXPECT_EQ(without.titleLabel()->palette().color(QPalette::WindowText).alpha(), 0); // takes space, not seen
    EXPECT_TRUE(without.rightsLabel()->text().contains(QString::number(QDate::currentDate().year())));

    ASSERT_TRUE(AboutView::defaultAcknowledgementsPath());
    AboutView with;
    ASSERT_NE(with.acknowledgementsButton(), nullptr);
    with.acknowledgementsButton()->click();
    // The window's address is remembered so that the second click can be shown to reuse it and not
    // open another.
    QWidget* first = with.acknowledgementsWindow();
    ASSERT_NE(first, nullptr);
    with.acknowledgementsButton()->click();
    EXPECT_EQ(with.acknowledgementsWindow(), first);
    auto* ack = qobject_cast<AcknowledgementsView*>(first);
    ASSERT_NE(ack, nullptr);
    ASSERT_TRUE(ack->acknowledgements());
    EXPECT_TRUE(ack->browser()->toPlainText().contains(QStringLiteral("cmark-gfm")));

    // A path that cannot be read leaves the view without a text and without a browser, so code
    // that uses browser() has to allow for null.
    AcknowledgementsView unreadable(QStringLiteral("/no/such/Acknowledgements.md"));
    EXPECT_FALSE(unreadable.acknowledgements());
    EXPECT_EQ(unreadable.browser(), nullptr);
}

TEST(About, ShowingTwiceGivesAFreshViewInTheSameWindow)
{
    AboutWindowController c;
    c.showAbout();
    QWidget* window = c.window();
    // A QPointer turns null when its view is destroyed. A raw pointer could dangle here, or even
    // match a new view placed at the same address, and the comparison below would mean nothing.
    QPointer<AboutView> first = c.aboutView();
    c.showAbout();
    QApplication::processEvents();
    EXPECT_EQ(c.window(), window);
    EXPECT_NE(c.aboutView(), first.data());
    window->hide();
}

// ----- Onboarding -----

std::vector<OnboardingStep> steps(int count)
{
    // The steps differ only in their titles, so steps(3) gives T0, T1 and T2, and steps(0) gives
    // an empty list.
    std::vector<OnboardingStep> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(OnboardingHighlight{QStringLiteral("T%1").arg(i), QStringLiteral("S"), QStringLiteral("D"), std::nullopt, {Qt::red}, std::nullopt, std::nullopt});
    return out;
}

TEST(Onboarding, PagesButtonsAndCompletion)
{
    // The clock is handed to no view. Creating it is what puts animations under manual time, so it
    // has to exist before the first click starts one.
    ManualAnimationClock clock;
    int completed = 0;
    // With a single step the first page is also the last: its button already says "get started",
    // and a click completes without moving the page.
    OnboardingView one(QStringLiteral("Mavrel"), std::nullopt, steps(1), [&] { ++completed; });
    EXPECT_EQ(one.button(0)->text(), Localized::kitOnboardingGetStarted());
    one.button(0)->click();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(one.currentPage(), 0);

    OnboardingView none(QStringLiteral("Mavrel"), std::nullopt, {}, [] {});
    EXPECT_EQ(none.pageCount(), 0);

    OnboardingView three(QStringLiteral("Mavrel"), std::nullopt, steps(3), [&] { ++completed; });
    EXPECT_EQ(three.button(0)->text(), Localized::generalNext());
    three.button(0)->click();
    EXPECT_EQ(three.currentPage(), 1);
    // The slide takes more than 0.15 and at most 0.3 seconds. After the first advance the row lies
    // strictly between the two cards, and after the second it rests exactly one card width to the
    // left.
    clock.advance(0.15);
    EXPECT_LT(three.row()->x(), 0);
    EXPECT_GT(three.row()->x(), -OnboardingView::cardWidth);
    clock.advance(0.15);
    EXPECT_EQ(three.row()->x(), -OnboardingView::cardWidth);
    // Buttons are asked for by page. This one leads from page 1 to page 2, whose resting place is
    // two card widths to the left.
    three.button(1)->click();
    clock.finishAll();
    EXPECT_EQ(three.row()->x(), -2 * OnboardingView::cardWidth);
    // On the last page every click completes again and the page stays at 2. Two clicks here and
    // the one on the single-step view make the 3 expected below.
    three.button(2)->click();
    three.button(2)->click();
    EXPECT_EQ(three.currentPage(), 2);
    EXPECT_EQ(completed, 3);
}

TEST(Onboarding, AnimationLoopsAndStopsWithItsView)
{
    // By default a player starts on its own, with no call to play(). It is on the heap because the
    // test destroys it itself further down.
    auto* player = new AnimationPlayerView(MavrelAnimation::heart);
    ASSERT_TRUE(player->isPlaying());
    // Two names differ only in their first letter: mavrelAnimation holds the functions for frames
    // and rate, MavrelAnimation the values that name an animation.
    const int frames = mavrelAnimation::frameCount(MavrelAnimation::heart);
    ASSERT_GT(frames, 1);
    // Valid frames run from 0 to frames - 1, so the next call asks for exactly one past the end.
    player->setFrame(frames - 1);
    player->setFrame(player->frame() + 1);
    EXPECT_EQ(player->frame(), 0); // past the end: from the start again
    QPointer<AnimationPlayerView> weak(player);
    delete player;
    EXPECT_TRUE(weak.isNull());
}

TEST(Onboarding, AnimationPlayedOnceRestsOnItsLastFrame)
{
    ManualAnimationClock clock;
    AnimationPlayerView player(MavrelAnimation::envelope, nullptr, AnimationPlayerView::Playback::once);
    EXPECT_FALSE(player.isPlaying()); // waits to be told
    const int frames = player.frameCount();
    // At least three frames are needed, or no frame could lie strictly between the first and the
    // last in the half-way check.
    ASSERT_GT(frames, 2);
    EXPECT_EQ(player.frame(), frames - 1); // the whole picture until played
    player.play();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.frame(), 0);
    // Frames are the posts and time is the gaps between them: 31 frames at 30 per second would
    // take 30 / 30 = 1 second, not 31 / 30.
    const double seconds = (frames - 1) / mavrelAnimation::frameRate(MavrelAnimation::envelope);
    clock.advance(seconds / 2);
    EXPECT_GT(player.frame(), 0);
    EXPECT_LT(player.frame(), frames - 1);
    // Half the duration has passed already, so this goes on to one and a half times the whole. The
    // player has to stop at its last frame and not run past it or wrap round.
    clock.advance(seconds);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.frame(), frames - 1); // rests there, no loop
    // Changing the animation at rest keeps it at rest. The last frame is that of the new
    // animation, so it is compared with a fresh frameCount() and not with the number taken
    // earlier.
    player.setAnimation(MavrelAnimation::checkStripes);
    EXPECT_EQ(player.animation(), MavrelAnimation::checkStripes);
    EXPECT_EQ(player.frame(), player.frameCount() - 1);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    EXPECT_TRUE(player.isPlaying());
    player.setAnimation(MavrelAnimation::envelope); // while playing: from the start, still playing
    EXPECT_EQ(player.frame(), 0);
    EXPECT_TRUE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

// ----- Error alerts -----

TEST(Task, ErrorsAreLoggedOnceAndShownOnce)
{
    std::vector<ErrorAlertText> shown;
    // The presenter is shared by the whole program and this one writes to a local list by
    // reference. It must be taken away again before the test ends, or a later alert would write to
    // a dead list.
    setErrorAlertPresenter([&](const ErrorAlertText& t, QWidget*) { shown.push_back(t); });
    withErrorAlert([] {}).waitForFinished();
    QApplication::processEvents();
    EXPECT_TRUE(shown.empty());
    // Waiting covers only the work itself. The alert is delivered through the event loop, so
    // events have to be processed before the list is looked at.
    withErrorAlert([] { throw std::runtime_error("could not read"); }).waitForFinished();
    QApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("could not read"));
    setErrorAlertPresenter({});
}

// ----- View models -----

class Model : public ViewModel {
public:
    using ViewModel::ViewModel;
    int value = 0;
    // Notifications and writes go into one list, since two separate lists could not show which
    // came first.
    std::vector<QString> order;
};

TEST(ViewModel, FirstValueAtOnceThenThrottledNotifyBeforeWrite)
{
    tolvane::ManualScheduler scheduler;
    Model m(scheduler);
    // The handler records the value as it stands at that moment. "notify 0" ahead of "write 5"
    // shows that observers hear of a change while the old value is still there; a late notice
    // would read "notify 5".
    QObject::connect(&m, &ViewModel::objectWillChange, [&] { m.order.push_back(QStringLiteral("notify %1").arg(m.value)); });
    tolvane::Published<int> source(5);
    m.bindState<int>(source.publisher(), [&](const int& v) {
        m.value = v;
        m.order.push_back(QStringLiteral("write %1").arg(v));
    });
    EXPECT_EQ(m.value, 5); // during the call
    EXPECT_EQ(m.order, (std::vector<QString>{"notify 0", "write 5"}));
    // Three values come within one interval. 6 is the leading one and 8 the last, so the writes
    // are 5, 6 and 8, and 7 is dropped.
    source = 6;
    source = 7;
    source = 8;
    scheduler.advance(ViewModel::throttleInterval);
    EXPECT_EQ(m.value, 8); // the last of the burst arrives
    // At most one write per interval after the first: 5, the burst's leading value, then its last.
    EXPECT_EQ(std::count_if(m.order.begin(), m.order.end(), [](const QString& s) { return s.startsWith("write"); }), 3);

    std::vector<int> seen;
    tolvane::Published<int> eq(1);
    // The value delivered at once does not count as the previous one for the comparison. So the
    // first repeated 1 still passes and only the next is dropped, giving two entries and not one
    // or three.
    m.sinkState<int>(eq.publisher(), [&](const int& v) { seen.push_back(v); }, true);
    eq = 1;
    scheduler.advance(0.05);
    eq = 1;
    scheduler.advance(0.05);
    EXPECT_EQ(seen, (std::vector<int>{1, 1})); // the throttled part passes one equal value, then drops repeats
}

TEST(ViewModel, MapRunsOncePerDeliveredValue)
{
    tolvane::ManualScheduler scheduler;
    Model m(scheduler);
    int maps = 0;
    std::vector<QString> writes;
    tolvane::Published<int> source(1);
    // The publisher gives an int and the writer takes a string. The map comes last, after the
    // writer, although it runs before it.
    m.bindState<int, QString>(source.publisher(), [&](const QString& s) { writes.push_back(s); }, [&](const int& v) {
        ++maps;
        return QString::number(v * 10);
    });
    EXPECT_EQ(writes, (std::vector<QString>{"10"}));
    source = 2;
    source = 3;
    source = 4;
    source = 5;
    scheduler.advance(ViewModel::throttleInterval);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), QStringLiteral("50"));
    // A map placed ahead of the throttle would run five times, once for each value from 1 to 5,
    // and this count would exceed the writes.
    EXPECT_EQ(maps, static_cast<int>(writes.size())); // the burst's dropped values are never transformed
}

TEST(ViewModel, AReleasedTargetIsNotWritten)
{
    tolvane::ManualScheduler scheduler;
    Model owner(scheduler);
    // On the heap because it has to die in the middle of the test, while the owner of the binding
    // lives on.
    auto* target = new Model(scheduler);
    int writes = 0;
    tolvane::Published<int> source(1);
    // Given a target, the binding follows that object's life and not only the owner's. Without
    // this, the writer could be called for a model that is gone.
    owner.bindState<int>(source.publisher(), target, [&](const int&) { ++writes; });
    EXPECT_EQ(writes, 1);
    delete target;
    source = 2;
    // Time has to move on here, or a delivery still waiting in the throttle would go unnoticed.
    scheduler.advance(1);
    EXPECT_EQ(writes, 1);
}

TEST(WithState, PublisherUpdatesWithoutSetAndEditsCallSet)
{
    tolvane::ManualScheduler scheduler;
    tolvane::Published<int> source(3);
    std::vector<int> sets;
    // The starting value 0 is never seen, because the publisher's 3 arrives during construction.
    WithState<int> state(source.publisher(), 0, [&](const int& v) { sets.push_back(v); }, scheduler);
    EXPECT_EQ(state.value(), 3);
    source = 4;
    scheduler.advance(WithState<int>::throttleInterval);
    EXPECT_EQ(state.value(), 4);
    EXPECT_TRUE(sets.empty());
    // An edit changes the value at once and calls the setter. Values from the publisher skip the
    // setter, which keeps an incoming change from being sent straight back to its source.
    state.binding().set(9);
    EXPECT_EQ(state.value(), 9);
    EXPECT_EQ(sets, (std::vector<int>{9}));

    // With neither publisher nor setter the state is purely local, and an edit only changes the
    // stored value.
    WithState<int> local(std::nullopt, 1);
    local.binding().set(2);
    EXPECT_EQ(local.value(), 2);
}

// ----- Geometry bindings -----

TEST(GeometryBinding, SizeAndIdentifiedBounds)
{
    std::vector<QSize> sizes;
    QWidget w;
    w.resize(100, 20);
    w.show();
    // The getter is a dummy, since the test looks only at what is written. Showing and resizing
    // may report more than once, so only the last size is compared.
    GeometryBinding::bindSize(&w, Binding<QSize>([] { return QSize(); }, [&](const QSize& s) { sizes.push_back(s); }));
    w.resize(200, 20);
    QApplication::processEvents();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), QSize(200, 20));

    std::map<QUuid, QRect> dict{{QUuid::createUuid(), QRect(1, 2, 3, 4)}};
    // The binding refers to the map itself, so the map has to outlive the child, which takes its
    // entry out when it is destroyed.
    const auto binding = Binding<std::map<QUuid, QRect>>::of(&dict);
    const QUuid id = QUuid::createUuid();
    auto* child = new QWidget;
    child->resize(30, 10);
    GeometryBinding::bindIdentifiableBounds(child, id, binding);
    // The entry is there without any event processing: binding writes the current bounds at once
    // and leaves the foreign entry alone.
    EXPECT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict.at(id).size(), QSize(30, 10));
    delete child;
    EXPECT_EQ(dict.size(), 1u); // only its own key goes
}

// The kit's keys: lists keep every contribution in order, dimensions and sizes the last one, and a reader that sees
// none receives the default or its own fallback.
TEST(KitPreferenceKeys, ReductionAndDefaults)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    using Bounds = IdentifiableBoundsPreferenceKey::Value;
    EXPECT_EQ(collectPreference<IdentifiableBoundsPreferenceKey>({}), Bounds{});
    EXPECT_EQ(collectPreference<IdentifiableBoundsPreferenceKey>({{{a, QRect(0, 0, 1, 1)}}, {{b, QRect(2, 2, 3, 3)}}}),
              (Bounds{{a, QRect(0, 0, 1, 1)}, {b, QRect(2, 2, 3, 3)}}));
    struct Case {
        const char* name;
        std::vector<double> contributions;
        std::optional<double> fallback;
        double expected;
    } dims[] = {
        {"none: the default", {}, std::nullopt, 0},
        {"none: the reader's own default", {}, 7.5, 7.5},
        {"the last wins", {3, 9, 4}, 7.5, 4},
        {"a zero is a value", {5, 0}, 7.5, 0},
    };
    // The optional picks the overload. The fallback counts only when nothing was contributed: {5,
    // 0} gives 0 and not 7.5, because the list's emptiness decides and not the value.
    for (const auto& c : dims) {
        const double got = c.fallback ? collectPreference<DimensionPreferenceKey>(c.contributions, *c.fallback)
                                      : collectPreference<DimensionPreferenceKey>(c.contributions);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_EQ(collectPreference<SizePreferenceKey>({QSizeF(1, 2), QSizeF(3, 4)}), QSizeF(3, 4));
    EXPECT_EQ(collectPreference<SizePreferenceKey>({}, QSizeF(5, 5)), QSizeF(5, 5));
    EXPECT_EQ((IdentifiableDimensionPreferenceData{QVariant(1), 2}), (IdentifiableDimensionPreferenceData{QVariant(1), 2}));
    // Here the number is equal and the id differs, while the next line keeps the id and swaps the
    // sides, so both parts take part in the comparison.
    EXPECT_NE((IdentifiableDimensionPreferenceData{QVariant(1), 2}), (IdentifiableDimensionPreferenceData{QVariant(QStringLiteral("1x")), 2}));
    EXPECT_NE((IdentifiableSizePreferenceData{QVariant(1), QSizeF(1, 2)}), (IdentifiableSizePreferenceData{QVariant(1), QSizeF(2, 1)}));
}

TEST(KitPreferenceKeys, IdentifiedBoundsDeliveries)
{
    const QUuid own = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const QUuid inner = QUuid::createUuid();
    struct Case {
        const char* name;
        IdentifiableBoundsPreferenceKey::Value delivered;
        std::map<QUuid, QRect> expected;
    } cases[] = {
        {"own entry set", {{own, QRect(0, 0, 5, 5)}}, {{own, QRect(0, 0, 5, 5)}, {other, QRect(1, 1, 1, 1)}}},
        {"first element wins whatever its id", {{inner, QRect(9, 9, 2, 2)}, {own, QRect(0, 0, 5, 5)}},
         {{own, QRect(9, 9, 2, 2)}, {other, QRect(1, 1, 1, 1)}}},
        {"nothing delivered removes it", {}, {{other, QRect(1, 1, 1, 1)}}},
    };
    for (const auto& c : cases) {
        // The map is rebuilt for each case and starts with an outdated rectangle under the own id,
        // so replacing, keeping and removing it all look different. In the second case the
        // rectangle of the inner id lands under the own id, and no key is added for the inner one.
        std::map<QUuid, QRect> entries{{own, QRect(4, 4, 4, 4)}, {other, QRect(1, 1, 1, 1)}};
        applyIdentifiableBounds(entries, own, c.delivered);
        EXPECT_EQ(entries, c.expected) << c.name;
    }
}

TEST(GeometryBinding, NestedReadingsGiveTheLargest)
{
    QWidget outer;
    outer.resize(100, 40);
    auto* inner = new QWidget(&outer);
    inner->resize(30, 10);
    outer.show();
    std::vector<double> written;
    // No width can be -1, so a binding that never wrote would be noticed.
    double value = -1;
    const Binding<double> binding([&] { return value; }, [&](const double& v) {
        value = v;
        written.push_back(v);
    });
    GeometryBinding::bindGeometry(&outer, binding, [](const QWidget& w) { return double(w.width()); });
    EXPECT_EQ(written, std::vector<double>{100});
    // The inner reading (three times its width) outgrows the outer one.
    GeometryBinding::bindGeometry(inner, binding, [](const QWidget& w) { return 3.0 * w.width(); });
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(value, 100); // 90 < 100
    // Three times 50 is 150, which now exceeds the outer width of 100, so the shared value follows
    // the inner widget.
    inner->resize(50, 10);
    QApplication::processEvents();
    EXPECT_EQ(value, 150);
    EXPECT_EQ(GeometryBinding::geometryPreference(&outer), 150);
    EXPECT_EQ(GeometryBinding::geometryPreference(inner), 150);
    // Counting the writes shows what the value alone cannot: an unchanged reading must not be
    // written again.
    const size_t writes = written.size();
    inner->resize(50, 30); // the readings did not change
    QApplication::processEvents();
    EXPECT_EQ(written.size(), writes);
    // The outer reading of 200 passes the inner 150 and takes over again.
    outer.resize(200, 40);
    QApplication::processEvents();
    EXPECT_EQ(value, 200);
    QWidget unbound;
    EXPECT_FALSE(GeometryBinding::geometryPreference(&unbound));
}

// ----- Dismiss action handed down -----

TEST(DismissAction, HandedDownTheTreeNearestFirst)
{
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    EXPECT_FALSE(dismissAction(leaf)); // nobody set one
    std::vector<QString> calls;
    setDismissAction(&root, [&] { calls.push_back(QStringLiteral("root")); });
    // The lookup returns a callable, empty when no ancestor has one, and it starts at the widget
    // itself before going up through the parents. It is repeated for every call because the
    // nearest action changes between them.
    dismissAction(leaf)();
    setDismissAction(middle, [&] { calls.push_back(QStringLiteral("middle")); });
    dismissAction(leaf)();
    dismissAction(&root)();
    // Setting an empty action removes the entry and does not block the search, so the leaf finds
    // the root's action once more.
    setDismissAction(middle, {});
    dismissAction(leaf)();
    EXPECT_EQ(calls, (std::vector<QString>{"root", "middle", "root", "root"}));
    EXPECT_FALSE(dismissAction(nullptr));
}

TEST(DismissAction, ASheetHandsItsCloseToItsContent)
{
    QWidget window;
    window.show();
    auto* content = new QWidget;
    auto* button = new QWidget(content);
    QDialog* sheet = presentSheet(&window, content, std::nullopt, QSize(200, 100));
    ASSERT_NE(sheet, nullptr);
    // Closing may destroy the sheet or only hide it, and either is accepted below. The raw pointer
    // must not be used after the action has run.
    QPointer<QDialog> weak(sheet);
    ASSERT_TRUE(dismissAction(button));
    EXPECT_TRUE(sheet->isVisible());
    dismissAction(button)();
    EXPECT_TRUE(!weak || !weak->isVisible());
}

// ----- Interaction -----

class Delegate : public InteractionViewDelegate {
public:
    // Bit flags that can be combined with |. Zero asks for no events.
    InteractionOptions options = 0;
    double threshold = 0;
    std::vector<QString> log;
    std::vector<QPointF> totals;
    InteractionOptions interactionOptions() const override { return options; }
    void mouseDownAt(QPointF p) override { log.push_back(QStringLiteral("down %1,%2").arg(p.x()).arg(p.y())); }
    void mouseUpAt(QPointF) override { log.push_back(QStringLiteral("up")); }
    void mouseDraggedAt(QPointF, QPointF, QPointF total) override { totals.push_back(total); }
    double dragThreshold() const override { return threshold; }
};

void send(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Qt takes the button that changed and the buttons still held separately. A move therefore
    // passes NoButton with the left one held, and a release passes the left one with none held.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(Interaction, OptionsGuardEventsAndDragsPassTheThreshold)
{
    InteractionView view;
    view.resize(100, 50);
    auto d = std::make_shared<Delegate>();
    d->options = mouseDown;
    view.setDelegate(d);
    EXPECT_FALSE(view.tracksPointer()); // presses need no tracking
    // The view is 50 high, so y = 10 from the top is reported as 50 - 10 = 40.
    send(&view, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(d->log, (std::vector<QString>{"down 10,40"})); // bottom-left origin; release not asked for

    d->options = mouseDown | mouseUp | mouseDragged;
    d->threshold = 5;
    d->log.clear();
    view.setDelegate(d);
    send(&view, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    send(&view, QEvent::MouseMove, QPointF(12, 10), Qt::NoButton, Qt::LeftButton); // 2: below the threshold
    EXPECT_TRUE(d->totals.empty());
    send(&view, QEvent::MouseMove, QPointF(16, 10), Qt::NoButton, Qt::LeftButton); // 6: passes
    send(&view, QEvent::MouseMove, QPointF(16, 7), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(d->totals.size(), 2u);
    // The total is counted from (12, 10), where the pointer was at the first move, and not from
    // the press at (10, 10): 16 - 12 = 4 across, and later 10 - 7 = 3 upwards.
    EXPECT_EQ(d->totals[0], QPointF(4, 0));
    EXPECT_EQ(d->totals[1], QPointF(4, 3)); // up is positive
    send(&view, QEvent::MouseButtonRelease, QPointF(200, 200), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(d->log.back(), QStringLiteral("up")); // wherever it is released

    // This is a field of the view itself, not Qt's enabled state, and it holds back a press that
    // the options would let through.
    view.isEnabled = false;
    d->log.clear();
    send(&view, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(d->log.empty());
    // Each axis runs from -1 to 1: 50 of 100 gives 2 * 0.5 - 1 = 0, and 0 gives -1.
    EXPECT_EQ(view.normalized(QPointF(50, 25)), QPointF(0, 0));
    EXPECT_EQ(view.normalized(QPointF(0, 0)), QPointF(-1, -1));
}

TEST(Interaction, InteractiveViewReportsPressAndTap)
{
    std::vector<QString> log;
    InteractiveView v(new QWidget, {}, [&](bool p) { log.push_back(p ? "pressed" : "released"); }, [&] { log.push_back("tap"); });
    v.resize(40, 40);
    send(v.interactionView(), QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The release lies outside the 40 by 40 view and still counts as a tap. The pressed state is
    // taken back first, so the tap handler runs with the view already released.
    send(v.interactionView(), QEvent::MouseButtonRelease, QPointF(90, 90), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<QString>{"pressed", "released", "tap"}));
}

} // namespace
