// The monitor's panels in every theme and shape, and the status strip with all its items, drawn by the widget
// kinds from the editor's sample data; and the default panels once more from this machine's own readings.
#include "Gallery.h"
#include "Samples.h"

#include "mavrel/hardware/HardwareModels.h"

#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/services/MonitorServiceManager.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/viewkit/Environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

namespace gallery_monitor {

using namespace mavrel;

// A desktop-like backdrop for the translucent panels.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* content) : content_(content) { content->setParent(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, dark ? QColor(30, 40, 70) : QColor(120, 170, 230));
        g.setColorAt(1, dark ? QColor(70, 30, 60) : QColor(240, 180, 200));
        p.fillRect(rect(), g);
    }
    void resizeEvent(QResizeEvent*) override
    {
        const QSize s = content_->sizeHint();
        content_->setGeometry((width() - s.width()) / 2, 16, s.width(), s.height());
    }

private:
    QWidget* content_;
};

// The storage manager publishes its drives after a quiet second: wait for them (a few seconds at most), so that
// the storage widgets have drives to show.
void waitForDrives()
{
    QElapsedTimer waited;
    waited.start();
    while (gallery::machine().storage().drives.value().empty() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// The sample pages show every default panel, as on a machine with a battery, sensors and fans.
std::vector<PanelPtr> panels()
{
    static const std::vector<PanelPtr> list = panelDefaults::defaultPanels(panelDefaults::MachineHardware{true, true, true});
    return list;
}

// The live pages show the defaults this machine gets: what it lacks is left out.
std::vector<PanelPtr> livePanels()
{
    static const std::vector<PanelPtr> list = panelDefaults::defaultPanels(gallery::machineHardware());
    return list;
}

// The editor's sample data over this machine's devices, with a fixed sequence of random tenths so that every
// run draws the same pictures. The sensors and fans are those of a recorded SMC, so that the sensors panel shows
// what it holds also on machines (and build hosts) without any.
std::shared_ptr<WidgetDataProvider> sampleData()
{
    static const std::shared_ptr<WidgetDataProvider> data = [] {
        MonitorEditorDataProvider::Options o;
        auto n = std::make_shared<unsigned>(7);
        o.randomTenth = [n] { return int((*n = *n * 1103515245u + 12345u) >> 16) % 10; };
        auto sources = MonitorDeviceSources::machine(gallery::machine());
        try {
            auto smc = std::make_shared<platform::KeySourceSmcTransport>(
                platform::loadFixtureSmcSource(QStringLiteral(MAVREL_GALLERY_FIXTURES "/sensors/smc-intel.json")));
            sources.sensorManager = SensorManager::create(smc, SMCMachineFlags{false, true}, false);
            sources.sensorManager->load();
        } catch (const std::exception&) {
            // Without the recording the machine's own sensors stay.
        }
        auto p = std::make_shared<MonitorEditorDataProvider>(std::move(sources), std::move(o));
        // The device lists arrive on later turns of the event loop.
        waitForDrives();
        return p;
    }();
    return data;
}

// This machine's own readings: the measuring loop's monitors run by hand for three beats.
std::shared_ptr<WidgetDataProvider> liveData()
{
    static const std::shared_ptr<WidgetDataProvider> data = [] {
        auto live = std::make_shared<MonitorServiceManager>(
            nullptr, MonitorDeviceSources::machine(gallery::machine()));
        waitForDrives();
        MonitorServicePropertiesCache cache;
        // The storage and network monitors read the device lists from the cache, as the loop keeps them.
        const auto processes = processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{}));
        const auto env = ServiceManagerEnvironment::application(gallery::machine(), processes);
        std::vector<tolvane::Cancellable> lists;
        if (env.drives)
            lists.push_back(env.drives().sink([&cache](const ServiceManagerEnvironment::DriveList& d) { cache.drives.set(d); }));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        std::vector<std::pair<DaemonService, std::unique_ptr<MonitorServiceBase>>> monitors;
        for (DaemonService s : daemonService::allCases())
            if (auto m = ServiceManager::serviceType(s, gallery::machine(), processes))
                monitors.emplace_back(s, std::move(m));
        for (int beat = 0; beat < 3; ++beat) {
            if (beat > 0)
                QThread::msleep(250);
            for (auto& [service, monitor] : monitors)
                try {
                    if (auto report = monitor->getEncodedUpdate(cache))
                        live->update(service, *report);
                } catch (const std::exception&) {
                }
            cache.empty();
            QCoreApplication::processEvents();
        }
        return live;
    }();
    return data;
}

QWidget* panelView(size_t index, PanelAppearance::Theme theme, PanelStyle::Shape shape, bool hovered = false, bool live = false)
{
    installWidgetKinds();
    auto style = std::make_shared<PanelStyle>();
    style->setAppearance({theme, PanelAppearance::Mode::system});
    style->setShape(shape);
    PanelPtr panel = index < panels().size() ? panels()[index] : nullptr;
    if (live && panel) {
        // The machine's own panel of the kind; a kind the machine has no default panel of shows the empty state.
        const PanelItemKind kind = panel->kind();
        panel = nullptr;
        for (const auto& p : livePanels())
            if (p->kind() == kind)
                panel = p;
    }
    auto model = std::make_shared<PanelViewModel>(panel, style, live ? liveData() : sampleData(), makeWidgetKindViews());
    if (hovered && panel)
        model->setHoveredId(panel->widgetStore()->panelWidgets()->items()[1]->id());
    return new Backdrop(new PanelView(model));
}

// The combined panel as a desktop that blurs nothing behind it shows it (its opaque material), and with the
// desktop's contrast setting on.
QWidget* panelAsShown(bool desktopBlurs, bool increasedContrast)
{
    QWidget* backdrop = panelView(0, PanelAppearance::Theme::macOS, PanelStyle::Shape::rounded);
    viewkit::RenderEnvValues env;
    env.reduceTransparency = !desktopBlurs;
    env.increasedContrast = increasedContrast;
    viewkit::setRenderEnv(backdrop, env);
    return backdrop;
}

QWidget* strip(bool combined, bool live = false)
{
    installWidgetKinds();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    auto style = std::make_shared<PanelStyle>();
    const auto list = live ? livePanels() : panels();
    const auto views = makeWidgetKindViews();
    for (size_t i = combined ? 0 : 1; i < (combined ? 1 : list.size()); ++i)
        layout->addWidget(new StatusItemView(list[i], live ? liveData() : sampleData(), style, views));
    if (!combined && !live)
        layout->addWidget(new StatusItemView(panelDefaults::defaultItem(PanelItemKind::custom, gallery::machineHardware()), sampleData(), style, views));
    layout->addStretch();
    return row;
}

const bool registered = [] {
    const char* names[] = {"combined", "cpuGpu", "memory", "storage", "sensors", "network", "power"};
    for (size_t i = 0; i < 7; ++i)
        for (auto theme : panelTheme::allCases())
            for (auto shape : panelShape::allCases()) {
                const QString name = QStringLiteral("monitor-panel-%1-%2-%3").arg(names[i], panelTheme::rawValue(theme), panelShape::rawValue(shape));
                gallery::add({"monitor", name, QSize(320, i == 0 ? 760 : 560), [i, theme, shape] { return panelView(i, theme, shape); }});
            }
    gallery::add({"monitor", "monitor-panel-hovered", QSize(320, 560),
                  [] { return panelView(1, PanelAppearance::Theme::macOS, PanelStyle::Shape::rounded, true); }});
    gallery::add({"monitor", "monitor-panel-combined-on-a-desktop-that-blurs-nothing", QSize(320, 760), [] { return panelAsShown(false, false); }});
    gallery::add({"monitor", "monitor-panel-combined-increased-contrast", QSize(320, 760), [] { return panelAsShown(true, true); }});
    gallery::add({"monitor", "monitor-panel-loading", QSize(320, 140),
                  [] { return panelView(99, PanelAppearance::Theme::macOS, PanelStyle::Shape::rounded); }});
    gallery::add({"monitor", "monitor-status-strip", QSize(1400, 28), [] { return strip(false); }});
    gallery::add({"monitor", "monitor-widget-warning-badge", QSize(40, 40), [] {
                      auto* holder = new QWidget;
                      (new WidgetWarningBadge(holder))->move(8, 8);
                      return holder;
                  }});
    gallery::add({"monitor", "monitor-status-strip-combined", QSize(600, 28), [] { return strip(true); }});
    // This machine's readings.
    for (size_t i = 0; i < 7; ++i)
        gallery::add({"monitor", QStringLiteral("monitor-live-panel-%1").arg(names[i]), QSize(320, i == 0 ? 900 : 560),
                      [i] { return panelView(i, PanelAppearance::Theme::macOS, PanelStyle::Shape::rounded, false, true); }});
    gallery::add({"monitor", "monitor-live-status-strip", QSize(1400, 28), [] { return strip(false, true); }});
    return true;
}();

} // namespace gallery_monitor
