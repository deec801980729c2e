/*
 * Draws two looks into the target that a view's render() hands to encode(). BlocksPipeline blends
 * one quad over the target, with a fragment shader that lights blocks from a time value and a
 * noise texture; PrismPipeline draws a turning pyramid at reduced size, blurs it in two passes and
 * scales it up. encode() expects the device's context to be current, while constructors and
 * destructors see to that themselves. A failed BlocksPipeline throws PipelineError from its
 * constructor, whereas PrismPipeline goes on without the part that failed.
 */
#include "mavrel/visuals/Pipelines.h"

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

namespace mavrel::visuals {

namespace {

const char* const blocksVertexSource = R"(
attribute vec2 position;
attribute vec2 uv;
varying vec2 vUv;
void main() {
    vUv = uv;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Square blocks on a grid of about 24 across the long side; each block lights and dims on its own slow pulse (phase
// and speed from the noise), carried by a diagonal wave, with a thin gap between blocks.
const char* const blocksFragmentSource = R"(
uniform float time;
uniform vec2 resolution;
uniform vec4 colorAlpha;
uniform sampler2D noise;
varying vec2 vUv;
void main() {
    float cell = max(max(resolution.x, resolution.y) / 24.0, 8.0);
    vec2 px = vUv * resolution;
    vec2 id = floor(px / cell);
    vec2 f = fract(px / cell);
    vec4 n = texture2D(noise, (id + 0.5) / 64.0);
    float pulse = 0.5 + 0.5 * sin(time * (0.25 + n.g * 0.75) + n.r * 6.2831);
    float wave = 0.5 + 0.5 * sin(id.x * 0.33 + id.y * 0.21 - time * 0.4);
    float lit = smoothstep(0.55, 0.98, pulse * 0.55 + wave * 0.45 + (n.b - 0.5) * 0.35);
    vec2 inside = step(vec2(0.07), f) * step(f, vec2(0.93));
    float v = lit * inside.x * inside.y;
    gl_FragColor = vec4(colorAlpha.rgb * v, colorAlpha.a * v);
}
)";

const char* const prismSceneVertexSource = R"(
attribute vec3 position;
uniform mat4 matrix;
void main() {
    gl_Position = matrix * vec4(position, 1.0);
}
)";

const char* const prismSceneFragmentSource = R"(
uniform vec4 color;
void main() {
    gl_FragColor = color;
}
)";

// A full-screen pass over a texture: a one-directional Gaussian. Outside the texture counts as
// transparent, so the edges fade.
const char* const prismBlurVertexSource = R"(
attribute vec2 position;
attribute vec2 uv;
varying vec2 vUv;
void main() {
    vUv = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// weights[0] belongs to the centre and each further weight to the two samples at that distance, so
// radius 2 reads five points. The loop has a constant bound because GLSL ES 1.00 need not accept
// another; radius ends it early.
const char* const prismBlurFragmentSource = R"(
uniform sampler2D source;
uniform vec2 texel;
uniform float weights[33];
uniform int radius;
varying vec2 vUv;
vec4 tap(vec2 p) {
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0)
        return vec4(0.0);
    return texture2D(source, p);
}
void main() {
    vec4 sum = texture2D(source, vUv) * weights[0];
    for (int i = 1; i < 33; ++i) {
        if (i > radius)
            break;
        vec2 o = texel * float(i);
        sum += (tap(vUv + o) + tap(vUv - o)) * weights[i];
    }
    gl_FragColor = sum;
}
)";

// Does the scaling up by itself: the target has more pixels than the source, and the texture's
// linear filter fills in between.
const char* const prismCopyFragmentSource = R"(
uniform sampler2D source;
varying vec2 vUv;
void main() {
    gl_FragColor = texture2D(source, vUv);
}
)";

// Tied to the blur shader, whose array has 33 entries: the centre and 32 distances. Change them
// together.
constexpr int prismBlurMaxRadius = 32;

// Needs a current context. Returns null if the buffer cannot be created, which the two pipelines
// handle differently.
std::unique_ptr<QOpenGLBuffer> makeQuadBuffer()
{
    auto buffer = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    if (!buffer->create())
        return nullptr;
    buffer->bind();
    buffer->allocate(blocksQuad.data(), int(sizeof(blocksQuad)));
    buffer->release();
    return buffer;
}

// The quad buffer must be bound first, because the attribute pointers refer to the buffer bound at
// the time of the call. Locations 0 and 1 are those set in buildShaderProgram().
void bindQuadAttributes(QOpenGLShaderProgram& program)
{
    program.enableAttributeArray(0);
    program.setAttributeBuffer(0, GL_FLOAT, 0, 2, int(sizeof(QuadVertex)));
    program.enableAttributeArray(1);
    program.setAttributeBuffer(1, GL_FLOAT, int(offsetof(QuadVertex, uv)), 2, int(sizeof(QuadVertex)));
}

QVector4D premultiplied(const QColor& c)
{
    const float a = float(c.alphaF());
    return QVector4D(float(c.redF()) * a, float(c.greenF()) * a, float(c.blueF()) * a, a);
}

} // namespace

// Needs the device's context current. A compile or link failure throws with the log in the
// message, so a returned program is linked.
std::unique_ptr<QOpenGLShaderProgram> buildShaderProgram(GLDevice& device, const ShaderSources& sources)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const QByteArray prefix = device.shaderPrefix();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, prefix + sources.vertex))
        throw PipelineError("vertex shader: " + program->log().toStdString());
    if (!program->addShaderFromSourceCode(QOpenGLShader::Fragment, prefix + sources.fragment))
        throw PipelineError("fragment shader: " + program->log().toStdString());
    // Locations take effect at linking, so they are set before it. A name the shader does not
    // have, such as uv in the prism scene, does no harm.
    program->bindAttributeLocation("position", 0);
    program->bindAttributeLocation("uv", 1);
    if (!program->link())
        throw PipelineError("link: " + program->log().toStdString());
    return program;
}

// ----- Blocks -----

ShaderSources BlocksPipeline::defaultShaders()
{
    return {QByteArray(blocksVertexSource), QByteArray(blocksFragmentSource)};
}

// Throws at the first thing that is missing, so a finished object has its buffer, texture, program
// and blending, and encode() can use them without further checks.
BlocksPipeline::BlocksPipeline(std::shared_ptr<GLDevice> device, const ShaderSources& shaders) : device_(std::move(device))
{
    if (!device_)
        throw PipelineError("no device");
    GLCurrentScope scope(*device_);
    if (!scope.isCurrent())
        throw PipelineError("no current context");
    vertexBuffer_ = makeQuadBuffer();
    if (!vertexBuffer_)
        throw PipelineError("no vertex buffer");
    noiseTexture_ = std::make_unique<QOpenGLTexture>(blocksNoiseImage(), QOpenGLTexture::DontGenerateMipMaps);
    if (!noiseTexture_->isCreated())
        throw PipelineError("no noise texture");
    // The shader samples one point per block, and nearest filtering gives that block one texel's
    // values unmixed.
    noiseTexture_->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    noiseTexture_->setWrapMode(QOpenGLTexture::Repeat);
    program_ = buildShaderProgram(*device_, shaders);
    buildPipelineState({2, 4, 6, 8});
}

BlocksPipeline::~BlocksPipeline()
{
    // The constructor refuses a null device, so none is expected here. The objects are reset
    // inside the scope, since members would otherwise be destroyed after it has given the context
    // back.
    GLCurrentScope scope(*device_);
    program_.reset();
    vertexBuffer_.reset();
    noiseTexture_.reset();
}

void BlocksPipeline::buildPipelineState(const BlendFactors& factors)
{
    // Translated before anything is stored, so refused factors leave the former blending complete.
    const auto func = glBlendFunc(factors);
    if (!func)
        throw PipelineError("blend factors refused");
    blend_ = factors;
    glBlend_ = *func;
}

// The quiet form for a running pipeline: refused factors change nothing and the caller is not
// told.
void BlocksPipeline::updateBlending(const BlendFactors& factors) noexcept
{
    try {
        buildPipelineState(factors);
    } catch (...) {
    }
}

void BlocksPipeline::encode(GLRenderTarget& target)
{
    if (!program_ || !program_->bind())
        return;   // no pass this frame; the clock stays
    QOpenGLFunctions* gl = device_->functions();
    vertexBuffer_->bind();
    bindQuadAttributes(*program_);
    lastFrame_ = makeBlocksFrame(time_, target.size, color, alpha);
    program_->setUniformValue("time", lastFrame_.time);
    // In target pixels. The shader makes a block a 24th of the longer side but at least 8 pixels:
    // 40 for a target 960 wide and 540 high, 8 when the longer side is 192 or less.
    program_->setUniformValue("resolution", QVector2D(lastFrame_.resolution[0], lastFrame_.resolution[1]));
    program_->setUniformValue("colorAlpha", QVector4D(lastFrame_.colorAlpha[0], lastFrame_.colorAlpha[1], lastFrame_.colorAlpha[2], lastFrame_.colorAlpha[3]));
    // The noise sits on unit 1, matching the sampler value below; unit 0 is made active again
    // after drawing.
    gl->glActiveTexture(GL_TEXTURE1);
    noiseTexture_->bind();
    program_->setUniformValue("noise", 1);
    gl->glViewport(0, 0, target.size.width(), target.size.height());
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFuncSeparate(glBlend_[0], glBlend_[1], glBlend_[2], glBlend_[3]);
    gl->glBlendColor(0, 0, 0, 0);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Put back so that the next pipeline in the list does not inherit the blending.
    gl->glDisable(GL_BLEND);
    noiseTexture_->release();
    gl->glActiveTexture(GL_TEXTURE0);
    program_->disableAttributeArray(0);
    program_->disableAttributeArray(1);
    vertexBuffer_->release();
    program_->release();
    // Time moves by drawn frames, not by a clock, so a view that stops drawing resumes where it
    // left off.
    time_ = advanceBlocksClock(time_);
}

// ----- Prism -----

PrismPipeline::PrismPipeline(std::shared_ptr<GLDevice> device, const PrismParameters& parameters)
    : device_(std::move(device)), parameters_(parameters), faces_(prismFaceColors({}))
{
    // Started before the early returns, because sceneTime() reads it even when there is no device.
    clock_.start();
    if (!device_)
        return;
    GLCurrentScope scope(*device_);
    if (!scope.isCurrent())
        return;
    try {
        scene_ = buildShaderProgram(*device_, {prismSceneVertexSource, prismSceneFragmentSource});
    } catch (const PipelineError&) {
        // Without the scene program drawScene() returns at once, and encode() still leaves a
        // cleared or blurred empty picture.
        scene_.reset();
    }
    try {
        // The two programs stand or fall together: encode() asks for blur_ alone and then uses
        // copy_ as well.
        blur_ = buildShaderProgram(*device_, {prismBlurVertexSource, prismBlurFragmentSource});
        copy_ = buildShaderProgram(*device_, {prismBlurVertexSource, prismCopyFragmentSource});
    } catch (const PipelineError&) {
        blur_.reset();
        copy_.reset();
    }
    sceneBuffer_ = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
    if (!sceneBuffer_->create())
        sceneBuffer_.reset();
    quadBuffer_ = makeQuadBuffer();
    // Both the blur and the copy draw this quad, so without it encode() must take the path for the
    // sharp scene.
    if (!quadBuffer_)
        blur_.reset();
}

PrismPipeline::~PrismPipeline()
{
    if (!device_)
        return;
    GLCurrentScope scope(*device_);
    scene_.reset();
    blur_.reset();
    copy_.reset();
    sceneBuffer_.reset();
    quadBuffer_.reset();
    reduced_[0].reset();
    reduced_[1].reset();
}

std::shared_ptr<PrismPipeline> PrismPipeline::make(std::shared_ptr<GLDevice> device, std::vector<QColor> colors, PrismStyle style,
                                                   const PrismParameters& parameters)
{
    auto p = std::make_shared<PrismPipeline>(std::move(device), parameters);
    p->colors_ = std::move(colors);
    p->style_ = style;
    p->updateColors();
    p->updateStyle();
    return p;
}

void PrismPipeline::setColors(std::vector<QColor> colors)
{
    colors_ = std::move(colors);
    updateColors();
}

void PrismPipeline::setStyle(PrismStyle style)
{
    style_ = style;
    updateStyle();
}

void PrismPipeline::updateColors()
{
    faces_ = prismFaceColors(colors_);
}

void PrismPipeline::updateStyle()
{
    position_ = prismPosition(style_);
}

// A frozen time comes first, then the paused one; otherwise the time is where the last resume
// began plus the seconds since.
double PrismPipeline::sceneTime() const
{
    if (frozen_)
        return *frozen_;
    return paused_ ? pausedAt_ : resumedFrom_ + double(clock_.elapsed()) / 1000.0;
}

void PrismPipeline::setPaused(bool paused)
{
    // A repeated resume must not pass, as it would throw the time back to the old pausedAt_.
    if (paused == paused_)
        return;
    if (paused) {
        // Read while paused_ is still false, because sceneTime() would otherwise return the old
        // pausedAt_. Paused at 12.5 and resumed a minute later, the scene goes on from 12.5.
        pausedAt_ = sceneTime();
    } else {
        resumedFrom_ = pausedAt_;
        clock_.restart();
    }
    paused_ = paused;
}

// The pyramid's faces, flat-coloured (the scene has no lights), drawn into the bound framebuffer.
void PrismPipeline::drawScene(QSize size, QSize aspect)
{
    if (!scene_ || !sceneBuffer_ || !scene_->bind())
        return;
    QOpenGLFunctions* gl = device_->functions();
    const double t = sceneTime();
    const PyramidSize shape = parameters_.morphs ? morphedPyramid(prismPyramid, prismMorphTarget, prismMorphWeight(t)) : prismPyramid;
    std::vector<QVector3D> vertices;
    // First vertex and count for each face, so one buffer serves them all and each face can have
    // its own colour. If the first face has two triangles, its range is 0 and 6 and the next
    // starts at 6.
    std::array<std::pair<int, int>, pyramidFaceCount> ranges{};
    for (int face = 0; face < pyramidFaceCount; ++face) {
        const int first = int(vertices.size());
        for (const auto& tri : pyramidTriangles(shape, face))
            vertices.insert(vertices.end(), tri.begin(), tri.end());
        ranges[std::size_t(face)] = {first, int(vertices.size()) - first};
    }
    sceneBuffer_->bind();
    sceneBuffer_->allocate(vertices.data(), int(vertices.size() * sizeof(QVector3D)));
    scene_->enableAttributeArray(0);
    scene_->setAttributeBuffer(0, GL_FLOAT, 0, 3, int(sizeof(QVector3D)));
    // The proportions come from the full target, not from the size drawn at, so scaling the
    // picture up does not stretch the pyramid.
    scene_->setUniformValue("matrix", prismMatrix(parameters_.camera, aspect, position_, prismEulerAngles(t, parameters_.rotationPeriod)));
    gl->glViewport(0, 0, size.width(), size.height());
    // The framebuffers have no depth buffer, so culling is what hides the far faces. That suffices
    // for a convex body, provided its triangles run counter-clockwise as seen from outside.
    gl->glEnable(GL_CULL_FACE);
    gl->glCullFace(GL_BACK);
    gl->glFrontFace(GL_CCW);
    for (int face = 0; face < pyramidFaceCount; ++face) {
        scene_->setUniformValue("color", premultiplied(faces_[std::size_t(face)]));
        gl->glDrawArrays(GL_TRIANGLES, ranges[std::size_t(face)].first, ranges[std::size_t(face)].second);
    }
    gl->glDisable(GL_CULL_FACE);
    scene_->disableAttributeArray(0);
    sceneBuffer_->release();
    scene_->release();
}

// Keeps the pair between frames and replaces a framebuffer when the size changes. The linear
// filter smooths the final scaling up, and clamping stops it from mixing in the opposite edge.
void PrismPipeline::ensureReduced(QSize size)
{
    for (auto& fbo : reduced_) {
        if (fbo && fbo->size() == size)
            continue;
        fbo = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment);
        QOpenGLFunctions* gl = device_->functions();
        gl->glBindTexture(GL_TEXTURE_2D, fbo->texture());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void PrismPipeline::encode(GLRenderTarget& target)
{
    if (!device_ || !target.framebuffer)
        return;
    QOpenGLFunctions* gl = device_->functions();
    // The passes below replace pixels, so blending left on by earlier drawing would spoil them.
    gl->glDisable(GL_BLEND);
    // The sigma is given in points and scaled to target pixels: 20 points at half scale are 10
    // pixels, so the blur looks alike at different render scales.
    const BlurPlan plan = blurPlan(target.size, parameters_.blurSigma * target.pixelsPerPoint);
    if (!blur_) {
        // No blur: the sharp scene, still on a cleared target.
        target.framebuffer->bind();
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        drawScene(target.size, target.size);
        return;
    }
    ensureReduced(plan.size);
    reduced_[0]->bind();
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    drawScene(plan.size, target.size);

    // The shader's array sets the limit: at most 33 weights, the centre included.
    const std::vector<float> weights = gaussianWeights(plan.sigma, prismBlurMaxRadius);
    blur_->bind();
    quadBuffer_->bind();
    bindQuadAttributes(*blur_);
    blur_->setUniformValue("source", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    // Source and destination must differ, since reading a texture while drawing into it is
    // undefined; hence the two framebuffers. The last index of w is the radius.
    const auto pass = [&](QOpenGLFramebufferObject* into, QSize size, GLuint from, QVector2D texel, const std::vector<float>& w) {
        into->bind();
        gl->glViewport(0, 0, size.width(), size.height());
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glBindTexture(GL_TEXTURE_2D, from);
        blur_->setUniformValue("texel", texel);
        blur_->setUniformValueArray("weights", w.data(), int(w.size()), 1);
        blur_->setUniformValue("radius", int(w.size()) - 1);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    };
    // One pixel's step in texture coordinates: 0.005 and 0.01 for a size of 200 x 100.
    const QVector2D texel(1.0f / float(plan.size.width()), 1.0f / float(plan.size.height()));
    // A Gaussian splits into a horizontal and a vertical pass. At radius 32 that takes 2 x 65 =
    // 130 samples a pixel instead of 65 x 65 = 4225. The result ends up in reduced_[0], which the
    // copy reads.
    pass(reduced_[1].get(), plan.size, reduced_[0]->texture(), QVector2D(texel.x(), 0), weights);
    pass(reduced_[0].get(), plan.size, reduced_[1]->texture(), QVector2D(0, texel.y()), weights);
    blur_->disableAttributeArray(0);
    blur_->disableAttributeArray(1);
    blur_->release();
    // Back up to the target's size, replacing whatever lay there.
    copy_->bind();
    // Relies on the quad buffer still being bound from the blur, so that is released only at the
    // end.
    bindQuadAttributes(*copy_);
    copy_->setUniformValue("source", 0);
    // No clear is needed, because the quad covers the whole target and blending is off.
    target.framebuffer->bind();
    gl->glViewport(0, 0, target.size.width(), target.size.height());
    gl->glBindTexture(GL_TEXTURE_2D, reduced_[0]->texture());
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    copy_->disableAttributeArray(0);
    copy_->disableAttributeArray(1);
    copy_->release();
    quadBuffer_->release();
}

} // namespace mavrel::visuals
