/*
 * Draws one backdrop frame on the processor instead of through GL. The prism's visible triangles
 * are projected and painted into an image that may be smaller than the target, blurred there as
 * floats, and scaled up to the full size. If blocks are asked for, they are then computed pixel by
 * pixel and blended over the result. The frame stays premultiplied throughout, and the one thing
 * kept between calls is the blocks' noise image.
 */
#include "mavrel/visuals/StillFrame.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace mavrel::visuals {

namespace {

constexpr int stillBlurMaxRadius = 32;   // the prism pipeline's cap on taps each side

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// One pass of the separable Gaussian over premultiplied channels; taps outside the image count as transparent.
void blurPass(std::vector<float>& pixels, int width, int height, bool horizontal, const std::vector<float>& weights)
{
    // The sums go to a second buffer because later pixels still read the unblurred values of
    // earlier ones.
    std::vector<float> out(pixels.size(), 0.0f);
    // The weights hold the centre and one side only, and abs(i) mirrors them onto the other.
    const int radius = int(weights.size()) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const int sx = horizontal ? x + i : x, sy = horizontal ? y : y + i;
                // The remaining weights are not scaled up to make good a skipped tap, so the
                // picture fades towards its borders.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                const float w = weights[std::size_t(std::abs(i))];
                const float* p = &pixels[(std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * w;
            }
            float* o = &out[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            for (int c = 0; c < 4; ++c)
                o[c] = sum[c];
        }
    pixels.swap(out);
}

// The weight of one blend factor for a colour channel (`alphaSlot` false) or the alpha slot; the blend colour is
// zero, as the blocks pipeline sets it.
float factorValue(int factor, bool alphaSlot, int channel, const std::array<float, 4>& s, const std::array<float, 4>& d)
{
    // In the alpha slot even the colour factors read alpha, whatever channel was passed.
    const std::size_t c = std::size_t(alphaSlot ? 3 : channel);
    switch (factor) {
    case 0: return 0;
    case 1: return 1;
    case 2: return s[c];
    case 3: return 1 - s[c];
    case 4: return s[3];
    case 5: return 1 - s[3];
    case 6: return d[c];
    case 7: return 1 - d[c];
    case 8: return d[3];
    case 9: return 1 - d[3];
    // With a source alpha of 0.5 over a destination alpha of 0.8 the colours get min(0.5, 0.2) =
    // 0.2, while alpha keeps its full weight.
    case 10: return alphaSlot ? 1 : std::min(s[3], 1 - d[3]);
    case 11: case 13: return 0;
    case 12: case 14: return 1;
    default: return 0;
    }
}

} // namespace

QImage renderStillPrism(QSize size, double pixelsPerPoint, const std::vector<QColor>& colors, PrismStyle style, double sceneTime,
                        const PrismParameters& parameters)
{
    // blurPlan would raise an empty size to one pixel, so it is turned away here;
    // renderStillBackdrop tests for the null image.
    if (size.isEmpty())
        return {};
    const BlurPlan plan = blurPlan(size, parameters.blurSigma * pixelsPerPoint);
    // The scene at the reduced size, projected with the full target's aspect.
    QImage reduced(plan.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the painter covers only the prism.
    reduced.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&reduced);
        const auto faces = prismFaceColors(colors);
        const QMatrix4x4 m = prismMatrix(parameters.camera, size, prismPosition(style), prismEulerAngles(sceneTime, parameters.rotationPeriod));
        const double w = plan.size.width(), h = plan.size.height();
        // No depth sorting is needed: the pyramid is convex, so the faces left after culling do
        // not cover one another.
        for (int face = 0; face < pyramidFaceCount; ++face) {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            for (const auto& tri : pyramidTriangles(prismPyramid, face)) {
                std::array<QPointF, 3> corners;
                bool behind = false;
                for (std::size_t i = 0; i < 3; ++i) {
                    const QVector4D clip = m * QVector4D(tri[i], 1.0f);
                    // A corner level with or behind the camera has no usable projection, so its
                    // whole triangle is dropped rather than clipped.
                    if (clip.w() <= 0)
                        behind = true;
                    const double nx = clip.x() / clip.w(), ny = clip.y() / clip.w();
                    // Window coordinates with y down, as the frame is read back.
                    corners[i] = QPointF((nx + 1) / 2 * w, (1 - ny) / 2 * h);
                }
                // Back faces are culled: counter-clockwise in GL's y-up window is clockwise here.
                const double area = (corners[1].x() - corners[0].x()) * (corners[2].y() - corners[0].y())
                    - (corners[2].x() - corners[0].x()) * (corners[1].y() - corners[0].y());
                // Corners (0,0), (0,10), (10,10) give 0 * 10 - 10 * 10 = -100 and are kept. Zero
                // means the triangle is seen edge-on and covers nothing.
                if (behind || area >= 0)
                    continue;
                path.moveTo(corners[0]);
                path.lineTo(corners[1]);
                path.lineTo(corners[2]);
                path.closeSubpath();
            }
            if (!path.isEmpty())
                p.fillPath(path, faces[std::size_t(face)]);
        }
    }
    // Blur at the reduced size, in floating point to keep the faint fall-off.
    const int rw = plan.size.width(), rh = plan.size.height();
    std::vector<float> pixels(std::size_t(rw) * std::size_t(rh) * 4);
    for (int y = 0; y < rh; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(reduced.constScanLine(y));
        for (int x = 0; x < rw; ++x) {
            float* o = &pixels[(std::size_t(y) * std::size_t(rw) + std::size_t(x)) * 4];
            o[0] = float(qRed(line[x])) / 255;
            o[1] = float(qGreen(line[x])) / 255;
            o[2] = float(qBlue(line[x])) / 255;
            o[3] = float(qAlpha(line[x])) / 255;
        }
    }
    const std::vector<float> weights = gaussianWeights(plan.sigma, stillBlurMaxRadius);
    // Two one-dimensional passes equal the full square kernel: at radius 32 that is 2 * 65 taps a
    // pixel instead of 65 * 65.
    blurPass(pixels, rw, rh, true, weights);
    blurPass(pixels, rw, rh, false, weights);
    for (int y = 0; y < rh; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        for (int x = 0; x < rw; ++x) {
            const float* i = &pixels[(std::size_t(y) * std::size_t(rw) + std::size_t(x)) * 4];
            const int a = int(std::lround(clamp01(i[3]) * 255));
            // A premultiplied colour may not exceed its alpha, yet the two are rounded separately:
            // with a at 100, a channel that rounds to 101 is stored as 100.
            const auto channel = [a](float v) { return std::min(a, int(std::lround(clamp01(v) * 255))); };
            line[x] = qRgba(channel(i[0]), channel(i[1]), channel(i[2]), a);
        }
    }
    if (plan.size == size)
        return reduced;
    // The aspect ratio is ignored because the reduced sides were rounded up: 1001 x 500 at factor
    // 2 became 501 x 250, and the frame must still match the requested size exactly.
    return reduced.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::array<float, 4> stillBlocksFragment(const QImage& noise, float time, QSize resolution, float x, float y,
                                          const std::array<float, 3>& color, float alpha)
{
    // The longer side holds 24 cells unless they would fall below 8 pixels: 1920 x 1080 gives
    // cells of 80, while a longer side of 120 gives 8 rather than 5.
    const float cell = std::max(float(std::max(resolution.width(), resolution.height())) / 24.0f, 8.0f);
    // With cells of 80, x = 100.5 lies in column 1 at fraction 0.25625.
    const float idx = std::floor(x / cell), idy = std::floor(y / cell);
    const float fx = x / cell - idx, fy = y / cell - idy;
    float r = 0, g = 0, b = 0;
    if (!noise.isNull()) {
        // Nearest texel of a repeating texture, as the shader samples it.
        const auto wrap = [](float v, int n) { return ((int(v) % n) + n) % n; };
        // The double modulo keeps the texel inside the image for negative indexes too: -1 in a
        // 64-texel row becomes 63.
        const QRgb n = noise.pixel(wrap(idx, noise.width()), wrap(idy, noise.height()));
        r = float(qRed(n)) / 255;
        g = float(qGreen(n)) / 255;
        b = float(qBlue(n)) / 255;
    }
    // The noise texel gives each cell its own rhythm: green sets the speed, from 0.25 to 1, and
    // red the starting phase over about a full turn.
    const float pulse = 0.5f + 0.5f * std::sin(time * (0.25f + g * 0.75f) + r * 6.2831f);
    // Built from the cell's indexes, not the pixel's position, so a cell has one brightness
    // throughout while the wave crosses the grid.
    const float wave = 0.5f + 0.5f * std::sin(idx * 0.33f + idy * 0.21f - time * 0.4f);
    // With b at 0.5, pulse and wave both at 0.5 add up to 0.5, below the lower edge, so the cell
    // is dark; both at 1 light it fully.
    const float lit = smoothstep(0.55f, 0.98f, pulse * 0.55f + wave * 0.45f + (b - 0.5f) * 0.35f);
    const bool inside = fx >= 0.07f && fx <= 0.93f && fy >= 0.07f && fy <= 0.93f;
    const float v = inside ? lit : 0.0f;
    // Colours may be given above 1 and are cut only after scaling: 2.2 at half brightness is 1.1
    // and becomes 1.
    return {clamp01(color[0] * v), clamp01(color[1] * v), clamp01(color[2] * v), clamp01(alpha * v)};
}

// Adds the weighted source and destination, with separate factors for colour and alpha. A source
// of 0.4 with alpha 0.5 over 0.5, under factors 1 and 5, gives 0.4 * 1 + 0.5 * (1 - 0.5) = 0.65.
std::array<float, 4> blendStill(const std::array<float, 4>& source, const std::array<float, 4>& destination, const BlendFactors& factors)
{
    std::array<float, 4> out{};
    for (int c = 0; c < 3; ++c)
        out[std::size_t(c)] = clamp01(source[std::size_t(c)] * factorValue(factors.sourceRGB, false, c, source, destination)
                                      + destination[std::size_t(c)] * factorValue(factors.destinationRGB, false, c, source, destination));
    out[3] = clamp01(source[3] * factorValue(factors.sourceAlpha, true, 3, source, destination)
                     + destination[3] * factorValue(factors.destinationAlpha, true, 3, source, destination));
    return out;
}

void drawStillBlocks(QImage& frame, float time, const std::array<float, 3>& color, float alpha, const BlendFactors& factors)
{
    if (frame.isNull())
        return;
    // The loop below reads and writes 32-bit QRgb words, so any other format is converted first,
    // and the caller's image changes format with it.
    if (frame.format() != QImage::Format_ARGB32_Premultiplied)
        frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Made at the first call and only read afterwards, so the stills share one pattern.
    static const QImage noise = blocksNoiseImage();
    const QSize resolution = frame.size();
    for (int y = 0; y < frame.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // The added half samples at the pixel's centre, as GL fragment coordinates do.
            const auto source = stillBlocksFragment(noise, time, resolution, float(x) + 0.5f, float(y) + 0.5f, color, alpha);
            const QRgb d = line[x];
            const std::array<float, 4> destination{float(qRed(d)) / 255, float(qGreen(d)) / 255, float(qBlue(d)) / 255, float(qAlpha(d)) / 255};
            const auto o = blendStill(source, destination, factors);
            const auto byte = [](float v) { return int(std::lround(v * 255)); };
            // The view composites the frame as premultiplied with saturation: a colour above its alpha is kept.
            line[x] = qRgba(byte(o[0]), byte(o[1]), byte(o[2]), byte(o[3]));
        }
    }
}

QImage renderStillBackdrop(QSize size, double pixelsPerPoint, const std::vector<QColor>& colors, PrismStyle style,
                           const std::optional<StillBlocks>& blocks)
{
    QImage frame = renderStillPrism(size, pixelsPerPoint, colors, style);
    // The blocks go on after the blur and the scaling, so their edges stay sharp.
    if (blocks && !frame.isNull())
        drawStillBlocks(frame, stillBlocksTime, blocks->color, blocks->alpha, blocks->factors);
    return frame;
}

} // namespace mavrel::visuals
