// When a backdrop animates and when it shows a still frame instead, and how the still frame is drawn. The GL
// cases (names carry "Gl") compare it with what the GL layers draw.
#include "mavrel/visuals/Pipelines.h"
#include "mavrel/visuals/StillFrame.h"
#include "mavrel/visuals/VisualizationViewController.h"

#include <tolvane/Dispatch.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <mutex>
#include <thread>

using namespace mavrel;
using namespace mavrel::visuals;

namespace {

// The strongest alpha in the image. Tests use a value above 0 as proof that something was drawn,
// and a null image gives 0.
int maxAlphaOf(const QImage& image)
{
    int m = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            m = std::max(m, qAlpha(image.pixel(x, y)));
    return m;
}

// Shows the window, makes it Qt's active one and delivers the events this causes, so that views
// inside have already reacted on return. The result says whether the activation took hold, and
// callers assert it because the ticking checks mean nothing otherwise.
bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    return window->isActiveWindow();
}

// The still frame is drawn on a worker: waits for the one asked for last.
bool stillDrawn(const VisualizationViewController& host)
{
    // Runs the main event loop while waiting, since a blocked main thread could not take in the
    // worker's result. It gives up with false after 30 seconds. It is also true at once when no
    // drawing has been asked for yet, so a delayed request has to be waited for separately.
    return tolvane::processMainEventsUntil([&] { return !host.isDrawingStill(); }, std::chrono::seconds(30));
}

const std::vector<QColor> stillColors{QColor(10, 132, 255), QColor(255, 60, 120), QColor(60, 255, 160), QColor(250, 200, 40), QColor(160, 80, 255)};

} // namespace

// Only a known hardware renderer animates. An unanswered probe counts as no, so the backdrop
// starts still and may change later. It is printed as -1 when a case fails.
TEST(StillBackdropTest, OnlyAGraphicsProcessorAnimates)
{
    const struct {
        std::optional<GLRendererKind> renderer;
        bool animates;
    } cases[] = {
        {GLRendererKind::hardware, true},
        {GLRendererKind::software, false},
        {GLRendererKind::none, false},
        {std::nullopt, false},   // still probing
    };
    for (const auto& c : cases)
        EXPECT_EQ(backdropAnimates(c.renderer), c.animates) << (c.renderer ? int(*c.renderer) : -1);
}

// All three conditions must hold. Each of the first false cases turns off a single one, which
// shows that none of them is ignored.
TEST(StillBackdropTest, FramesAreDrawnOnlyWhileShownInTheActiveExposedWindow)
{
    const struct {
        bool shown, active, exposed, ticks;
    } cases[] = {
        {true, true, true, true},
        {false, true, true, false},    // hidden page
        {true, false, true, false},    // another window is in front or has the focus
        {true, true, false, false},    // minimised or unmapped
        {true, false, false, false},
        {false, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backdropTicks(c.shown, c.active, c.exposed), c.ticks) << c.shown << c.active << c.exposed;
}

// Runs both looks against each renderer answer that rules out animation. The surface exists and
// shows a still image, but the device factory must not even be called, as making a context is
// itself a cost.
TEST(StillBackdropTest, ARendererThatCannotAnimateMakesNoContextAndRunsNoTimer)
{
    const std::optional<GLRendererKind> renderers[] = {GLRendererKind::software, GLRendererKind::none, std::nullopt};
    for (const auto renderer : renderers)
        for (const Visualization look : {Visualization::prism, Visualization::blocks}) {
            int devicesMade = 0;
            // The factory would make a real device if it were called, and the counter shows that
            // it was not. The last option answers which renderer is present.
            VisualizationViewController host(nullptr, {[&devicesMade] {
                                                  ++devicesMade;
                                                  return GLDevice::createDefault();
                                              },
                                              {},
                                              [renderer] { return renderer; }});
            host.resize(240, 160);
            host.setVisualization(look);
            ASSERT_TRUE(activate(&host));
            GLVisualView* surface = host.loadedMetalView();
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(devicesMade, 0);
            EXPECT_EQ(surface->device(), nullptr);
            EXPECT_FALSE(surface->isTicking());
            EXPECT_TRUE(host.showsStillFrame());
            ASSERT_TRUE(stillDrawn(host));
            EXPECT_EQ(surface->frame().size(), surface->targetSize());
            EXPECT_GT(maxAlphaOf(surface->frame()), 0) << "the still frame shows the look";
            // A still frame is handed to the surface and not rendered by it, so it does not count
            // as a drawn frame.
            EXPECT_EQ(surface->framesDrawn(), 0);
        }
}

// Takes the host through three states: no answer yet, the same non-answer again, then hardware for
// which no context can be made. The still frame must survive all of them.
TEST(StillBackdropTest, AnAnswerThatComesLaterReplacesTheStillFrame)
{
    // Captured by reference in the query below, so assigning it later changes what the host is
    // told the next time it asks.
    std::optional<GLRendererKind> renderer;   // the probe has not answered yet
    int devicesMade = 0;
    VisualizationViewController host(nullptr, {[&devicesMade] {
                                          ++devicesMade;
                                          return std::shared_ptr<GLDevice>();   // and no context can be made
                                      },
                                      {},
                                      [&renderer] { return renderer; }});
    host.resize(200, 120);
    host.setVisualization(Visualization::prism);
    host.show();
    ASSERT_TRUE(host.showsStillFrame());
    EXPECT_EQ(devicesMade, 0);
    // A notification without a changed answer must not lead to an attempt at making a device.
    host.rendererChanged();   // nothing new: the surface stays
    EXPECT_EQ(devicesMade, 0);
    renderer = GLRendererKind::hardware;
    // The host asks again, learns of hardware and tries the factory exactly once. The factory
    // returns null, so the host has to fall back to drawing a still.
    host.rendererChanged();
    EXPECT_EQ(devicesMade, 1);
    // No context could be made after all: still the still frame, drawn again.
    ASSERT_NE(host.loadedMetalView(), nullptr);
    EXPECT_TRUE(host.showsStillFrame());
    ASSERT_TRUE(stillDrawn(host));
    EXPECT_GT(maxAlphaOf(host.loadedMetalView()->frame()), 0);
}

// Resizes are gathered until they pause, and the old frame stays meanwhile. At half scale 200 by
// 120 gives 100 by 60, and the last step, 300 by 100, gives 150 by 50.
TEST(StillBackdropTest, TheStillFrameFollowsTheSizeAndTheLook)
{
    // Resizes a second apart are one burst here, so the steps of the burst below are never drawn on their own.
    VisualizationViewController host(nullptr, {{}, {}, [] { return std::optional<GLRendererKind>(GLRendererKind::software); },
                                     std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)});
    host.resize(200, 120);
    host.setVisualization(Visualization::prism);
    host.show();
    ASSERT_TRUE(stillDrawn(host));
    // Keeps a copy of the first frame for the comparison with the blocks further down.
    const QImage prism = host.loadedMetalView()->frame();
    EXPECT_EQ(prism.size(), QSize(100, 60));   // drawn at the backdrops' reduced scale
    for (const int width : {220, 260, 300}) {
        host.resize(width, 100);
        QApplication::processEvents();
        EXPECT_EQ(host.loadedMetalView()->frame().size(), QSize(100, 60)) << width; // not drawn at each step
    }
    // Drawn once the resizes pause.
    QEventLoop wait;
    // Waits longer than the one second pause set above, so the drawing has been asked for by the
    // time stillDrawn() looks. Called straight away, it could find nothing in progress and return
    // too early.
    QTimer::singleShot(1500, &wait, &QEventLoop::quit);
    wait.exec();
    ASSERT_TRUE(stillDrawn(host));
    EXPECT_EQ(host.loadedMetalView()->frame().size(), QSize(150, 50));
    host.setVisualization(Visualization::blocks);
    ASSERT_TRUE(stillDrawn(host));
    // The prism is scaled to the new size first, as images of different sizes would be unequal
    // whatever they show.
    EXPECT_NE(host.loadedMetalView()->frame(), prism.scaled(150, 50));
    host.setVisualization(std::nullopt);
    // Taking the look away must clear the image too, or the old backdrop would stay on screen.
    EXPECT_TRUE(host.loadedMetalView()->frame().isNull());
}

// Swaps in a drawing function that records each call's size and thread, then counts the calls. A
// frame is kept for its size and look, so only a new combination reaches the worker.
TEST(StillBackdropTest, TheStillFrameIsDrawnOffTheGuiThreadAndKeptPerSize)
{
    struct Drawn {
        QSize size;
        std::thread::id thread;
    };
    // The list is filled on the worker and counted on the main thread, so both go through this
    // lock. The direct reads of its entries come only after the drawing has finished.
    std::mutex m;
    std::vector<Drawn> drawn;
    VisualizationViewController::Options options{{}, {}, [] { return std::optional<GLRendererKind>(GLRendererKind::software); },
                                                 std::chrono::milliseconds(3000), std::chrono::milliseconds(1)};
    // A plain red image stands in for the real drawing. Sizes, threads and the number of calls are
    // all that this test looks at.
    options.drawStill = [&](QSize size, double, const std::vector<QColor>&, PrismStyle, const std::optional<StillBlocks>&) {
        {
            std::lock_guard lock(m);
            drawn.push_back({size, std::this_thread::get_id()});
        }
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::red);
        return frame;
    };
    const auto draws = [&] {
        std::lock_guard lock(m);
        return drawn.size();
    };
    // Declared after the mutex and the list, so it is destroyed before them. The drawing function
    // holds references to both.
    VisualizationViewController host(nullptr, options);
    host.resize(200, 120);
    host.setVisualization(Visualization::prism);
    host.show();
    // Nothing yet: the page's own background shows until the worker's frame comes.
    ASSERT_TRUE(host.showsStillFrame());
    // No events have been processed since the request, so the worker's result cannot have been
    // taken in yet, however quickly it was drawn.
    EXPECT_TRUE(host.loadedMetalView()->frame().isNull());
    EXPECT_TRUE(host.isDrawingStill());
    ASSERT_TRUE(stillDrawn(host));
    EXPECT_EQ(host.loadedMetalView()->frame().size(), QSize(100, 60));
    ASSERT_EQ(draws(), 1u);
    EXPECT_NE(drawn[0].thread, std::this_thread::get_id());

    // Another size is drawn; back to the first, its frame is shown again at once, not drawn again.
    host.resize(300, 100);
    // Waits for the second call as well as for the end of drawing. The request follows a short
    // pause after the resize, so the second condition alone could already be true before anything
    // has started.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return draws() == 2 && !host.isDrawingStill(); }, std::chrono::seconds(30)));
    EXPECT_EQ(host.loadedMetalView()->frame().size(), QSize(150, 50));
    host.resize(200, 120);
    // Going back to a known size starts no drawing to wait for, so the frame's size is watched
    // instead. The call count staying at 2 then shows that the kept frame was used.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return host.loadedMetalView()->frame().size() == QSize(100, 60); }, std::chrono::seconds(30)));
    EXPECT_FALSE(host.isDrawingStill());
    EXPECT_EQ(draws(), 2u);
    // Another look is drawn again.
    host.setVisualization(Visualization::blocks);
    ASSERT_TRUE(stillDrawn(host));
    // The size is the same as before, yet a third call is needed, because a frame kept for the
    // prism must not be shown for the blocks.
    EXPECT_EQ(draws(), 3u);
    for (const auto& d : drawn)
        EXPECT_EQ(d.thread, drawn[0].thread) << "one worker draws them";
}

// Backdrops share one converted grain pixmap, which saves a conversion and a copy for each page.
// Equal cache keys show shared data, where equal pixels would only show equal content.
TEST(StillBackdropTest, EveryBackdropLaysTheOneGrainPixmap)
{
    VisualizationViewController::Options options{{}, {}, [] { return std::optional<GLRendererKind>(GLRendererKind::software); }};
    options.drawStill = [](QSize size, double, const std::vector<QColor>&, PrismStyle, const std::optional<StillBlocks>&) {
        return QImage(size, QImage::Format_ARGB32_Premultiplied);
    };
    VisualizationViewController first(nullptr, options), second(nullptr, options);
    first.setVisualization(Visualization::prism);
    second.setVisualization(Visualization::blocks);
    const QPixmap& a = first.metalView()->grain();
    const QPixmap& b = second.metalView()->grain();
    ASSERT_FALSE(a.isNull());
    // The pixmap may store its pixels in another format than the tile, so the tile is converted to
    // that format before comparing.
    EXPECT_EQ(a.toImage(), backdropGrainTile().convertToFormat(a.toImage().format()));
    // The same pixmap, not a conversion of the tile per page.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    // Another tile is another pixmap.
    QImage other(8, 8, QImage::Format_ARGB32_Premultiplied);
    other.fill(Qt::red);
    // Replaces the grain on the second surface only. The first one's pixmap, which the reference
    // above still names, must stay as it was.
    second.metalView()->setGrain(other, 0.5);
    EXPECT_NE(second.metalView()->grain().cacheKey(), a.cacheKey());
    // The opacity of 0.5 is not worked into the pixmap: its pixel is still full red.
    EXPECT_EQ(second.metalView()->grain().toImage().pixel(3, 3), QColor(Qt::red).rgba());
}

// Checks the blending arithmetic that the still frame does on the processor in place of GL. The
// factors come in the order source colour, source alpha, destination colour, destination alpha.
TEST(StillBackdropTest, BlendingFollowsTheFactors)
{
    // Red in the first case is 0.5 * 0.5 + 0.2 * 0.2 = 0.29 and alpha is 0.5 * 0.5 + 0.8 * 0.8 =
    // 0.89. The four channels differ within each colour, so a mixed-up channel would show.
    const std::array<float, 4> src{0.5f, 0.25f, 1.0f, 0.5f}, dst{0.2f, 0.4f, 0.6f, 0.8f};
    const struct {
        BlendFactors factors;
        std::array<float, 4> expected;
    } cases[] = {
        // The light blocks: source × source colour + destination × destination colour; alphas by alpha.
        {{2, 4, 6, 8}, {0.25f + 0.04f, 0.0625f + 0.16f, 1.0f, 0.25f + 0.64f}},
        // The dark blocks: no source colour (the blend colour is zero), the destination dimmed by the source alpha.
        {{11, 6, 4, 8}, {0.1f, 0.2f, 0.3f, 0.4f + 0.64f}},
        // Additive, saturating as an 8-bit target does.
        {{1, 1, 1, 1}, {0.7f, 0.65f, 1.0f, 1.0f}},
        {{0, 0, 1, 1}, dst},
        {{5, 5, 9, 9}, {0.25f + 0.04f, 0.125f + 0.08f, 0.5f + 0.12f, 0.25f + 0.16f}},
        // Source alpha saturated: min(source alpha, 1 - destination alpha) for colour, one for alpha.
        {{10, 10, 0, 0}, {0.1f, 0.05f, 0.2f, 0.5f}},
    };
    for (const auto& c : cases) {
        const auto out = blendStill(src, dst, c.factors);
        // The expected sums are limited to 1 here because the table holds some unclamped: the dark
        // blocks' alpha is 0.4 + 0.64 = 1.04, which must come out as 1.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], std::min(1.0f, c.expected[i]), 1e-5f) << c.factors.sourceRGB << "/" << c.factors.destinationRGB << " channel " << i;
    }
}

// Samples single points of the block pattern on the processor. The 240 by 120 area holds 24 by 12
// cells, and each is tested at its centre, near two of its edges and at one more inner point.
TEST(StillBackdropTest, BlocksLightWholeCellsWithAGapBetweenThem)
{
    const QImage noise = blocksNoiseImage();
    const QSize resolution(240, 120);   // cells of 10 pixels
    const std::array<float, 3> tint{0.7f, 0.7f, 0.7f};
    int lit = 0;
    for (int cy = 0; cy < 12; ++cy)
        for (int cx = 0; cx < 24; ++cx) {
            // Adding 5 to the cell's corner gives its middle, the reference for the other samples
            // of the cell.
            const auto centre = stillBlocksFragment(noise, stillBlocksTime, resolution, cx * 10 + 5.0f, cy * 10 + 5.0f, tint, 0.5f);
            // The edges of every cell stay dark; a lit cell is lit evenly across.
            EXPECT_EQ(stillBlocksFragment(noise, stillBlocksTime, resolution, cx * 10 + 0.5f, cy * 10 + 5.0f, tint, 0.5f)[3], 0.0f);
            EXPECT_EQ(stillBlocksFragment(noise, stillBlocksTime, resolution, cx * 10 + 5.0f, cy * 10 + 9.5f, tint, 0.5f)[3], 0.0f);
            EXPECT_FLOAT_EQ(stillBlocksFragment(noise, stillBlocksTime, resolution, cx * 10 + 2.5f, cy * 10 + 7.5f, tint, 0.5f)[3], centre[3]);
            EXPECT_LE(centre[3], 0.5f);
            // Colour is 0.7 times the lit amount and alpha 0.5 times the same amount, so their
            // ratio is 0.7 / 0.5 = 1.4 for any brightness, including a dark cell where both are 0.
            EXPECT_NEAR(centre[0], centre[3] * 1.4f, 1e-5f);   // tint × lit, alpha × lit
            // Counts cells that are clearly lit. The bounds after the loop only ask for a mixture,
            // at least 6 and at most 282 of the 288 cells, and do not fix the pattern.
            lit += centre[3] > 0.05f;
        }
    // Some blocks lit, not all.
    EXPECT_GT(lit, 5);
    EXPECT_LT(lit, 24 * 12 - 5);
}

// Draws without GL, so it runs on any platform. The checks are loose on purpose of shape:
// something visible, stronger in the middle than in the corner, and moved by the style.
TEST(StillBackdropTest, ThePrismIsABlurredPatchOfTheAccentColours)
{
    const QImage frame = renderStillPrism(QSize(320, 200), 0.5, stillColors, PrismStyle::center);
    ASSERT_EQ(frame.size(), QSize(320, 200));
    EXPECT_GT(maxAlphaOf(frame), 20);
    // The patch lies around the middle and fades towards the corners.
    EXPECT_GT(qAlpha(frame.pixel(160, 100)), qAlpha(frame.pixel(2, 2)));
    // An empty size must give a null image instead of an attempt to blur nothing.
    EXPECT_TRUE(renderStillPrism(QSize(), 1, stillColors, PrismStyle::center).isNull());
    // The left style moves it.
    const QImage left = renderStillPrism(QSize(320, 200), 0.5, stillColors, PrismStyle::left);
    EXPECT_NE(left, frame);
}

// Returns from the test when there is no device, so it has to stand in the TEST body itself,
// before anything that uses the variable.
#define STILL_DEVICE_OR_SKIP(device)                                                       \
    auto device = GLDevice::createDefault();                                               \
    if (!device) {                                                                         \
        if (qEnvironmentVariableIsSet("MAVREL_REQUIRE_GL"))                                \
            FAIL() << "no GL device although one is required";                           \
        GTEST_SKIP() << "no GL on this platform";                                          \
    }

// The view is a child widget, so its pausing depends on the state of the window around it. The
// frame count shows that coming back draws at once and does not wait for a later tick.
TEST(StillBackdropTest, GlAnInactiveOrMinimisedWindowPausesTheFrames)
{
    STILL_DEVICE_OR_SKIP(device);
    QWidget window;
    window.resize(120, 80);
    auto* view = new GLVisualView(device, &window);
    view->resize(120, 80);
    ASSERT_TRUE(activate(&window));
    EXPECT_TRUE(view->isTicking());
    const int drawn = view->framesDrawn();
    EXPECT_GE(drawn, 1);

    QWidget other;
    other.resize(50, 50);
    ASSERT_TRUE(activate(&other));
    EXPECT_FALSE(window.isActiveWindow());
    EXPECT_FALSE(view->isTicking());
    ASSERT_TRUE(activate(&window));
    EXPECT_TRUE(view->isTicking());
    EXPECT_GT(view->framesDrawn(), drawn);   // a fresh frame at once on return

    window.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(view->isTicking());
}

// A GL context is held only while it is of use. A short absence keeps surface and context, a
// longer one frees both, and showing the host again rebuilds them with the remembered look.
TEST(StillBackdropTest, GlAHiddenBackdropLetsItsContextGo)
{
    STILL_DEVICE_OR_SKIP(device);
    // Watches the device without keeping it alive. A shared pointer here would make the expiry
    // check below fail whatever the host does.
    std::weak_ptr<GLDevice> made;
    VisualizationViewController host(nullptr, {[&made] {
                                          auto d = GLDevice::createDefault();
                                          made = d;
                                          return d;
                                      },
                                      {},
                                      [] { return std::optional<GLRendererKind>(GLRendererKind::hardware); },
                                      std::chrono::milliseconds(300)});
    host.resize(160, 100);
    host.setVisualization(Visualization::blocks);
    ASSERT_TRUE(activate(&host));
    ASSERT_NE(host.loadedMetalView(), nullptr);
    EXPECT_FALSE(host.showsStillFrame());
    EXPECT_TRUE(host.loadedMetalView()->isTicking());
    EXPECT_FALSE(made.expired());
    // Hidden and shown again at once (a page switched back): the same surface and context.
    GLVisualView* const surface = host.loadedMetalView();
    const GLDevice* const first = made.lock().get();
    host.hide();
    // Carries out any deleteLater() that is pending, which processEvents() alone may leave undone
    // outside a running loop. A surface wrongly given up on hiding would then really be gone
    // before the comparison.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(activate(&host));
    EXPECT_EQ(host.loadedMetalView(), surface);
    EXPECT_EQ(made.lock().get(), first);
    // Hidden for longer: the context goes.
    host.hide();
    QEventLoop wait;
    // Twice the 300 milliseconds that the host was told to wait, so its release timer has run out
    // by the end.
    QTimer::singleShot(600, &wait, &QEventLoop::quit);
    wait.exec();
    // The surface may be waiting for its deferred deletion, and the device lives on with it, so
    // the deletion is completed before checking that both are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.loadedMetalView(), nullptr);
    EXPECT_TRUE(made.expired()) << "no context is kept for a backdrop hidden a while";
    ASSERT_TRUE(activate(&host));   // shown again: made again, with the look
    ASSERT_NE(host.loadedMetalView(), nullptr);
    // The blocks look consists of the prism and the blocks over it, which makes two pipelines.
    EXPECT_EQ(host.loadedMetalView()->pipelines().size(), 2u);
}

namespace {
// Mean absolute difference of two premultiplied frames of one size, over all channels, in 255ths.
double meanDifference(const QImage& a, const QImage& b)
{
    // Brings both images to one format so that the channels are comparable. The loops run over the
    // first image's size, so the second must not be smaller.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied), y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    // Divides by four channels per pixel: a difference of 8 in just one channel of every pixel
    // gives 2.
    return sum / (4.0 * x.width() * x.height());
}

// Average alpha from 0 to 255, a measure of how much the whole image covers. It divides by the
// number of pixels, so the image must not be empty.
double meanAlpha(const QImage& image)
{
    double sum = 0;
    for (int r = 0; r < image.height(); ++r)
        for (int c = 0; c < image.width(); ++c)
            sum += qAlpha(image.pixel(c, r));
    return sum / (image.width() * image.height());
}
} // namespace

// Draws the same prism through GL and on the processor and compares the two with tolerances, as
// they need not agree to the last bit. One wide and one tall size are used, so a mistake in the
// aspect ratio would show.
TEST(StillBackdropTest, GlTheStillFrameLooksLikeTheAnimatedOne)
{
    STILL_DEVICE_OR_SKIP(device);
    for (const QSize size : {QSize(320, 200), QSize(200, 300)}) {
        GLVisualView view(device);
        view.resize(size);
        view.setRenderScale(backdropRenderScale);
        auto prism = PrismPipeline::make(device, stillColors, PrismStyle::center);
        // Sets the GL scene to the moment that the still frame depicts. At any other time the
        // prism would be turned differently.
        prism->freezeSceneTime(stillPrismSceneTime);
        view.setup({prism});
        ASSERT_TRUE(view.render());
        const QImage gl = view.frame();
        // Size and scale are taken from the view, so both renderers work on the same target and
        // the blur is scaled alike.
        const QImage still = renderStillPrism(view.targetSize(), view.renderScale(), stillColors, PrismStyle::center);
        ASSERT_EQ(gl.size(), still.size());
        // Makes sure that the GL frame is not almost blank, since two blank frames would pass the
        // comparisons below.
        EXPECT_GT(meanAlpha(gl), 5.0);
        EXPECT_NEAR(meanAlpha(still), meanAlpha(gl), meanAlpha(gl) * 0.1);
        // Matching coverage alone would not notice a patch in the wrong place or colour, so the
        // pixels are compared as well.
        EXPECT_LT(meanDifference(gl, still), 3.0) << size.width() << "x" << size.height();
    }
}

// The host is given no renderer query of its own here. It finds the appearance record through its
// parents and follows the answer when the probe reports.
TEST(StillBackdropTest, TheWindowsAppearanceRecordDecidesAndItsProbeAnswerIsFollowed)
{
    // Declared before the window, so the record outlives the widgets that refer to it.
    AppearanceManager appearance([](const char*) -> std::optional<unsigned> { return std::nullopt; });
    // The probe answers as a session on a graphics processor would.
    appearance.setRendererProbeCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo 'renderer: Mesa Intel(R) UHD Graphics 620'")});
    QWidget window;
    window.resize(200, 120);
    setBackdropRenderer(&window, &appearance);
    // An extra level between window and host, so the record must be searched for all the way up
    // and not just in the direct parent.
    auto* inner = new QWidget(&window);
    int devicesMade = 0;
    auto* host = new VisualizationViewController(inner, {[&devicesMade] {
                                                   ++devicesMade;
                                                   return std::shared_ptr<GLDevice>();
                                               },
                                               {},
                                               {}});
    host->resize(200, 120);
    host->setVisualization(Visualization::prism);
    EXPECT_EQ(backdropRenderer(host), &appearance);
    EXPECT_EQ(backdropRenderer(&window), &appearance);
    window.show();
    // Shown before the answer: the still frame, and no context made.
    ASSERT_TRUE(host->showsStillFrame());
    EXPECT_EQ(devicesMade, 0);
    QEventLoop loop;
    QObject::connect(&appearance, &AppearanceManager::rendererProbed, &loop, &QEventLoop::quit);
    // Ends the wait after 8 seconds if the probe does not answer, and the assertion below then
    // reports the failure.
    QTimer::singleShot(8000, &loop, &QEventLoop::quit);
    // The answer may already be in. Its signal would not come again, and the loop would run until
    // the time limit.
    if (!appearance.renderer())
        loop.exec();
    ASSERT_EQ(appearance.renderer(), GLRendererKind::hardware);
    QApplication::processEvents();
    EXPECT_EQ(devicesMade, 1);   // then the animated surface is tried

    QWidget elsewhere;   // no record above: the device alone decides
    // Lives on the stack although it has a parent. Being declared after the parent, it is
    // destroyed first and leaves the parent's list, so it is not deleted twice.
    VisualizationViewController lone(&elsewhere, {[&devicesMade] {
                                            ++devicesMade;
                                            return std::shared_ptr<GLDevice>();
                                        },
                                        {},
                                        {}});
    EXPECT_EQ(backdropRenderer(&lone), nullptr);
    // With no record to ask, making the surface goes straight to the device factory, which raises
    // the shared count from 1 to 2.
    lone.metalView();
    EXPECT_EQ(devicesMade, 2);
}
