#pragma once
// The two layers of the animated backdrop: the blurred, tumbling prism (the bottom layer; it clears the target)
// and the animated blocks shader blended over it.
#include "mavrel/visuals/GlView.h"
#include "mavrel/visuals/VisualMath.h"

#include <QColor>
#include <QElapsedTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QOpenGLBuffer;
class QOpenGLShaderProgram;
class QOpenGLTexture;

namespace mavrel::visuals {

struct ShaderSources {
    QByteArray vertex;     // without the version line: the device's prefix goes first
    QByteArray fragment;
};

// Builds a program with `position` at attribute 0 and `uv` at 1; throws PipelineError with the log on failure.
std::unique_ptr<QOpenGLShaderProgram> buildShaderProgram(GLDevice& device, const ShaderSources& sources);

class BlocksPipeline : public GLPipeline {
public:
    static ShaderSources defaultShaders();

    // Throws PipelineError when the shaders do not build or a GL object cannot be made; no object is made then.
    explicit BlocksPipeline(std::shared_ptr<GLDevice> device, const ShaderSources& shaders = defaultShaders());
    ~BlocksPipeline() override;

    // Read at every frame: a change shows at the next one. The tint may exceed 1.
    std::array<float, 3> color{0, 0, 0};
    float alpha = 0;

    // Takes the blending for the following frames; throws PipelineError when GL cannot blend so.
    void buildPipelineState(const BlendFactors& factors);
    // The same, keeping the previous blending on any failure.
    void updateBlending(const BlendFactors& factors) noexcept;
    const BlendFactors& blending() const { return blend_; }

    // Frames drawn so far advance the clock, not wall time.
    float time() const { return time_; }
    // What the shader was given in the last drawn frame.
    const BlocksFrame& lastFrame() const { return lastFrame_; }
    void encode(GLRenderTarget& target) override;

private:
    std::shared_ptr<GLDevice> device_;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    std::unique_ptr<QOpenGLBuffer> vertexBuffer_;
    std::unique_ptr<QOpenGLTexture> noiseTexture_;
    BlendFactors blend_;
    std::array<unsigned, 4> glBlend_{};
    BlocksFrame lastFrame_;
    float time_ = 0;
};

// The prism's constants: the pipeline's and the standalone prism view's differ.
struct PrismParameters {
    PrismCamera camera = prismPipelineCamera;
    double rotationPeriod = 10;   // seconds for the 1, 2, 2 radian turn
    // 250 pixels of a drawable at twice the point density, the density the look was made for; the surface draws at
    // one pixel per point, so 125 here. (At 250 per point the prism thins to a wash under a tenth of opacity.)
    double blurSigma = 125;
    bool morphs = false;          // into the slimmer pyramid and back
};

class PrismPipeline : public GLPipeline {
public:
    // Never fails: a stage whose program does not build is left out (no blur: the scene shows sharp).
    explicit PrismPipeline(std::shared_ptr<GLDevice> device, const PrismParameters& parameters = {});
    ~PrismPipeline() override;
    // Created with the colours and style in place from the first frame.
    static std::shared_ptr<PrismPipeline> make(std::shared_ptr<GLDevice> device, std::vector<QColor> colors, PrismStyle style,
                                               const PrismParameters& parameters = {});

    const std::vector<QColor>& colors() const { return colors_; }
    void setColors(std::vector<QColor> colors);
    PrismStyle style() const { return style_; }
    void setStyle(PrismStyle style);
    QVector3D position() const { return position_; }
    const std::array<QColor, pyramidFaceCount>& faceColors() const { return faces_; }
    bool blurs() const { return blur_ != nullptr; }

    // Scene time in seconds since creation; a frozen time draws the same frame every time (previews).
    double sceneTime() const;
    void freezeSceneTime(std::optional<double> seconds) { frozen_ = seconds; }
    // A paused scene holds its time; resuming goes on from there.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    void encode(GLRenderTarget& target) override;

private:
    void updateColors();
    void updateStyle();
    void drawScene(QSize size, QSize aspect);
    void ensureReduced(QSize size);

    std::shared_ptr<GLDevice> device_;
    PrismParameters parameters_;
    std::vector<QColor> colors_;
    PrismStyle style_ = PrismStyle::center;
    QVector3D position_;
    std::array<QColor, pyramidFaceCount> faces_;
    std::unique_ptr<QOpenGLShaderProgram> scene_;
    std::unique_ptr<QOpenGLShaderProgram> blur_;
    std::unique_ptr<QOpenGLShaderProgram> copy_;
    std::unique_ptr<QOpenGLBuffer> sceneBuffer_;
    std::unique_ptr<QOpenGLBuffer> quadBuffer_;
    std::unique_ptr<class QOpenGLFramebufferObject> reduced_[2];
    QElapsedTimer clock_;
    double pausedAt_ = 0;     // scene time held while paused
    double resumedFrom_ = 0;  // scene time when the clock last restarted
    bool paused_ = false;
    std::optional<double> frozen_;
};

} // namespace mavrel::visuals
