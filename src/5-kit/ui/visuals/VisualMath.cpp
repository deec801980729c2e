/*
 * Supplies the numbers behind the backdrop: the pyramid's geometry, its motion and projection, the
 * blur's size and weights, the blocks' noise and the GL names of blend factors. No function here
 * keeps state, so a result depends on the arguments alone. The still frame in StillFrame.cpp is
 * built from many of them, and a change here alters that picture too.
 */
#include "mavrel/visuals/VisualMath.h"

#include <QtGui/qopengl.h>

#include <algorithm>
#include <cmath>
#include <random>

#ifndef GL_CONSTANT_COLOR
#define GL_CONSTANT_COLOR 0x8001
#define GL_ONE_MINUS_CONSTANT_COLOR 0x8002
#define GL_CONSTANT_ALPHA 0x8003
#define GL_ONE_MINUS_CONSTANT_ALPHA 0x8004
#endif

namespace mavrel::visuals {

BlocksFrame makeBlocksFrame(float time, QSize target, const std::array<float, 3>& color, float alpha)
{
    BlocksFrame f;
    f.time = time;
    f.resolution[0] = float(target.width());
    f.resolution[1] = float(target.height());
    f.colorAlpha[0] = color[0];
    f.colorAlpha[1] = color[1];
    f.colorAlpha[2] = color[2];
    f.colorAlpha[3] = alpha;
    return f;
}

// The numbering is shared with factorValue in StillFrame.cpp, so a change to one switch needs the
// same change in the other.
std::optional<unsigned> glBlendFactor(int factor, bool destination)
{
    switch (factor) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 2: return GL_SRC_COLOR;
    case 3: return GL_ONE_MINUS_SRC_COLOR;
    case 4: return GL_SRC_ALPHA;
    case 5: return GL_ONE_MINUS_SRC_ALPHA;
    case 6: return GL_DST_COLOR;
    case 7: return GL_ONE_MINUS_DST_COLOR;
    case 8: return GL_DST_ALPHA;
    case 9: return GL_ONE_MINUS_DST_ALPHA;
    case 10:
        // Saturate is accepted for the source only; as a destination it makes glBlendFunc return
        // nothing.
        if (destination)
            return std::nullopt;
        return GL_SRC_ALPHA_SATURATE;
    case 11: return GL_CONSTANT_COLOR;
    case 12: return GL_ONE_MINUS_CONSTANT_COLOR;
    case 13: return GL_CONSTANT_ALPHA;
    case 14: return GL_ONE_MINUS_CONSTANT_ALPHA;
    default: return std::nullopt;
    }
}

std::optional<std::array<unsigned, 4>> glBlendFunc(const BlendFactors& f)
{
    const auto sRGB = glBlendFactor(f.sourceRGB, false);
    const auto dRGB = glBlendFactor(f.destinationRGB, true);
    const auto sA = glBlendFactor(f.sourceAlpha, false);
    const auto dA = glBlendFactor(f.destinationAlpha, true);
    if (!sRGB || !dRGB || !sA || !dA)
        return std::nullopt;
    // The order is the one glBlendFuncSeparate takes: both colour factors, then both alpha
    // factors.
    return std::array<unsigned, 4>{*sRGB, *dRGB, *sA, *dA};
}

// A given seed repeats the same image within one standard library; uniform_int_distribution may
// map the generator's output differently in another.
QImage blocksNoiseImage(int side, std::uint32_t seed)
{
    if (side <= 0)
        return {};
    QImage image(side, side, QImage::Format_RGBA8888);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < side; ++y) {
        auto* line = image.scanLine(y);
        for (int x = 0; x < side * 4; ++x)
            line[x] = std::uint8_t(byte(random));
    }
    return image;
}

QVector3D prismPosition(PrismStyle style)
{
    return style == PrismStyle::left ? QVector3D(-0.5f, 0, 0) : QVector3D(0, 0, 0);
}

// Corners run counter-clockwise seen from outside, which the culling in renderStillPrism relies
// on. The base is centred on the origin, so the pyramid turns about the middle of its base.
std::vector<std::array<QVector3D, 3>> pyramidTriangles(const PyramidSize& s, int face)
{
    const float w = s.width / 2, l = s.length / 2;
    const QVector3D apex(0, s.height, 0);
    const QVector3D fl(-w, 0, l), fr(w, 0, l), br(w, 0, -l), bl(-w, 0, -l);
    switch (face) {
    case 0: return {{fl, fr, apex}};
    case 1: return {{fr, br, apex}};
    case 2: return {{br, bl, apex}};
    case 3: return {{bl, fl, apex}};
    case 4: return {{fl, bl, br}, {fl, br, fr}};
    default: return {};
    }
}

PyramidSize morphedPyramid(const PyramidSize& from, const PyramidSize& to, double weight)
{
    const auto mix = [weight](float a, float b) { return float(a + (b - a) * weight); };
    return {mix(from.width, to.width), mix(from.height, to.height), mix(from.length, to.length)};
}

std::array<QColor, pyramidFaceCount> prismFaceColors(const std::vector<QColor>& colors)
{
    std::array<QColor, pyramidFaceCount> faces;
    // Colours repeat when there are fewer than faces: two of them alternate 0, 1, 0, 1. The test
    // for an empty list also avoids a modulo by zero.
    for (int i = 0; i < pyramidFaceCount; ++i)
        faces[std::size_t(i)] = colors.empty() ? QColor(Qt::white) : colors[std::size_t(i) % colors.size()];
    return faces;
}

QVector3D prismEulerAngles(double seconds, double period)
{
    if (period <= 0)
        return {};
    // Despite the name these are radians: 10 seconds at a period of 5 give pitch 2, yaw 4 and roll
    // 4.
    const double turns = seconds / period;
    return QVector3D(float(std::fmod(1 * turns, 2 * M_PI)), float(std::fmod(2 * turns, 2 * M_PI)), float(std::fmod(2 * turns, 2 * M_PI)));
}

double prismMorphWeight(double seconds, double delay, double half)
{
    if (seconds <= delay || half <= 0)
        return 0;
    // A triangle wave from 0 to 1 and back: with delay 2 and half 4, second 4 gives 0.5, second 6
    // gives 1 and second 8 gives (8 - 6) / 4 = 0.5.
    const double u = std::fmod(seconds - delay, 2 * half);
    return u <= half ? u / half : (2 * half - u) / half;
}

// The last call acts on a vertex first: it is rotated, moved to its position, pushed away from the
// camera and then projected.
QMatrix4x4 prismMatrix(const PrismCamera& camera, QSize target, QVector3D position, QVector3D euler)
{
    QMatrix4x4 m;
    const float aspect = target.height() > 0 ? float(target.width()) / float(target.height()) : 1.0f;
    m.perspective(camera.fieldOfView, aspect, camera.zNear, camera.zFar);
    m.translate(0, 0, -camera.distance);
    m.translate(position);
    // Pitch, yaw and roll, applied roll first.
    const float deg = float(180.0 / M_PI);
    m.rotate(euler.x() * deg, 1, 0, 0);
    m.rotate(euler.y() * deg, 0, 1, 0);
    m.rotate(euler.z() * deg, 0, 0, 1);
    return m;
}

BlurPlan blurPlan(QSize target, double sigma, double maxSigma)
{
    BlurPlan plan;
    const int w = std::max(1, target.width()), h = std::max(1, target.height());
    // Dividing by the rounded-up ratio keeps the reduced sigma within maxSigma: 20 against 8 gives
    // factor 3 and sigma 6.67, and a width of 1000 becomes 334.
    plan.factor = sigma > maxSigma && maxSigma > 0 ? int(std::ceil(sigma / maxSigma)) : 1;
    plan.size = QSize(std::max(1, (w + plan.factor - 1) / plan.factor), std::max(1, (h + plan.factor - 1) / plan.factor));
    plan.sigma = sigma / plan.factor;
    return plan;
}

std::vector<float> gaussianWeights(double sigma, int maxRadius)
{
    // Written as a negation so that NaN is caught as well; the single weight of 1 leaves the image
    // unblurred.
    if (!(sigma > 0))
        return {1.0f};
    // Three sigmas hold nearly all of the curve. A sigma of 20 would want 60 taps a side, and a
    // cap of 32 cuts the tail.
    const int radius = std::clamp(int(std::ceil(3 * sigma)), 1, std::max(1, maxRadius));
    std::vector<double> w(std::size_t(radius) + 1);
    double sum = 0;
    for (int i = 0; i <= radius; ++i) {
        w[std::size_t(i)] = std::exp(-double(i) * i / (2 * sigma * sigma));
        // Weights off the centre are used on both sides and so count twice; dividing by this sum
        // keeps the brightness even when the tail is cut.
        sum += i == 0 ? w[0] : 2 * w[std::size_t(i)];
    }
    std::vector<float> out;
    out.reserve(w.size());
    for (double v : w)
        out.push_back(float(v / sum));
    return out;
}

} // namespace mavrel::visuals
