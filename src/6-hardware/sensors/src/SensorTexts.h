#pragma once
// The catalogue texts this library shows.
#include "mavrel/strings/Localized.h"

namespace mavrel::sensorTexts {
using L = ::mavrel::Localized;
}
