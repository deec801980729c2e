#pragma once
// Painting helpers the views share: vibrancy (a blended copy under a plain copy), the luminance inverse mask,
// symbols of the open icon set drawn as masks, colour adjustments, and escaped tooltips.
#include "mavrel/support/Appearance.h"
#include "mavrel/support/PlainText.h"
#include "mavrel/viewkit/Environment.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>

namespace mavrel::viewkit {

// The appearance that adaptive colours resolve against under an environment.
AppearanceName appearance(const RenderEnv& env);
inline QColor resolved(const DynamicColor& c, const RenderEnv& env) { return c.resolved(appearance(env)); }

// Posted in-process to turn the vibrant views' vibrancy on or off; its "enableVibrancy" value says which.
inline constexpr char toggleVibrancyNotification[] = "org.tolvane.notification.togglevibrancy";

// The two copies a vibrant view draws: the blended one, then the plain one over it. With reduced transparency
// or increased contrast only the plain copy shows, normally blended and opaque.
struct VibrancyLayers {
    QPainter::CompositionMode backMode = QPainter::CompositionMode_Overlay;
    double backOpacity = 1;
    double frontOpacity = 0;
    bool operator==(const VibrancyLayers&) const = default;
};
VibrancyLayers vibrancyLayers(const RenderEnv& env, double level, QPainter::CompositionMode mode = QPainter::CompositionMode_Overlay,
                              double blendOpacity = 1);
// Draws `content` as the two layers say (content draws in the painter's current coordinates).
void paintVibrant(QPainter& p, const VibrancyLayers& layers, const std::function<void(QPainter&)>& content);

// `content` with its alpha reduced where `mask` draws: a mask pixel of coverage a keeps 1 − a of the content.
QImage inverseMasked(const QImage& content, const QImage& mask);

// A colour with brightness added to each component and contrast applied about the middle grey, as the overlay
// backgrounds adjust theirs.
QColor adjusted(const QColor& c, double brightness, double contrast);

// --- Symbols: named glyphs of the open icon set, vendored as SVG.

enum class SymbolWeight { light, regular, medium, semibold };
bool hasSymbol(const QString& name);
// The side of the square a symbol takes beside text of that size.
double symbolSide(double pointSize);
// The glyph's coverage at `box`'s size and the painter's device scale; an unknown name gives a transparent image.
QImage symbolMask(const QString& name, QSizeF size, SymbolWeight weight, double devicePixelRatio);
// Paints the brush where the glyph covers, centred in `box`, the glyph `side` points square.
void paintSymbol(QPainter& p, const QRectF& box, double side, const QString& name, const QBrush& brush, SymbolWeight weight);
SymbolWeight symbolWeight(QFont::Weight weight);

// Rich tooltips show outside text literally (one definition, in the support layer).
using mavrel::plainToolTip;

// The system font at a size (in points of the design, one logical pixel each) and weight.
QFont systemFont(double pointSize, QFont::Weight weight);

} // namespace mavrel::viewkit
