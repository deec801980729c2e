// The onboarding sheet's screens over a daemon manager with an in-memory service manager.
#include "mavrel/daemonclient/DaemonClient.h"
#include "mavrel/daemonclient/DaemonOnboardingModel.h"
#include "mavrel/daemonclient/DaemonOnboardingView.h"
#include "mavrel/daemonclient/OnboardingArtwork.h"

#include "tolvane/Dispatch.h"

#include "LabelLines.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace mavrel::daemonclient;
using Kind = DaemonOnboardingPhase::Kind;

namespace {

// Passed to the model that each Sheet builds, so that its delays end well within waitFor's default
// limit. A DaemonOnboardingView makes its own model and is not given these values.
const DaemonOnboardingModel::Timing fast{50, 100, 300, 50};

// Runs the main thread's events until the predicate holds or the time is up, and returns whether
// it held. A plain sleep would not do: status callbacks and the model's timers need the event loop
// to run. Callers that depend on the outcome assert the result.
bool waitFor(const std::function<bool()>& pred, int ms = 4000)
{
    return tolvane::processMainEventsUntil(pred, std::chrono::milliseconds(ms));
}

// One daemon manager over an in-memory service manager, with an onboarding model on top. The
// member order matters: pingAnswers refers into answers, and the manager's ping copies answers and
// backend, so these are initialised first. The model comes last and is therefore destroyed first,
// while the manager and the counter its callback increments still exist.
struct Sheet {
    std::shared_ptr<std::atomic<bool>> answers = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool>& pingAnswers = *answers;
    std::shared_ptr<FixtureServiceBackend> backend;
    std::shared_ptr<DaemonManager> manager;
    int completions = 0;
    std::unique_ptr<DaemonOnboardingModel> model;

    explicit Sheet(ServiceState state)
        : backend(std::make_shared<FixtureServiceBackend>(state)), manager(std::make_shared<DaemonManager>(std::nullopt, backend, [a = answers, b = backend] {
              // The ping holds shared pointers of its own rather than a pointer to the Sheet,
              // because the manager's queue may still ask after the test has ended. With the unit
              // enabled, answers set to true gives connected and false gives insecure.
              return a->load() && b->current() == ServiceState::enabled; // the daemon runs while its unit does
          }))
    {
        // The first status read is finished before the model is built, so a test starts from the
        // status that belongs to its service state and not from loading.
        bool done = false;
        manager->updateStatus([&] { done = true; });
        waitFor([&] { return done; });
        model = std::make_unique<DaemonOnboardingModel>(manager, [this] { ++completions; }, fast);
    }
};

// The flag given to phaseFor separates the time before the user has asked for the install from the
// time after it. The same status can then lead to different screens: requiresApproval gives
// needsInstall with false and awaitingApproval with true.
TEST(DaemonOnboarding, PhaseTable)
{
    using S = DaemonStatus;
    struct Row {
        S status;
        // An empty value means that the status has no screen of its own, and the one on display
        // stays. Once the install has been asked for, this holds for loading and insecure, which
        // may be passing states.
        std::optional<Kind> before, after;
    };
    const std::vector<Row> rows = {
        {S::loading, Kind::needsInstall, std::nullopt},      {S::notRegistered, Kind::needsInstall, Kind::needsInstall},
        {S::insecure, Kind::needsInstall, std::nullopt},     {S::requiresApproval, Kind::needsInstall, Kind::awaitingApproval},
        {S::notFound, Kind::unavailable, Kind::unavailable}, {S::connected, Kind::completed, Kind::completed},
    };
    for (const Row& r : rows) {
        auto before = DaemonOnboardingModel::phaseFor(r.status, false);
        auto after = DaemonOnboardingModel::phaseFor(r.status, true);
        // Only the kind is compared. Mapping to an optional kind first lets a missing phase be
        // compared as well, without dereferencing it.
        EXPECT_EQ(before ? std::optional<Kind>(before->kind) : std::nullopt, r.before) << statusName(r.status).toStdString();
        EXPECT_EQ(after ? std::optional<Kind>(after->kind) : std::nullopt, r.after) << statusName(r.status).toStdString();
    }
}

TEST(DaemonOnboarding, AlreadyConnectedShowsDoneAndClosesAfterTheDelay)
{
    Sheet s(ServiceState::enabled);
    s.model->appear();
    EXPECT_EQ(s.model->phase().kind, Kind::completed);
    // No events have been processed since appear(), so this shows that the completion callback is
    // not called from within appear() itself. The wait below then sees it arrive later.
    EXPECT_EQ(s.completions, 0);
    ASSERT_TRUE(waitFor([&] { return s.completions == 1; }));
}

TEST(DaemonOnboarding, EnableNowWhileApprovalIsPendingGoesStraightToApprovalAndPolls)
{
    Sheet s(ServiceState::requiresApproval);
    s.model->appear();
    EXPECT_EQ(s.model->phase().kind, Kind::needsInstall);
    s.model->installDaemon();
    EXPECT_EQ(s.model->phase().kind, Kind::awaitingApproval);
    EXPECT_TRUE(s.model->isPolling());
    EXPECT_FALSE(s.model->isInstalling()); // usable again should the first screen come back
    // The service is already registered and lacks only the user's consent, so installing must not
    // register it a second time.
    EXPECT_EQ(s.backend->registerCalls(), 0);
    // The test does not call updateStatus() here: the model's own polling has to notice the
    // change. Without polling the wait below would time out.
    s.backend->setState(ServiceState::enabled); // the user approves
    ASSERT_TRUE(waitFor([&] { return s.model->phase().kind == Kind::completed; }));
    EXPECT_FALSE(s.model->isPolling());
    ASSERT_TRUE(waitFor([&] { return s.completions == 1; }));
}

TEST(DaemonOnboarding, FailedInstallShowsItsErrorUntilTheStatusMovesOn)
{
    Sheet s(ServiceState::notRegistered);
    s.backend->setRegisterFails(true);
    s.model->appear();
    s.model->installDaemon();
    // The flag is already set when installDaemon() returns, before any event is processed, so a
    // second click finds the install under way.
    EXPECT_TRUE(s.model->isInstalling());
    // Both conditions are awaited together, so the checks below do not run on a half-finished
    // state in which only one of them has changed.
    ASSERT_TRUE(waitFor([&] { return s.model->phase().message.has_value() && !s.model->isInstalling(); }));
    EXPECT_EQ(*s.model->phase().message, QStringLiteral("Daemon installation failed. Final status: notRegistered"));
    s.backend->setState(ServiceState::requiresApproval);
    s.manager->updateStatus();
    ASSERT_TRUE(waitFor([&] { return !s.model->phase().message.has_value(); }));
    // The failed attempt still counts as having asked for the install, so requiresApproval now
    // leads to the approval screen and not back to the first one.
    EXPECT_EQ(s.model->phase().kind, Kind::awaitingApproval);
}

TEST(DaemonOnboarding, WithoutTheDaemonInstalledTheSheetSaysHowAndCloses)
{
    Sheet s(ServiceState::notFound);
    int closed = 0;
    // The view drives a model of its own; the one in the Sheet shares the manager but is not made
    // to appear here.
    DaemonOnboardingView view(s.manager, [&] { ++closed; });
    view.show();
    EXPECT_EQ(view.model().phase().kind, Kind::unavailable);
    EXPECT_TRUE(view.explanationText().contains(QStringLiteral("systemctl enable"))) << view.explanationText().toStdString();
    // The steps install the daemon where the client looks for it: the build's own prefix, not another one.
    ASSERT_TRUE(DaemonClient::installedDaemonExecutable().startsWith(DaemonClient::installPrefix() + QLatin1Char('/')));
    EXPECT_TRUE(view.explanationText().contains(QStringLiteral("(into %1)").arg(DaemonClient::installPrefix())))
        << view.explanationText().toStdString();
    EXPECT_FALSE(view.explanationText().contains(QStringLiteral("--prefix"))) << view.explanationText().toStdString();
    ASSERT_TRUE(view.actionButton()->isVisible());
    ASSERT_TRUE(view.actionButton()->isEnabled());
    EXPECT_EQ(view.actionButton()->text(), QStringLiteral("Close"));
    view.actionButton()->click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(s.backend->registerCalls(), 0); // nothing was tried that cannot work
}

TEST(DaemonOnboarding, EachCommandOfTheInstallStepsStaysOnOneLine)
{
    Sheet s(ServiceState::notFound);
    DaemonOnboardingView view(s.manager, [] {});
    // The widget is laid out as if shown, without a window on the screen. The label needs its
    // final width before its line breaks mean anything, hence also the processEvents() below.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    QLabel* explanation = nullptr;
    // The label is found by its text, so it must match explanationText() exactly.
    for (auto* l : view.findChildren<QLabel*>())
        if (l->text() == view.explanationText())
            explanation = l;
    ASSERT_TRUE(explanation);
    const QStringList lines = mavrel::testing::labelLines(explanation);
    // The list's contains() compares whole entries. A command that wraps onto a second line, or
    // shares its line with other words, is not found.
    for (const QString& command : {QStringLiteral("sudo cmake --install build"), QStringLiteral("sudo systemctl daemon-reload"),
                                  QStringLiteral("sudo systemctl enable --now com.tolvane.MavrelDaemon.socket")})
        EXPECT_TRUE(lines.contains(command)) << command.toStdString() << " in\n" << lines.join(QLatin1Char('\n')).toStdString();
    // And the whole text has the height it needs.
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
}

TEST(DaemonOnboarding, OnlyTheLastOfQuickStatusChangesArrivesAndInsecureKeepsTheScreen)
{
    Sheet s(ServiceState::requiresApproval);
    DaemonOnboardingModel model(s.manager, [] {}, DaemonOnboardingModel::Timing{100, 100000, 300, 50});
    model.appear();
    model.installDaemon();
    ASSERT_EQ(model.phase().kind, Kind::awaitingApproval);
    std::vector<Kind> seen;
    QObject::connect(&model, &DaemonOnboardingModel::changed, [&] { seen.push_back(model.phase().kind); });

    s.backend->setState(ServiceState::notRegistered);
    s.manager->updateStatus();
    s.backend->setState(ServiceState::requiresApproval);
    s.manager->updateStatus();
    // The predicate is never true, so this processes events for the full 300 ms, enough for a
    // delayed change to reach the model.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Kind::needsInstall), 0); // notRegistered came and went in the quiet time

    // An enabled unit whose daemon does not answer the ping is insecure, a status for which
    // phaseFor gives no screen after the install was asked for.
    s.pingAnswers = false;
    s.backend->setState(ServiceState::enabled);
    bool done = false;
    s.manager->updateStatus([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(s.manager->status(), DaemonStatus::insecure);
    // The manager has the new status first and the model takes it over only after its quiet time,
    // so a second wait is needed before the phase is checked.
    ASSERT_TRUE(waitFor([&] { return model.status() == DaemonStatus::insecure; }));
    EXPECT_EQ(model.phase().kind, Kind::awaitingApproval);
}

// Each call of advanceAnimation() moves one phase on, so the test needs no timer; five calls lead
// from idle round to idle again.
TEST(DaemonOnboarding, PreviewCycleTurnsTheSwitchOnThenOffAndHidesThePointerBeforeItJumpsBack)
{
    AnimatedLoginItemPreview preview;
    using P = AnimatedLoginItemPreview::Phase;
    EXPECT_EQ(preview.phase(), P::idle);
    preview.advanceAnimation();
    EXPECT_EQ(preview.phase(), P::moveCursorIn);
    EXPECT_TRUE(preview.showCursor());
    preview.advanceAnimation();
    EXPECT_TRUE(preview.clickDown());
    EXPECT_FALSE(preview.isOn());
    preview.advanceAnimation();
    EXPECT_FALSE(preview.clickDown());
    EXPECT_TRUE(preview.isOn());
    preview.advanceAnimation();
    EXPECT_EQ(preview.phase(), P::fadeOut);
    // The pointer is hidden one phase before its position is back at the start, so the jump is not
    // seen.
    EXPECT_FALSE(preview.showCursor());
    EXPECT_FALSE(preview.isOn());
    preview.advanceAnimation();
    EXPECT_EQ(preview.phase(), P::idle);
    EXPECT_EQ(preview.cursorPosition(), QPointF(50, 20));
    EXPECT_FALSE(preview.showCursor());
}

// The sheet is the view's backdrop and nothing else: no band of the dialog's own colour around it, and the texts
// there at once when it appears.
TEST(DaemonOnboarding, TheSheetShowsTheBackdropEdgeToEdgeAndItsTextsAtOnce)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Sheet s(ServiceState::notFound);
        std::unique_ptr<QDialog> sheet(makeDaemonOnboardingSheet(s.manager, nullptr));
        // The unique_ptr owns the dialog. Were it also to delete itself on closing, it would be
        // destroyed twice.
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        if (dark) {
            QPalette palette = sheet->palette();
            palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
            palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
            palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
            sheet->setPalette(palette);
        }
        sheet->show();
        QApplication::processEvents();
        auto* view = sheet->findChild<DaemonOnboardingView*>();
        ASSERT_TRUE(view);
        EXPECT_EQ(sheet->size(), view->size());
        for (auto* label : view->findChildren<QLabel*>()) {
            if (label->text() == view->titleText() || label->text() == view->explanationText()) {
                // An opacity effect for fading in would leave the text invisible in the first
                // frames.
                EXPECT_EQ(label->graphicsEffect(), nullptr) << label->text().toStdString();
            }
        }

        // Down both edges and along the bottom, the backdrop's gradient changes by a step or two at most: the edge
        // of a band would be a jump.
        const QImage image = sheet->grab().toImage();
        // The largest difference in any one colour channel: (30, 30, 30) against (30, 34, 31)
        // gives 4, which is over the limit of 3 used below.
        auto step = [](QRgb a, QRgb b) {
            return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        };
        const int w = image.width(), h = image.height();
        // Going down a column crosses a band at the top or bottom, and going along a row crosses
        // one at the left or right, so both directions are needed. ASSERT stops at the first jump
        // instead of reporting one for each pixel.
        for (int x : {2, w - 3})
            for (int y = 1; y < h; ++y)
                ASSERT_LE(step(image.pixel(x, y - 1), image.pixel(x, y)), 3) << "column " << x << " at y " << y;
        for (int y : {2, h - 3})
            for (int x = 1; x < w; ++x)
                ASSERT_LE(step(image.pixel(x - 1, y), image.pixel(x, y)), 3) << "row " << y << " at x " << x;
        // The bottom row is the gradient's end, not the window's colour the sheet would show in a band.
        const QColor window = sheet->palette().color(QPalette::Window);
        // The step checks alone would also pass on a sheet painted in one flat colour; this one
        // tells the backdrop from the plain window colour.
        EXPECT_GT(step(image.pixel(w / 2, h - 3), window.rgb()), 3);
    }
}

// Shows the widget and lets events run for a fixed 1500 ms, so that the model's first changes and
// the drawing have settled before the picture is taken.
QImage render(QWidget& w)
{
    w.show();
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(1500));
    return w.grab().toImage();
}

TEST(DaemonOnboardingView, EachScreenDrawsItsTextsAndArtwork)
{
    // When the variable is unset the string is empty and no picture is written. Otherwise two
    // palettes times three states give six files, such as one ending in "-dark.png" for each
    // state.
    const QString shots = qEnvironmentVariable("MAVREL_SHOT_DIR");
    for (bool dark : {false, true}) {
        QPalette palette = QApplication::palette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
            palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
            palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
            palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
            palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
            palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        }
        for (ServiceState state : {ServiceState::notRegistered, ServiceState::requiresApproval, ServiceState::enabled}) {
            Sheet s(state);
            // The completion callback does nothing, so the finished screen stays open long enough
            // to be grabbed.
            DaemonOnboardingView view(s.manager, [] {});
            view.setPalette(palette);
            // Pending approval shows the first screen until the install is asked for, so the
            // approval screen has to be brought up by this call.
            if (state == ServiceState::requiresApproval)
                view.model().installDaemon();
            const QImage image = render(view);
            // The grabbed image is in device pixels: at a ratio of 2 the expected size is 1000 by
            // 760.
            ASSERT_EQ(image.size(), QSize(500, 380) * image.devicePixelRatio());
            if (state == ServiceState::notRegistered) {
                EXPECT_EQ(view.titleText(), QStringLiteral("Enable Mavrel Background Item"));
                EXPECT_EQ(view.actionButton()->text(), QStringLiteral("Enable Now"));
            } else if (state == ServiceState::requiresApproval) {
                EXPECT_EQ(view.titleText(), QStringLiteral("Approve Background Item"));
            } else {
                EXPECT_EQ(view.titleText(), QStringLiteral("All done!"));
                EXPECT_FALSE(view.actionButton()->isVisible());
            }
            // The artwork area is not blank: some pixel differs from the top-left backdrop.
            const QRgb corner = image.pixel(2, 2);
            bool drawn = false;
            // Looks at every third pixel in both directions, and both loops end at the first one
            // that differs.
            for (int y = 20; y < 200 && !drawn; y += 3)
                for (int x = 60; x < 440 && !drawn; x += 3)
                    drawn = image.pixel(x, y) != corner;
            EXPECT_TRUE(drawn);
            if (!shots.isEmpty())
                image.save(QDir(shots).filePath(QStringLiteral("onboarding-%1-%2.png").arg(int(state)).arg(dark ? "dark" : "light")));
        }
    }
}

} // namespace
