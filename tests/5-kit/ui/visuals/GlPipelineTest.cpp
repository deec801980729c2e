// The GL cases (names carry "Gl"): they draw with the software rasteriser under a virtual display and skip on the
// plain offscreen platform, unless MAVREL_REQUIRE_GL says a device must exist.
#include "mavrel/visuals/Pipelines.h"
#include "mavrel/visuals/VisualizationViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include "mavrel/support/Appearance.h"

using namespace mavrel::visuals;

namespace {

// Declares the named variable in the test's own scope, so it cannot be wrapped in a block. FAIL()
// and GTEST_SKIP() both return from the enclosing function, so the macro belongs directly in a
// TEST body. Inside a helper it would leave only the helper and the test would run on. With the
// environment variable set, a missing device is a failure instead of a skip.
#define VISUALS_DEVICE_OR_SKIP(device)                                                     \
    auto device = GLDevice::createDefault();                                               \
    if (!device) {                                                                         \
        if (qEnvironmentVariableIsSet("MAVREL_REQUIRE_GL"))                                \
            FAIL() << "no GL device although one is required";                           \
        GTEST_SKIP() << "no GL on this platform";                                          \
    }

// Additive blocks: what they draw adds to what lies below.
const BlendFactors additive{1, 1, 1, 1};

// Gives the strongest alpha of the image as 0 to 255. Zero means that no pixel was drawn on, and a
// null image also gives 0 because neither loop runs.
int maxAlpha(const QImage& image)
{
    int m = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            m = std::max(m, qAlpha(image.pixel(x, y)));
    return m;
}

const std::vector<QColor> testColors{QColor(10, 132, 255), QColor(255, 60, 120), QColor(60, 255, 160), QColor(250, 200, 40), QColor(160, 80, 255)};

} // namespace

// Needs no GL, so it does not use the skip macro. With a null device, render() must refuse
// quietly: false is returned, the frame counter stays at 0 and no image is made.
TEST(GlViewTest, WithoutADeviceEveryFrameIsSkipped)
{
    GLVisualView view(nullptr);
    view.resize(64, 64);
    view.setup({});
    EXPECT_FALSE(view.render());
    EXPECT_EQ(view.framesDrawn(), 0);
    EXPECT_TRUE(view.frame().isNull());
}

// An empty pipeline list is still a valid frame: render() succeeds and hands back an image of the
// view's size in which every pixel is transparent.
TEST(GlViewTest, GlEmptyListStillDrawsAClearFrame)
{
    VISUALS_DEVICE_OR_SKIP(device);
    GLVisualView view(device);
    view.resize(32, 24);
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.frame().size(), QSize(32, 24));
    EXPECT_EQ(maxAlpha(view.frame()), 0);
    // A width of zero leaves an empty target, so render() has to report false even though the
    // device is good.
    view.resize(0, 10);
    EXPECT_FALSE(view.render());   // nothing to draw into
}

// Ticking needs the view to be shown and its window to be active. Hiding must end it at once, as
// the last check runs without processing events in between.
TEST(GlViewTest, GlTicksOnlyWhileShown)
{
    VISUALS_DEVICE_OR_SKIP(device);
    GLVisualView view(device);
    view.resize(16, 16);
    EXPECT_FALSE(view.isTicking());
    view.show();
    QApplication::setActiveWindow(&view);   // frames are drawn for the window in front
    // Delivers the pending show and activation events. Without this the checks below could run
    // before the view has heard that it is on screen.
    QApplication::processEvents();
    EXPECT_TRUE(view.isTicking());
    EXPECT_GE(view.framesDrawn(), 1);
    view.hide();
    EXPECT_FALSE(view.isTicking());
}

// Draws the prism alone, then after the blocks, then before them, and compares the images. The
// list order is the drawing order, and the prism's clearing pass is why it has to come first
// wherever both should show.
TEST(GlViewTest, GlLaterPipelinesDrawOverEarlierAndThePrismClears)
{
    VISUALS_DEVICE_OR_SKIP(device);
    GLVisualView view(device);
    view.resize(640, 400);
    auto prism = PrismPipeline::make(device, testColors, PrismStyle::center);
    // Holds the scene at one moment. The equality check below compares two separate renders, which
    // would differ if the prism went on turning between them.
    prism->freezeSceneTime(2.0);
    view.setup({prism});
    ASSERT_TRUE(view.render());
    const QImage prismAlone = view.frame();
    EXPECT_GT(maxAlpha(prismAlone), 30);   // the blurred prism shows

    auto blocks = std::make_shared<BlocksPipeline>(device);
    // All four factors are one, so source and destination are summed. When the blocks are drawn
    // last, a fully lit block with alpha 1 brings the sum to the top of the range, and this gives
    // the 255 expected at the end.
    blocks->updateBlending(additive);
    blocks->color = {1, 1, 1};
    blocks->alpha = 1;
    view.setup({blocks, prism});   // the prism's pass clears what lay before it
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.frame(), prismAlone);
    view.setup({prism, blocks});
    ASSERT_TRUE(view.render());
    EXPECT_EQ(maxAlpha(view.frame()), 255);   // lit blocks over the prism
    EXPECT_NE(view.frame(), prismAlone);
}

// Construction either gives a usable pipeline or throws PipelineError, so callers never hold one
// with a broken program. The same error covers bad shaders and a null device.
TEST(GlBlocksTest, GlABrokenShaderFailsCreation)
{
    VISUALS_DEVICE_OR_SKIP(device);
    ShaderSources broken = BlocksPipeline::defaultShaders();
    // The undeclared name makes the fragment shader fail to compile.
    broken.fragment = "void main() { gl_FragColor = undefinedThing; }\n";
    EXPECT_THROW(BlocksPipeline(device, broken), PipelineError);
    ShaderSources noMain = BlocksPipeline::defaultShaders();
    // A declaration alone is valid shader text but has no entry point. A compiler may accept it,
    // so the result of linking has to be checked too.
    noMain.vertex = "attribute vec2 position;\n";
    EXPECT_THROW(BlocksPipeline(device, noMain), PipelineError);
    EXPECT_THROW(BlocksPipeline(nullptr), PipelineError);
}

// Follows the values handed to the shader over two frames. The clock goes by frames drawn and not
// by elapsed time: the first frame uses 0, the second 1/30, which as a float is 0.033333335. That
// is why the test can compare exactly.
TEST(GlBlocksTest, GlClockResolutionAndTintPerFrame)
{
    VISUALS_DEVICE_OR_SKIP(device);
    GLVisualView view(device);
    view.resize(120, 80);
    auto blocks = std::make_shared<BlocksPipeline>(device);
    view.setup({blocks});
    EXPECT_EQ(blocks->time(), 0.0f);
    ASSERT_TRUE(view.render());
    EXPECT_EQ(blocks->lastFrame().time, 0.0f);
    for (float c : blocks->lastFrame().colorAlpha)
        EXPECT_EQ(c, 0.0f);   // never written: (0, 0, 0, 0)
    EXPECT_EQ(blocks->lastFrame().resolution[0], 120.0f);
    // Components above 1 are allowed and must reach the shader unclamped: the 2.2 is read back
    // unchanged below. The new values take effect with the next render(), without another setup().
    blocks->color = {0.5f, 1.3f, 2.2f};
    blocks->alpha = 0.5f;
    view.resize(90, 70);   // the next frame follows the size
    ASSERT_TRUE(view.render());
    EXPECT_EQ(blocks->lastFrame().time, 0.033333335f);
    EXPECT_EQ(blocks->lastFrame().resolution[0], 90.0f);
    EXPECT_EQ(blocks->lastFrame().resolution[1], 70.0f);
    EXPECT_EQ(blocks->lastFrame().colorAlpha[2], 2.2f);
    EXPECT_EQ(blocks->lastFrame().colorAlpha[3], 0.5f);
}

// Two ways to ask for blending differ in how they refuse. updateBlending() ignores factors it
// cannot use and keeps the current state, while buildPipelineState() throws. In both cases
// blending() must go on reporting the factors really in use, here those of the last accepted
// update.
TEST(GlBlocksTest, GlRefusedBlendingKeepsThePrevious)
{
    VISUALS_DEVICE_OR_SKIP(device);
    BlocksPipeline blocks(device);
    EXPECT_EQ(blocks.blending(), (BlendFactors{2, 4, 6, 8}));   // the defaults
    blocks.updateBlending({11, 6, 4, 8});
    EXPECT_EQ(blocks.blending(), (BlendFactors{11, 6, 4, 8}));
    blocks.updateBlending({15, 6, 4, 8});   // a second-source factor our shaders cannot feed
    EXPECT_EQ(blocks.blending(), (BlendFactors{11, 6, 4, 8}));
    // The third factor applies to the destination colour. The value 10 is refused in this place,
    // though the still renderer's blending test uses it as a source factor.
    EXPECT_THROW(blocks.buildPipelineState({2, 4, 10, 8}), PipelineError);
    EXPECT_EQ(blocks.blending(), (BlendFactors{11, 6, 4, 8}));
}

// An empty colour list falls back to white faces, and the style given to make() already places the
// prism, without a frame being drawn or a setter being called.
TEST(GlPrismTest, GlColoursAndStyleChangeTheInstalledPrism)
{
    VISUALS_DEVICE_OR_SKIP(device);
    auto prism = PrismPipeline::make(device, {}, PrismStyle::left);
    EXPECT_EQ(prism->position(), QVector3D(-0.5f, 0, 0));   // from the first frame
    EXPECT_EQ(prism->faceColors()[0], QColor(Qt::white));
    EXPECT_TRUE(prism->blurs());
    prism->setStyle(PrismStyle::center);
    // Setting the same style again must not shift the prism a second time: the style sets an
    // absolute position and adds no offset to the present one.
    prism->setStyle(PrismStyle::center);
    EXPECT_EQ(prism->position(), QVector3D(0, 0, 0));
    // Two colours are repeated over the faces: face 2 takes colour 2 mod 2 = 0, red, and face 3
    // takes 3 mod 2 = 1, blue.
    prism->setColors({Qt::red, Qt::blue});
    EXPECT_EQ(prism->faceColors()[2], QColor(Qt::red));
    EXPECT_EQ(prism->faceColors()[3], QColor(Qt::blue));
}

// ----- The host -----

namespace {
// Returns null both when the index is past the end and when the pipeline there has another type,
// so callers check the result before using it. The pointer does not own the pipeline and is good
// only while something still holds it.
template <class T>
T* pipelineAt(GLVisualView* view, std::size_t i)
{
    return i < view->pipelines().size() ? dynamic_cast<T*>(view->pipelines()[i].get()) : nullptr;
}
} // namespace

// Compares pipeline addresses to tell an update from a rebuild. Asking for the look already
// installed keeps its objects, while a change of look installs new ones, the prism included.
TEST(GlVisualizationTest, GlPrismTwiceKeepsThePrismAndBlocksReplaceIt)
{
    VISUALS_DEVICE_OR_SKIP(device);
    // The first option supplies the device. Empty options for the blocks factory and the renderer
    // query leave the host to its own defaults.
    VisualizationViewController host(nullptr, {[device] { return device; }, {}, {}});
    host.resize(160, 100);
    // The look is set before any surface exists. The host only remembers it, and metalView() then
    // makes the surface and installs the look, which is why one pipeline is found right after that
    // call.
    host.setVisualization(Visualization::prism);
    EXPECT_EQ(host.loadedMetalView(), nullptr);   // made on first need
    GLVisualView* view = host.metalView();
    ASSERT_EQ(view->pipelines().size(), 1u);
    auto* first = pipelineAt<PrismPipeline>(view, 0);
    ASSERT_NE(first, nullptr);
    host.setVisualization(Visualization::prism);
    EXPECT_EQ(pipelineAt<PrismPipeline>(view, 0), first);
    EXPECT_EQ(first->colors().size(), 5u);

    host.setVisualization(Visualization::blocks);
    ASSERT_EQ(view->pipelines().size(), 2u);
    auto* prism = pipelineAt<PrismPipeline>(view, 0);
    auto* blocks = pipelineAt<BlocksPipeline>(view, 1);
    ASSERT_TRUE(prism && blocks);
    EXPECT_NE(static_cast<void*>(prism), static_cast<void*>(first));
    EXPECT_EQ(blocks->alpha, 0.5f);
    host.setVisualization(Visualization::blocks);   // updated in place
    EXPECT_EQ(pipelineAt<BlocksPipeline>(view, 1), blocks);
    EXPECT_EQ(pipelineAt<PrismPipeline>(view, 0), prism);

    host.setVisualization(Visualization::prism);
    ASSERT_EQ(view->pipelines().size(), 1u);
    EXPECT_NE(pipelineAt<PrismPipeline>(view, 0), prism);
    // Taking the look away empties the list but leaves the opacity alone, so the value is read
    // before the call for comparison.
    const double opacity = view->viewOpacity();
    host.setVisualization(std::nullopt);
    EXPECT_TRUE(view->pipelines().empty());
    EXPECT_EQ(view->viewOpacity(), opacity);   // left as it was
}

// The injected factory throws while the blocks look is being installed. The host has to absorb
// this and keep the prism, so the user sees a reduced backdrop and no error leaves
// setVisualization().
TEST(GlVisualizationTest, GlBlocksThatCannotBeBuiltLeaveThePrismAlone)
{
    VISUALS_DEVICE_OR_SKIP(device);
    VisualizationViewController host(nullptr, {[device] { return device; },
                                     [](std::shared_ptr<GLDevice> d) {
                                         ShaderSources broken = BlocksPipeline::defaultShaders();
                                         broken.fragment = "this is not a shader";
                                         return std::make_shared<BlocksPipeline>(std::move(d), broken);
                                     },
                                     {}});
    host.resize(100, 80);
    // Makes the surface first, so that setVisualization() installs the look immediately and meets
    // the failing factory there.
    host.metalView();
    host.setVisualization(Visualization::blocks);
    ASSERT_EQ(host.metalView()->pipelines().size(), 1u);
    EXPECT_NE(pipelineAt<PrismPipeline>(host.metalView(), 0), nullptr);
    EXPECT_TRUE(host.metalView()->render());
}

// Opacities depend on look and appearance, not on a device: dark blocks get 0.2 and a light prism
// 1.0, with the grain at 0.02 in both. The override is set before each setVisualization() because
// it is read at that moment.
TEST(VisualizationTest, WithoutADeviceTheLookSetsOpacitiesAndInstallsNothing)
{
    VisualizationViewController host(nullptr, {[] { return std::shared_ptr<GLDevice>(); }, {}, {}});
    host.resize(100, 80);
    host.metalView();
    mavrel::setCurrentAppearanceOverride(mavrel::AppearanceName::darkAqua);
    host.setVisualization(Visualization::blocks);
    EXPECT_EQ(host.metalView()->viewOpacity(), 0.2);
    EXPECT_EQ(host.metalView()->grainOpacity(), 0.02);
    EXPECT_TRUE(host.metalView()->pipelines().empty());
    mavrel::setCurrentAppearanceOverride(mavrel::AppearanceName::aqua);
    host.setVisualization(Visualization::prism);
    EXPECT_EQ(host.metalView()->viewOpacity(), 1.0);
    EXPECT_EQ(host.metalView()->grainOpacity(), 0.02);
    // The override is shared by the whole process, so it is taken back here. Left in place, it
    // would decide the appearance for later tests.
    mavrel::setCurrentAppearanceOverride(std::nullopt);
    // The grain alone still paints.
    const QImage shot = host.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

// The view shares ownership of its pipelines. A weak pointer watches the blocks, which must live
// as long as the list names them and go as soon as setup() replaces it.
TEST(GlViewTest, GlReplacedPipelinesAreReleasedUnlessHeldElsewhere)
{
    VISUALS_DEVICE_OR_SKIP(device);
    GLVisualView view(device);
    view.resize(40, 30);
    auto kept = PrismPipeline::make(device, testColors, PrismStyle::center);
    std::weak_ptr<BlocksPipeline> dropped;
    {
        // The scope ends the test's own reference, which leaves the view as the only owner of the
        // blocks.
        auto blocks = std::make_shared<BlocksPipeline>(device);
        dropped = blocks;
        view.setup({kept, blocks});
    }
    ASSERT_TRUE(view.render());
    EXPECT_FALSE(dropped.expired());
    view.setup({kept});
    EXPECT_TRUE(dropped.expired());        // nothing else held it
    EXPECT_EQ(view.pipelines().size(), 1u);
    ASSERT_TRUE(view.render());            // the next frame draws the new list
}

// Pure size arithmetic, so no device is needed. At scale 0.5 a view of 101 by 51 gives 50.5 by
// 25.5, rounded up to 51 by 26. A scale above 1 is limited to 1, and an empty view keeps an empty
// target.
TEST(GlViewTest, ReducedScaleDrawsASmallerTargetWithTheSameLook)
{
    GLVisualView view(nullptr);
    view.resize(101, 51);
    EXPECT_EQ(view.targetSize(), QSize(101, 51));
    view.setRenderScale(0.5);
    EXPECT_EQ(view.targetSize(), QSize(51, 26));   // rounded up: never a lost row
    view.setRenderScale(4);
    EXPECT_EQ(view.renderScale(), 1.0);
    view.resize(0, 10);
    EXPECT_TRUE(view.targetSize().isEmpty());
}

// The override alone sends no event, so the dark prism's 0.5 stays. A palette change does reach
// the host, which then reads the appearance again and moves to the light value of 1.0.
TEST(VisualizationTest, AnAppearanceChangeShowsAtTheNextApplication)
{
    VisualizationViewController host(nullptr, {[] { return std::shared_ptr<GLDevice>(); }, {}, {}});
    host.resize(100, 80);
    host.metalView();
    mavrel::setCurrentAppearanceOverride(mavrel::AppearanceName::darkAqua);
    host.setVisualization(Visualization::prism);
    EXPECT_EQ(host.metalView()->viewOpacity(), 0.5);
    mavrel::setCurrentAppearanceOverride(mavrel::AppearanceName::aqua);
    EXPECT_EQ(host.metalView()->viewOpacity(), 0.5);   // nothing watches the appearance itself
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);                           // as a switch of the desktop's palette arrives
    EXPECT_EQ(host.metalView()->viewOpacity(), 1.0);
    EXPECT_EQ(host.metalView()->grainOpacity(), 0.02);
    mavrel::setCurrentAppearanceOverride(std::nullopt);
}
