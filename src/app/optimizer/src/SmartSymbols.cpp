#include "mavrel/optimizer/SmartSymbols.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/support/Assets.h"

namespace mavrel {

ImageAsset smartAttributeIcon(smart::SmartAttributeType type)
{
    return type == smart::SmartAttributeType::preFail ? Asset::Icons::boltIconSmall : Asset::Icons::heartIconSmall;
}

ImageAsset smartStatusIcon(smart::SmartStatus status)
{
    switch (status) {
    case smart::SmartStatus::ok: return Asset::Icons::checkmarkCircle;
    case smart::SmartStatus::failed: return Asset::Icons::errorIndicator;
    case smart::SmartStatus::warning: break;
    }
    return Asset::Icons::warningIndicator;
}

QColor smartStatusColor(smart::SmartStatus status)
{
    switch (status) {
    case smart::SmartStatus::ok: return QColor(52, 199, 89); // the system green
    case smart::SmartStatus::failed: return colors::systemRed();
    case smart::SmartStatus::warning: break;
    }
    return QColor(255, 204, 0); // the system yellow
}

} // namespace mavrel
