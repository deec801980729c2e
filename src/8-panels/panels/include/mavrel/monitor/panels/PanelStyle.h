#pragma once
// The look shared by every panel (shape, title alignment, appearance, animation) with the sizes derived from it,
// the status items' style, and the twelve materials an appearance resolves to in a drawing environment.
#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/Observable.h"
#include "tolvane/Json.h"

#include <QColor>
#include <QMarginsF>
#include <QString>

#include <array>
#include <optional>

namespace mavrel {

struct PanelAppearance {
    enum class Theme { macOS, minimal };
    using Mode = PanelAppearanceMode;

    Theme theme = Theme::macOS;
    Mode mode = Mode::system;

    bool operator==(const PanelAppearance&) const = default;
    // Light and dark modes force their scheme; system follows the environment.
    ColorScheme resolvedColorScheme(ColorScheme environment) const;
    bool isDark(ColorScheme environment) const { return resolvedColorScheme(environment) == ColorScheme::dark; }
};

namespace panelTheme {
const std::array<PanelAppearance::Theme, 2>& allCases();
QString rawValue(PanelAppearance::Theme t);
std::optional<PanelAppearance::Theme> fromRawValue(const QString& raw);
QString title(PanelAppearance::Theme t);
inline bool isMacOS(PanelAppearance::Theme t) { return t == PanelAppearance::Theme::macOS; }
} // namespace panelTheme

namespace panelMode {
const std::array<PanelAppearance::Mode, 3>& allCases();
QString rawValue(PanelAppearance::Mode m);
std::optional<PanelAppearance::Mode> fromRawValue(const QString& raw);
QString title(PanelAppearance::Mode m);
} // namespace panelMode

// {"mode": …, "theme": …}; both required.
void to_json(tolvane::Json& j, const PanelAppearance& a);
void from_json(const tolvane::Json& j, PanelAppearance& a);

enum class PanelMaterial {
    macOSLight,
    macOSLightIncreasedContrast,
    macOSLightReducedTransparency,
    macOSDark,
    macOSDarkIncreasedContrast,
    macOSDarkReducedTransparency,
    minimalLight,
    minimalLightIncreasedContrast,
    minimalLightReducedTransparency,
    minimalDark,
    minimalDarkIncreasedContrast,
    minimalDarkReducedTransparency,
};

// One material recipe. Blur, saturation and brightness only matter where the backdrop can be sampled (inside our
// own windows); elsewhere the colours and rims carry the look.
struct MaterialEffect {
    enum class TintFilter { none, darken, lighten };
    QColor backgroundColor;
    QColor tintColor;
    TintFilter tintFilter = TintFilter::none;
    std::optional<double> saturationFactor;
    std::optional<double> brightnessFactor;
    std::optional<double> blurRadius;
    QColor innerRimColor;
    QColor outerRimColor;
    double innerRimWidth = 0;
    double outerRimWidth = 0;

    bool operator==(const MaterialEffect&) const = default;
};

namespace panelMaterial {
QString rawValue(PanelMaterial m);
const std::array<PanelMaterial, 12>& allCases();
// The tile behind a widget: only the macOS materials have one.
std::optional<MaterialEffect> foregroundEffect(PanelMaterial m);
MaterialEffect backgroundEffect(PanelMaterial m);
} // namespace panelMaterial

// The drawing environment a material is chosen in.
struct MaterialEnvironment {
    ColorScheme colorScheme = ColorScheme::light;
    bool increasedContrast = false;
    bool reduceTransparency = false;
};

// Increased contrast wins over reduced transparency.
PanelMaterial resolveMaterial(const PanelAppearance& appearance, const MaterialEnvironment& environment);

class PanelStyle : public ObservableObject {
public:
    enum class Shape { rounded, rectangular };
    enum class TitleAlignment { leading, center, trailing };

    static constexpr double standardWidth = 274;
    static constexpr double compactWidth = 266;
    static constexpr double defaultPadding = 10;
    static constexpr double noForegroundPadding = 12;
    static constexpr double defaultSpacing = 10;
    static constexpr double compactSpacing = 6;

    PanelStyle() = default;

    // Every assignment announces a change, also of an equal value.
    Shape shape() const { return shape_.value(); }
    void setShape(Shape s) { sendWillChange(); shape_.set(s); }
    tolvane::Publisher<Shape> shapePublisher() const { return shape_.publisher(); }
    TitleAlignment titleAlignment() const { return titleAlignment_.value(); }
    void setTitleAlignment(TitleAlignment a) { sendWillChange(); titleAlignment_.set(a); }
    tolvane::Publisher<TitleAlignment> titleAlignmentPublisher() const { return titleAlignment_.publisher(); }
    PanelAppearance appearance() const { return appearance_.value(); }
    void setAppearance(PanelAppearance a) { sendWillChange(); appearance_.set(a); }
    tolvane::Publisher<PanelAppearance> appearancePublisher() const { return appearance_.publisher(); }
    bool animate() const { return animate_.value(); }
    void setAnimate(bool a) { sendWillChange(); animate_.set(a); }
    tolvane::Publisher<bool> animatePublisher() const { return animate_.publisher(); }

    // Sizes in points; insets as top, leading (left), bottom, trailing (right). They depend on the theme alone.
    QMarginsF padding() const;
    QMarginsF innerWidgetPadding() const;
    double spacing() const;
    double width() const;
    double widgetWidth() const;
    double gridUnitWidth() const;

    // Same shape, alignment and appearance; animate off.
    std::shared_ptr<PanelStyle> copy() const;

    // Members a later version writes, kept for writing back.
    tolvane::Json unknownMembers = tolvane::Json::object();

    tolvane::Json encode() const;
    // Throws CodingError on a missing or malformed member.
    static std::shared_ptr<PanelStyle> decode(const tolvane::Json& j);

private:
    tolvane::Published<Shape> shape_{Shape::rounded};
    tolvane::Published<TitleAlignment> titleAlignment_{TitleAlignment::leading};
    tolvane::Published<PanelAppearance> appearance_{PanelAppearance{}};
    tolvane::Published<bool> animate_{false};
};

namespace panelShape {
const std::array<PanelStyle::Shape, 2>& allCases();
QString rawValue(PanelStyle::Shape s);
std::optional<PanelStyle::Shape> fromRawValue(const QString& raw);
QString localizedName(PanelStyle::Shape s);
double panelCornerRadius(PanelStyle::Shape s);
double widgetCornerRadius(PanelStyle::Shape s);
} // namespace panelShape

namespace titleAlignment {
const std::array<PanelStyle::TitleAlignment, 3>& allCases();
QString rawValue(PanelStyle::TitleAlignment a);
std::optional<PanelStyle::TitleAlignment> fromRawValue(const QString& raw);
QString title(PanelStyle::TitleAlignment a);
} // namespace titleAlignment

// The status items' style; its one flag is stored and drawn by nothing.
class StatusStyle : public ObservableObject {
public:
    bool animate() const { return animate_.value(); }
    void setAnimate(bool a) { sendWillChange(); animate_.set(a); }
    tolvane::Publisher<bool> animatePublisher() const { return animate_.publisher(); }

    tolvane::Json unknownMembers = tolvane::Json::object();
    tolvane::Json encode() const;
    static std::shared_ptr<StatusStyle> decode(const tolvane::Json& j);

private:
    tolvane::Published<bool> animate_{false};
};

} // namespace mavrel
