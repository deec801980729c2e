/*
 * Turns a panel's chosen theme, mode, shape and title alignment into colours, measures and JSON.
 * resolveMaterial() combines the appearance with the surroundings into one of twelve materials,
 * and foregroundEffect() and backgroundEffect() look up the paint values for it. The theme also
 * selects paddings, spacing and widths, while the shape selects corner radii. The small namespaces
 * supply the strings under which the enums are stored, and PanelStyle and StatusStyle use them or
 * plain flags to encode and decode themselves.
 */
#include "mavrel/monitor/panels/PanelStyle.h"

#include "Coding.h"

#include <cmath>

namespace mavrel {

using tolvane::Json;
using namespace panels;

// The mavrel:: qualifier is needed, since the member's own name hides the free function inside
// this body.
ColorScheme PanelAppearance::resolvedColorScheme(ColorScheme environment) const { return mavrel::resolvedColorScheme(mode, environment); }

namespace panelTheme {
const std::array<PanelAppearance::Theme, 2>& allCases()
{
    static const std::array<PanelAppearance::Theme, 2> all{PanelAppearance::Theme::macOS, PanelAppearance::Theme::minimal};
    return all;
}
QString rawValue(PanelAppearance::Theme t) { return t == PanelAppearance::Theme::macOS ? QStringLiteral("macOS") : QStringLiteral("minimal"); }
std::optional<PanelAppearance::Theme> fromRawValue(const QString& raw)
{
    // Matches against rawValue() of the listed cases, so a theme has to be in allCases() to be
    // readable from stored data.
    return caseWithRawValue(allCases(), rawValue, raw);
}
QString title(PanelAppearance::Theme t) { return t == PanelAppearance::Theme::macOS ? QStringLiteral("macOS") : QStringLiteral("Minimal"); }
} // namespace panelTheme

namespace panelMode {
const std::array<PanelAppearance::Mode, 3>& allCases()
{
    static const std::array<PanelAppearance::Mode, 3> all{PanelAppearance::Mode::light, PanelAppearance::Mode::dark, PanelAppearance::Mode::system};
    return all;
}
QString rawValue(PanelAppearance::Mode m)
{
    switch (m) {
    case PanelAppearance::Mode::light: return QStringLiteral("light");
    case PanelAppearance::Mode::dark: return QStringLiteral("dark");
    case PanelAppearance::Mode::system: return QStringLiteral("system");
    }
    return {};
}
std::optional<PanelAppearance::Mode> fromRawValue(const QString& raw)
{
    return caseWithRawValue(allCases(), rawValue, raw);
}
// Derives the title from the stored string, so "light" becomes "Light" and renaming a raw value
// changes the visible title too. The mode must be one of the three: the empty string returned for
// anything else has no first character to replace.
QString title(PanelAppearance::Mode m)
{
    QString r = rawValue(m);
    r[0] = r[0].toUpper();
    return r;
}
} // namespace panelMode

void to_json(Json& j, const PanelAppearance& a)
{
    // Replaces whatever j held with an empty object, so the result carries just the two keys.
    j = Json::object();
    j["theme"] = raw(panelTheme::rawValue(a.theme));
    j["mode"] = raw(panelMode::rawValue(a.mode));
}

void from_json(const Json& j, PanelAppearance& a)
{
    a.theme = decodeRaw<PanelAppearance::Theme>(j, "theme", panelTheme::fromRawValue);
    a.mode = decodeRaw<PanelAppearance::Mode>(j, "mode", panelMode::fromRawValue);
}

// ---- materials ----

namespace {
// One value for all three colour channels plus an alpha, both from 0 to 1; grey(1, 0.15) is white
// at 15 %.
QColor grey(double g, double a) { return QColor::fromRgbF(float(g), float(g), float(g), float(a)); }
QColor white(double a) { return grey(1, a); }
QColor black(double a) { return grey(0, a); }
const QColor clear = QColor(0, 0, 0, 0);
using F = MaterialEffect::TintFilter;

// Builds an effect from the values that differ between materials; the 30.0 in the middle is the
// same for all of them. Colours and widths are both passed inner first, then outer.
MaterialEffect effect(QColor bg, QColor tint, F filter, double saturation, std::optional<double> brightness, QColor rimIn, QColor rimOut,
                      double wIn, double wOut)
{
    return MaterialEffect{bg, tint, filter, saturation, brightness, 30.0, rimIn, rimOut, wIn, wOut};
}
} // namespace

namespace panelMaterial {

// The order is theme, then light or dark, then plain, increased contrast and reduced transparency.
// The enum has to follow the same order, as this array is indexed by it and resolveMaterial()
// calculates with it.
QString rawValue(PanelMaterial m)
{
    static const char* names[] = {"macOSLight", "macOSLightIncreasedContrast", "macOSLightReducedTransparency",
                                  "macOSDark", "macOSDarkIncreasedContrast", "macOSDarkReducedTransparency",
                                  "minimalLight", "minimalLightIncreasedContrast", "minimalLightReducedTransparency",
                                  "minimalDark", "minimalDarkIncreasedContrast", "minimalDarkReducedTransparency"};
    return QString::fromLatin1(names[static_cast<int>(m)]);
}

const std::array<PanelMaterial, 12>& allCases()
{
    // Casts 0 to 11 to the enum, which requires its values to run without gaps from 0. The array
    // is filled once, on the first call.
    static const std::array<PanelMaterial, 12> all = [] {
        std::array<PanelMaterial, 12> a{};
        for (int i = 0; i < 12; ++i)
            a[size_t(i)] = static_cast<PanelMaterial>(i);
        return a;
    }();
    return all;
}

// Only the six macOS materials have a foreground. The minimal ones return nothing, and
// backgroundEffect() uses most of the values here as their background.
std::optional<MaterialEffect> foregroundEffect(PanelMaterial m)
{
    using M = PanelMaterial;
    switch (m) {
    case M::macOSLight: return effect(grey(0.9646, 0.6), clear, F::darken, 2.0, -0.03, white(0.1), black(0.1), 0.5, 0.5);
    case M::macOSLightIncreasedContrast: return effect(grey(0.855, 1), grey(0.855, 1), F::none, 1.6, std::nullopt, white(0.8), black(0.8), 1, 1);
    case M::macOSLightReducedTransparency: return effect(grey(0.902, 1), grey(0.902, 1), F::none, 1.6, std::nullopt, white(0.1), clear, 0.5, 0);
    case M::macOSDark: return effect(grey(0.1269, 0.6), clear, F::none, 2.0, 0.025, grey(1, 0.15), grey(0, 0.45), 0.5, 0.5);
    case M::macOSDarkIncreasedContrast: return effect(grey(0.1372, 1), grey(0.1372, 1), F::none, 1.6, std::nullopt, grey(0.717, 1), clear, 1, 0);
    case M::macOSDarkReducedTransparency: return effect(grey(0.1725, 1), grey(0.1725, 1), F::none, 1.6, std::nullopt, grey(1, 0.15), clear, 0.5, 0.5);
    default: return std::nullopt;
    }
}

MaterialEffect backgroundEffect(PanelMaterial m)
{
    using M = PanelMaterial;
    switch (m) {
    case M::macOSLight: return effect(grey(0.8896, 0.4), grey(1, 0.12), F::darken, 1.6, -0.01, white(0.1), black(0.1), 0.5, 0.5);
    case M::macOSLightIncreasedContrast: return effect(grey(0.78, 1), grey(0.78, 1), F::none, 1.6, std::nullopt, white(0.5), black(0.5), 1, 1);
    case M::macOSLightReducedTransparency: return effect(grey(0.855, 1), grey(0.855, 1), F::none, 1.6, std::nullopt, white(0.5), black(0.5), 0.5, 0.5);
    case M::macOSDark: return effect(grey(0.1369, 0.4), grey(0.08627, 0.5), F::lighten, 1.6, 0.025, grey(1, 0.15), clear, 1, 0);
    case M::macOSDarkIncreasedContrast: return effect(grey(0.055, 1), grey(0.055, 1), F::none, 1.6, std::nullopt, grey(0.729, 1), clear, 1, 0);
    case M::macOSDarkReducedTransparency: return effect(grey(0.1215, 1), grey(0.1215, 1), F::none, 1.6, std::nullopt, grey(1, 0.25), clear, 1, 0);
    // Dereferencing without a check relies on foregroundEffect() having an entry for each macOS
    // material named in these cases; removing one there would break the matching minimal
    // background.
    case M::minimalLight: return *foregroundEffect(M::macOSLight);
    case M::minimalLightIncreasedContrast: return *foregroundEffect(M::macOSLightIncreasedContrast);
    case M::minimalLightReducedTransparency: return *foregroundEffect(M::macOSLightReducedTransparency);
    // The one minimal background with values of its own; the other five reuse a macOS foreground.
    case M::minimalDark: return effect(grey(0.1269, 0.55), grey(0.08627, 0.1), F::lighten, 1.6, 0.025, grey(1, 0.15), clear, 1, 0);
    case M::minimalDarkIncreasedContrast: return *foregroundEffect(M::macOSDarkIncreasedContrast);
    case M::minimalDarkReducedTransparency: return *foregroundEffect(M::macOSDarkReducedTransparency);
    }
    // Reached only by a value outside the enum, which gets the plain light material.
    return *foregroundEffect(M::macOSLight);
}

} // namespace panelMaterial

// Computes the enum value as theme block plus scheme block plus variant. The minimal theme in dark
// mode with reduced transparency gives 6 + 3 + 2 = 11, which is minimalDarkReducedTransparency.
// When both increased contrast and reduced transparency are on, contrast wins.
PanelMaterial resolveMaterial(const PanelAppearance& appearance, const MaterialEnvironment& environment)
{
    const bool dark = appearance.isDark(environment.colorScheme);
    const int variant = environment.increasedContrast ? 1 : environment.reduceTransparency ? 2 : 0;
    const int base = (panelTheme::isMacOS(appearance.theme) ? 0 : 6) + (dark ? 3 : 0);
    return static_cast<PanelMaterial>(base + variant);
}

// ---- panel style ----

namespace panelShape {
const std::array<PanelStyle::Shape, 2>& allCases()
{
    static const std::array<PanelStyle::Shape, 2> all{PanelStyle::Shape::rounded, PanelStyle::Shape::rectangular};
    return all;
}
QString rawValue(PanelStyle::Shape s) { return s == PanelStyle::Shape::rounded ? QStringLiteral("rounded") : QStringLiteral("rectangular"); }
std::optional<PanelStyle::Shape> fromRawValue(const QString& raw)
{
    return caseWithRawValue(allCases(), rawValue, raw);
}
QString localizedName(PanelStyle::Shape s) { return s == PanelStyle::Shape::rounded ? QStringLiteral("Rounded") : QStringLiteral("Rectangular"); }
// Even the rectangular shape is slightly rounded. In both shapes the widget radius is smaller than
// the panel's: 10 against 16, and 4 against 6.
double panelCornerRadius(PanelStyle::Shape s) { return s == PanelStyle::Shape::rounded ? 16 : 6; }
double widgetCornerRadius(PanelStyle::Shape s) { return s == PanelStyle::Shape::rounded ? 10 : 4; }
} // namespace panelShape

namespace titleAlignment {
const std::array<PanelStyle::TitleAlignment, 3>& allCases()
{
    static const std::array<PanelStyle::TitleAlignment, 3> all{PanelStyle::TitleAlignment::leading, PanelStyle::TitleAlignment::center,
                                                               PanelStyle::TitleAlignment::trailing};
    return all;
}
QString rawValue(PanelStyle::TitleAlignment a)
{
    switch (a) {
    case PanelStyle::TitleAlignment::leading: return QStringLiteral("leading");
    case PanelStyle::TitleAlignment::center: return QStringLiteral("center");
    case PanelStyle::TitleAlignment::trailing: return QStringLiteral("trailing");
    }
    return {};
}
std::optional<PanelStyle::TitleAlignment> fromRawValue(const QString& raw)
{
    return caseWithRawValue(allCases(), rawValue, raw);
}
// Capitalises the stored string, "leading" to "Leading", and like the mode's title needs a value
// that is one of the listed cases.
QString title(PanelStyle::TitleAlignment a)
{
    QString r = rawValue(a);
    r[0] = r[0].toUpper();
    return r;
}
} // namespace titleAlignment

namespace {
bool macOS(const PanelStyle& s) { return panelTheme::isMacOS(s.appearance().theme); }
} // namespace

// Margins run left, top, right, bottom. The minimal theme has none at the sides, so its widgets
// reach both edges of the panel, with 8 above and below.
QMarginsF PanelStyle::padding() const { return macOS(*this) ? QMarginsF(10, 10, 10, 10) : QMarginsF(0, 8, 0, 8); }
QMarginsF PanelStyle::innerWidgetPadding() const
{
    return macOS(*this) ? QMarginsF(defaultPadding, 7, defaultPadding, 7) : QMarginsF(noForegroundPadding, 4, noForegroundPadding, 4);
}
double PanelStyle::spacing() const { return macOS(*this) ? defaultSpacing : compactSpacing; }
double PanelStyle::width() const { return macOS(*this) ? standardWidth : compactWidth; }
// The macOS theme loses 10 on each side, so widgets are 20 narrower than the panel; in the minimal
// theme both widths are equal.
double PanelStyle::widgetWidth() const
{
    const QMarginsF p = padding();
    return width() - p.left() - p.right();
}
// The bar indicators are laid out on a fifth of the other theme's width.
double PanelStyle::gridUnitWidth() const { return std::floor(0.2 * (macOS(*this) ? compactWidth : standardWidth)); }

std::shared_ptr<PanelStyle> PanelStyle::copy() const
{
    auto s = std::make_shared<PanelStyle>();
    s->shape_.set(shape());
    s->titleAlignment_.set(titleAlignment());
    s->appearance_.set(appearance());
    return s;
}

Json PanelStyle::encode() const
{
    // Unknown members go in first, so the four keys assigned below replace any entry of the same
    // name.
    Json j = withUnknown(unknownMembers);
    j["shape"] = raw(panelShape::rawValue(shape()));
    j["titleAlignment"] = raw(titleAlignment::rawValue(titleAlignment()));
    j["appearance"] = appearance();
    j["animate"] = animate();
    return j;
}

std::shared_ptr<PanelStyle> PanelStyle::decode(const Json& j)
{
    auto s = std::make_shared<PanelStyle>();
    s->shape_.set(decodeRaw<Shape>(j, "shape", panelShape::fromRawValue));
    s->titleAlignment_.set(decodeRaw<TitleAlignment>(j, "titleAlignment", titleAlignment::fromRawValue));
    PanelAppearance a;
    const Json& aj = tolvane::coding::require(j, "appearance");
    // Checked here so that the error names the "appearance" key; from_json() would otherwise look
    // for "theme" in something that is not an object.
    if (!aj.is_object())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected to decode a keyed record for key \"appearance\"");
    from_json(aj, a);
    s->appearance_.set(a);
    s->animate_.set(tolvane::coding::decode<bool>(j, "animate"));
    // Members other than these four are kept for encode() to write back. A key added to encode()
    // and decode() belongs in this list as well, or it would also be treated as unknown.
    s->unknownMembers = extraMembers(j, {"shape", "titleAlignment", "appearance", "animate"});
    return s;
}

Json StatusStyle::encode() const
{
    Json j = withUnknown(unknownMembers);
    j["animate"] = animate();
    return j;
}

// The status style stores a single known flag, but keeps unknown members the same way as
// PanelStyle.
std::shared_ptr<StatusStyle> StatusStyle::decode(const Json& j)
{
    auto s = std::make_shared<StatusStyle>();
    s->animate_.set(tolvane::coding::decode<bool>(j, "animate"));
    s->unknownMembers = extraMembers(j, {"animate"});
    return s;
}

} // namespace mavrel
