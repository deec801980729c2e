#pragma once
// Images of the hardware pages, cached so that models built twice compare equal (images compare by pointer).
#include "mavrel/pages/MachineState.h"
#include "mavrel/pages/PageItems.h"
#include "mavrel/ui/views/ViewSupport.h"

namespace mavrel::pages {

ui::ImageRef themedImage(const QString& themeName, QSize size);
ui::ImageRef computerImage(const MachineState& s);
ui::ImageRef driveImage(const Disk& d, QSize size);
ui::ImageRef gpuImage(const GPUDevice& g, QSize size);
ui::ImageRef displayImage(QSize size);

} // namespace mavrel::pages
