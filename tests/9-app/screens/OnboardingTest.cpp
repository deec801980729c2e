#include "mavrel/screens/Onboarding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <set>

#include <gtest/gtest.h>

#include <map>

using namespace mavrel::screens;

namespace {

struct MemorySettings {
    std::map<QString, bool> values;
    OnboardingSettings api()
    {
        return {[this](const QString& k) { return values.count(k) ? values[k] : false; }, [this](const QString& k, bool v) { values[k] = v; }};
    }
};

struct PlainStep : OnboardingStepProvider {
    explicit PlainStep(QString t, bool done = false)
    {
        title = std::move(t);
        wasFulfilled = done;
    }
    void finish() { complete(); }
};

struct SilentStep : OnboardingStepProvider {
    void checkCompletion(std::function<void(bool)>) override {}
};

void waitForOnboarding(const std::function<bool()>& until, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!until() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(StepOnboarding, StepViewShowsTextsAndHidesAnAbsentFootnote)
{
    OnboardingStepView view;
    auto step = std::make_shared<PlainStep>(QStringLiteral("Hello"));
    step->footnote = QString();
    view.setStepProvider(step);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Hello"));
    EXPECT_TRUE(view.descriptionLabel()->text().isEmpty());
    EXPECT_FALSE(view.footnoteLabel()->isHidden()); // an empty footnote still shows
    OnboardingStepView other;
    other.setStepProvider(std::make_shared<PlainStep>(QStringLiteral("x")));
    EXPECT_TRUE(other.footnoteLabel()->isHidden());
}

TEST(StepOnboarding, NextDoesNothingUntilTheStepIsFulfilled)
{
    OnboardingStepView view;
    auto step = std::make_shared<PlainStep>(QStringLiteral("a"));
    int called = 0;
    view.completionCallback = [&] { ++called; };
    view.setStepProvider(step);
    view.nextPress();
    EXPECT_EQ(called, 0);
    step->wasFulfilled = true;
    view.nextPress();
    EXPECT_EQ(called, 1);
}

TEST(StepOnboarding, ContainerWalksTheUnfulfilledStepsThenCompletes)
{
    OnboardingView container;
    int completed = 0;
    container.completionCallback = [&] { ++completed; };
    auto a = std::make_shared<PlainStep>(QStringLiteral("a"));
    auto done = std::make_shared<PlainStep>(QStringLiteral("skip"), true);
    auto b = std::make_shared<PlainStep>(QStringLiteral("b"));
    container.queueSteps({a, done, b});
    ASSERT_TRUE(container.currentStep());
    EXPECT_EQ(container.currentStep()->titleLabel()->text(), QStringLiteral("a"));
    a->finish();
    waitForOnboarding([&] { return container.currentStep()->titleLabel()->text() == QStringLiteral("b"); });
    EXPECT_EQ(container.currentStep()->titleLabel()->text(), QStringLiteral("b"));
    b->finish();
    waitForOnboarding([&] { return completed > 0; });
    EXPECT_EQ(completed, 1);

    OnboardingView empty;
    int emptyDone = 0;
    empty.completionCallback = [&] { ++emptyDone; };
    empty.queueSteps({});
    EXPECT_EQ(emptyDone, 1);
    EXPECT_FALSE(empty.currentStep());
}

TEST(StepOnboarding, FilterKeepsIncompleteStepsAndTimesOutSilentOnes)
{
    std::optional<size_t> emptyCount;
    getIncompleteSteps({}, [&](auto list) { emptyCount = list.size(); });
    EXPECT_EQ(emptyCount, 0u);

    auto open = std::make_shared<PlainStep>(QStringLiteral("open"));
    auto closed = std::make_shared<PlainStep>(QStringLiteral("closed"), true);
    auto silent = std::make_shared<SilentStep>();
    std::optional<std::vector<std::shared_ptr<OnboardingStepProvider>>> result;
    getIncompleteSteps({open, closed, silent}, [&](auto list) { result = list; }, 50);
    EXPECT_FALSE(result); // waits for the silent one
    waitForOnboarding([&] { return result.has_value(); });
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0], open);
    EXPECT_EQ((*result)[1], silent);
}

TEST(OnboardingSteps, FolderListingNamesOnlyTheFoldersThatFail)
{
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("Downloads"));
    // Desktop cannot be opened (a link to itself); Documents does not exist and needs no access.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("Desktop")), home.filePath(QStringLiteral("Desktop"))));
    const auto folders = protectedHomeFolders(home.path());
    const auto failed = foldersThatCannotBeListed(folders);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].endsWith(QStringLiteral("/Desktop")));
    EXPECT_TRUE(foldersThatCannotBeListed({home.filePath(QStringLiteral("Documents")), home.filePath(QStringLiteral("Downloads"))}).empty());
}

TEST(OnboardingSteps, AccessIsRecordedAfterTheAlertToo)
{
    struct Case {
        std::vector<QString> failed;
        int alerts;
    };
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
    const QImage image = welcome.image->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) & 0xffffff);
    EXPECT_GT(colours.size(), 2u);
}

TEST(OnboardingSteps, FreshSettingsOpenTheLaunchStepsAndDecliningTheNewsletterCloses)
{
    MemorySettings settings;
    auto steps = launchOnboardingSteps(settings.api());
    ASSERT_EQ(steps.size(), 4u);
    std::optional<size_t> open;
    getIncompleteSteps(steps, [&](auto list) { open = list.size(); });
    EXPECT_EQ(open, 4u);
    auto* newsletter = dynamic_cast<NewsletterOnboardingProvider*>(steps[2].get());
    ASSERT_TRUE(newsletter);
    newsletter->cancelPress();
    EXPECT_TRUE(newsletter->wasFulfilled);
    EXPECT_TRUE(settings.values[QStringLiteral("newsletterSetupCompleted")]);
    EXPECT_EQ(steps[0]->title, steps[2]->title);
}
