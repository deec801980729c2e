#pragma once
// The screens' backdrop is the kit's visualisation host (the TRIM panel below the screens uses it too).
#include "mavrel/visuals/VisualizationViewController.h"

namespace mavrel::screens {
using visuals::setBackdropRenderer;
using visuals::Visualization;
using visuals::VisualizationLook;
using visuals::VisualizationViewController;
using visuals::visualizationLook;
} // namespace mavrel::screens
