#pragma once
// Shared scaffolding of the gallery's component sheets: sample values, and hosts that stand for the status
// item (a menu-bar strip whose foreground is the soft label colour) and the panel (a panel background with the
// panel theme in its render environment).
#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace mavrel {
class HardwareModels;
}
namespace mavrel::shell {
class PageRegistry;
}
namespace mavrel::panelDefaults {
struct MachineHardware;
}

namespace mavrel::gallery {

// The gallery program's own hardware models, for the pages that show this machine: made on first use and kept
// for the process (a page may be drawn at any time).
HardwareModels& machine();
// What of this machine the default panels are fitted to, as the program's are.
panelDefaults::MachineHardware machineHardware();
// The pages the gallery's main windows show behind their routes, kept for the process.
shell::PageRegistry& windowPages();

struct Sample {
    QString name;
    double value; // a fraction (0…1 typical)
};

// Empty, typical, full, over range, and a value that is not a number (which must draw nothing, never fail).
inline const std::vector<Sample>& samples()
{
    static const std::vector<Sample> s{{QStringLiteral("empty"), 0},
                                       {QStringLiteral("typical"), 0.45},
                                       {QStringLiteral("full"), 1},
                                       {QStringLiteral("over"), 1.35},
                                       {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()}};
    return s;
}

enum class Context { statusItem, panel };

// A sheet: one row per style, one column per sample; each cell built by `make` inside a host of the context.
struct SheetRow {
    QString label;
    std::function<QWidget*(const Sample&)> make;
};
QWidget* sheet(Context context, const std::vector<SheetRow>& rows, const std::vector<Sample>& columns = samples());
// One widget inside a host of the context, with a caption.
QWidget* single(Context context, QWidget* content, int width = -1);

} // namespace mavrel::gallery
