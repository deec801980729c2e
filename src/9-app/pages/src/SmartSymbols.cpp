/*
 * Maps S.M.A.R.T. attribute types and statuses to the icons and colours that stand for them. The
 * functions keep no state, and colours are chosen per appearance through one shared dark test.
 */
#include "mavrel/pages/SmartSymbols.h"

#include "mavrel/support/Assets.h"

namespace mavrel::pages {

namespace {
// Four appearance names count as dark, and any other gets the light colours.
bool smartSymbolsDark(AppearanceName a)
{
    return a == AppearanceName::darkAqua || a == AppearanceName::vibrantDark || a == AppearanceName::accessibilityHighContrastDarkAqua
        || a == AppearanceName::accessibilityHighContrastVibrantDark;
}
} // namespace

const ImageAsset& smartIcon(smart::SmartAttributeType type)
{
    return type == smart::SmartAttributeType::preFail ? Asset::Icons::boltIconSmall : Asset::Icons::heartIconSmall;
}

const ImageAsset& smartIcon(smart::SmartStatus status)
{
    switch (status) {
    case smart::SmartStatus::ok: return Asset::Icons::checkmarkCircle;
    case smart::SmartStatus::failed: return Asset::Icons::errorIndicator;
    case smart::SmartStatus::warning: return Asset::Icons::warningIndicator;
    }
    // Reached only by a value outside the three listed, which then shows as a warning.
    return Asset::Icons::warningIndicator;
}

// Each colour wraps a function of the appearance, so light or dark isn't decided here.
DynamicColor smartColor(smart::SmartStatus status)
{
    switch (status) {
    case smart::SmartStatus::ok: return DynamicColor([](AppearanceName a) { return smartSymbolsDark(a) ? QColor(48, 209, 88) : QColor(52, 199, 89); });
    case smart::SmartStatus::failed: return DynamicColor([](AppearanceName a) { return smartSymbolsDark(a) ? QColor(255, 69, 58) : QColor(255, 59, 48); });
    // Warning leaves the switch to share the yellow below with unlisted values.
    case smart::SmartStatus::warning: break;
    }
    return DynamicColor([](AppearanceName a) { return smartSymbolsDark(a) ? QColor(255, 214, 10) : QColor(255, 204, 0); });
}

} // namespace mavrel::pages
