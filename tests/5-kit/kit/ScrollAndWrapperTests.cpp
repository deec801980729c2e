// The scroll sink, the hosted-screen wrapper and the defaults of the kit's preference keys, through the events a
// window receives from the platform and through real layouts.
#include "mavrel/kit/Bindings.h"
#include "mavrel/kit/Views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <vector>

using namespace mavrel::kit;

namespace {

// A scroll area whose tall content holds a scroll sink in its top half: what scrolls the area shows in its bar.
struct ScrollScene {
    QScrollArea area;
    QWidget* content = new QWidget;
    ScrollGestureView* sink = nullptr;

    explicit ScrollScene(ScrollGestureView::Action action)
    {
        area.resize(200, 200);
        content->resize(180, 2000);
        sink = new ScrollGestureView(std::move(action), content);
        sink->setGeometry(0, 0, 180, 100);
        area.setWidget(content);
        area.show();
        QApplication::processEvents();
    }
    // A wheel or trackpad event as the platform hands it to the window, at a point of the area's viewport; the
    // window delivers it to the widget under that point.
    void scroll(QPoint inViewport, QPoint angle, QPoint pixels, Qt::ScrollPhase phase, bool momentum = false)
    {
        const QPointF local = area.viewport()->mapTo(&area, QPointF(inViewport));
        QWheelEvent e(local, area.mapToGlobal(local), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false,
                      momentum ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
        // Marked as the platform's own and handed over as the testing library does (sendEvent would clear the
        // mark): only such events travel up to the parents of a widget that leaves them.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(area.windowHandle(), &e);
    }
    int offset() const { return area.verticalScrollBar()->value(); }
};

struct Seen {
    Qt::ScrollPhase phase;
    QPoint angle, pixels;
};

} // namespace

TEST(ScrollGestureView, EveryScrollGoesToTheCallbackAndNoneToTheAreaBehind)
{
    std::vector<Seen> seen;
    ScrollScene scene([&](QWheelEvent* e) { seen.push_back({e->phase(), e->angleDelta(), e->pixelDelta()}); });
    ASSERT_NE(scene.area.windowHandle(), nullptr);

    // The same wheel turn below the sink scrolls the area: the scene can show a scroll that gets through.
    scene.scroll({50, 150}, {0, -120}, {}, Qt::NoScrollPhase);
    EXPECT_GT(scene.offset(), 0);
    EXPECT_TRUE(seen.empty());
    scene.area.verticalScrollBar()->setValue(0);

    // A trackpad gesture in all its phases, sideways and with momentum, then a plain wheel turn: all arrive, in
    // order and unfiltered.
    const std::vector<Seen> sent = {
        {Qt::ScrollBegin, {0, 0}, {0, 0}},
        {Qt::ScrollUpdate, {-24, 0}, {-12, 0}},
        {Qt::ScrollUpdate, {0, -48}, {0, -24}},
        {Qt::ScrollMomentum, {0, -16}, {0, -8}},
        {Qt::ScrollEnd, {0, 0}, {0, 0}},
        {Qt::NoScrollPhase, {0, -120}, {0, 0}},
    };
    for (const Seen& s : sent)
        scene.scroll({50, 50}, s.angle, s.pixels, s.phase, s.phase == Qt::ScrollMomentum);
    ASSERT_EQ(seen.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(seen[i].phase, sent[i].phase) << i;
        EXPECT_EQ(seen[i].angle, sent[i].angle) << i;
        EXPECT_EQ(seen[i].pixels, sent[i].pixels) << i;
    }
    EXPECT_EQ(scene.offset(), 0);
    EXPECT_EQ(scene.area.horizontalScrollBar()->value(), 0);
}

TEST(ScrollGestureView, WithoutACallbackItStillSwallowsScrolls)
{
    ScrollScene scene({});
    scene.scroll({50, 50}, {0, -120}, {}, Qt::NoScrollPhase);
    scene.scroll({50, 50}, {}, {}, Qt::ScrollBegin);
    scene.scroll({50, 50}, {0, -48}, {0, -24}, Qt::ScrollUpdate);
    scene.scroll({50, 50}, {}, {}, Qt::ScrollEnd);
    EXPECT_EQ(scene.offset(), 0);
    scene.scroll({50, 150}, {0, -120}, {}, Qt::NoScrollPhase);
    EXPECT_GT(scene.offset(), 0);
}

TEST(ScrollGestureView, AClickGivesItFocus)
{
    ScrollScene scene({});
    auto* other = new QWidget(scene.content);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 120, 180, 40);
    other->show();
    other->setFocus();
    ASSERT_EQ(scene.area.focusWidget(), other);
    const QPointF at = scene.sink->mapTo(&scene.area, QPointF(20, 20));
    QMouseEvent press(QEvent::MouseButtonPress, at, at, scene.area.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, scene.area.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(scene.area.windowHandle(), &press);
    QApplication::sendEvent(scene.area.windowHandle(), &release);
    EXPECT_EQ(scene.area.focusWidget(), scene.sink);
}

namespace {
// A screen with a preferred size of its own.
class PreferredScreen : public QWidget {
public:
    QSize sizeHint() const override { return {120, 80}; }
};
} // namespace

TEST(ViewControllerWrapper, FillsTheRoomOrKeepsThePreferredSize)
{
    struct Case {
        const char* name;
        bool fill;
        QSize window;
        QSize expected;
    } cases[] = {
        {"filling a large window", true, {500, 300}, {500, 300}},
        {"filling a small window", true, {200, 150}, {200, 150}},
        {"preferred size in a larger window", false, {500, 300}, {120, 80}},
        {"preferred size in a smaller window", false, {100, 50}, {120, 80}},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        auto* screen = new PreferredScreen;
        screen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto* wrapper = new ViewControllerWrapper(screen, c.fill);
        l->addWidget(wrapper);   // no alignment: the layout offers the wrapper the whole window
        window.resize(c.window);
        window.show();
        QApplication::processEvents();
        // The screen itself is hosted, not a copy of it.
        EXPECT_EQ(wrapper->viewController(), screen) << c.name;
        EXPECT_EQ(screen->parentWidget(), wrapper) << c.name;
        EXPECT_EQ(wrapper->size(), c.expected) << c.name;
        EXPECT_EQ(screen->size(), c.expected) << c.name;
        // Filling sets the screen to grow; otherwise its own sizing stays as it was.
        const QSizePolicy policy = screen->sizePolicy();
        if (c.fill) {
            EXPECT_EQ(policy.horizontalPolicy(), QSizePolicy::Expanding) << c.name;
            EXPECT_EQ(policy.verticalPolicy(), QSizePolicy::Expanding) << c.name;
        } else {
            EXPECT_EQ(policy.horizontalPolicy(), QSizePolicy::Preferred) << c.name;
            EXPECT_EQ(policy.verticalPolicy(), QSizePolicy::Minimum) << c.name;
        }
    }
    // A proposal with an unspecified side: filling takes the preferred width and the proposed 300.
    EXPECT_EQ(ViewControllerWrapper(new PreferredScreen, true).sizeThatFits(std::nullopt, 300), QSize(120, 300));
    EXPECT_EQ(ViewControllerWrapper(new PreferredScreen, false).sizeThatFits(500, 20), QSize(120, 80));
}

namespace {
// Puts a key's default back whatever a test does to it.
template <class Key>
struct DefaultRestorer {
    typename Key::Value saved = Key::defaultValue;
    ~DefaultRestorer() { Key::defaultValue = saved; }
};
} // namespace

TEST(KitPreferenceKeys, ChangingADefaultChangesWhatAReaderSeesWithoutReports)
{
    DefaultRestorer<DimensionPreferenceKey> dimension;
    DefaultRestorer<SizePreferenceKey> size;
    EXPECT_EQ(collectPreference<DimensionPreferenceKey>({}), 0);
    EXPECT_EQ(collectPreference<SizePreferenceKey>({}), QSizeF(0, 0));
    DimensionPreferenceKey::defaultValue = 44;
    SizePreferenceKey::defaultValue = QSizeF(320, 240);
    EXPECT_EQ(collectPreference<DimensionPreferenceKey>({}), 44);
    EXPECT_EQ(collectPreference<SizePreferenceKey>({}), QSizeF(320, 240));
    // A report still wins over the default.
    EXPECT_EQ(collectPreference<DimensionPreferenceKey>({7}), 7);
    EXPECT_EQ(collectPreference<SizePreferenceKey>({QSizeF(1, 2)}), QSizeF(1, 2));
    EXPECT_TRUE(collectPreference<IdentifiableBoundsPreferenceKey>({}).empty());
}
