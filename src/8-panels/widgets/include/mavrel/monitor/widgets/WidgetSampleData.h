#pragma once
// Widget data for the gallery, the benchmark and tests: no entries, a typical machine, or an extreme one (long
// names, full histories, not-a-number readings, a stopped fan, a drive that vanished and left no readings).
#include "mavrel/monitor/data/WidgetDataProvider.h"

namespace mavrel {

enum class WidgetSample : uint8_t { empty, typical, extreme };

std::shared_ptr<WidgetDataProvider> makeSampleWidgetData(WidgetSample sample);

} // namespace mavrel
