/*
 * Checks the onboarding flow from single steps up to the container that walks through them. A step
 * provider holds the texts and the fulfilled flag, a step view shows it, OnboardingManager filters
 * a list down to the incomplete steps, and OnboardingViewController shows those in turn and
 * reports when none is left. Steps read and write their progress through a pair of settings
 * callbacks, kept in memory here. Some results arrive through the event loop, so those tests pump
 * events until a condition holds, while the transition test moves a manual clock by hand.
 */
#include "mavrel/screens/Onboarding.h"

#include <mavrel/kit/Animation.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

#include <map>

using namespace mavrel::screens;

namespace {

// Stands in for the stored settings. The callbacks from api() capture this object's address, so it
// must outlive the steps that use them and must not be moved.
struct MemorySettings {
    std::map<QString, bool> values;
    OnboardingSettings api()
    {
        // Reading an unknown key answers false without inserting it, so a test can use
        // values.empty() to prove that nothing was written.
        return {[this](const QString& k) { return values.count(k) ? values[k] : false; }, [this](const QString& k, bool v) { values[k] = v; }};
    }
};

// A step with no conditions of its own: whether it is fulfilled is set by the test, and finish()
// lets the test trigger complete() from outside.
struct PlainStep : OnboardingStepProvider {
    explicit PlainStep(QString t, bool done = false)
    {
        title = std::move(t);
        wasFulfilled = done;
    }
    void finish() { complete(); }
};

// Drops the callback without ever calling it, so anyone waiting for this step's answer has to rely
// on a time limit.
struct SilentStep : OnboardingStepProvider {
    void checkCompletion(std::function<void(bool)>) override {}
};

// Runs the event loop in short slices until the condition holds or the time is up. It does not say
// which of the two happened, so callers check the condition again afterwards. A condition that
// already holds returns without handling any event.
void waitForOnboarding(const std::function<bool()>& until, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!until() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(StepOnboarding, StepViewShowsTextsAndHidesAnAbsentFootnote)
{
    OnboardingStepViewController view;
    auto step = std::make_shared<PlainStep>(QStringLiteral("Hello"));
    // The footnote is optional: an empty string still counts as given, while one never set hides
    // the label. The checks use isHidden() because isVisible() would be false for everything in a
    // view that was never shown.
    step->footnote = QString();
    view.setStepProvider(step);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Hello"));
    EXPECT_TRUE(view.descriptionLabel()->text().isEmpty());
    EXPECT_FALSE(view.footnoteLabel()->isHidden()); // an empty footnote still shows
    OnboardingStepViewController other;
    other.setStepProvider(std::make_shared<PlainStep>(QStringLiteral("x")));
    EXPECT_TRUE(other.footnoteLabel()->isHidden());
}

TEST(StepOnboarding, NextDoesNothingUntilTheStepIsFulfilled)
{
    OnboardingStepViewController view;
    auto step = std::make_shared<PlainStep>(QStringLiteral("a"));
    int called = 0;
    view.completionCallback = [&] { ++called; };
    view.setStepProvider(step);
    // Not fulfilled yet, so the press is swallowed; after the flag is set by hand, the same press
    // reaches the callback once.
    view.nextPress();
    EXPECT_EQ(called, 0);
    step->wasFulfilled = true;
    view.nextPress();
    EXPECT_EQ(called, 1);
}

TEST(StepOnboarding, ContainerWalksTheUnfulfilledStepsThenCompletes)
{
    OnboardingViewController container;
    int completed = 0;
    container.completionCallback = [&] { ++completed; };
    auto a = std::make_shared<PlainStep>(QStringLiteral("a"));
    auto done = std::make_shared<PlainStep>(QStringLiteral("skip"), true);
    auto b = std::make_shared<PlainStep>(QStringLiteral("b"));
    // The middle step is already fulfilled, so the walk should go from a straight to b, and its
    // title should never come up.
    container.queueSteps({a, done, b});
    ASSERT_TRUE(container.currentStep());
    EXPECT_EQ(container.currentStep()->titleLabel()->text(), QStringLiteral("a"));
    a->finish();
    // The change of step is not expected to be complete when finish() returns, so events are
    // pumped until the title changes. The completion after b is awaited in the same way.
    waitForOnboarding([&] { return container.currentStep()->titleLabel()->text() == QStringLiteral("b"); });
    EXPECT_EQ(container.currentStep()->titleLabel()->text(), QStringLiteral("b"));
    b->finish();
    waitForOnboarding([&] { return completed > 0; });
    EXPECT_EQ(completed, 1);

    OnboardingViewController empty;
    int emptyDone = 0;
    empty.completionCallback = [&] { ++emptyDone; };
    empty.queueSteps({});
    // With nothing to show, completion is reported before queueSteps() returns, as no events are
    // processed in between, and no step view is made.
    EXPECT_EQ(emptyDone, 1);
    EXPECT_FALSE(empty.currentStep());
}

TEST(StepOnboarding, FilterKeepsIncompleteStepsAndTimesOutSilentOnes)
{
    // An optional tells a callback that brought zero steps from one that was never called; an
    // empty list has to answer before the call returns.
    std::optional<size_t> emptyCount;
    OnboardingManager().getIncompleteSteps({}, [&](auto list) { emptyCount = list.size(); });
    EXPECT_EQ(emptyCount, 0u);

    auto open = std::make_shared<PlainStep>(QStringLiteral("open"));
    auto closed = std::make_shared<PlainStep>(QStringLiteral("closed"), true);
    auto silent = std::make_shared<SilentStep>();
    std::optional<std::vector<std::shared_ptr<OnboardingStepProvider>>> result;
    // One answer comes back for the whole list, so the silent step holds it up until the time
    // limit. The manager is a temporary, gone by the end of this statement, yet the answer still
    // has to arrive.
    OnboardingManager(50).getIncompleteSteps({open, closed, silent}, [&](auto list) { result = list; });
    EXPECT_FALSE(result); // waits for the silent one
    waitForOnboarding([&] { return result.has_value(); });
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0], open);
    // A step that gave no answer in time counts as incomplete and keeps its place in the list;
    // only the one that said it was done is left out.
    EXPECT_EQ((*result)[1], silent);
}

TEST(OnboardingSteps, FolderListingNamesOnlyTheFoldersThatFail)
{
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("Downloads"));
    // Desktop cannot be opened (a link to itself); Documents does not exist and needs no access.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("Desktop")), home.filePath(QStringLiteral("Desktop"))));
    // Of the home folders only Downloads exists as a real directory; Desktop is a link that loops,
    // so opening it fails, and Documents is missing, which is not a failure.
    const auto folders = protectedHomeFolders(home.path());
    const auto failed = FolderAccessOnboardingProcedure::foldersThatCannotBeListed(folders);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].endsWith(QStringLiteral("/Desktop")));
    EXPECT_TRUE(FolderAccessOnboardingProcedure::foldersThatCannotBeListed({home.filePath(QStringLiteral("Documents")), home.filePath(QStringLiteral("Downloads"))})
                    .empty());

    // Run as a procedure, the same folders give the same answer as its output, in the order given.
    auto procedure = std::make_shared<FolderAccessOnboardingProcedure>(std::vector<QString>{folders[1], folders[0], home.filePath(QStringLiteral("Desktop"))});
    mavrel::ops::ProcedureQueue queue;
    queue.add(procedure);
    ASSERT_TRUE(procedure->waitUntilFinished(20000));
    const auto output = procedure->output();
    ASSERT_TRUE(output.success());
    // Three paths go in and two come out. The first and the last both name Desktop, so it is
    // reported twice: duplicates are not merged, and the folder between them, which does not fail,
    // is dropped.
    EXPECT_EQ(*output.success(), (std::vector<QString>{folders[1], home.filePath(QStringLiteral("Desktop"))}));
    EXPECT_EQ(FolderAccessOnboardingProcedure().directories().size(), 3u);
}

// Granting lists the folders on the step's queue and comes back to the main thread with the ones that failed.
TEST(OnboardingSteps, GrantListsTheFoldersOffTheMainThreadAndCompletes)
{
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("Downloads"));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("Desktop")), home.filePath(QStringLiteral("Desktop"))));
    MemorySettings settings;
    DiskAccessOnboardingProvider step(settings.api(), protectedHomeFolders(home.path()));
    QStringList messages;
    step.showAlert = [&](const QString&, const QString& m) { messages << m; };
    step.grantPress();
    // The press returns while the listing is still to be answered, and the button stays disabled
    // meanwhile so that a second listing cannot be started from it.
    EXPECT_FALSE(step.grantButton()->isEnabled());
    waitForOnboarding([&] { return step.wasFulfilled; });
    EXPECT_TRUE(step.wasFulfilled);
    EXPECT_TRUE(settings.values[QStringLiteral("fileAccessGranted")]);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Desktop")));
    // The message names just the folder that failed; Downloads was listed without trouble and must
    // not be mentioned.
    EXPECT_FALSE(messages[0].contains(QStringLiteral("Downloads")));
}

TEST(OnboardingSteps, AccessIsRecordedAfterTheAlertToo)
{
    struct Case {
        std::vector<QString> failed;
        int alerts;
    };
    // Runs the result handler directly, without a real listing. With no failures there is no
    // alert; with /h/Desktop and /h/Documents there is one, naming the last parts of the paths
    // joined as "Desktop, Documents". Either way the step is recorded as done.
    for (const Case& c : {Case{{}, 0}, Case{{QStringLiteral("/h/Desktop"), QStringLiteral("/h/Documents")}, 1}}) {
        MemorySettings settings;
        DiskAccessOnboardingProvider step(settings.api(), {QStringLiteral("/nonexistent")});
        QStringList messages;
        step.showAlert = [&](const QString&, const QString& m) { messages << m; };
        step.handleAccessResult(c.failed);
        EXPECT_TRUE(settings.values[QStringLiteral("fileAccessGranted")]);
        EXPECT_TRUE(step.wasFulfilled);
        ASSERT_EQ(messages.size(), c.alerts);
        if (c.alerts) {
            EXPECT_TRUE(messages[0].contains(QStringLiteral("Desktop, Documents")));
        }
        // The next launch does not ask again.
        bool answer = false;
        // The answer is expected before checkCompletion() returns, since it is read on the next
        // line with no events handled.
        step.checkCompletion([&](bool v) { answer = v; });
        EXPECT_TRUE(answer);
    }
}

// The welcome picture is the application's own, in its colours: not one flat tint over its shape.
TEST(OnboardingSteps, TheWelcomePictureKeepsItsColours)
{
    WelcomeOnboardingProvider welcome;
    ASSERT_TRUE(welcome.image);
    std::set<QRgb> colours;
    // Converted to a format with unmultiplied colours, so that masking off the alpha byte below
    // leaves the true colour of each pixel.
    const QImage image = welcome.image->convertToFormat(QImage::Format_ARGB32);
    // Only fully opaque pixels count. A drawing filled with a single tint would leave one colour
    // in the set, however soft its edges, so more than two shows that the picture kept its own.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) & 0xffffff);
    EXPECT_GT(colours.size(), 2u);
}

TEST(OnboardingSteps, FreshSettingsOpenTheLaunchStepsAndDecliningTheNewsletterCloses)
{
    MemorySettings settings;
    // With empty settings none of the steps is fulfilled, so the filter must let all four through.
    auto steps = launchOnboardingSteps(settings.api());
    ASSERT_EQ(steps.size(), 4u);
    OnboardingManager manager;
    manager.launchSteps = steps;
    std::optional<size_t> open;
    manager.getIncompleteSteps(manager.launchSteps, [&](auto list) { open = list.size(); });
    EXPECT_EQ(open, 4u);
    auto* newsletter = dynamic_cast<NewsletterOnboardingProvider*>(steps[2].get());
    ASSERT_TRUE(newsletter);
    // Declining settles the step just as subscribing does: it is fulfilled and its key is stored,
    // so the question counts as answered.
    newsletter->cancelPress();
    EXPECT_TRUE(newsletter->wasFulfilled);
    EXPECT_TRUE(settings.values[QStringLiteral("newsletterSetupCompleted")]);
    EXPECT_EQ(steps[0]->title, steps[2]->title);
}

// A later step replaces the one on screen: the old one slides left by its width while fading out over 0.4 s,
// then the new one fades in over another 0.4 s. A step that reports done without being fulfilled comes back.
TEST(StepOnboarding, StepsSlideOutAndTheNextFadesIn)
{
    // Time in the animations moves only through advance(), which makes the halfway states exact.
    // Being declared first, the clock is also destroyed after the container that animates by it.
    mavrel::kit::ManualAnimationClock clock;
    OnboardingViewController container;
    container.resize(700, 500);
    container.show();
    auto a = std::make_shared<PlainStep>(QStringLiteral("a"));
    auto b = std::make_shared<PlainStep>(QStringLiteral("b"));
    container.queueSteps({a, b});
    OnboardingStepViewController* first = container.currentStep();
    ASSERT_TRUE(first);
    clock.advance(0.1);
    EXPECT_GT(mavrel::kit::opacityOf(first), 0.0);
    EXPECT_LT(mavrel::kit::opacityOf(first), 1.0); // the first step fades in over 0.2 s
    // 0.1 and 0.15 make 0.25 s, past the end of the 0.2 s fade, so the opacity must be exactly 1.
    // The position is noted only then, as the place a step rests in.
    clock.advance(0.15);
    EXPECT_EQ(mavrel::kit::opacityOf(first), 1.0);
    const QPoint rest = first->pos();

    a->finish();
    // The container already names the next step as current while the old one is still leaving, so
    // from here on the two views are checked side by side.
    waitForOnboarding([&] { return container.currentStep() != first; });
    OnboardingStepViewController* second = container.currentStep();
    ASSERT_NE(second, first);
    // Halfway through the 0.4 s slide: the old step has left its place but has not yet covered its
    // full width.
    clock.advance(0.2);
    EXPECT_LT(first->x(), rest.x()); // moving left
    EXPECT_GT(first->x(), rest.x() - first->width());
    EXPECT_LT(mavrel::kit::opacityOf(first), 1.0);
    EXPECT_FALSE(second->isVisible()); // only once the old one is gone
    // 0.2 and 0.21 make 0.41 s, just past the slide, so the old step is hidden and the new one
    // starts its own fade.
    clock.advance(0.21);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // A fade of 0.2 s like the first step's would be finished by now; being still partly
    // transparent shows that this one takes 0.4 s.
    clock.advance(0.2);
    EXPECT_GT(mavrel::kit::opacityOf(second), 0.0);
    EXPECT_LT(mavrel::kit::opacityOf(second), 1.0); // the longer fade-in
    clock.advance(0.21);
    EXPECT_EQ(mavrel::kit::opacityOf(second), 1.0);

    // Done without being fulfilled: the same step slides out and fades back in.
    second->completionCallback();
    QCoreApplication::processEvents();
    // The step was never marked fulfilled, so the container picks it again. It still leaves first:
    // 0.41 s for sliding out, then another 0.41 s to cover the fade-in.
    clock.advance(0.2);
    EXPECT_LT(second->x(), rest.x());
    clock.advance(0.21);
    EXPECT_EQ(container.currentStep(), second);
    clock.advance(0.41);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(mavrel::kit::opacityOf(second), 1.0);
    // The slide moved this same view to the left, so it has to be put back where it rested before
    // it fades in again.
    EXPECT_EQ(second->pos(), rest);
}

TEST(StepOnboarding, AnAnimationStepPlaysOnceWhileShown)
{
    // A known animation wins over the image, so a step never shows both. A name without an
    // animation behind it falls back to the image, and with neither there is no picture at all.
    struct Case {
        const char* name;
        std::optional<QString> animation;
        bool image;
        bool expectPlayer;
        bool expectImage;
    } cases[] = {
        {"animation and image", QStringLiteral("envelope"), true, true, false},
        {"image alone", std::nullopt, true, false, true},
        {"neither", std::nullopt, false, false, false},
        {"an animation the application does not ship", QStringLiteral("nothing"), true, false, true},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* view = new OnboardingStepViewController(&window);
        auto step = std::make_shared<PlainStep>(QStringLiteral("x"));
        step->animation = c.animation;
        if (c.image)
            step->image = QImage(10, 10, QImage::Format_ARGB32);
        view->setStepProvider(step);
        EXPECT_EQ(view->animationView() != nullptr, c.expectPlayer) << c.name;
        EXPECT_EQ(view->imageView() != nullptr, c.expectImage) << c.name;
    }
    QWidget window;
    auto* view = new OnboardingStepViewController(&window);
    auto step = std::make_shared<PlainStep>(QStringLiteral("x"));
    step->animation = QStringLiteral("envelope");
    view->setStepProvider(step);
    ASSERT_TRUE(view->animationView());
    // Setting the step only prepares the player. Playback follows visibility: it starts when the
    // window shows the view and stops when the view is hidden.
    EXPECT_FALSE(view->animationView()->isPlaying());
    window.show();
    EXPECT_TRUE(view->animationView()->isPlaying());
    view->hide();
    EXPECT_FALSE(view->animationView()->isPlaying());
    // An explicit request swaps in the other animation and starts it even though the view was
    // hidden just above.
    view->playAnimation(QStringLiteral("checkStripes"));
    EXPECT_EQ(view->animationView()->animation(), mavrel::MavrelAnimation::checkStripes);
    EXPECT_TRUE(view->animationView()->isPlaying());
}

// The newsletter step: an address field, Subscribe and No thanks under the envelope; without a subscription
// service Subscribe says so and sends nothing.
TEST(OnboardingSteps, NewsletterSubscribes)
{
    {
        MemorySettings settings;
        NewsletterOnboardingProvider step(settings.api());
        ASSERT_EQ(step.supplementaryViews.size(), 3u);
        EXPECT_EQ(step.supplementaryViews[0].data(), step.textField());
        EXPECT_EQ(step.supplementaryViews[1].data(), step.subscribeButton());
        EXPECT_EQ(step.supplementaryViews[2].data(), step.noThanksButton());
        EXPECT_EQ(step.textField()->width(), 80);
        EXPECT_EQ(step.textField()->placeholderText(), QStringLiteral("Email"));
        EXPECT_EQ(step.subscribeButton()->text(), QStringLiteral("Subscribe"));
        EXPECT_TRUE(step.noThanksButton()->isFlat());
        EXPECT_EQ(step.animation, QStringLiteral("envelope"));
        step.textField()->setText(QStringLiteral("me@example.org"));
        step.subscribePress();
        EXPECT_EQ(step.message(), NewsletterOnboardingProvider::unavailableMessage());
        EXPECT_FALSE(step.wasFulfilled);
        // Nothing may be stored when there is no service, so the step will be offered again; the
        // empty map shows that not even a false value was written.
        EXPECT_TRUE(settings.values.empty());
    }
    // A blank or malformed address must be stopped before the service is called, and a refused one
    // is sent but leaves the step open. The first row has spaces around the address, which have to
    // be trimmed before sending.
    struct Case {
        const char* name;
        QString address;
        std::optional<QString> failure;
        bool sent;
        bool fulfilled;
    } cases[] = {
        {"sent", QStringLiteral(" me@example.org "), std::nullopt, true, true},
        {"the service refuses", QStringLiteral("me@example.org"), QStringLiteral("The list is closed."), true, false},
        {"no address", QString(), std::nullopt, false, false},
        {"not an address", QStringLiteral("me at example"), std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        MemorySettings settings;
        QStringList sent;
        // This service answers inside the call itself, so the outcome can be checked right after
        // subscribePress(). An empty optional means success; a string is the reason for the
        // refusal.
        NewsletterOnboardingProvider step(settings.api(), [&](const QString& email, std::function<void(std::optional<QString>)> done) {
            sent << email;
            done(c.failure);
        });
        QWidget wide;
        wide.resize(2000, 600);
        OnboardingStepViewController view(&wide);
        int completions = 0;
        view.completionCallback = [&] { ++completions; };
        // The view wants a shared pointer, but the step lives on the stack, so the deleter does
        // nothing. The step is declared before the view and therefore outlives it.
        auto shared = std::shared_ptr<NewsletterOnboardingProvider>(&step, [](auto*) {});
        view.setStepProvider(shared);
        EXPECT_EQ(step.textField()->width(), 80) << c.name; // fixed at set-up, whatever the room
        step.textField()->setText(c.address);
        step.subscribePress();
        EXPECT_EQ(sent.size(), c.sent ? 1 : 0) << c.name;
        if (c.sent) {
            EXPECT_EQ(sent.value(0), QStringLiteral("me@example.org")) << c.name;
        }
        EXPECT_EQ(step.wasFulfilled, c.fulfilled) << c.name;
        EXPECT_EQ(completions, c.fulfilled ? 1 : 0) << c.name;
        // For a step left open the key was never written; the map's operator[] then yields false,
        // which is the value expected here.
        EXPECT_EQ(settings.values[QStringLiteral("newsletterSetupCompleted")], c.fulfilled) << c.name;
        if (c.failure) {
            // The reason given by the service is shown word for word in the footnote, which must
            // become visible for it.
            EXPECT_EQ(view.footnoteLabel()->text(), *c.failure) << c.name;
            EXPECT_FALSE(view.footnoteLabel()->isHidden()) << c.name;
        }
        // Each way of failing has to leave some message, including the two address errors that
        // never reach the service.
        if (!c.fulfilled) {
            EXPECT_FALSE(step.message().isEmpty()) << c.name;
        }
    }
}
