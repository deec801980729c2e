/*
 * Works out which light or dark appearance is in force and derives the application's colours from
 * it. An override, when set, wins over the application palette. Fixed colours are returned
 * directly, while appearance-dependent ones are wrapped in a DynamicColor whose provider computes
 * the colour from the appearance name it is handed. Hue, saturation and brightness shifts take one
 * path: sRGB components, linear light, Display P3, HSB, and back again. The override is the only
 * state here guarded by a mutex; the random palette is shared without one.
 */
#include "mavrel/support/Appearance.h"

#include "mavrel/support/AppearanceManager.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <random>

namespace mavrel {

AppearanceName inverted(AppearanceName name)
{
    switch (name) {
    case AppearanceName::aqua: return AppearanceName::darkAqua;
    case AppearanceName::darkAqua: return AppearanceName::aqua;
    case AppearanceName::vibrantLight: return AppearanceName::vibrantDark;
    case AppearanceName::vibrantDark: return AppearanceName::vibrantLight;
    case AppearanceName::accessibilityHighContrastAqua: return AppearanceName::accessibilityHighContrastDarkAqua;
    case AppearanceName::accessibilityHighContrastVibrantLight: return AppearanceName::accessibilityHighContrastVibrantDark;
    default: return AppearanceName::darkAqua;
    }
}

namespace {
// Guards appearanceOverride, which is both written and read under this lock.
std::mutex overrideMutex;
std::optional<AppearanceName> appearanceOverride;
} // namespace

// Passing nullopt removes the override, so that currentAppearance() follows the palette again. The
// value is only stored: nothing is announced or redrawn from here.
void setCurrentAppearanceOverride(std::optional<AppearanceName> name)
{
    std::lock_guard lock(overrideMutex);
    appearanceOverride = name;
}

AppearanceName currentAppearance()
{
    {
        // The inner scope releases the lock before the palette is asked, so no other code runs
        // while the mutex is held.
        std::lock_guard lock(overrideMutex);
        if (appearanceOverride)
            return *appearanceOverride;
    }
    // The application palette is the one appearance every window draws with; the theme sets it from the user's
    // choice or the desktop's.
    return AppearanceManager::paletteIsDark() ? AppearanceName::darkAqua : AppearanceName::aqua;
}

// True for darkAqua alone. An override such as vibrantDark gives false here, although looksDark()
// below counts that name as dark.
bool isDarkMode()
{
    return currentAppearance() == AppearanceName::darkAqua;
}

DynamicColor DynamicColor::invertedColor() const
{
    // The provider is copied into the closure, so the new colour does not depend on this object's
    // lifetime. The appearance name is swapped at each evaluation, not once now.
    auto p = provider_;
    return DynamicColor([p](AppearanceName a) { return p(mavrel::inverted(a)); });
}

namespace colors {

namespace {
// sRGB and Display P3 share the D65 white point and the sRGB transfer curve; only the primaries differ. The
// conversion is done in double precision and extended past 0…1 (Qt's colour transforms clip an extended input),
// so a P3 colour outside the sRGB gamut survives the round trip.
struct Rgb {
    double r, g, b;
};
// Undoes the sRGB transfer curve: 0.5 becomes about 0.214. The curve is applied to the magnitude
// and the sign put back, because pow of a negative base with a fractional exponent would be NaN.
double decode(double v)
{
    const double a = std::abs(v);
    const double lin = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(lin, v);
}
double encode(double v)
{
    const double a = std::abs(v);
    const double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055;
    return std::copysign(e, v);
}
// The matrices hold only for linear light, hence decode before and encode after. Each matrix row
// sums to 1, so white and greys come through unchanged in both directions.
Rgb mapLinear(const Rgb& c, const double m[3][3])
{
    const Rgb l{decode(c.r), decode(c.g), decode(c.b)};
    return {encode(m[0][0] * l.r + m[0][1] * l.g + m[0][2] * l.b), encode(m[1][0] * l.r + m[1][1] * l.g + m[1][2] * l.b),
            encode(m[2][0] * l.r + m[2][1] * l.g + m[2][2] * l.b)};
}
constexpr double srgbToP3Matrix[3][3] = {{0.8224621209, 0.1775378791, 0.0},
                                         {0.0331941989, 0.9668058011, 0.0},
                                         {0.0170826307, 0.0723974407, 0.9105199286}};
constexpr double p3ToSrgbMatrix[3][3] = {{1.2249401763, -0.2249401763, 0.0},
                                         {-0.0420569547, 1.0420569547, 0.0},
                                         {-0.0196375546, -0.0786360456, 1.0982736002}};

Rgb componentsOf(const QColor& c)
{
    // Extended colours are read as they are, keeping components outside 0…1. Other specs, such as
    // HSV or CMYK, are converted to RGB first.
    if (c.spec() == QColor::ExtendedRgb)
        return {c.redF(), c.greenF(), c.blueF()};
    const QColor rgb = c.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF()};
}

QColor colorFromSrgb(const Rgb& c, double alpha)
{
    // The tolerance keeps rounding noise from the matrices, such as 1.0000001, from turning an
    // ordinary colour into an extended one. Full P3 red comes out near (1.093, -0.227, -0.150) and
    // takes the extended path below.
    const bool inRange = c.r >= -1e-6 && c.r <= 1 + 1e-6 && c.g >= -1e-6 && c.g <= 1 + 1e-6 && c.b >= -1e-6 && c.b <= 1 + 1e-6;
    auto in01 = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    if (inRange)
        return QColor::fromRgbF(in01(c.r), in01(c.g), in01(c.b), static_cast<float>(alpha));
    QColor out = QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)).toExtendedRgb();
    out.setRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(alpha));
    return out;
}

struct Hsb {
    double h, s, b;
};
// Hue is a fraction of a turn in 0…1, and greys get hue 0. Components are clipped first, so
// anything outside the gamut of the given space is lost here.
Hsb hsbOf(const Rgb& c)
{
    const double r = std::clamp(c.r, 0.0, 1.0), g = std::clamp(c.g, 0.0, 1.0), b = std::clamp(c.b, 0.0, 1.0);
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double h = 0;
    if (d > 0) {
        if (mx == r)
            h = std::fmod((g - b) / d, 6.0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        // fmod keeps the sign, so reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 /
        // 6 = -0.083, which becomes 0.917.
        if (h < 0)
            h += 1;
        // A hue just below 1 is 16-bit storage noise around red; left there it would mirror instead of shift.
        if (h > 1 - 1e-4)
            h = 0;
    }
    return {h, mx > 0 ? d / mx : 0, mx};
}
Rgb rgbOf(const Hsb& c)
{
    // Hue 1 is the same red as hue 0. Otherwise the whole part of h picks one of six sectors and f
    // is the position inside it: hue 0.5 at full saturation and brightness gives sector 3 with f =
    // 0, which is cyan (0, 1, 1).
    const double h = c.h >= 1 ? 0 : c.h * 6, s = c.s, v = c.b;
    const int i = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}
// NaN and both infinities become 0, so positive infinity does not end at 1.
double clamp01(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}
} // namespace

// Shifts are added in Display P3 HSB, with hue counted in turns (0.15 is 54 degrees). An invalid
// colour gives black, and alpha is kept. A hue shift that is not finite counts as none, whereas
// such a saturation or brightness shift makes that component 0.
QColor adjust(const QColor& color, double hueBy, double saturationBy, double brightnessBy)
{
    if (!color.isValid())
        return QColor(Qt::black);
    const Hsb p3 = hsbOf(mapLinear(componentsOf(color), srgbToP3Matrix));
    double hue = p3.h + (std::isfinite(hueBy) ? hueBy : 0);
    const double t = std::trunc(hue);
    if (hue > 1)
        hue = 1 - (hue - t);
    else if (hue < 0)
        hue = (hue - t) + 1;
    // Saturation and brightness end in 0…1, the range an HSB colour can hold.
    const Hsb shifted{clamp01(hue), clamp01(p3.s + saturationBy), clamp01(p3.b + brightnessBy)};
    return colorFromSrgb(mapLinear(rgbOf(shifted), p3ToSrgbMatrix), color.alphaF());
}

std::array<double, 3> displayP3Components(const QColor& color)
{
    const Rgb p3 = mapLinear(componentsOf(color), srgbToP3Matrix);
    return {p3.r, p3.g, p3.b};
}

QColor fromDisplayP3(double r, double g, double b, double alpha)
{
    return colorFromSrgb(mapLinear({r, g, b}, p3ToSrgbMatrix), alpha);
}

std::vector<QColor> generateAdjecentColors(const QColor& color, int amount)
{
    std::vector<QColor> out;
    if (amount <= 0)
        return out;
    if (!color.isValid())
        return std::vector<QColor>(static_cast<size_t>(amount), color);
    // The offsets are centred on the given hue, with the extra one below it for even amounts: 5
    // runs from -2 to 2, 4 from -2 to 1. The brightness shift of 1 puts every result at full
    // brightness, the middle one included.
    const int half = static_cast<int>(std::floor(static_cast<float>(amount) / 2.0f));
    for (int i = -half; i <= amount - half - 1; ++i)
        out.push_back(adjust(color, i * 0.15, 0, 1));
    return out;
}

QColor rgbGray(double gray, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(gray), static_cast<float>(gray), static_cast<float>(gray), static_cast<float>(alpha));
}

// Returns the shared list itself, so a caller's changes to it affect later random() picks.
std::vector<QColor>& randomColors()
{
    static std::vector<QColor> palette{
        QColor(255, 255, 0), QColor(255, 128, 0), QColor(0, 0, 255), QColor(153, 102, 51), QColor(0, 0, 0),
        QColor(0, 255, 0), QColor(0, 255, 255), QColor(128, 0, 128), QColor(48, 176, 199), QColor(255, 45, 85),
        QColor(255, 204, 0), QColor(88, 86, 214), QColor(170, 170, 170)};
    return palette;
}

QColor random()
{
    auto& palette = randomColors();
    // Must come before the distribution: its upper bound is inclusive, and size() - 1 would wrap
    // around on an empty list.
    if (palette.empty())
        return QColor(Qt::black);
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, palette.size() - 1);
    return palette[pick(rng)];
}

std::optional<QColor> averageColor(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return std::nullopt;
    // Fixes the byte order to red, green, blue, alpha with colour not premultiplied. Each channel
    // is averaged on its own, so a fully transparent pixel's colour weighs as much as an opaque
    // one's.
    const QImage img = image.convertToFormat(QImage::Format_RGBA8888);
    double sum[4] = {0, 0, 0, 0};
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            for (int c = 0; c < 4; ++c)
                sum[c] += line[x * 4 + c];
    }
    const double n = static_cast<double>(img.width()) * img.height();
    auto byte = [&](int c) { return static_cast<int>(std::lround(sum[c] / n)); };
    return QColor(byte(0), byte(1), byte(2), byte(3));
}

QColor blended(const QColor& a, const QColor& b, double fraction)
{
    // A fraction that is not finite becomes 0 and so gives the first colour. Alpha is mixed like
    // the other channels.
    const double f = clamp01(fraction);
    const QColor x = a.toRgb(), y = b.toRgb();
    return QColor::fromRgbF(static_cast<float>(x.redF() + (y.redF() - x.redF()) * f), static_cast<float>(x.greenF() + (y.greenF() - x.greenF()) * f),
                            static_cast<float>(x.blueF() + (y.blueF() - x.blueF()) * f), static_cast<float>(x.alphaF() + (y.alphaF() - x.alphaF()) * f));
}

namespace {
bool isDarkName(AppearanceName a)
{
    return a == AppearanceName::darkAqua;
}
bool looksDark(AppearanceName a)
{
    return a == AppearanceName::darkAqua || a == AppearanceName::vibrantDark || a == AppearanceName::accessibilityHighContrastDarkAqua
        || a == AppearanceName::accessibilityHighContrastVibrantDark;
}
} // namespace

QColor labelColor(AppearanceName a)
{
    return looksDark(a) ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor secondaryLabelColor(AppearanceName a)
{
    // Strong enough that small light text (section headers) keeps 3:1 on the panels' tinted fills once
    // antialiased: half-black measured under that on the light material.
    return looksDark(a) ? QColor(255, 255, 255, 150) : QColor(0, 0, 0, 165);
}

QColor controlAccentColor()
{
    // The cast also fails when there is no application object or only a console one, where no
    // palette can be asked; the fixed blue is used then.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Highlight);
    return QColor(10, 132, 255);
}

QColor systemRed()
{
    return QColor(255, 59, 48);
}

QColor disabledControlTextColor(AppearanceName a)
{
    return looksDark(a) ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 64);
}

DynamicColor statusAccentColor()
{
    return DynamicColor([](AppearanceName a) {
        return blended(labelColor(a), a == AppearanceName::vibrantDark ? QColor(Qt::white) : QColor(Qt::black), 0.5);
    });
}

DynamicColor accentColorLighter()
{
    // The accent is read when the provider runs, so a palette change is picked up at the next
    // evaluation. Brightness stops at 1, so an accent already at full brightness gets no lighter.
    return DynamicColor([](AppearanceName a) { return adjust(controlAccentColor(), 0, 0, isDarkName(a) ? 0.6 : 0.1); });
}

DynamicColor redColorLighter()
{
    return DynamicColor([](AppearanceName a) { return adjust(systemRed(), 0, 0, isDarkName(a) ? 0.6 : 0.1); });
}

DynamicColor accentColorDarker()
{
    return DynamicColor([](AppearanceName) { return adjust(controlAccentColor(), 0, 0.2, -0.025); });
}

DynamicColor semiDisabledColor()
{
    return DynamicColor([](AppearanceName a) {
        QColor c = disabledControlTextColor(a);
        // Replaces the text colour's own alpha of 64 / 255, rather than scaling it.
        c.setAlphaF(0.08f);
        return c;
    });
}

DynamicColor semiSecondary()
{
    return DynamicColor([](AppearanceName a) { return blended(labelColor(a), secondaryLabelColor(a), 0.5); });
}

QColor barBackgroundColor()
{
    const bool dark = looksDark(currentAppearance());
    const QColor unemphasized = dark ? QColor(70, 70, 70) : QColor(220, 220, 220);
    QColor c = blended(unemphasized, controlAccentColor(), 0.05);
    // Set after blending, so the accent's alpha has no effect on the result. With the fallback
    // accent, the dark colour is about (67, 73, 79).
    c.setAlphaF(0.8f);
    return c;
}

QColor alternatingContentBackgroundColor(int index, AppearanceName name)
{
    // Rows alternate between the plain background and a faint tint.
    const bool dark = looksDark(name);
    if (index % 2 == 0)
        return dark ? QColor(30, 30, 30) : QColor(Qt::white);
    // The dark tint is white at about 5% alpha, so it relies on what is painted beneath; the other
    // three row colours are opaque.
    return dark ? QColor(255, 255, 255, 13) : QColor(244, 245, 245);
}

QColor secondaryShimmerColor()
{
    const bool dark = isDarkMode();
    const QColor alternate = alternatingContentBackgroundColor(1, currentAppearance());
    // In dark mode the fraction is 0, which leaves the alternate row colour as it is; in light
    // mode it moves 30% towards the bar colour, alpha included.
    return blended(alternate, barBackgroundColor(), dark ? 0.0 : 0.3);
}

DynamicColor panelBarBackground()
{
    return DynamicColor([](AppearanceName a) {
        QColor c = isDarkName(a) ? QColor(Qt::white) : QColor(85, 85, 85);
        c.setAlphaF(isDarkName(a) ? 0.08f : 0.11f);
        return c;
    });
}

DynamicColor panelBarBorder()
{
    return DynamicColor([](AppearanceName a) {
        QColor c = isDarkName(a) ? QColor(Qt::white) : QColor(85, 85, 85);
        c.setAlphaF(0.15f);
        return c;
    });
}

} // namespace colors
} // namespace mavrel
