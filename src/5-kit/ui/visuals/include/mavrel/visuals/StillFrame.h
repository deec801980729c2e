#pragma once
// The backdrop drawn once on the processor, for sessions whose GL is a software rasteriser or none: the same
// blurred prism and the same blocks as the GL layers, frozen at one moment. A rasteriser spending a core thirty
// times a second on a soft backdrop buys nothing a still frame of the same look does not give.
#include "mavrel/visuals/Pipelines.h"
#include "mavrel/visuals/VisualMath.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <array>
#include <optional>
#include <vector>

namespace mavrel::visuals {

// The moment the still frames show: the prism well into its tumble, the blocks' pulses spread out.
inline constexpr double stillPrismSceneTime = 2.0;
inline constexpr float stillBlocksTime = 24.0f;

// The prism layer as the prism pipeline draws it into a target of `size` pixels (`pixelsPerPoint` pixels a
// point): the faces facing the camera, flat-coloured and premultiplied, blurred at the reduced size of the blur plan
// with nothing outside the edges, and scaled back up. Empty for an empty size.
QImage renderStillPrism(QSize size, double pixelsPerPoint, const std::vector<QColor>& colors, PrismStyle style,
                        double sceneTime = stillPrismSceneTime, const PrismParameters& parameters = {});

// The blocks shader's colour at one pixel centre (x, y from the top-left, in pixels) of a target, premultiplied and
// clamped as a colour attachment stores it: red, green, blue, alpha in 0…1.
std::array<float, 4> stillBlocksFragment(const QImage& noise, float time, QSize resolution, float x, float y,
                                          const std::array<float, 3>& color, float alpha);
// One channel of GL's additive blend with the given factors (blend colour zero), as it lands in an 8-bit target.
std::array<float, 4> blendStill(const std::array<float, 4>& source, const std::array<float, 4>& destination, const BlendFactors& factors);
// The blocks blended over `frame` (premultiplied ARGB32) as the blocks pipeline does, at `time`.
void drawStillBlocks(QImage& frame, float time, const std::array<float, 3>& color, float alpha, const BlendFactors& factors);

// A whole still frame of a look: the prism, then the blocks when given.
struct StillBlocks {
    std::array<float, 3> color{0, 0, 0};
    float alpha = 0;
    BlendFactors factors;
};
QImage renderStillBackdrop(QSize size, double pixelsPerPoint, const std::vector<QColor>& colors, PrismStyle style,
                           const std::optional<StillBlocks>& blocks);

} // namespace mavrel::visuals
