/*
 * Draws a decorative background: colours derived from the palette's highlight go to a set of
 * layers, and this widget paints a faint noise tile itself. setVisualization looks up the
 * opacities and colours for the chosen style and the light or dark mode, then passes them to the
 * layers.
 */
#include "mavrel/screens/Visualization.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/support/Widgets.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <random>

namespace mavrel::screens {

// The prism style returns early, so its block and blend fields keep the defaults of the struct.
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

namespace {
// One grain for the whole process; absent when it could not be made.
const std::optional<QImage>& visualizationNoiseTile()
{
    // Made on first use; a failure is kept as well, so it is not tried again.
    static const std::optional<QImage> tile = images::noiseImage(256);
    return tile;
}
} // namespace

VisualizationView::VisualizationView(std::unique_ptr<VisualizationLayers> layers, QWidget* parent)
    : QWidget(parent), layers_(std::move(layers))
{
    // Lets clicks reach whatever lies beneath this view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (layers_ && layers_->widget())
        layers_->widget()->setParent(this);
}

VisualizationView::~VisualizationView() = default;

void VisualizationView::setVisualization(std::optional<Visualization> v)
{
    visualization_ = v;
    if (!v) {
        colors_.clear();
        update();
        return;
    }
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    colors_ = colors::generateAdjecentColors(accent, 5);
    // Shuffled on each call, so the same accent can give a different arrangement.
    std::shuffle(colors_.begin(), colors_.end(), std::random_device{});
    const VisualizationLook look = visualizationLook(*v, isDarkMode());
    noiseOpacity_ = look.noiseOpacity;
    if (layers_) {
        if (QWidget* w = layers_->widget()) {
            // Sized and shown before apply(), so the layers are configured at their current
            // geometry.
            w->setGeometry(rect());
            w->show();
        }
        layers_->apply(*v, colors_, look);
    }
    update();
}

void VisualizationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layers' widget is in no layout, so it has to follow the size by hand.
    if (layers_ && layers_->widget())
        layers_->widget()->setGeometry(rect());
}

void VisualizationView::paintEvent(QPaintEvent*)
{
    const auto& tile = visualizationNoiseTile();
    if (!tile)
        return;
    QPainter p(this);
    p.setOpacity(noiseOpacity_);
    p.drawTiledPixmap(rect(), QPixmap::fromImage(*tile));
}

} // namespace mavrel::screens
