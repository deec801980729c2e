#pragma once
// The material view lives with the panels, its first user; the shell uses the same one.
#include "mavrel/monitor/panels/MaterialView.h"

namespace mavrel::shell {
using mavrel::MaterialBlendGroup;
using mavrel::MaterialState;
using mavrel::MaterialSurface;
using mavrel::MaterialSurfaceWidget;
using mavrel::MaterialView;
using mavrel::MaterialViewHost;
} // namespace mavrel::shell
