// The hardware pages on described machines (a notebook with a battery and two GPUs, a desktop with many drives,
// a server without a display) and on this machine; and the main window's hardware routes over the notebook.
#include "Gallery.h"
#include "Samples.h"

#include "mavrel/hardware/HardwareModels.h"

#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/Masonry.h"
#include "mavrel/pages/PageItems.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/Sections.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/ui/items/OverviewItems.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"

#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/ProcessMonitors.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

namespace gallery_hardware_pages {

using namespace mavrel;
using namespace mavrel::pages;

// This machine as the application shows it: the hardware models loaded, then the measuring loop run until its
// first readings are in (the process lists included), taken as one state so that both appearances show the same.
MachineState thisMachine()
{
    // The three objects built here hang on one another: the loop reads the hardware models, the
    // histories read the loop, and the live source reads both. C++ destroys locals in reverse
    // order, so keeping this order of declaration means none outlives what it refers to.
    HardwareModels& hardware = gallery::machine();
    auto& storage = hardware.storage();
    // The disk work is started and then waited for before the measuring loop is built, so the
    // state taken at the end does not depend on how far the disks had got.
    storage.processInitialDisks();
    storage.waitUntilIdle();
    ServiceManager loop(ServiceManagerEnvironment::application(hardware, processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{}))));
    MavrelServiceManager histories(loop, 0);
    // The returned handle is not read again, but it must stay in a named local: the demand for
    // process lists is tied to its lifetime, and ready() waits for both lists.
    const std::shared_ptr<void> processes = histories.demandProcesses();
    auto ready = [&histories] {
        // The histories are fetched anew on each call, so that every check sees what has arrived
        // since the last one.
        const auto h = histories.histories();
        // Usage is a difference between two readings: the second one is the first that says anything.
        return h->cpuReports.size() >= 2 && !h->ramReports.empty() && !h->processCPUReports.empty() && !h->processRAMReports.empty();
    };
    QElapsedTimer clock;
    clock.start();
    // Each pass runs a nested event loop for 50 ms instead of sleeping, so that timers and queued
    // signals of this thread are still delivered while it waits. Without that, results that arrive
    // through events would not come in. The 15000 ms limit bounds the wait on a machine that
    // yields no readings.
    while (!ready() && clock.elapsed() < 15000) {
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // Readiness is tested again because the last pass may have brought the readings just as the
    // time ran out. A failure is only reported: the state is still taken below, with whatever
    // lists are filled by then.
    if (!ready())
        std::fprintf(stderr, "this machine: the measuring loop gave no first readings in 15 s\n");
    LiveHardwareSource live(hardware, histories);
    return live.state();
}

// Gives one source per machine name, made on first use and shared by all later callers. A name
// other than the three samples falls through to measuring the real machine, so a misspelt name
// takes that path too, which may last up to 15 s.
FixedHardwareSource& sourceOf(const QString& machine)
{
    // The sources are held by plain pointers and not deleted, so a reference handed out stays
    // valid until the program ends. Page widgets can therefore outlive the call that built them.
    static std::map<QString, FixedHardwareSource*> sources;
    // For a new name the map inserts a null pointer, which the test below takes as "not made yet".
    // References to elements of a std::map survive later insertions, so s can still be assigned
    // after the state is loaded.
    auto& s = sources[machine];
    if (!s) {
        MachineState state;
        if (machine == QStringLiteral("notebook"))
            state = samples::notebook();
        else if (machine == QStringLiteral("desktop"))
            state = samples::desktop();
        else if (machine == QStringLiteral("server"))
            state = samples::server();
        else
            state = thisMachine();
        s = new FixedHardwareSource(std::move(state));
    }
    return *s;
}

// The navigator is left empty: the pages are built to be looked at, with nowhere to lead to.
PageNavigator noNavigation() { return {}; }

// A page that shows nothing a user can read: loading placeholders, a device "not found" that the machine has, or
// no text at all. Absent hardware is a page that says so, not a blank one.
QString blankness(QWidget* page, bool deviceExpected)
{
    // The texts the page's views draw themselves are read from one more paint that records them.
    ui::recordDrawnTexts(page, true);
    (void)page->grab();
    // Recording is switched off once the paint is done; the texts gathered are read further down
    // with drawnTexts(). The grab has to stand between the two calls, as it is what makes the
    // views paint.
    ui::recordDrawnTexts(page, false);
    bool anyText = false;
    QList<QWidget*> all = page->findChildren<QWidget*>();
    // findChildren() returns descendants only, so the page itself is added by hand; otherwise a
    // page that is a label or draws its own text would count as blank.
    all.prepend(page);
    const QStringList notFound{diskNotFoundText(), driveNotFoundText(), gpuNotFoundText(), displayNotFoundText()};
    for (QWidget* w : all) {
        // isVisibleTo() asks whether a widget would show if the page did, which also works for a
        // page that is not on the screen. Hidden children are passed over, so a placeholder or
        // label that has been hidden does not affect the result.
        if (w != page && !w->isVisibleTo(page))
            continue;
        // The test goes by class name and ends the search at once, so one visible placeholder
        // outweighs any text on the page. The meta-object gives the nearest class declared with
        // Q_OBJECT, so a placeholder class without that macro would go unnoticed.
        if (QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("Placeholder")))
            return QStringLiteral("shows loading placeholders");
        // A "not found" text is a complaint only if the device is expected. On a machine without a
        // GPU the same label counts as ordinary text, and the page passes. The comparison is with
        // the whole label text, so a label that adds words around it does not match.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().trimmed().isEmpty()) {
            if (deviceExpected && notFound.contains(label->text()))
                return QStringLiteral("says \"%1\" of a device this machine has").arg(label->text());
            anyText = true;
        }
        for (const ui::DrawnText& t : ui::drawnTexts(w))
            anyText = anyText || !t.text.trimmed().isEmpty();
    }
    // An empty string means there is nothing to report; otherwise the result is worded to follow
    // the page's name, as in "... is blank".
    return anyText ? QString() : QStringLiteral("is blank");
}

// Registers the same set of pages for one machine. The names are put together from the prefix and
// the page, for example "pages-desktop-disk-health", so each machine name has to be distinct.
void addMachinePages(const QString& machine)
{
    const QString area = QStringLiteral("pages");
    const QString prefix = QStringLiteral("pages-") + machine + QLatin1Char('-');
    // Turns a page maker into a builder without arguments. Both captures are copies, because the
    // builder is kept after this function has returned. The source is looked up inside the
    // builder, so putting the entries together loads no machine. The HardwarePages object is gone
    // once the widget is returned, while the source remains.
    auto page = [machine](std::function<QWidget*(const HardwarePages&, const MachineState&)> make) {
        return [machine, make] {
            auto& source = sourceOf(machine);
            HardwarePages pages(source, noNavigation());
            return make(pages, source.state());
        };
    };
    const QSize size(1100, 900);
    // Whether the page's device is one the machine has (a page of a device it lacks says so).
    using Has = std::function<bool(const MachineState&)>;
    // This lambda may capture by reference since it is only called within this function; the check
    // nested in it is kept longer and therefore copies machine and has. An empty has must be
    // tested before the call, because calling an empty std::function throws. Pages added without
    // one never complain of a missing device.
    auto add = [&](const char* name, std::function<QWidget*(const HardwarePages&, const MachineState&)> make, Has has = {}) {
        gallery::add({area, prefix + QLatin1String(name), size, page(std::move(make)), [machine, has](QWidget* w) {
                          const bool expected = has && has(sourceOf(machine).state());
                          return blankness(w, expected);
                      }});
    };
    const Has drives = [](const MachineState& s) { return !s.drives.empty(); };
    const Has gpus = [](const MachineState& s) { return !s.gpus.empty(); };
    add("dashboard", [](const HardwarePages& p, const MachineState&) { return p.dashboard(); });
    add("storage", [](const HardwarePages& p, const MachineState&) { return p.storage(); });
    // With no drives the id "none" is asked for, so the page is still built and can say that the
    // drive is missing. The drives predicate is then false, and blankness() accepts that text.
    add("disk", [](const HardwarePages& p, const MachineState& s) { return p.disk(s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id()); }, drives);
    add("disk-statistics", [](const HardwarePages& p, const MachineState& s) {
            return p.diskStatistics(s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id());
        }, drives);
    add("disk-health", [](const HardwarePages& p, const MachineState& s) {
            return p.diskHealth(s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id());
        }, drives);
    add("cooling", [](const HardwarePages& p, const MachineState&) { return p.cooling(); });
    add("battery", [](const HardwarePages& p, const MachineState&) { return p.battery(); });
    add("graphics", [](const HardwarePages& p, const MachineState&) { return p.graphics(); });
    // The last GPU is taken rather than the first, so on a machine with two the second one is
    // shown. Without any, the id 0 is asked for.
    add("gpu", [](const HardwarePages& p, const MachineState& s) { return p.gpu(s.gpus.empty() ? 0 : s.gpus.back()->mtlDeviceID); }, gpus);
    add("gpu-statistics", [](const HardwarePages& p, const MachineState& s) {
            return p.gpuStatistics(s.gpus.empty() ? 0 : s.gpus.back()->mtlDeviceID);
        }, gpus);
    add("storage-list", [](const HardwarePages& p, const MachineState&) { return p.storageList(); });
    add("graphics-list", [](const HardwarePages& p, const MachineState&) { return p.graphicsList(); });
}

// The lambda runs while the program's static objects are initialised, so merely linking this code
// registers the pages. No widget may be created at that point, as QWidget needs a QApplication;
// that is why everything below is wrapped in builders.
const bool registered = [] {
    // "this-machine" is not among the sample names known to sourceOf(), and so leads to the
    // measured state.
    for (const char* m : {"notebook", "desktop", "server", "this-machine"})
        addMachinePages(QString::fromLatin1(m));
    // The GPU page of a card whose firmware version is known but whose image only root may read.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-gpu-firmware-root-only"), QSize(1100, 1400), [] {
                      static FixedHardwareSource* source = [] {
                          MachineState s = samples::notebook();
                          // The card is copied, changed and put back as a new object, so the one
                          // the sample handed out stays as it was. Only the last firmware field is
                          // filled; the four before it are empty.
                          GPUDevice g = *s.gpus.back();
                          g.firmware = GPUDevice::Firmware{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("113-D5121100-100")};
                          s.gpus.back() = std::make_shared<GPUDevice>(g);
                          return new FixedHardwareSource(std::move(s));
                      }();
                      HardwarePages pages(*source, noNavigation());
                      return pages.gpu(source->state().gpus.back()->mtlDeviceID);
                  }});
    // The storage page while the benchmark runs on the second drive (long names wrap on the cards).
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-storage-benchmarking"), QSize(1300, 900), [] {
                      static FixedHardwareSource* source = [] {
                          MachineState s = samples::desktop();
                          // The drives are cloned before they are changed, like the GPU above. The
                          // indices 2 and 4 need the desktop sample to have at least five drives,
                          // and the unchecked cast relies on clone() giving a Drive.
                          auto longName = std::static_pointer_cast<Drive>(s.drives[2]->clone());
                          longName->name = QStringLiteral("Seagate IronWolf Pro Enterprise NAS Hard Drive 22TB 7200 RPM");
                          longName->driveDescription = QStringLiteral("A very long description of a drive that runs on past two lines of the card");
                          s.drives[2] = longName;
                          auto nameless = std::static_pointer_cast<Drive>(s.drives[4]->clone());
                          nameless->name.reset();
                          s.drives[4] = nameless;
                          // The state has been moved away by now, so the id of the benchmarked
                          // drive is read back from the source and not from s.
                          auto* src = new FixedHardwareSource(std::move(s));
                          src->setBenchmarkingDrive(src->state().drives[1]->id());
                          return src;
                      }();
                      HardwarePages pages(*source, noNavigation());
                      return pages.storage();
                  }});
    // The staggered card wall: seven cards in as many columns as fit.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-masonry"), QSize(1000, 620), [] {
                      auto* host = new QWidget;
                      // Five cards 150 wide with four gaps of 10 take 790 of the 800 allowed,
                      // while six would need 950. Seven cards therefore cannot share one row, and
                      // the page shows how the wall wraps.
                      auto* layout = new MasonryWidgetLayout({.minItemWidth = 150, .spacing = 10, .horizontalInset = 20, .maxContentWidth = 800, .aspectRatio = 1}, host);
                      for (int i = 0; i < 7; ++i) {
                          auto* card = new ui::PlaceholderDeviceOverviewViewItem;
                          card->setup({ui::PlaceholderDeviceOverviewViewItem::PlaceholderStyle::standard});
                          layout->addWidget(card);
                      }
                      return host;
                  }});
    // The dashboard before its first readings: the processor, memory and storage cards wait under a shimmer.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-dashboard-waiting"), QSize(1100, 900), [] {
                      static FixedHardwareSource* source = [] {
                          MachineState s = samples::notebook(0);
                          // The histories are replaced by an object with no readings, not by a
                          // null pointer, so code that reads through the pointer still finds its
                          // lists, all empty.
                          s.histories = std::make_shared<MavrelServiceManager::Histories>();
                          return new FixedHardwareSource(std::move(s));
                      }();
                      HardwarePages pages(*source, noNavigation());
                      return pages.dashboard();
                  }});
    // A screen's page with its whole current mode.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-display"), QSize(1100, 900), [] {
                      static FixedHardwareSource* source = [] {
                          MachineState s = samples::notebook(2);
                          // The device is built from empty facts, so what the page is to show of
                          // it is filled in by hand below.
                          auto display = std::make_shared<DisplayDevice>(DisplayFacts{}, tolvane::Json::object(), DisplayEnvironment{});
                          // This id must equal the one passed to pages.display() at the end, or
                          // the page would look for another screen.
                          display->displayId = 1;
                          display->name = QStringLiteral("Built-in Retina Display");
                          display->description = QStringLiteral("Built-in display");
                          display->inchesString = QStringLiteral("14-inch");
                          display->vendorId = QStringLiteral("610");
                          display->productId = QStringLiteral("a050");
                          display->isInternal = true;
                          display->isMain = true;
                          display->isBacklit = true;
                          DisplayMode mode;
                          mode.width = 3024;
                          mode.height = 1964;
                          mode.refreshRate = 120;
                          // The values agree with each other: 3024 by 1964 has a diagonal of about
                          // 3606 pixels, which at 254 per inch gives 14.2 inches, in line with the
                          // "14-inch" above.
                          mode.ppi = 254;
                          mode.depthFormat = 8;
                          mode.samplesPerPixel = 1;
                          mode.pixelEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
                          mode.isBuiltIn = mode.isNative = mode.isDefault = mode.isSafeForHardware = true;
                          display->currentDisplayMode = mode;
                          s.displays.push_back(display);
                          return new FixedHardwareSource(std::move(s));
                      }();
                      HardwarePages pages(*source, noNavigation());
                      return pages.display(1);
                  }});
    // A drive page tall enough for its whole contents list, the drive with the deepest nesting.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-disk-contents"), QSize(1100, 1500), [] {
                      auto& source = sourceOf(QStringLiteral("desktop"));
                      const MachineState& s = source.state();
                      QString id = s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id();
                      // Starting at -1 lets a row of depth 0 count. The comparison is strict, so
                      // of several drives with equal depth the first wins: depths 1, 3 and 3
                      // select the second drive. If no drive has rows, the first drive's id
                      // stands.
                      int deepest = -1;
                      for (const auto& d : s.drives)
                          for (const auto& row : diskContents(s, *d))
                              if (row.depth > deepest) {
                                  deepest = row.depth;
                                  id = d->id();
                              }
                      HardwarePages pages(source, noNavigation());
                      return pages.disk(id);
                  }});
    // A disk page whose disk has gone.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-disk-gone"), QSize(900, 500), [] {
                      HardwarePages pages(sourceOf(QStringLiteral("notebook")), noNavigation());
                      return pages.disk(QStringLiteral("sdz9"));
                  }});
    // The main window's hardware routes show these pages (over the notebook).
    using mavrel::shell::AppRoute;
    // Each builder copies its route, since the loop variable is gone by the time the page is asked
    // for. A new page is made per call, over the one cached notebook source.
    for (AppRoute r : {AppRoute::dashboard, AppRoute::cooling, AppRoute::battery, AppRoute::storage, AppRoute::graphics})
        mavrel::gallery::windowPages().registerPage(r, [r]() -> QWidget* {
            HardwarePages pages(sourceOf(QStringLiteral("notebook")), noNavigation());
            switch (r) {
            case AppRoute::dashboard: return pages.dashboard();
            case AppRoute::cooling: return pages.cooling();
            case AppRoute::battery: return pages.battery();
            case AppRoute::storage: return pages.storage();
            // Graphics is served by the default branch, so a route added to the list above without
            // a case of its own would show the graphics page.
            default: return pages.graphics();
            }
        });
    return true;
}();

} // namespace gallery_hardware_pages
