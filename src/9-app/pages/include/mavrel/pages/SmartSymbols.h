#pragma once
// The pictures and colour with which a S.M.A.R.T. value is drawn: one picture for the kind of attribute, one
// picture and one tint for the value's status. Read-only; kept on the application's side, since the daemon
// that reads the drives draws nothing.
#include "mavrel/smart/SmartReport.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/AssetTypes.h"

namespace mavrel::pages {

// preFail: "bolt-icon-small"; oldAge: "heart-icon-small".
const ImageAsset& smartIcon(smart::SmartAttributeType type);
// ok: "checkmark-circle"; failed: "error-indicator"; warning: "warning-indicator".
const ImageAsset& smartIcon(smart::SmartStatus status);
// The system's green, red and yellow, each in its light and dark form.
DynamicColor smartColor(smart::SmartStatus status);

} // namespace mavrel::pages
