#pragma once
// The one operation that turns a widget value into text: units, rounding and the temperature setting meet here.
// A value that is not finite, or that would not fit the integer a format shows, gives no text.
#include "mavrel/monitor/data/WidgetVocabulary.h"
#include "mavrel/support/Temperature.h"

#include <functional>

namespace mavrel {

namespace widgetDataFormat {

// The regular text (panels) or the compact one (status items); none where no text can be made.
std::optional<QString> format(WidgetDataFormat f, double value, bool compact = false);

// The temperature unit the user chose (setting "temperatureUnitFormat", default system), read at every call.
TemperatureUnitFormat temperatureUnitFormat();
// Replaces where the unit is read from (the settings store by default; null restores it).
void setTemperatureUnitReader(std::function<TemperatureUnitFormat()> reader);

// The settings key of the temperature unit.
inline constexpr const char* temperatureUnitSettingKey = "temperatureUnitFormat";

} // namespace widgetDataFormat

} // namespace mavrel
