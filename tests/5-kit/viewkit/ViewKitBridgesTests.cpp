// Image views and the container, the inset scroll view, introspection of widgets around a marker with the typed
// forms and the sidebar helpers, and the drag and drop modifiers laid over a widget.
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/AspectFillImageView.h"
#include "mavrel/viewkit/Images.h"
#include "mavrel/viewkit/Interaction.h"
#include "mavrel/viewkit/Introspection.h"
#include "mavrel/viewkit/Views.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTableView>

#include <limits>

using namespace mavrel::viewkit;
using mavrel::kit::AspectFillImageView;
using mavrel::kit::ManualAnimationClock;

namespace {

// Passes over the event queue four times, because handling one event can post another, such as a
// layout request after a show. Deferred deletions are not relied on here: the background test
// sends those itself.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// A new QImage holds undefined pixels until it is filled. Since every pixel is set here, two
// images of the same size and colour compare equal, which the tests below use.
QImage filled(QSize s, QColor c)
{
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

} // namespace

// Proportional scaling takes the smaller of the two side ratios and centres the result. An image
// of 200 by 100 in 100 by 100 has ratios 0.5 and 1, so it becomes 100 by 50 with (100 - 50) / 2 =
// 25 above it.
TEST(ViewKitImages, ScalingRectangles)
{
    using S = ImageScaling;
    struct Case {
        QSizeF image, bounds;
        S scaling;
        QRectF expected;
    };
    // Without scaling an image larger than the bounds overhangs on both sides, so its offset goes
    // negative: (100 - 200) / 2 = -50. An empty or infinite image size gives the empty rectangle,
    // so neither a division by zero nor an infinite offset gets through.
    const Case cases[] = {
        {{200, 100}, {100, 100}, S::proportionallyDown, {0, 25, 100, 50}},
        {{50, 20}, {100, 100}, S::proportionallyDown, {25, 40, 50, 20}}, // never grown
        {{50, 20}, {100, 100}, S::proportionallyUpOrDown, {0, 30, 100, 40}},
        {{50, 20}, {100, 80}, S::axesIndependently, {0, 0, 100, 80}},
        {{200, 100}, {100, 100}, S::none, {-50, 0, 200, 100}},
        {{0, 0}, {100, 100}, S::proportionallyDown, {}},
        {{std::numeric_limits<double>::infinity(), 5}, {100, 100}, S::none, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageScalingRect(c.image, c.bounds, c.scaling), c.expected) << int(c.scaling);
}

TEST(ViewKitImages, ImageViewTakesTheNewestImageAndScalingAndGivesWay)
{
    ImageView view;
    view.resize(40, 40);
    QImage shot(40, 40, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background that render() paints by default. Pixels
    // the view does not draw therefore stay transparent, and alpha tells whether an image was
    // drawn.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(shot.pixel(20, 20)), 0); // no image: nothing drawn
    // A zero minimum lets a layout shrink the view below the size of its image, while sizeHint()
    // still asks for the full image.
    EXPECT_EQ(view.minimumSizeHint(), QSize(0, 0));

    view.update(filled({200, 100}, Qt::blue), ImageScaling::proportionallyDown);
    EXPECT_EQ(view.sizeHint(), QSize(200, 100));
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // The scale is 40 / 200 = 0.2, so the image covers 40 by 20 pixels in rows 10 to 29. Row 5
    // lies in the band above it, row 20 inside it.
    EXPECT_EQ(qAlpha(shot.pixel(20, 5)), 0);    // letterboxed above
    EXPECT_EQ(qBlue(shot.pixel(20, 20)), 255);
    // The view gets its own image back, so only the scaling changes. Stretched on each axis the
    // image fills all 40 rows, and row 5, empty before, is now blue.
    view.update(view.image(), ImageScaling::axesIndependently);
    EXPECT_EQ(view.scaling(), ImageScaling::axesIndependently);
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qBlue(shot.pixel(20, 5)), 255);
}

TEST(ViewKitImages, ContentScaleOnlyForFillingViews)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A view that does not fill has no content scale, whatever scale is asked for. A filling one
    // falls back to 1.0 when the scale is absent, not a number or negative.
    EXPECT_EQ(AnimatingImageView::effectiveContentScale(false, 2.0), std::nullopt);
    EXPECT_EQ(AnimatingImageView::effectiveContentScale(true, std::nullopt), 1.0);
    EXPECT_EQ(AnimatingImageView::effectiveContentScale(true, 2.0), 2.0);
    EXPECT_EQ(AnimatingImageView::effectiveContentScale(true, nan), 1.0);
    EXPECT_EQ(AnimatingImageView::effectiveContentScale(true, -1.0), 1.0);
    AnimatingImageView fill(filled({10, 10}, Qt::red), true, 0.5);
    // A scale below 1 is kept as given: 1.0 is the fallback for unusable values, not a lower
    // bound.
    EXPECT_EQ(fill.contentScale(), 0.5);
    AnimatingImageView fit(filled({10, 10}, Qt::red), false, 0.5);
    EXPECT_EQ(fit.contentScale(), std::nullopt);
}

TEST(ViewKitImages, AspectFillShowsAnAspectFillImageViewThatCrossFades)
{
    // No view is handed this clock, yet it drives the fade below, so it works simply by existing.
    // Declared first, it also outlives the views whose animations it runs.
    ManualAnimationClock clock;
    const QImage red = filled({20, 10}, Qt::red);
    const QImage blue = filled({20, 10}, Qt::blue);
    AnimatingImageView fill(red, true);
    fill.resize(10, 10);
    fill.show();
    settle();
    // In filling mode the picture is shown by a child widget that covers the whole view. The cast
    // fails, and the test stops, if the view ever draws the image itself.
    auto* shown = qobject_cast<AspectFillImageView*>(fill.imageView());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->parentWidget(), &fill);
    EXPECT_EQ(shown->geometry(), fill.rect());
    EXPECT_EQ(shown->contentScale, 1.0);
    ASSERT_TRUE(shown->image());
    EXPECT_EQ(*shown->image(), red);

    // Renders the view into a transparent image and reads a pixel near its middle, so each call
    // samples the fade at the clock's present moment.
    auto centre = [&fill] {
        QImage shot(10, 10, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        fill.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot.pixelColor(5, 5);
    };
    fill.setImage(blue);
    // The new image is reported at once, although the fade on screen has not moved yet. Code that
    // asks for the image need not wait for the animation.
    EXPECT_EQ(*shown->image(), blue);
    clock.advance(0.125);
    const QColor mid = centre();
    EXPECT_GT(mid.red(), 40);   // the old image still shows through
    EXPECT_GT(mid.blue(), 40);
    // Runs the fade to its end without real time passing. No trace of red may remain, which would
    // mean that the old image is still being drawn underneath.
    clock.finishAll();
    const QColor end = centre();
    EXPECT_EQ(end.red(), 0);
    EXPECT_EQ(end.blue(), 255);

    AnimatingImageView fit(red, false);
    // A fitting view needs no inner widget: it names itself as its image view and has no aspect
    // fill child.
    EXPECT_EQ(fit.imageView(), &fit);
    EXPECT_FALSE(fit.findChild<AspectFillImageView*>());
}

TEST(ViewKitImages, ContainerStacksLaterViewsOverEarlierOnes)
{
    struct Case {
        Qt::Alignment alignment;
        QRect expected;
    };
    // Centring halves the space left on each axis: (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45.
    // The two directions are independent, as the top and horizontally centred case shows.
    const Case cases[] = {
        {Qt::AlignTop | Qt::AlignLeft, {0, 0, 20, 10}},
        {Qt::AlignCenter, {40, 45, 20, 10}},
        {Qt::AlignBottom | Qt::AlignRight, {80, 90, 20, 10}},
        {Qt::AlignTop | Qt::AlignHCenter, {40, 0, 20, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainerView::layerFrame({100, 100}, {20, 10}, c.alignment), c.expected);
    EXPECT_EQ(ContainerView::layerFrame({10, 10}, {20, 30}, Qt::AlignCenter), QRect(0, 0, 10, 10)); // held to the container

    auto* large = new QWidget;
    large->setFixedSize(100, 80);
    large->setAutoFillBackground(true);
    // A palette built from one colour uses it for the Window role as well, and that is the role
    // autoFillBackground paints with.
    large->setPalette(QPalette(Qt::blue));
    auto* small = new QWidget;
    small->setFixedSize(20, 10);
    small->setAutoFillBackground(true);
    small->setPalette(QPalette(Qt::red));
    // The order of the list is the stacking order, so swapping the two would hide the small widget
    // under the large one. The container asks for 100 by 80, enough for the largest layer.
    ContainerView container(Qt::AlignTop | Qt::AlignLeft, {large, small});
    container.resize(container.sizeHint());
    EXPECT_EQ(container.sizeHint(), QSize(100, 80));
    container.show();
    settle();
    EXPECT_EQ(small->geometry(), QRect(0, 0, 20, 10));
    const QImage shot = container.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::red));  // the small one over the top-leading corner
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::blue));
}

TEST(ViewKitScroll, InsetScrollViewBandAndScrollerInset)
{
    InsetScrollView none(0, new QLabel("content"));
    // No padding means no spacer widget at all, not one of height 0, so callers must expect null.
    EXPECT_EQ(none.spacer(), nullptr);
    EXPECT_EQ(none.scrollInset(), 0);
    InsetScrollView padded(40, new QLabel("content"));
    ASSERT_TRUE(padded.spacer());
    EXPECT_EQ(padded.spacer()->height(), 40);
    EXPECT_EQ(padded.scrollInset(), 40); // the padding when none is given
    InsetScrollView own(40, new QLabel("content"), 12);
    EXPECT_EQ(own.scrollInset(), 12);
    // The scroller sits at the right edge, x = 300 - 10, and loses its inset from the top: 200 -
    // 12 = 188 high.
    EXPECT_EQ(InsetScrollView::scrollerFrame({300, 200}, 10, 12), QRect(290, 12, 10, 188));
    // An inset larger than the view is held to its height, which leaves a scroller of height 0
    // rather than a negative one.
    EXPECT_EQ(InsetScrollView::scrollerFrame({300, 200}, 10, 500), QRect(290, 200, 10, 0));
}

TEST(ViewKitIntrospection, ClassNameSearchesAndHosts)
{
    QWidget root;
    auto* first = new QWidget(&root);
    new QLineEdit(first);
    auto* targetClassSibling = new QLineEdit(&root); // itself of the class, nothing inside it
    auto* entry = new QWidget(&root);
    EXPECT_TRUE(hasClassName(targetClassSibling, "QLineEdit"));
    // The sibling itself is never tested: the match inside the first sibling is found.
    EXPECT_EQ(previousSiblingByClassName(entry, "QLineEdit"), first->findChild<QLineEdit*>());
    // The first child has no preceding sibling. The line edit inside it does not count, because a
    // widget's own subtree is not part of the sibling search.
    EXPECT_EQ(previousSiblingByClassName(first, "QLineEdit"), nullptr);
    EXPECT_EQ(findChildByClassName(&root, "QLineEdit"), first->findChild<QLineEdit*>());
    // Ancestors are tested themselves, unlike siblings, and the nearest match is returned.
    EXPECT_EQ(findAncestorByClassName(entry, "QWidget"), &root);
    // No host among the ancestors: a sibling selector finds nothing.
    EXPECT_EQ(targets::sibling(entry, [](QWidget*) { return true; }), nullptr);
    IntrospectionViewHost host(&root);
    auto* marker = new QWidget(&host);
    EXPECT_EQ(findViewHost(marker), &host);
    // The introspection host is not taken for a hosting view: the two searches look for different
    // things, and the second finds nothing here.
    EXPECT_EQ(findHostingView(marker), nullptr);
}

TEST(ViewKitIntrospection, TypedFormsFindTheirTargetAfterEachUpdateNeverWhileMade)
{
    QWidget window;
    auto* rowWidget = new QWidget(&window);
    auto* slider = new QSlider(rowWidget);
    // Made before the marker on purpose: a host that was merely appended would land behind this
    // widget, and the index checks below would fail.
    auto* after = new QWidget(&window);
    std::vector<QSlider*> found;
    // The callback holds the vector by reference and runs later from the event queue, so the
    // vector has to live until the events have been processed.
    IntrospectionMarker* marker = introspectSlider(rowWidget, [&](QSlider* s) { found.push_back(s); });
    ASSERT_TRUE(marker);
    EXPECT_TRUE(found.empty()); // queued, not run while the marker is made
    EXPECT_TRUE(marker->isHidden());
    EXPECT_TRUE(marker->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(marker->accessibleName(), "IntrospectionMarker<QSlider>");
    // The host sits right after the modified widget, before the later sibling.
    const QObjectList& kids = window.children();
    EXPECT_EQ(kids.indexOf(marker->parentWidget()), kids.indexOf(rowWidget) + 1);
    EXPECT_LT(kids.indexOf(marker->parentWidget()), kids.indexOf(after));
    settle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], slider);
    // Two requests in a row are not merged into one: the first call and these two make three.
    marker->scheduleUpdate();
    marker->scheduleUpdate();
    settle();
    EXPECT_EQ(found.size(), 3u); // once per update

    // A text field is only looked for among the preceding siblings: none there, never called.
    int textFields = 0;
    introspectTextField(after, [&](QLineEdit*) { ++textFields; });
    settle();
    EXPECT_EQ(textFields, 0);

    // Ancestors first: content inside a scroll area finds the scroll area.
    QScrollArea area;
    auto* content = new QWidget;
    // setWidget() moves the content into the area's viewport, which makes the scroll area an
    // ancestor of the content. It must happen before the introspection, which looks upwards from
    // there.
    area.setWidget(content);
    QAbstractScrollArea* scroll = nullptr;
    introspectScrollView(content, [&](QAbstractScrollArea* s) { scroll = s; });
    QWidget* title = nullptr;
    IntrospectionMarker* titleMarker = introspectTitleContainerView(content, [&](QWidget* w) { title = w; });
    settle();
    EXPECT_EQ(scroll, &area);
    EXPECT_EQ(title, titleMarker->parentWidget()); // every ancestor is a widget: the marker's own host
}

TEST(ViewKitIntrospection, BackgroundRemovalOnePerUpdate)
{
    QScrollArea area;
    auto* first = new VisualEffectView(EffectMaterial::menu, EffectBlending::withinWindow, EffectState::active, &area);
    auto* second = new VisualEffectView(EffectMaterial::menu, EffectBlending::withinWindow, EffectState::active, &area);
    auto* content = new QWidget;
    area.setWidget(content);
    // These pointers turn null when their widget is deleted, so the test can ask about a widget
    // that may be gone without touching it.
    QPointer<QWidget> a(first), b(second);
    IntrospectionMarker* marker = removeScrollBackground(content);
    settle();
    // The removal only schedules the deletion, and settle() does not carry that out. Sending the
    // deferred deletions by hand makes the result visible.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull()); // the first in child order goes first
    EXPECT_FALSE(b.isNull());
    // Each update removes a single effect view, so the second one goes only after another update.
    marker->scheduleUpdate();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull());

    QTableView table;
    auto* cell = new QWidget(table.viewport());
    removeListBackground(cell);
    settle();
    // Two things paint behind the rows: the Base colour and the viewport's own background fill.
    // Both have to be gone for the list to let its surroundings through.
    EXPECT_EQ(table.palette().color(QPalette::Base), QColor(Qt::transparent));
    EXPECT_FALSE(table.viewport()->autoFillBackground());
}

TEST(ViewKitIntrospection, SidebarHelpers)
{
    QSplitter splitter;
    auto* sidebar = new QWidget;
    auto* detail = new QWidget;
    splitter.addWidget(sidebar);
    splitter.addWidget(detail);
    splitter.resize(600, 300);
    // Taken before any call, so the checks can show that an absent limit leaves the present one
    // alone instead of resetting it.
    const int min = sidebar->minimumWidth(), max = sidebar->maximumWidth();
    constrainSidebarWidth(&splitter, std::nullopt, std::nullopt);
    EXPECT_EQ(sidebar->minimumWidth(), min);
    EXPECT_EQ(sidebar->maximumWidth(), max);
    constrainSidebarWidth(&splitter, 150, std::nullopt);
    EXPECT_EQ(sidebar->minimumWidth(), 150);
    EXPECT_EQ(sidebar->maximumWidth(), max);
    EXPECT_EQ(detail->minimumWidth(), 0); // only the first item
    constrainSidebarWidth(&splitter, std::nullopt, 300);
    EXPECT_EQ(sidebar->maximumWidth(), 300);

    // A size of 0 collapses the sidebar. Forbidding the collapse alone would leave it at 0, so
    // keepSidebarOpen() has to give it a width as well.
    splitter.setSizes({0, 600});
    keepSidebarOpen(&splitter);
    EXPECT_FALSE(splitter.isCollapsible(0));
    EXPECT_GT(splitter.sizes().first(), 0);

    setSeparatorStyle(&splitter, 1, TitlebarSeparatorStyle::line);
    // The style is kept as a dynamic property on the item itself, stored as a number. An index
    // past the last item sets nothing on any of them.
    EXPECT_EQ(detail->property("titlebarSeparatorStyle").toInt(), int(TitlebarSeparatorStyle::line));
    setSeparatorStyle(&splitter, 5, TitlebarSeparatorStyle::shadow); // no such item: nothing
    EXPECT_FALSE(sidebar->property("titlebarSeparatorStyle").isValid());

    QSplitter empty;
    // A splitter without items has no sidebar; both helpers return without adding or touching
    // anything.
    constrainSidebarWidth(&empty, 10, 20);
    keepSidebarOpen(&empty);
    EXPECT_EQ(empty.count(), 0);

    // Through introspection from a pane inside the splitter.
    auto* pane = new QWidget(detail);
    preventSidebarCollapse(pane);
    // Undoes the setting after the introspection was requested but before it runs. Only the queued
    // callback can turn it off again, which proves that the splitter was found from the pane.
    splitter.setCollapsible(0, true);
    settle();
    EXPECT_FALSE(splitter.isCollapsible(0));
}

namespace {

// Stands in for a real drag, which would block on the window system. It takes ownership of the
// data, as the deletion shows, and calls the completion at once, as if the drop had already ended.
struct RecordingDragDelegate : DragDelegate {
    QImage preview;
    int started = 0;
    void startDrag(QWidget*, QMimeData* data, const QImage& image, std::function<void()> completion) override
    {
        ++started;
        preview = image;
        delete data;
        completion();
    }
};

// Sends a press at the first point and a move to each later one, with no release. There must be at
// least one point. A move has no button of its own, so the held left button is passed only in the
// set of pressed buttons.
void drag(QWidget* w, std::initializer_list<QPointF> points)
{
    auto it = points.begin();
    QMouseEvent press(QEvent::MouseButtonPress, *it, w->mapToGlobal(*it), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    for (++it; it != points.end(); ++it) {
        QMouseEvent move(QEvent::MouseMove, *it, w->mapToGlobal(*it), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
}

} // namespace

TEST(ViewKitModifiers, DragAndDropViewsCoverExactlyTheWidget)
{
    QWidget view;
    auto* label = new QLabel("shown", &view);
    view.resize(120, 40);
    view.show();
    RecordingDragDelegate delegate;
    int taps = 0;
    DragView* source = onDragImproved(&view, &delegate, [] { return new QMimeData; }, [&] { ++taps; });
    ASSERT_TRUE(source);
    EXPECT_EQ(source->geometry(), view.rect());
    view.resize(300, 90);
    // The overlay follows its widget's size. Left at 120 by 40, it would miss presses on the part
    // that was added.
    EXPECT_EQ(source->geometry(), QRect(0, 0, 300, 90));
    // Over the content, including what the widget shows.
    const QObjectList& kids = view.children();
    EXPECT_GT(kids.indexOf(source), kids.indexOf(label));

    // The content is always the 200 by 100 red image, whatever the widget shows.
    drag(source, {{1, 1}, {4, 1}, {7, 1}, {8, 1}});
    // The moves add up to 3 + 3 + 1 = 7 points of travel, and exactly one drag comes of them: the
    // moves after the start begin no second one.
    ASSERT_EQ(delegate.started, 1);
    EXPECT_EQ(delegate.preview.size(), QSize(200, 100));
    EXPECT_EQ(QColor(delegate.preview.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(improvedDragContent(), delegate.preview);

    // Without a tap closure a click calls nothing and drags still start.
    QWidget plain;
    plain.resize(50, 50);
    DragView* noTap = onDragImproved(&plain, &delegate, [] { return new QMimeData; });
    drag(noTap, {{1, 1}, {5, 1}, {9, 1}, {10, 1}});
    // The delegate is shared with the first view, so this counts both drags.
    EXPECT_EQ(delegate.started, 2);

    struct Destination : DragDestinationDelegate {
        QStringList acceptedTypes() const override { return {"text/plain"}; }
        Qt::DropAction entered(const QMimeData*, QPointF) override { return Qt::CopyAction; }
        Qt::DropAction updated(const QMimeData*, QPointF) override { return Qt::CopyAction; }
        bool perform(const QMimeData*, QPointF) override { return true; }
    } destination;
    DragDestinationView* target = onDropImproved(&view, &destination);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->geometry(), view.rect());
    EXPECT_TRUE(target->acceptDrops());
    // Without a widget to cover there is nothing to create, so the result is null and callers have
    // to check it.
    EXPECT_EQ(onDragImproved(nullptr, &delegate, {}), nullptr);
}
