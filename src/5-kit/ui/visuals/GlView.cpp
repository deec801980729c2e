/*
 * Runs GL drawing off screen and shows the result through an ordinary widget. GLDevice pairs a
 * context with an offscreen surface; render() makes it current, lets the pipelines draw in list
 * order into one framebuffer and reads that back into frame_, which paintEvent() lays between the
 * backdrop colour and the grain. SeenWatcher follows events of the widget, its window and the
 * native handle, and its callback starts or stops the timer. GL objects must be freed with the
 * context current, which is why teardown makes it current first.
 */
#include "mavrel/visuals/GlView.h"

#include "mavrel/support/Widgets.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mavrel::visuals {

// Made on the first call and shared from then on. If no noise can be made the tile is a null
// image, which setGrain() takes as no grain.
const QImage& backdropGrainTile()
{
    static const QImage tile = images::noiseImage(256).value_or(QImage());
    return tile;
}

bool backdropTicks(bool shown, bool windowActive, bool windowExposed)
{
    return shown && windowActive && windowExposed;
}

SeenWatcher::SeenWatcher(QWidget* widget, std::function<void()> changed) : QObject(widget), widget_(widget), changed_(std::move(changed))
{
    // The window is not watched yet, as the widget may still be moved to another parent; its Show
    // event picks the window up.
    widget_->installEventFilter(this);
}

bool SeenWatcher::seen() const
{
    const QWidget* top = widget_->window();
    // The handle is null until the window exists natively, and that counts as not exposed.
    const QWindow* handle = top->windowHandle();
    const bool exposed = handle && handle->isExposed() && !(top->windowState() & Qt::WindowMinimized);
    return backdropTicks(widget_->isVisible(), top->isActiveWindow(), exposed);
}

// Moves the filters when the widget has landed in another window. A widget that is its own window
// keeps the filter from the constructor, so it is neither added twice nor removed here.
void SeenWatcher::watchWindow()
{
    QWidget* top = widget_->window();
    if (window_ != top) {
        if (window_ && window_ != widget_)
            window_->removeEventFilter(this);
        window_ = top;
        if (top != widget_)
            top->installEventFilter(this);
    }
    // Expose events go to the native window, not to the widget, so the handle needs a filter of
    // its own.
    QWindow* handle = top->windowHandle();
    if (handle_ != handle) {
        if (handle_)
            handle_->removeEventFilter(this);
        handle_ = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool SeenWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == widget_)
            watchWindow();
        [[fallthrough]];
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (watched == widget_ || watched == window_ || watched == handle_)
            changed_();
        break;
    default:
        break;
    }
    // Passes the event on, so watching does not take it from its receiver.
    return QObject::eventFilter(watched, event);
}

// Returns null when the context cannot be created, the surface is invalid or a trial makeCurrent()
// fails. The surface takes the context's actual format, because the two must be compatible.
std::shared_ptr<GLDevice> GLDevice::createDefault()
{
    std::shared_ptr<GLDevice> device(new GLDevice);
    device->context_ = std::make_unique<QOpenGLContext>();
    if (!device->context_->create())
        return nullptr;
    device->surface_ = std::make_unique<QOffscreenSurface>();
    device->surface_->setFormat(device->context_->format());
    device->surface_->create();
    if (!device->surface_->isValid() || !device->makeCurrent())
        return nullptr;
    device->doneCurrent();
    return device;
}

GLDevice::~GLDevice()
{
    if (context_)
        context_->doneCurrent();
}

bool GLDevice::makeCurrent()
{
    return context_ && surface_ && context_->makeCurrent(surface_.get());
}

void GLDevice::doneCurrent()
{
    if (context_)
        context_->doneCurrent();
}

QOpenGLFunctions* GLDevice::functions() const
{
    return context_ ? context_->functions() : nullptr;
}

bool GLDevice::isOpenGLES() const
{
    return context_ && context_->isOpenGLES();
}

// The shaders are written in the old dialect that both versions accept. The #version line has to
// come first, and fragment shaders on ES have no default float precision.
QByteArray GLDevice::shaderPrefix() const
{
    return isOpenGLES() ? QByteArrayLiteral("#version 100\nprecision mediump float;\n") : QByteArrayLiteral("#version 120\n");
}

// Scopes can nest: if the device's context is already current, nothing is switched and the
// destructor leaves it current. Otherwise the destructor restores the former context, or releases
// the device's if there was none to restore.
GLCurrentScope::GLCurrentScope(GLDevice& device) : device_(device)
{
    previous_ = QOpenGLContext::currentContext();
    previousSurface_ = previous_ ? previous_->surface() : nullptr;
    current_ = previous_ == device.context() || device.makeCurrent();
}

GLCurrentScope::~GLCurrentScope()
{
    if (previous_ == device_.context())
        return;
    if (previous_ && previousSurface_)
        previous_->makeCurrent(previousSurface_);
    else
        device_.doneCurrent();
}

GLVisualView::GLVisualView(std::shared_ptr<GLDevice> device, QWidget* parent)
    : QWidget(parent), device_(std::move(device)), timer_(new QTimer(this)), seen_(new SeenWatcher(this, [this] { updateTicking(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(1000 / framesPerSecond);
    connect(timer_, &QTimer::timeout, this, [this] { render(); });
}

GLVisualView::~GLVisualView()
{
    // releasePipelines() may end with the context released, so it is made current again for the
    // framebuffer.
    releasePipelines(pipelines_);
    if (device_ && device_->makeCurrent()) {
        target_.reset();
        device_->doneCurrent();
    }
}

// GL objects go with the context current; a list shared elsewhere keeps its pipelines alive.
void GLVisualView::releasePipelines(std::vector<std::shared_ptr<GLPipeline>>& list)
{
    if (list.empty())
        return;
    const bool current = device_ && device_->makeCurrent();
    list.clear();
    if (current)
        device_->doneCurrent();
}

void GLVisualView::setPipelines(std::vector<std::shared_ptr<GLPipeline>> pipelines)
{
    // After the swap the parameter holds the old list. A pipeline that is in both lists survives,
    // because the new one still owns it.
    std::swap(pipelines_, pipelines);
    releasePipelines(pipelines);
    // On screen the new list shows at once rather than a tick later.
    if (timer_->isActive())
        render();
}

void GLVisualView::setRenderScale(double scale)
{
    renderScale_ = std::clamp(scale, 0.125, 1.0);
}

QSize GLVisualView::targetSize() const
{
    if (width() <= 0 || height() <= 0)
        return {};
    // Rounds up and keeps at least one pixel: 301 points at scale 0.5 give 151 pixels.
    return QSize(std::max(1, int(std::ceil(width() * renderScale_))), std::max(1, int(std::ceil(height() * renderScale_))));
}

bool GLVisualView::render()
{
    const QSize size = targetSize();
    if (!device_ || size.isEmpty() || !device_->makeCurrent())
        return false;
    if (!target_ || target_->size() != size) {
        target_ = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment);
        if (!target_->isValid()) {
            target_.reset();
            device_->doneCurrent();
            return false;
        }
    }
    target_->bind();
    QOpenGLFunctions* gl = device_->functions();
    gl->glViewport(0, 0, size.width(), size.height());
    GLRenderTarget target{target_.get(), size, renderScale_};
    // A copy: a pipeline may not change the list, but the view's owner may between frames.
    const auto list = pipelines_;
    // The framebuffer is reused, so without pipelines the last frame would stay in it. With
    // pipelines nothing is cleared here; what the target holds is their concern.
    if (list.empty()) {
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    for (const auto& p : list) {
        // Bound again for each pipeline, since one may leave a framebuffer of its own bound.
        target_->bind();
        p->encode(target);
    }
    // Copies the pixels out while the context is current, so painting needs no GL.
    frame_ = target_->toImage(true);
    target_->release();
    device_->doneCurrent();
    ++framesDrawn_;
    update();
    return true;
}

void GLVisualView::setViewOpacity(double opacity)
{
    viewOpacity_ = opacity;
    update();
}

void GLVisualView::setGrain(const QImage& tile, double opacity)
{
    // Every backdrop lays the same tile: it becomes a pixmap once, not once per page made. Kept past the
    // application's end, as a pixmap must not outlive it.
    static auto* kept = new std::pair<qint64, QPixmap>(0, QPixmap());
    if (!tile.isNull() && (kept->first != tile.cacheKey() || kept->second.isNull()))
        *kept = {tile.cacheKey(), QPixmap::fromImage(tile)};
    // A null tile switches the grain off for this view and leaves the shared pixmap for the
    // others.
    grain_ = tile.isNull() ? QPixmap() : kept->second;
    grainOpacity_ = opacity;
    update();
}

void GLVisualView::setBackdrop(const QColor& color)
{
    backdrop_ = color;
    update();
}

void GLVisualView::setStillFrame(QImage frame)
{
    // showEvent() does not render over a frame set here, but the next render() replaces it.
    frame_ = std::move(frame);
    update();
}

bool GLVisualView::isTicking() const
{
    return timer_->isActive();
}

// Draws only while seen: a hidden page, a covered or minimised window or one in the background costs nothing.
void GLVisualView::updateTicking()
{
    const bool ticks = device_ && seen_->seen();
    // Window events often repeat a state; without this check each repeat would render again and
    // restart the timer.
    if (ticks == timer_->isActive())
        return;
    if (ticks) {
        render();
        timer_->start();
    } else {
        timer_->stop();
    }
}

void GLVisualView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A view shown behind another window still shows its look, paused.
    if (device_ && frame_.isNull())
        render();
    updateTicking();
}

void GLVisualView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

void GLVisualView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(viewOpacity_);
    if (backdrop_.alpha() > 0)
        p.fillRect(rect(), backdrop_);
    if (!frame_.isNull()) {
        // The layers may blend to colour above their alpha (additive looks). Composited as premultiplied with
        // saturation, in two steps: what lies below is dimmed by the frame's alpha, then the frame is added.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // At full opacity, a frame value of 0.8 with alpha 0.5 over 0.6 first dims what lies below
        // to 0.3; the sum of 1.1 is then cut to 1.
        p.drawImage(rect(), frame_);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.drawImage(rect(), frame_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!grain_.isNull()) {
        p.setOpacity(viewOpacity_ * grainOpacity_);
        p.drawTiledPixmap(rect(), grain_);
    }
}

} // namespace mavrel::visuals
