#pragma once
// The picture and tint with which a S.M.A.R.T. value is drawn: one picture per attribute kind, one picture and one
// colour per status.
#include "mavrel/smart/SmartReport.h"
#include "mavrel/support/AssetTypes.h"

#include <QColor>

namespace mavrel {

ImageAsset smartAttributeIcon(smart::SmartAttributeType type);
ImageAsset smartStatusIcon(smart::SmartStatus status);
QColor smartStatusColor(smart::SmartStatus status);

} // namespace mavrel
