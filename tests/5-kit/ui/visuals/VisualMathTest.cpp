/*
 * Checks the calculations behind the blocks and prism backdrops by calling them directly with
 * fixed numbers, with no window or GL context created. The tests share no state, so they can run
 * in any order. Some results feed others: the factors in a blocks look have the order that
 * glBlendFunc takes, and the reduced sigma of a blur plan is the one whose Gaussian weights are
 * examined. Exact comparison is used where a value is passed through or picked, a tolerance where
 * rounding builds up.
 */
#include "mavrel/visuals/VisualMath.h"
#include "mavrel/visuals/VisualizationViewController.h"

#include <gtest/gtest.h>

#include <QtGui/qopengl.h>

#include <cmath>
#include <cstring>

using namespace mavrel::visuals;

TEST(BlocksFrameTest, RecordIsThirtyTwoBytesWithTheVectorAfterAGap)
{
    // Every input is distinct, so a field that lands at the wrong offset shows up as a wrong
    // number. The record is read as raw bytes because the layout counts here, not the member
    // names; bytes 4 to 7 are the gap and are not looked at.
    const BlocksFrame f = makeBlocksFrame(1.5f, QSize(800, 600), {0.5f, 1.3f, 2.2f}, 0.25f);
    unsigned char bytes[32];
    std::memcpy(bytes, &f, sizeof bytes);
    const auto at = [&](int offset) {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0), 1.5f);
    EXPECT_EQ(at(8), 800.0f);
    EXPECT_EQ(at(12), 600.0f);
    EXPECT_EQ(at(16), 0.5f);
    EXPECT_EQ(at(20), 1.3f);   // a tint above 1 is passed on, not clamped
    EXPECT_EQ(at(24), 2.2f);
    EXPECT_EQ(at(28), 0.25f);
    const BlocksFrame unset = makeBlocksFrame(0, QSize(1, 1), {0, 0, 0}, 0);
    for (float c : unset.colorAlpha)
        EXPECT_EQ(c, 0.0f);
}

TEST(BlocksFrameTest, ClockCountsFramesInThirtiethsOfASecond)
{
    float t = 0;
    EXPECT_EQ(t, 0.0f);                    // the first frame sees 0
    t = advanceBlocksClock(t);
    EXPECT_EQ(t, 0.033333335f);            // the second the float nearest 1/30
    // Starts at 1 because one step has been taken above, so 29 more make thirty. The step is
    // rounded to a float and added repeatedly, hence the tolerance on the sum.
    for (int i = 1; i < 30; ++i)
        t = advanceBlocksClock(t);
    EXPECT_NEAR(t, 1.0f, 1e-5f);           // thirty frames: one unit
}

TEST(BlocksFrameTest, QuadCornersAndTextureCoordinates)
{
    // Each row is x, y, u, v. The vertical texture coordinate runs against y: the bottom corners
    // (y -1) have v 1, the top ones v 0. Reordering the rows would change the triangles drawn from
    // them.
    const float expected[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(blocksQuad[std::size_t(i)].position[0], expected[i][0]);
        EXPECT_EQ(blocksQuad[std::size_t(i)].position[1], expected[i][1]);
        EXPECT_EQ(blocksQuad[std::size_t(i)].uv[0], expected[i][2]);
        EXPECT_EQ(blocksQuad[std::size_t(i)].uv[1], expected[i][3]);
    }
    EXPECT_EQ(sizeof(blocksQuad), 64u);
}

TEST(BlendFactorTest, TheLooksFactorsMapAndForeignOnesAreRefused)
{
    // An empty gl means the factor is refused. The role matters for 10, which is accepted as a
    // source and refused as a destination, so the flag has to be passed correctly.
    struct Case {
        int factor;
        bool destination;
        std::optional<unsigned> gl;
    } cases[] = {
        {0, false, GL_ZERO}, {1, true, GL_ONE}, {2, false, GL_SRC_COLOR}, {4, false, GL_SRC_ALPHA}, {4, true, GL_SRC_ALPHA},
        {6, false, GL_DST_COLOR}, {6, true, GL_DST_COLOR}, {8, true, GL_DST_ALPHA}, {11, false, 0x8001 /* constant colour */},
        {10, false, GL_SRC_ALPHA_SATURATE}, {10, true, std::nullopt}, {15, false, std::nullopt}, {18, true, std::nullopt},
        {19, false, std::nullopt}, {-1, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glBlendFactor(c.factor, c.destination), c.gl) << c.factor << (c.destination ? " as destination" : "");
    // glBlendFuncSeparate order: source RGB, destination RGB, source alpha, destination alpha.
    const auto dark = glBlendFunc({11, 6, 4, 8});
    // The input goes source RGB, source alpha, destination RGB, destination alpha, so the middle
    // two change places: 11, 6, 4, 8 comes out as the constants for 11, 4, 6, 8.
    ASSERT_TRUE(dark);
    EXPECT_EQ(*dark, (std::array<unsigned, 4>{0x8001, GL_SRC_ALPHA, GL_DST_COLOR, GL_DST_ALPHA}));
    // One refused factor, here 16 as destination alpha, refuses the whole set.
    EXPECT_FALSE(glBlendFunc({2, 4, 6, 16}));
}

TEST(BlocksNoiseTest, SameSeedSameTexelsAndNotFlat)
{
    const QImage a = blocksNoiseImage(64, 7), b = blocksNoiseImage(64, 7), c = blocksNoiseImage(64, 8);
    ASSERT_EQ(a.size(), QSize(64, 64));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    long sum = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sum += qRed(a.pixel(x, y));
    // The mean of 0 to 255 is 127.5. Over 4096 independent texels it strays by about 1.2, so 8
    // leaves ample room for another seed.
    EXPECT_NEAR(double(sum) / (64 * 64), 127.5, 8.0);   // uniform bytes
    EXPECT_TRUE(blocksNoiseImage(0).isNull());
}

TEST(PrismMathTest, StylePlacesThePrism)
{
    EXPECT_EQ(prismPosition(PrismStyle::left), QVector3D(-0.5f, 0, 0));
    EXPECT_EQ(prismPosition(PrismStyle::center), QVector3D(0, 0, 0));
}

TEST(PrismMathTest, FaceColoursRepeatTheListAndDefaultToWhite)
{
    for (const QColor& c : prismFaceColors({}))
        EXPECT_EQ(c, QColor(Qt::white));
    const QColor a(Qt::red), b(Qt::blue);
    const auto two = prismFaceColors({a, b});
    // The list starts over when it runs out: face 4 takes colour 4 mod 2 = 0, which is a again.
    EXPECT_EQ(std::vector<QColor>(two.begin(), two.end()), (std::vector<QColor>{a, b, a, b, a}));
    std::vector<QColor> five{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta};
    const auto all = prismFaceColors(five);
    EXPECT_EQ(std::vector<QColor>(all.begin(), all.end()), five);
}

TEST(PrismMathTest, TumbleAndMorphFollowTheirPeriods)
{
    EXPECT_TRUE(qFuzzyCompare(prismEulerAngles(10, 10), QVector3D(1, 2, 2)));    // the pipeline: 10 s
    EXPECT_TRUE(qFuzzyCompare(prismEulerAngles(15, 15), QVector3D(1, 2, 2)));    // the prism view: 15 s
    EXPECT_TRUE(qFuzzyCompare(prismEulerAngles(5, 10), QVector3D(0.5f, 1, 1)));
    EXPECT_EQ(prismEulerAngles(0, 10), QVector3D(0, 0, 0));
    // The morph starts 1 s in, reaches the slim shape at 16 s and is back at 31 s.
    struct Case {
        // Each way takes 15 s: 8.5 is 7.5 s after the start, so half way. 46 is 15 s past the
        // return at 31, which shows that the morph repeats without another pause.
        double t, weight;
    } cases[] = {{0, 0}, {0.99, 0}, {1, 0}, {8.5, 0.5}, {16, 1}, {23.5, 0.5}, {31, 0}, {46, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(prismMorphWeight(c.t), c.weight, 1e-9) << c.t;
    const PyramidSize half = morphedPyramid(prismPyramid, prismMorphTarget, 0.5);
    EXPECT_FLOAT_EQ(half.width, 0.75f);
    EXPECT_FLOAT_EQ(half.height, 1.0f);
    EXPECT_FLOAT_EQ(half.length, 1.25f);
}

TEST(PrismMathTest, PyramidFacesPointOutwards)
{
    int triangles = 0;
    for (int face = 0; face < pyramidFaceCount; ++face) {
        for (const auto& t : pyramidTriangles(prismPyramid, face)) {
            ++triangles;
            // The cross product's sign depends on the order of the corners, so swapping two of
            // them in a triangle turns its normal inwards and fails here.
            const QVector3D normal = QVector3D::crossProduct(t[1] - t[0], t[2] - t[0]);
            const QVector3D centre = (t[0] + t[1] + t[2]) / 3;
            // Outward: away from the pyramid's inner point on its axis.
            EXPECT_GT(QVector3D::dotProduct(normal, centre - QVector3D(0, 0.5f, 0)), 0) << face;
            for (const auto& v : t) {
                EXPECT_GE(v.y(), 0);
                EXPECT_LE(v.y(), 1.5f);
            }
        }
    }
    EXPECT_EQ(triangles, 6);
    EXPECT_TRUE(pyramidTriangles(prismPyramid, 5).empty());
}

TEST(PrismMathTest, CameraSeesThePrismCentred)
{
    const QMatrix4x4 m = prismMatrix(prismPipelineCamera, QSize(800, 600), prismPosition(PrismStyle::center), {});
    const QVector3D base = m.map(QVector3D(0, 0, 0));
    EXPECT_NEAR(base.x(), 0, 1e-6);
    EXPECT_NEAR(base.y(), 0, 1e-6);
    const QVector3D left = prismMatrix(prismPipelineCamera, QSize(800, 600), prismPosition(PrismStyle::left), {}).map(QVector3D(0, 0, 0));
    // With the camera described below and an aspect of 4:3, x = -0.5 maps to about -0.5 / (2.2 ×
    // 0.577 × 1.333) = -0.30, well past this bound.
    EXPECT_LT(left.x(), -0.1f);
    // 60 degrees vertically at 2.2: a point 2.2 tan 30° up sits on the top edge.
    const QVector3D top = m.map(QVector3D(0, float(2.2 * std::tan(M_PI / 6)), 0));
    EXPECT_NEAR(top.y(), 1.0, 1e-4);
}

TEST(BlurTest, WideSigmaIsDoneSmallerAndWeightsSumToOne)
{
    // Size and sigma shrink by the same factor: 640 / 16 = 40, 400 / 16 = 25 and 125 / 16 =
    // 7.8125, the sigma used for the weights further down.
    const BlurPlan plan = blurPlan(QSize(640, 400), 125);
    EXPECT_EQ(plan.factor, 16);
    EXPECT_EQ(plan.size, QSize(40, 25));
    EXPECT_DOUBLE_EQ(plan.sigma, 125.0 / 16);
    const BlurPlan narrow = blurPlan(QSize(10, 10), 2);
    EXPECT_EQ(narrow.factor, 1);
    EXPECT_EQ(narrow.size, QSize(10, 10));
    EXPECT_EQ(blurPlan(QSize(0, 0), 125).size, QSize(1, 1));   // never an empty target

    const auto w = gaussianWeights(7.8125);
    EXPECT_EQ(w.size(), 25u);   // radius ceil(3 sigma) = 24
    // Only the centre and one side are stored, so each weight after the first counts twice in the
    // sum.
    double sum = w[0];
    for (std::size_t i = 1; i < w.size(); ++i) {
        sum += 2 * w[i];
        EXPECT_LT(w[i], w[i - 1]);
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_EQ(gaussianWeights(100, 32).size(), 33u);   // capped
    // Sigma 0 yields the centre weight alone, which leaves a picture unchanged.
    EXPECT_EQ(gaussianWeights(0), std::vector<float>{1.0f});
}

TEST(VisualizationLookTest, OpacitiesAndBlocksSettingsByAppearance)
{
    const auto prismDark = visualizationLook(Visualization::prism, true), prismLight = visualizationLook(Visualization::prism, false);
    EXPECT_EQ(prismDark.noiseOpacity, 0.04);
    EXPECT_EQ(prismDark.viewOpacity, 0.5);
    EXPECT_EQ(prismLight.noiseOpacity, 0.02);
    EXPECT_EQ(prismLight.viewOpacity, 1.0);
    // The blocks settings are optional and the prism look has no colour, so test for a value
    // before dereferencing one.
    EXPECT_FALSE(prismLight.blocksColor);
    const auto dark = visualizationLook(Visualization::blocks, true), light = visualizationLook(Visualization::blocks, false);
    EXPECT_EQ(dark.viewOpacity, 0.2);
    EXPECT_EQ(dark.noiseOpacity, 0.02);
    EXPECT_EQ(light.viewOpacity, 0.5);
    EXPECT_EQ(light.noiseOpacity, 0.01);
    EXPECT_EQ(*dark.blocksColor, (std::array<float, 3>{0.5f, 1.3f, 2.2f}));
    EXPECT_EQ(*light.blocksColor, (std::array<float, 3>{0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(*dark.blocksAlpha, 0.5f);
    EXPECT_EQ((std::array<int, 4>{*dark.sourceRGB, *dark.sourceAlpha, *dark.destinationRGB, *dark.destinationAlpha}), (std::array<int, 4>{11, 6, 4, 8}));
    EXPECT_EQ((std::array<int, 4>{*light.sourceRGB, *light.sourceAlpha, *light.destinationRGB, *light.destinationAlpha}), (std::array<int, 4>{2, 4, 6, 8}));
}
