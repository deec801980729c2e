#include "mavrel/visuals/VisualizationViewController.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/support/ViewScheme.h"
#include "mavrel/visuals/Pipelines.h"
#include "mavrel/visuals/StillFrame.h"

#include <tolvane/Dispatch.h>

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <random>

namespace mavrel::visuals {

VisualizationLook visualizationLook(Visualization visualization, bool dark)
{
    VisualizationLook look;
    if (visualization == Visualization::prism) {
        look.noiseOpacity = dark ? 0.04 : 0.02;
        look.viewOpacity = dark ? 0.5 : 1.0;
        return look;
    }
    look.noiseOpacity = dark ? 0.02 : 0.01;
    look.viewOpacity = dark ? 0.2 : 0.5;
    look.blocksColor = dark ? std::array<float, 3>{0.5f, 1.3f, 2.2f} : std::array<float, 3>{0.7f, 0.7f, 0.7f};
    look.blocksAlpha = 0.5f;
    look.sourceRGB = dark ? 11 : 2;
    look.sourceAlpha = dark ? 6 : 4;
    look.destinationRGB = dark ? 4 : 6;
    look.destinationAlpha = 8;
    return look;
}

bool backdropAnimates(std::optional<GLRendererKind> renderer)
{
    return renderer == GLRendererKind::hardware;
}

namespace {
constexpr const char* rendererProperty = "mavrelBackdropRenderer";

// One worker draws every backdrop's still frames, one after another; its thread ends when it has been idle a while.
// Stopped when the application object goes, the frame being drawn waited for: drawing uses the application's
// fonts and the painter's statics. Frames of views that have gone are skipped.
tolvane::SerialQueue& stillQueue()
{
    static auto* queue = tolvane::SerialQueue::makeForTheProcess("mavrel.stillframes", tolvane::QualityOfService::userInitiated);
    return *queue;
}

// A window dragged about passes many sizes; the last few are kept.
constexpr std::size_t keptStillSizes = 4;
} // namespace

void setBackdropRenderer(QWidget* scope, AppearanceManager* appearance)
{
    if (scope)
        scope->setProperty(rendererProperty, QVariant::fromValue(static_cast<QObject*>(appearance)));
}

AppearanceManager* backdropRenderer(const QWidget* widget)
{
    return qobject_cast<AppearanceManager*>(inheritedProperty(widget, rendererProperty).value<QObject*>());
}

VisualizationViewController::VisualizationViewController(QWidget* parent, Options options) : QWidget(parent), options_(std::move(options))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!options_.makeDevice)
        options_.makeDevice = [] { return GLDevice::createDefault(); };
    if (!options_.drawStill)
        options_.drawStill = renderStillBackdrop;
    stillWanted_ = std::make_shared<std::atomic<quint64>>(0);
    if (!options_.makeBlocks)
        options_.makeBlocks = [](std::shared_ptr<GLDevice> device) { return std::make_shared<BlocksPipeline>(std::move(device)); };
    stillTimer_ = new QTimer(this);
    stillTimer_->setSingleShot(true);
    stillTimer_->setInterval(options_.stillAfterResize);
    connect(stillTimer_, &QTimer::timeout, this, &VisualizationViewController::renderStill);
    releaseTimer_ = new QTimer(this);
    releaseTimer_->setSingleShot(true);
    releaseTimer_->setInterval(options_.keepContextWhenHidden);
    connect(releaseTimer_, &QTimer::timeout, this, &VisualizationViewController::releaseContext);
}

// A still frame queued or being drawn is dropped: the worker skips it, or its answer finds no one.
VisualizationViewController::~VisualizationViewController()
{
    stillWanted_->fetch_add(1);
}

std::optional<GLRendererKind> VisualizationViewController::currentRenderer()
{
    if (options_.renderer)
        return options_.renderer();
    AppearanceManager* record = backdropRenderer(this);
    if (!record)
        return GLRendererKind::hardware;   // nobody asked: the device decides
    if (watchedRenderer_ != record) {
        if (watchedRenderer_)
            disconnect(watchedRenderer_, nullptr, this, nullptr);
        watchedRenderer_ = record;
        connect(record, &AppearanceManager::rendererProbed, this, &VisualizationViewController::rendererChanged);
    }
    record->probeRenderer();
    return record->renderer();
}

GLVisualView* VisualizationViewController::metalView()
{
    if (!view_) {
        // No context is made for a renderer that would spend a core on the backdrop; without one (or where none can
        // be made) the still frame shows.
        view_ = new GLVisualView(backdropAnimates(currentRenderer()) ? options_.makeDevice() : nullptr, this);
        view_->setGeometry(rect());
        view_->setRenderScale(backdropRenderScale);
        updateVisualization();
        view_->show();   // the first frame already has the look's layers
    }
    return view_;
}

void VisualizationViewController::setVisualization(std::optional<Visualization> v)
{
    visualization_ = v;
    updateVisualization();
}

void VisualizationViewController::rendererChanged()
{
    if (!view_ || backdropAnimates(currentRenderer()) == (view_->device() != nullptr))
        return;
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
    if (isVisible())
        metalView();
}

void VisualizationViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    releaseTimer_->stop();
    metalView();
}

// A backdrop hidden for a while keeps no GL context (see releaseContext); one shown again soon keeps its own.
void VisualizationViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (view_ && view_->device())
        releaseTimer_->start();
}

// The surface goes with its pipelines and device, and the next show makes them again. A still frame is cheap to
// keep.
void VisualizationViewController::releaseContext()
{
    if (isVisible() || !view_ || !view_->device())
        return;
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
}

// Resizes come in bursts while a window is dragged larger: the still frame is drawn once they pause.
void VisualizationViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (view_) {
        view_->setGeometry(rect());
        if (!view_->device())
            stillTimer_->start();
    }
}

void VisualizationViewController::renderStill()
{
    if (!view_ || view_->device())
        return;
    const quint64 wanted = stillWanted_->fetch_add(1) + 1;
    drawingStill_ = false;
    if (!visualization_) {
        view_->setStillFrame({});
        return;
    }
    const QSize size = view_->targetSize();
    for (const auto& [keptSize, frame] : keptStills_)
        if (keptSize == size) {
            view_->setStillFrame(frame);
            return;
        }
    if (size.isEmpty())
        return;
    const VisualizationLook look = visualizationLook(*visualization_, isDarkMode());
    std::optional<StillBlocks> blocks;
    if (*visualization_ == Visualization::blocks)
        blocks = StillBlocks{*look.blocksColor, *look.blocksAlpha, {*look.sourceRGB, *look.sourceAlpha, *look.destinationRGB, *look.destinationAlpha}};
    // Drawn on the processor this takes a good part of a second at a large size: the surface keeps what it shows
    // (nothing at first: the page's own background) until the frame comes.
    drawingStill_ = true;
    QPointer<VisualizationViewController> self(this);
    stillQueue().async([self, wanted, latest = stillWanted_, draw = options_.drawStill, size, scale = view_->renderScale(), colors = colors_, blocks] {
        if (latest->load() != wanted)
            return;
        QImage frame = draw(size, scale, colors, PrismStyle::center, blocks);
        tolvane::mainAsync([self, wanted, latest, size, frame = std::move(frame)] {
            if (!self || latest->load() != wanted || !self->view_ || self->view_->device())
                return;
            self->drawingStill_ = false;
            if (self->keptStills_.size() >= keptStillSizes)
                self->keptStills_.erase(self->keptStills_.begin());
            self->keptStills_.emplace_back(size, frame);
            self->view_->setStillFrame(frame);
        });
    });
}

// A change of appearance shows at the next application, as the look is read when applied.
void VisualizationViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && view_ && visualization_)
        updateVisualization();
}

void VisualizationViewController::updateVisualization()
{
    if (!view_)
        return;   // applied when the surface is made
    // Another look or another order of the colours: the frames kept for the last one are no longer it.
    keptStills_.clear();
    if (!visualization_) {
        view_->setPipelines({});
        renderStill();
        return;
    }
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    colors_ = colors::generateAdjecentColors(accent, 5);
    std::shuffle(colors_.begin(), colors_.end(), std::random_device{});
    const VisualizationLook look = visualizationLook(*visualization_, isDarkMode());
    noiseOpacity_ = look.noiseOpacity;
    viewOpacity_ = look.viewOpacity;
    view_->setGrain(backdropGrainTile(), noiseOpacity_);
    view_->setViewOpacity(viewOpacity_);
    if (!view_->device()) {
        renderStill();
        return;
    }
    if (*visualization_ == Visualization::prism) {
        setupPrism(colors_);
        return;
    }
    setupBlocks(colors_, PrismStyle::center, *look.blocksColor,
                {*look.sourceRGB, *look.sourceAlpha, *look.destinationRGB, *look.destinationAlpha}, *look.blocksAlpha);
}

void VisualizationViewController::setupPrism(const std::vector<QColor>& colors)
{
    if (!view_ || !view_->device())
        return;
    const auto& list = view_->pipelines();
    if (list.size() == 1) {
        if (auto prism = std::dynamic_pointer_cast<PrismPipeline>(list[0])) {
            prism->setColors(colors);
            return;
        }
    }
    view_->setup({PrismPipeline::make(view_->device(), colors, PrismStyle::center)});
}

void VisualizationViewController::setupBlocks(const std::vector<QColor>& colors, PrismStyle prismStyle, const std::array<float, 3>& blocksColor,
                                    const BlendFactors& blend, float alpha)
{
    if (!view_ || !view_->device())
        return;
    const auto& list = view_->pipelines();
    if (list.size() > 1) {
        auto prism = std::dynamic_pointer_cast<PrismPipeline>(list[0]);
        auto blocks = std::dynamic_pointer_cast<BlocksPipeline>(list[1]);
        if (prism && blocks) {
            blocks->updateBlending(blend);
            blocks->color = blocksColor;
            blocks->alpha = alpha;
            prism->setColors(colors);
            prism->setStyle(prismStyle);
            return;
        }
    }
    std::shared_ptr<BlocksPipeline> blocks;
    try {
        blocks = options_.makeBlocks(view_->device());
    } catch (const PipelineError&) {
        blocks = nullptr;   // the prism alone
    }
    if (blocks) {
        blocks->updateBlending(blend);
        blocks->color = blocksColor;
        blocks->alpha = alpha;
    }
    std::vector<std::shared_ptr<GLPipeline>> next{PrismPipeline::make(view_->device(), colors, prismStyle)};
    if (blocks)
        next.push_back(blocks);
    view_->setup(std::move(next));
}

} // namespace mavrel::visuals
