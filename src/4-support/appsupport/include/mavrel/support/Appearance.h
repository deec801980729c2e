#pragma once
// Appearances and colours that follow them.
#include <QColor>
#include <QImage>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace mavrel {

enum class AppearanceName {
    aqua,
    darkAqua,
    vibrantLight,
    vibrantDark,
    accessibilityHighContrastAqua,
    accessibilityHighContrastDarkAqua,
    accessibilityHighContrastVibrantLight,
    accessibilityHighContrastVibrantDark,
};

// The opposite appearance; names outside the pairing table give darkAqua.
AppearanceName inverted(AppearanceName name);

// The appearance the application draws in now: dark when the application palette is a dark one.
AppearanceName currentAppearance();
// Forces the current appearance (tests, previews); nothing restores the automatic one.
void setCurrentAppearanceOverride(std::optional<AppearanceName> name);
// True when the current appearance is exactly darkAqua.
bool isDarkMode();

// A colour resolved by a provider for the appearance in force when it is drawn.
class DynamicColor {
public:
    using Provider = std::function<QColor(AppearanceName)>;
    DynamicColor() : provider_([](AppearanceName) { return QColor(Qt::black); }) {}
    explicit DynamicColor(Provider p) : provider_(std::move(p)) {}
    static DynamicColor fixed(QColor c)
    {
        return DynamicColor([c](AppearanceName) { return c; });
    }
    QColor resolved(AppearanceName name) const { return provider_(name); }
    QColor current() const { return provider_(currentAppearance()); }
    // Under appearance A shows what this colour is under the inverted appearance of A.
    DynamicColor invertedColor() const;

private:
    Provider provider_;
};

namespace colors {
// Hue/saturation/brightness shift in Display P3; the hue mirrors above 1 and wraps below 0. Saturation and
// brightness end clamped to 0…1. The result is the P3 colour expressed in (extended when outside the sRGB gamut) sRGB.
QColor adjust(const QColor& color, double hueBy, double saturationBy, double brightnessBy);
// `amount` colours with hue offsets of 0.15 around the receiver (the unshifted hue at index amount / 2), each with
// brightness raised by 1 (and so clamped to full brightness).
std::vector<QColor> generateAdjecentColors(const QColor& color, int amount);
QColor rgbGray(double gray, double alpha);
// Display P3 components of a colour (sRGB or extended sRGB), and the colour of given P3 components.
std::array<double, 3> displayP3Components(const QColor& color);
QColor fromDisplayP3(double r, double g, double b, double alpha = 1.0);
// A process-wide palette to pick random colours from (main thread only).
std::vector<QColor>& randomColors();
QColor random();
// Mean of every pixel's components, each a whole number of 255ths; nothing for an empty image.
std::optional<QColor> averageColor(const QImage& image);
// Linear blend of a toward b by fraction (0 gives a).
QColor blended(const QColor& a, const QColor& b, double fraction);

// The application's extra colours.
DynamicColor statusAccentColor();
DynamicColor accentColorLighter();
DynamicColor redColorLighter();
DynamicColor accentColorDarker();
DynamicColor semiDisabledColor();
DynamicColor semiSecondary();

// The row backgrounds of lists (index 0 plain, 1 tinted) under an appearance.
QColor alternatingContentBackgroundColor(int index, AppearanceName name);
QColor secondaryShimmerColor();
QColor barBackgroundColor();
DynamicColor panelBarBackground();
DynamicColor panelBarBorder();

// System colours standing in for the platform's named ones.
QColor labelColor(AppearanceName name);
QColor secondaryLabelColor(AppearanceName name);
QColor controlAccentColor();
QColor systemRed();
QColor disabledControlTextColor(AppearanceName name);
} // namespace colors

} // namespace mavrel
