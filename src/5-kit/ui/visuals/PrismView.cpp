/*
 * A mouse-transparent widget fills itself with one GL surface and, when a device could be made,
 * runs a single prism pipeline on it. Colours and pausing go to the pipeline, while backdrop
 * colour, opacity and grain go to the surface. Without a device the colours are just stored and
 * start and stop do nothing, but the surface still gets its appearance.
 */
#include "mavrel/visuals/PrismView.h"

#include "mavrel/support/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

namespace mavrel::visuals {

PrismView::PrismView(QWidget* parent, std::function<std::shared_ptr<GLDevice>()> makeDevice) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto device = makeDevice ? makeDevice() : GLDevice::createDefault();
    view_ = new GLVisualView(device, this);
    view_->setRenderScale(backdropRenderScale);
    if (device) {
        prism_ = std::make_shared<PrismPipeline>(device, prismViewParameters);
        view_->setup({prism_});
    }
    // Has to come after the surface is made, as updateAppearance uses view_ unchecked.
    updateAppearance();
}

PrismView::~PrismView() = default;

PrismView::Appearance PrismView::appearanceFor(bool dark)
{
    return dark ? Appearance{0.35, 0.03} : Appearance{0.9, 0.01};
}

void PrismView::setColors(std::vector<QColor> colors)
{
    colors_ = std::move(colors);
    if (prism_)
        prism_->setColors(colors_);
}

void PrismView::start()
{
    if (prism_)
        prism_->setPaused(false);
}

void PrismView::stop()
{
    if (prism_)
        prism_->setPaused(true);
}

void PrismView::updateAppearance()
{
    QColor background = QApplication::palette().color(QPalette::Base);
    background.setAlphaF(0.99f);
    view_->setBackdrop(background);
    const Appearance a = appearanceFor(isDarkMode());
    view_->setViewOpacity(a.viewOpacity);
    view_->setGrain(backdropGrainTile(), a.noiseOpacity);
}

void PrismView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the surface, so it is stretched over the widget by hand at each resize.
    view_->setGeometry(rect());
}

// The appearance is read again when the palette changes, as the layout pass would pick it up.
void PrismView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateAppearance();
}

} // namespace mavrel::visuals
