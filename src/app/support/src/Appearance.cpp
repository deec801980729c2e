#include "mavrel/support/Appearance.h"

#include "mavrel/support/AppearanceManager.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QGuiApplication>
#include <QPalette>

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
std::mutex overrideMutex;
std::optional<AppearanceName> appearanceOverride;
} // namespace

void setCurrentAppearanceOverride(std::optional<AppearanceName> name)
{
    std::lock_guard lock(overrideMutex);
    appearanceOverride = name;
}

AppearanceName currentAppearance()
{
    {
        std::lock_guard lock(overrideMutex);
        if (appearanceOverride)
            return *appearanceOverride;
    }
    if (auto style = AppearanceManager::shared().style())
        return *style == AppearanceManager::Style::dark ? AppearanceName::darkAqua : AppearanceName::aqua;
    return AppearanceManager::paletteIsDark() ? AppearanceName::darkAqua : AppearanceName::aqua;
}

bool isDarkMode()
{
    return currentAppearance() == AppearanceName::darkAqua;
}

DynamicColor DynamicColor::invertedColor() const
{
    auto p = provider_;
    return DynamicColor([p](AppearanceName a) { return p(mavrel::inverted(a)); });
}

namespace colors {

namespace {
QColor toP3(const QColor& c)
{
    static const QColorTransform t = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(QColorSpace(QColorSpace::DisplayP3));
    return t.map(c.toRgb());
}
QColor fromP3(const QColor& c)
{
    static const QColorTransform t = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    return t.map(c);
}
double clamp01(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}
} // namespace

QColor adjust(const QColor& color, double hueBy, double saturationBy, double brightnessBy)
{
    if (!color.isValid())
        return QColor(Qt::black);
    const QColor p3 = toP3(color);
    float h = 0, s = 0, b = 0, a = 0;
    p3.getHsvF(&h, &s, &b, &a);
    double hue = (h < 0 ? 0.0 : h) + hueBy; // achromatic colours report hue -1
    const double t = std::trunc(hue);
    if (hue > 1)
        hue = 1 - (hue - t);
    else if (hue < 0)
        hue = (hue - t) + 1;
    const QColor shiftedP3 = QColor::fromHsvF(static_cast<float>(clamp01(hue)), static_cast<float>(clamp01(s + saturationBy)),
                                               static_cast<float>(clamp01(b + brightnessBy)), a);
    return fromP3(shiftedP3);
}

std::vector<QColor> generateAdjecentColors(const QColor& color, int amount)
{
    std::vector<QColor> out;
    if (amount <= 0)
        return out;
    if (!color.isValid())
        return std::vector<QColor>(static_cast<size_t>(amount), color);
    const int half = static_cast<int>(std::floor(static_cast<float>(amount) / 2.0f));
    for (int i = -half; i <= amount - half - 1; ++i)
        out.push_back(adjust(color, i * 0.15, 0, 1));
    return out;
}

QColor rgbGray(double gray, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(gray), static_cast<float>(gray), static_cast<float>(gray), static_cast<float>(alpha));
}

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
    return looksDark(a) ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor controlAccentColor()
{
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
    c.setAlphaF(0.8f);
    return c;
}

QColor secondaryShimmerColor()
{
    const bool dark = isDarkMode();
    const QColor alternate = dark ? QColor(255, 255, 255, 13) : QColor(244, 245, 245);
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
