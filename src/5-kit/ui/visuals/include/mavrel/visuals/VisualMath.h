#pragma once
// The pure parts of the animated backdrops: the blocks layer's per-frame record and clock, blend factors, the
// prism's geometry and motion, the blur plan, and the noise the blocks shader samples. No GL here.
#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QSize>
#include <QVector3D>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel::visuals {

// ----- Blocks layer -----

// One corner of the full-screen quad: clip-space position and a texture coordinate whose v grows downwards.
struct QuadVertex {
    float position[2];
    float uv[2];
};
static_assert(sizeof(QuadVertex) == 16);
// The quad in triangle-strip order; uv (0, 0) is the top-left corner of the target.
inline constexpr std::array<QuadVertex, 4> blocksQuad{{
    {{-1, -1}, {0, 1}},
    {{1, -1}, {1, 1}},
    {{-1, 1}, {0, 0}},
    {{1, 1}, {1, 0}},
}};

// What the blocks shader reads each frame: 32 bytes, laid out as a shading language's uniform block would be
// (an alignment gap before the two-float vector).
struct BlocksFrame {
    float time = 0;
    float gap_ = 0;
    float resolution[2] = {0, 0};
    float colorAlpha[4] = {0, 0, 0, 0};
};
static_assert(sizeof(BlocksFrame) == 32);
static_assert(offsetof(BlocksFrame, resolution) == 8);
static_assert(offsetof(BlocksFrame, colorAlpha) == 16);

BlocksFrame makeBlocksFrame(float time, QSize target, const std::array<float, 3>& color, float alpha);
// The clock counts drawn frames, not wall time: each drawn frame adds the float nearest 1/30.
inline constexpr float blocksFrameStep = 1.0f / 30.0f;
inline float advanceBlocksClock(float time) { return time + blocksFrameStep; }

// The blend factors in the numbering the looks are written in (0 zero, 1 one, 2 source colour, 3 one minus source
// colour, 4 source alpha, 5 one minus source alpha, 6 destination colour, 7 one minus destination colour,
// 8 destination alpha, 9 one minus destination alpha, 10 source alpha saturated, 11 blend colour, 12 one minus
// blend colour, 13 blend alpha, 14 one minus blend alpha, 15-18 second-source factors) as GL enums; nothing for a
// factor GL cannot use in that slot (the second-source factors, which our shaders do not write, and saturation as
// a destination factor).
std::optional<unsigned> glBlendFactor(int factor, bool destination);

struct BlendFactors {
    int sourceRGB = 2, sourceAlpha = 4, destinationRGB = 6, destinationAlpha = 8;
    bool operator==(const BlendFactors&) const = default;
};
// The four GL enums (source RGB, destination RGB, source alpha, destination alpha: glBlendFuncSeparate's order), or
// nothing when any factor is refused.
std::optional<std::array<unsigned, 4>> glBlendFunc(const BlendFactors& factors);

// The noise texture the blocks shader samples: side × side RGBA texels of uniform noise, the same for a given seed.
QImage blocksNoiseImage(int side = 64, std::uint32_t seed = 0x6d617672u);

// ----- Prism -----

enum class PrismStyle { center, left };
QVector3D prismPosition(PrismStyle style);

// A pyramid standing on its base, centred on the origin in x and z, the apex at y = height.
struct PyramidSize {
    float width = 1, height = 1.5f, length = 1;
};
inline constexpr PyramidSize prismPyramid{1, 1.5f, 1};
// The slimmer shape the prism view morphs into.
inline constexpr PyramidSize prismMorphTarget{0.5f, 0.5f, 1.5f};
inline constexpr int pyramidFaceCount = 5;   // front, right, back, left, base
// The triangles of each face (three corners per triangle; the base has two), counter-clockwise seen from outside.
std::vector<std::array<QVector3D, 3>> pyramidTriangles(const PyramidSize& size, int face);
// A linear blend of two shapes, weight 0 giving `from`.
PyramidSize morphedPyramid(const PyramidSize& from, const PyramidSize& to, double weight);

// The colour of every face: the list repeated over the faces; a white default material when the list is empty.
std::array<QColor, pyramidFaceCount> prismFaceColors(const std::vector<QColor>& colors);

// The tumble: rotations of 1, 2 and 2 radians about x, y and z in every `period` seconds, forever.
QVector3D prismEulerAngles(double seconds, double period);
// The morph weight of the prism view: 0 until `delay` seconds, then 0 → 1 → 0 every 2 × `half` seconds.
double prismMorphWeight(double seconds, double delay = 1.0, double half = 15.0);

struct PrismCamera {
    float distance = 2.2f;
    float zNear = 0.1f;
    float zFar = 100;
    float fieldOfView = 60;   // vertical, degrees
};
inline constexpr PrismCamera prismPipelineCamera{2.2f, 0.1f, 100, 60};
inline constexpr PrismCamera prismViewCamera{2.5f, 0.8f, 100, 60};
// Model-view-projection of the prism for a target of the given size.
QMatrix4x4 prismMatrix(const PrismCamera& camera, QSize target, QVector3D position, QVector3D eulerAngles);

// ----- Blur -----

// A very wide Gaussian is done at a reduced size: the scene is drawn `factor` times smaller, blurred there with
// sigma / factor, and scaled back up. The reduced sigma stays at most `maxSigma` texels.
struct BlurPlan {
    int factor = 1;
    QSize size;
    double sigma = 0;   // in texels of the reduced size
};
BlurPlan blurPlan(QSize target, double sigma, double maxSigma = 8.0);
// Normalised one-sided weights of a Gaussian: weights[0] is the centre, weights[i] the tap i texels away on each
// side; they sum to 1 over both sides. The radius is ceil(3 sigma), at most maxRadius.
std::vector<float> gaussianWeights(double sigma, int maxRadius = 32);

} // namespace mavrel::visuals
