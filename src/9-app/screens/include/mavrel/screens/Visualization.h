#pragma once
// The screens' backdrop is the kit's visualisation host (the TRIM panel below the screens uses it too).
#include "mavrel/visuals/VisualizationView.h"

namespace mavrel::screens {
using visuals::setBackdropRenderer;
using visuals::Visualization;
using visuals::VisualizationLook;
using visuals::VisualizationView;
using visuals::visualizationLook;
} // namespace mavrel::screens
