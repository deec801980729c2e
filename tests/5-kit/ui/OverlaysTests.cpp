// Overlays over a host: one animator per host, models of one view type updated in place, another type replacing
// the overlay, dismissals that name another overlay leaving the shown one, and the self-dismissing message.
#include "mavrel/kit/Animation.h"
#include "mavrel/ui/presentation/Overlays.h"

#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace mavrel::ui;
using mavrel::kit::ManualAnimationClock;

namespace {

class NamedLabel : public QLabel {
    Q_OBJECT
public:
    struct Data {
        QString text;
        bool operator==(const Data&) const = default;
    };
    void setup(const Data& d) { setText(d.text); }
};

class OtherView : public QWidget {
    Q_OBJECT
public:
    struct Data {
        int n = 0;
        bool operator==(const Data&) const = default;
    };
    void setup(const Data&) {}
};

} // namespace

TEST(Overlays, SameViewTypeUpdatesInPlaceAndAnotherReplaces)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(400, 300);
    EXPECT_EQ(overlays::overlayAnimator(&host), overlays::overlayAnimator(&host));
    overlays::dismissOverlay(&host); // nothing presented: nothing happens
    EXPECT_EQ(overlays::presentedOverlay(&host), nullptr);

    overlays::presentOverlay(&host, DataSetupableViewModel::make<NamedLabel>("a", NamedLabel::Data{"first"}));
    OverlayContainer* shown = overlays::presentedOverlay(&host);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->parentWidget(), &host);
    auto* label = shown->contentView->findChild<NamedLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "first");

    overlays::presentOverlay(&host, DataSetupableViewModel::make<NamedLabel>("b", NamedLabel::Data{"second"}));
    EXPECT_EQ(overlays::presentedOverlay(&host), shown);
    EXPECT_EQ(shown->contentView->findChild<NamedLabel*>(), label);
    EXPECT_EQ(label->text(), "second");
    EXPECT_EQ(shown->presentingOverlayIdentifier, QString("b"));

    // A dismissal naming another overlay leaves this one.
    overlays::dismissOverlay(&host, QString("a"));
    EXPECT_EQ(overlays::presentedOverlay(&host), shown);

    overlays::presentOverlay(&host, DataSetupableViewModel::make<OtherView>("c", OtherView::Data{1}));
    OverlayContainer* replaced = overlays::presentedOverlay(&host);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, shown);
    EXPECT_TRUE(replaced->contentView->findChild<OtherView*>());
    QPointer<OverlayContainer> old(shown);
    clock.finishAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()); // the dismissed overlay is freed once it left the host
    EXPECT_EQ(overlays::presentedOverlay(&host), replaced);

    overlays::dismissOverlay(&host, QString("c"));
    EXPECT_EQ(overlays::presentedOverlay(&host), nullptr);
}

TEST(Overlays, MessageDismissesItselfUnlessReplaced)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(300, 200);
    overlays::presentMessageOverlay(&host, {QString(), "<b>first</b>", {}}, 0.01);
    OverlayContainer* first = overlays::presentedOverlay(&host);
    ASSERT_TRUE(first);
    auto* text = first->contentView->findChild<overlays::MessageOverlayView*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->titleLabel->textFormat(), Qt::PlainText);
    const auto firstId = first->presentingOverlayIdentifier;
    // A second message of the same view updates the overlay; the first one's timer then finds another identifier.
    overlays::presentMessageOverlay(&host, {QString(), "second", {}}, 0.2);
    EXPECT_EQ(overlays::presentedOverlay(&host), first);
    EXPECT_NE(first->presentingOverlayIdentifier, firstId);
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(60));
    EXPECT_EQ(overlays::presentedOverlay(&host), first);
    EXPECT_TRUE(tolvane::processMainEventsUntil(
        [&] {
            clock.finishAll();
            return overlays::presentedOverlay(&host) == nullptr;
        },
        std::chrono::seconds(20)));
}

#include "OverlaysTests.moc"

TEST(Overlays, LoadingOverlayProgressAndAnimationRestartRules)
{
    overlays::LoadingOverlayView view;
    view.setup({"Scanning", mavrel::MavrelAnimation::radar, std::nullopt, 0.0});
    EXPECT_FALSE(view.isIndeterminate());
    EXPECT_EQ(view.progressBar->value(), 0);
    EXPECT_EQ(view.animationView->playCount(), 1);
    view.setup({"Scanning", std::nullopt, QString("<b>stage</b>"), 0.5});
    EXPECT_EQ(view.progressBar->value(), 50);
    EXPECT_EQ(view.messageLabel->text(), "<b>stage</b>");
    EXPECT_EQ(view.messageLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.animationView->playCount(), 1);   // no animation named: the running one goes on
    view.setup({"Scanning", std::nullopt, std::nullopt, 1.5});
    EXPECT_EQ(view.progressValue(), 150.0);
    EXPECT_EQ(view.progressBar->value(), 100);
    view.setup({"Scanning", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_TRUE(view.isIndeterminate());
    EXPECT_TRUE(view.messageLabel->text().isEmpty());
    view.setup({"Again", mavrel::MavrelAnimation::radar, std::nullopt, std::nullopt});
    EXPECT_EQ(view.animationView->playCount(), 2);
    EXPECT_EQ(view.animationView->frame(), 0);
}

TEST(Overlays, MessageModelsIgnoreTheirCompletions)
{
    const overlays::MessageOverlayModel a{"checkSuccess", "Done", [] {}}, b{"checkSuccess", "Done", {}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 2), qHash(b, 2));
    const overlays::LoadingOverlayModel l1{"t", {}, {}, 0.5}, l2{"t", {}, {}, 0.5};
    EXPECT_EQ(qHash(l1, 1), qHash(l2, 1));
}

namespace {
// Runs the event loop until a timer started now, half as long again as a completion's delay, has fired: any
// timer started before with a completion's delay (a completion still due) fires before it, in the order their due
// times give, however long a loaded machine keeps the loop waiting.
void runTimersDueWithinACompletionsDelay()
{
    auto passed = std::make_shared<bool>(false);
    QTimer::singleShot(overlays::MessageOverlayView::completionDelayMs * 3 / 2, Qt::PreciseTimer, [passed] { *passed = true; });
    ASSERT_TRUE(tolvane::processMainEventsUntil([passed] { return *passed; }, std::chrono::minutes(2)));
}
} // namespace

TEST(Overlays, MessageCompletionRunsAfterTheAnimationButNeverAfterItsWindow)
{
    int runs = 0;
    {
        QWidget window;
        auto* view = new overlays::MessageOverlayView(&window);
        // No such animation: the animation ends at once, the completion follows one second later.
        view->setup({"missing-animation", "Done", [&] { ++runs; }});
        delete view;   // the overlay goes; the window keeps the completion
        tolvane::processMainEventsUntil([&] { return runs > 0; }, std::chrono::seconds(20));
        EXPECT_EQ(runs, 1);
        auto* second = new overlays::MessageOverlayView(&window);
        second->setup({"missing-animation", "Done", [&] { ++runs; }});
    }
    // The window has gone before the second completion was due: it never runs.
    runTimersDueWithinACompletionsDelay();
    EXPECT_EQ(runs, 1);
}

TEST(Overlays, APresentedMessageRunsItsCompletionAfterItsDismissal)
{
    // The presenter frees the overlay once dismissed (here before the completion's delay ends): the completion
    // still runs, held by the host's window, and never once that window has gone.
    ManualAnimationClock clock;
    int runs = 0;
    {
        QWidget host;
        host.resize(300, 200);
        overlays::presentMessageOverlay(&host, {"missing-animation", "Done", [&] { ++runs; }}, 0.01);
        ASSERT_TRUE(tolvane::processMainEventsUntil(
            [&] {
                clock.finishAll();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return host.findChildren<OverlayContainer*>().isEmpty();
            },
            std::chrono::seconds(20)));
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return runs > 0; }, std::chrono::seconds(20)));
        overlays::presentMessageOverlay(&host, {"missing-animation", "Again", [&] { ++runs; }}, 0.01);
    }
    runTimersDueWithinACompletionsDelay();
    EXPECT_EQ(runs, 1);
}

TEST(Overlays, MessageContinueButtonAndLongTexts)
{
    overlays::MessageOverlayView view;
    view.okPress();   // nothing set: nothing happens
    int presses = 0;
    view.pressedContinueCallback = [&] { ++presses; };
    view.okPress();
    EXPECT_EQ(presses, 1);
    view.resize(300, 240);
    view.setup({"checkSuccess", QString(40, QChar('w')).repeated(10).replace(QString(40, QChar('w')), "word word word "), {}});
    EXPECT_LE(view.titleLabel->height(), view.titleLabel->fontMetrics().lineSpacing() * overlays::MessageOverlayView::maxLines);
    view.setup({"checkSuccess", QString(), {}});
    EXPECT_TRUE(view.text().isEmpty());
}
