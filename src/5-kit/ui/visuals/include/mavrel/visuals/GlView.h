#pragma once
// The drawing surface of the animated backdrops: an ordered list of GL pipelines drawn thirty times a second into
// one offscreen target and shown by a plain widget. The context is our own (no GL widget), so the surface works on
// any windowing platform that gives GL, including the offscreen one under a display; without GL there is no device
// and every frame is skipped.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QOpenGLContext;
class QOffscreenSurface;
class QSurface;
class QOpenGLFramebufferObject;
class QOpenGLFunctions;
class QTimer;

namespace mavrel::visuals {

// The grain laid over the backdrops: one 256-pixel noise tile made on first need and kept for the process; empty
// when it could not be made.
const QImage& backdropGrainTile();

// The backdrops draw at half the view's size: blurred fields and blocks a few dozen points wide lose nothing seen
// through the page's content, and the work per frame falls to a quarter.
inline constexpr double backdropRenderScale = 0.5;

// Whether a shown backdrop draws frames: only while its window is the active one and on screen (not minimised,
// not unmapped). A covered or inactive window keeps its last frame.
bool backdropTicks(bool shown, bool windowActive, bool windowExposed);

// Follows whether a widget is seen by that rule: calls `changed` whenever its showing, its window's activation,
// minimising or exposure changes, and answers `seen()`. Moving the widget to another window is followed at its
// next show.
class SeenWatcher : public QObject {
public:
    SeenWatcher(QWidget* widget, std::function<void()> changed);
    bool seen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QWidget* widget_;
    std::function<void()> changed_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
};

// A GL context with a surface to make it current on: what pipelines build their objects on.
class GLDevice {
public:
    // The system's default GL, or nothing when the platform gives none (no display, no driver).
    static std::shared_ptr<GLDevice> createDefault();
    ~GLDevice();
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    bool makeCurrent();
    void doneCurrent();
    QOpenGLContext* context() const { return context_.get(); }
    QOpenGLFunctions* functions() const;
    bool isOpenGLES() const;
    // The first lines of every shader for this context's shading language.
    QByteArray shaderPrefix() const;

private:
    GLDevice() = default;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
};

// Makes a device current for a scope and gives the previous context back at its end.
class GLCurrentScope {
public:
    explicit GLCurrentScope(GLDevice& device);
    ~GLCurrentScope();
    GLCurrentScope(const GLCurrentScope&) = delete;
    GLCurrentScope& operator=(const GLCurrentScope&) = delete;
    bool isCurrent() const { return current_; }

private:
    GLDevice& device_;
    QOpenGLContext* previous_ = nullptr;
    QSurface* previousSurface_ = nullptr;
    bool current_ = false;
};

// A pipeline's construction failure (shader compile or link, a missing GL object).
class PipelineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The target of one frame: the surface's framebuffer, its size in pixels, its colour texture.
struct GLRenderTarget {
    QOpenGLFramebufferObject* framebuffer = nullptr;
    QSize size;
    double pixelsPerPoint = 1;   // below 1 when the surface draws at a reduced scale
};

// One render pipeline drawn each frame. Its GL objects are built on the device at construction; the device is
// current whenever encode() runs and when the pipeline is destroyed by the view.
class GLPipeline {
public:
    virtual ~GLPipeline() = default;
    virtual void encode(GLRenderTarget& target) = 0;
};

class GLVisualView : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 30;

    // `device` may be null: the view exists and draws only its overlay.
    explicit GLVisualView(std::shared_ptr<GLDevice> device, QWidget* parent = nullptr);
    ~GLVisualView() override;

    const std::shared_ptr<GLDevice>& device() const { return device_; }
    const std::vector<std::shared_ptr<GLPipeline>>& pipelines() const { return pipelines_; }
    // Replaces the list; it is drawn from the next frame on. The first element is the bottom layer.
    void setPipelines(std::vector<std::shared_ptr<GLPipeline>> pipelines);
    void setup(std::vector<std::shared_ptr<GLPipeline>> pipelines) { setPipelines(std::move(pipelines)); }

    // One frame: every pipeline in order into the target, then the result is shown. Skipped without a device, a
    // current context or an empty size. Returns whether a frame was drawn.
    bool render();
    // The last drawn frame (premultiplied), empty before the first.
    const QImage& frame() const { return frame_; }
    // Shows a frame drawn elsewhere (premultiplied, any size: it is scaled to the view), for a view without a
    // device; an empty image shows nothing but the overlay.
    void setStillFrame(QImage frame);
    int framesDrawn() const { return framesDrawn_; }

    // The whole view's opacity (frame and overlay), and a grain tiled over the frame at its own opacity.
    void setViewOpacity(double opacity);
    double viewOpacity() const { return viewOpacity_; }
    void setGrain(const QImage& tile, double opacity);
    // A fill under the frame, inside the view's opacity (none by default: what lies behind shows).
    void setBackdrop(const QColor& color);
    double grainOpacity() const { return grainOpacity_; }
    const QPixmap& grain() const { return grain_; }
    bool isTicking() const;
    // Draws at this fraction of the view's size (1 by default) and scales the frame up: soft backdrops lose
    // nothing, and a software rasteriser does a quarter of the work at 0.5.
    void setRenderScale(double scale);
    double renderScale() const { return renderScale_; }
    QSize targetSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void releasePipelines(std::vector<std::shared_ptr<GLPipeline>>& list);
    void updateTicking();

    std::shared_ptr<GLDevice> device_;
    std::vector<std::shared_ptr<GLPipeline>> pipelines_;
    std::unique_ptr<QOpenGLFramebufferObject> target_;
    QTimer* timer_;
    SeenWatcher* seen_;
    QImage frame_;
    QPixmap grain_;
    QColor backdrop_ = Qt::transparent;
    double viewOpacity_ = 1;
    double grainOpacity_ = 1;
    double renderScale_ = 1;
    int framesDrawn_ = 0;
};

} // namespace mavrel::visuals
