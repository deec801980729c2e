/*
 * Builds the grids and single hosts in which component samples are drawn, and keeps the hardware
 * models and page registry that the gallery's pages share. Both sheet() and single() pass their
 * widgets through host(), which sets the palette, the colour scheme and the margins. host() picks
 * its colours once, when it is called, so a view has to be built anew after the appearance
 * changes.
 */
#include "Samples.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/panels/MonitorSettings.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/viewkit/Environment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPalette>

namespace mavrel::gallery {

// The models are never deleted, so the reference stays valid even while static objects are
// destroyed at exit.
HardwareModels& machine()
{
    static auto* models = new HardwareModels();
    return *models;
}

panelDefaults::MachineHardware machineHardware() { return panelDefaults::liveHardware(machine().sensors()); }

shell::PageRegistry& windowPages()
{
    static auto* pages = new shell::PageRegistry;
    return *pages;
}


namespace {

bool dark() { return isDarkMode(); }

// A host of the context: status items sit on a menu-bar strip in the soft label colour; panel widgets on a
// panel background with the default theme.
QWidget* host(Context context, QWidget* content)
{
    auto* h = new QWidget;
    // Without this a plain child widget would not paint its Window colour, and the strip or panel
    // background would be missing.
    h->setAutoFillBackground(true);
    QPalette pal = QApplication::palette();
    if (context == Context::statusItem) {
        pal.setColor(QPalette::Window, dark() ? QColor(30, 30, 32) : QColor(232, 232, 236));
        pal.setColor(QPalette::WindowText, colors::statusAccentColor().resolved(dark() ? AppearanceName::vibrantDark : AppearanceName::vibrantLight));
    } else {
        pal.setColor(QPalette::Window, dark() ? QColor(44, 44, 48) : QColor(246, 246, 248));
    }
    h->setPalette(pal);
    viewkit::RenderEnvValues env;
    env.colorScheme = dark() ? ColorScheme::dark : ColorScheme::light;
    viewkit::setRenderEnv(h, env);
    auto* l = new QHBoxLayout(h);
    l->setContentsMargins(6, 3, 6, 3);
    l->addWidget(content);
    return h;
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSizeF(8);
    l->setFont(f);
    return l;
}

} // namespace

QWidget* sheet(Context context, const std::vector<SheetRow>& rows, const std::vector<Sample>& columns)
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    auto* grid = new QGridLayout(w);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // Row 0 holds the captions and column 0 the row labels, so sample c goes to column c + 1 and
    // the corner cell stays empty.
    for (size_t c = 0; c < columns.size(); ++c)
        grid->addWidget(caption(columns[c].name), 0, int(c) + 1, Qt::AlignHCenter);
    for (size_t r = 0; r < rows.size(); ++r) {
        grid->addWidget(caption(rows[r].label), int(r) + 1, 0);
        for (size_t c = 0; c < columns.size(); ++c)
            grid->addWidget(host(context, rows[r].make(columns[c])), int(r) + 1, int(c) + 1);
    }
    // The unused row below the last one takes the spare height, which keeps the sheet's rows
    // together at the top.
    grid->setRowStretch(int(rows.size()) + 1, 1);
    return w;
}

QWidget* single(Context context, QWidget* content, int width)
{
    auto* h = host(context, content);
    // The width is that of the host, margins included: 320 leaves 320 - 2 * 6 = 308 pixels for the
    // content. With the default of -1 the layout decides.
    if (width > 0)
        h->setFixedWidth(width);
    return h;
}

} // namespace mavrel::gallery
