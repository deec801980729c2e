/*
 * Computes with QColor values: luminance and contrast, saturation and brightness limits, linear
 * components, and label colours for an appearance. contrastRatio builds on composited and
 * relativeLuminance, so translucent colours are flattened before they are compared. The two
 * desaturating functions read their input through hsba and return opaque colours.
 */
#include "mavrel/kit/Color.h"

#include <algorithm>
#include <cmath>

namespace mavrel::kit::color {

namespace {
double clamp01(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}
double toLinear(double c)
{
    // The sRGB decoding curve: a straight line near black, a power curve above it.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor c = color.toRgb();
    return 0.2126 * toLinear(c.redF()) + 0.7152 * toLinear(c.greenF()) + 0.0722 * toLinear(c.blueF());
}

QColor composited(const QColor& color, const QColor& background)
{
    const QColor c = color.toRgb(), b = background.toRgb();
    const double a = clamp01(c.alphaF());
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(float(mix(c.redF(), b.redF())), float(mix(c.greenF(), b.greenF())), float(mix(c.blueF(), b.blueF())));
}

double contrastRatio(const QColor& text, const QColor& background)
{
    // Luminance ignores alpha, so the background is flattened onto black first and the text is
    // then flattened onto that result.
    const QColor opaqueBackground = composited(background, Qt::black);
    const double l1 = relativeLuminance(composited(text, opaqueBackground));
    const double l2 = relativeLuminance(opaqueBackground);
    // The lighter colour goes on top, so swapping two opaque colours changes nothing. Black on
    // white gives 1.05 / 0.05 = 21.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

Hsba hsba(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QColor c = color.toHsv();
    // Achromatic colours have no hue in Qt (-1): read as 0.
    return {std::max(0.0, double(c.hsvHueF())), c.hsvSaturationF(), c.valueF(), c.alphaF()};
}

std::optional<std::array<float, 4>> rgbaLinear(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor c = color.toRgb();
    // Alpha is passed through as it is, and the colour components are not multiplied by it.
    return std::array<float, 4>{float(toLinear(c.redF())), float(toLinear(c.greenF())), float(toLinear(c.blueF())), float(c.alphaF())};
}

QColor darkerDesaturated(const QColor& color, double saturation, double brightness)
{
    const Hsba h = hsba(color);
    // Both arguments are upper limits: with 0.5 and 0.4, a colour of saturation 0.8 and brightness
    // 0.3 becomes 0.5 and 0.3.
    return QColor::fromHsvF(float(clamp01(h.hue)), float(clamp01(std::min(saturation, h.saturation))),
                            float(clamp01(std::min(brightness, h.brightness))), 1.0f);
}

QColor brighterDesaturated(const QColor& color, double saturation, double brightness)
{
    const Hsba h = hsba(color);
    // Here saturation is still an upper limit, but brightness is a lower one.
    return QColor::fromHsvF(float(clamp01(h.hue)), float(clamp01(std::min(saturation, h.saturation))),
                            float(clamp01(std::max(brightness, h.brightness))), 1.0f);
}

QColor tertiaryLabelColor(AppearanceName name)
{
    QColor c = colors::labelColor(name);
    c.setAlphaF(0.26f);
    return c;
}

DynamicColor semiTertiary()
{
    return DynamicColor([](AppearanceName a) { return colors::blended(colors::secondaryLabelColor(a), tertiaryLabelColor(a), 0.5); });
}

} // namespace mavrel::kit::color
