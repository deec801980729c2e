#pragma once
// Catalogue texts of drive health, looked up once per process. Goes through mavrel::Localized when the
// string catalogue is built; the English defaults stand in until then.
#include <QString>

namespace mavrel::smart::texts {

QString diskHealthStatusDanger();
QString diskHealthStatusLow();
QString diskHealthStatusMedium();
QString diskHealthStatusMax();
QString diskThermalStatusCoolDescription();
QString diskThermalStatusHotDescription();
QString diskThermalStatusWarningDescription();
QString smartAttributePreFail();
QString smartAttributeOldAge();

// NVMe value names and descriptions by catalogue key ("smart_temperature", "smart_temperature_description").
QString nvmeText(const char* key);

} // namespace mavrel::smart::texts
