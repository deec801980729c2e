/*
 * Hands a described material to a surface widget that paints it, inside a host that keeps the
 * surface at its own size. Calling setView again restyles the same surface instead of making a new
 * one.
 */
#include "mavrel/shell/MaterialView.h"

#include "mavrel/monitor/panels/PanelViews.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mavrel::shell {

void MaterialView::update(MaterialSurface& surface) const
{
    surface.setEffect(effect);
    surface.setState(state);
    surface.setContentView(isContentView);
    surface.setBlendingMode(blendingMode);
    surface.setBlendGroup(blendGroup);
    surface.setCornerRadius(cornerRadius);
    surface.setCornerMask(cornerMask);
}

MaterialSurfaceWidget::MaterialSurfaceWidget(QWidget* parent) : QWidget(parent)
{
    // The surface is decoration, so clicks pass through it to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MaterialSurfaceWidget::setEffect(const MaterialEffect& effect)
{
    effect_ = effect;
    update();
}

void MaterialSurfaceWidget::setCornerRadius(double radius)
{
    // A NaN or infinite radius becomes 0, and so does a negative one: -4 gives 0, 12 stays 12.
    cornerRadius_ = std::isfinite(radius) ? std::max(0.0, radius) : 0.0;
    update();
}

void MaterialSurfaceWidget::setCornerMask(unsigned mask)
{
    // Stray bits are dropped here because paintEvent compares the mask with allCorners for
    // equality.
    cornerMask_ = mask & kit::allCorners;
    update();
}

void MaterialSurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (cornerMask_ == kit::allCorners) {
        paintMaterial(p, r, cornerRadius_, effect_);
        return;
    }
    // Some corners square: clip to the masked outline and draw the material square inside it.
    p.setClipPath(kit::roundedRectPath(r, cornerRadius_, cornerMask_));
    // The radius is 0 since the clip already shapes the outline; passing cornerRadius_ would round
    // the square corners too.
    paintMaterial(p, r, 0, effect_);
}

MaterialViewHost::MaterialViewHost(const MaterialView& view, QWidget* parent) : QWidget(parent), surface_(new MaterialSurfaceWidget(this))
{
    // Decoration only: nothing for assistive technology to announce.
    setFocusPolicy(Qt::NoFocus);
    surface_->setFocusPolicy(Qt::NoFocus);
    setView(view);
}

void MaterialViewHost::setView(const MaterialView& view)
{
    view.update(*surface_);
}

void MaterialViewHost::resizeEvent(QResizeEvent*)
{
    surface_->setGeometry(rect());
}

} // namespace mavrel::shell
