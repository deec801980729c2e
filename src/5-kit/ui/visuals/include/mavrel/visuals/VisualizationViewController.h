#pragma once
// The animated backdrop of the intro, onboarding and TRIM screens: a blurred prism in the accent colours alone
// (`prism`) or with the blocks layer over it (`blocks`), under a faint tiled grain. Where GL is a software
// rasteriser or none, a still frame of the same look is drawn once instead, on a worker: the page shows its plain
// background until the frame is ready, and a frame drawn for a size is kept while the look stays.
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/visuals/GlView.h"
#include "mavrel/visuals/StillFrame.h"
#include "mavrel/visuals/VisualMath.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace mavrel::visuals {

class BlocksPipeline;
class PrismPipeline;

enum class Visualization { prism = 0, blocks = 1 };

// What one look asks of the layers, by appearance. Blend factors in the numbering of `BlendFactors`.
struct VisualizationLook {
    double noiseOpacity = 1;
    double viewOpacity = 1;
    std::optional<std::array<float, 3>> blocksColor;
    std::optional<float> blocksAlpha;
    std::optional<int> sourceRGB, sourceAlpha, destinationRGB, destinationAlpha;
};
VisualizationLook visualizationLook(Visualization visualization, bool dark);

// Whether a backdrop animates with this session's renderer: only on a graphics processor. A software rasteriser,
// no GL at all, or a renderer not known yet (the probe still running) gets the still frame.
bool backdropAnimates(std::optional<GLRendererKind> renderer);

// Makes `appearance` the record that the backdrops inside `scope` (a window and the sheets it parents) ask about the
// renderer before they make a GL context. A backdrop with none above it animates wherever a device can be made.
void setBackdropRenderer(QWidget* scope, AppearanceManager* appearance);
AppearanceManager* backdropRenderer(const QWidget* widget);

// How a VisualizationViewController draws and when it lets its surface go.
struct VisualizationViewOptions {
    // The GL to draw with; nothing when the platform has none. The system's default unless given.
    std::function<std::shared_ptr<GLDevice>()> makeDevice;
    // The blocks layer for a device; throws PipelineError when it cannot be built (the prism then shows alone).
    std::function<std::shared_ptr<BlocksPipeline>(std::shared_ptr<GLDevice>)> makeBlocks;
    // This session's renderer (nothing while unknown); unless given, the record found with backdropRenderer().
    std::function<std::optional<GLRendererKind>()> renderer;
    // How long a hidden backdrop keeps its GL context, so that a quick hide and show (a page switched
    // back) does not make it again.
    std::chrono::milliseconds keepContextWhenHidden{3000};
    // The still frame is drawn again once resizes have paused this long (a window dragged larger).
    std::chrono::milliseconds stillAfterResize{100};
    // Draws a still frame; called on the still frames' worker, never on the GUI thread. renderStillBackdrop
    // unless given.
    std::function<QImage(QSize size, double pixelsPerPoint, const std::vector<QColor>& colors, PrismStyle style,
                         const std::optional<StillBlocks>& blocks)>
        drawStill;
};

class VisualizationViewController : public QWidget {
    Q_OBJECT
public:
    using Options = VisualizationViewOptions;

    explicit VisualizationViewController(QWidget* parent = nullptr, Options options = {});
    ~VisualizationViewController() override;

    std::optional<Visualization> visualization() const { return visualization_; }
    // Every assignment applies the look again, with a fresh order of the accent colours.
    void setVisualization(std::optional<Visualization> v);

    // The drawing surface, made (with its GL device where the backdrop animates) on first need: when the backdrop
    // is shown or asked for, so pages built at start-up cost nothing until they are seen. A backdrop hidden for
    // longer than `keepContextWhenHidden` lets the surface go with its GL context.
    GLVisualView* metalView();
    GLVisualView* loadedMetalView() const { return view_; }
    // Whether the surface shows a still frame (no device) rather than animated layers.
    bool showsStillFrame() const { return view_ && !view_->device(); }
    // Whether a still frame is being drawn for the present size and look.
    bool isDrawingStill() const { return drawingStill_; }
    // Decides again with the renderer now known: a surface of the other kind is replaced.
    void rendererChanged();

    const std::vector<QColor>& colors() const { return colors_; }
    double noiseOpacity() const { return noiseOpacity_; }
    double viewOpacity() const { return viewOpacity_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateVisualization();
    std::optional<GLRendererKind> currentRenderer();
    void renderStill();
    void releaseContext();
    void setupPrism(const std::vector<QColor>& colors);
    void setupBlocks(const std::vector<QColor>& colors, PrismStyle prismStyle, const std::array<float, 3>& blocksColor,
                     const BlendFactors& blend, float alpha);

    Options options_;
    GLVisualView* view_ = nullptr;
    std::optional<Visualization> visualization_;
    std::vector<QColor> colors_;
    double noiseOpacity_ = 1;
    double viewOpacity_ = 1;
    QTimer* stillTimer_ = nullptr;   // restarted by each resize
    QTimer* releaseTimer_ = nullptr; // started by a hide, stopped by a show
    QPointer<AppearanceManager> watchedRenderer_;
    // The still frames of the present look by target size (a window dragged back to a size it had).
    std::vector<std::pair<QSize, QImage>> keptStills_;
    // The latest still frame asked for; the worker skips a request that a later one replaced.
    std::shared_ptr<std::atomic<quint64>> stillWanted_;
    bool drawingStill_ = false;
};


} // namespace mavrel::visuals
