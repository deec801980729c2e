// Overlays over a host: one animator per host, models of one view type updated in place, another type replacing
// the overlay, dismissals that name another overlay leaving the shown one, and the self-dismissing message.
#include "mavrel/kit/Animation.h"
#include "mavrel/ui/presentation/Overlays.h"

#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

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
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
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
        std::chrono::milliseconds(3000)));
}

#include "OverlaysTests.moc"
