// The optimizer, TRIM and disk benchmark pages over fixture services: cards with long names and a switched-off
// job, no startup items at all, every TRIM state that stays on screen (a failed status read with a long reason
// among them), and the benchmark with an empty history, a history of three drives and a finished run.
#include "Gallery.h"

#include "mavrel/optimizerui/OptimizerPages.h"
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/smart/SmartReport.h"

#include <mavrel/storage/DiskClasses.h>
#include <mavrel/ui/views/PanelViews.h>
#include <mavrel/ui/views/Speedometer.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <map>
#include <stdexcept>

namespace gallery_optimizer {

using namespace mavrel;
using namespace mavrel::optimizerui;

// Draws pages against services that live in memory, so no real job, drive setting or stored
// history is touched; only the running benchmark writes real files, in a temporary folder. Each
// page function returns a host widget that builds a fixture service, a controller or session owned
// by the host, and then the page that shows it. The controller is mostly brought to the wanted
// state before its page is made, which works because the background runner does its work on the
// spot. The lambda at the end hands the gallery a name, a size and a factory for each page, so
// pages are built when a factory is called and not at registration.
const QString optimizerGalleryLong =
    QStringLiteral("An autostart entry whose name is far too long to fit on one card of the optimizer page at any width");

// Runs the work on the calling thread before returning, so a fixture's answer or exception has
// already happened when the controller's call comes back. The toggled optimizer page depends on
// this: it reads the sections directly after reload().
BackgroundRunner galleryInline()
{
    return [](std::function<void()> w) { w(); };
}

// Neither setter changes the two lists, so loading again gives the same items as before. Login
// items answer true with no text, jobs answer false with a reason, which gives a controller one
// outcome of each kind.
class GalleryOptimizerServices : public OptimizerServices {
public:
    std::vector<LoginAppItem> logins;
    std::vector<LaunchItem> jobs;
    std::vector<LoginAppItem> loadLoginItems() override { return logins; }
    std::vector<LaunchItem> loadLaunchItems() override { return jobs; }
    SwitchOutcome setLoginItem(const LoginAppItem&, bool) override { return {true, {}}; }
    SwitchOutcome setLaunchItem(const LaunchItem&, bool) override { return {false, QStringLiteral("not in the gallery")}; }
};

// Only a daemon gets the system folder; agent and userAgent share the user's folder. So
// "ssh.service" as a daemon becomes "/etc/systemd/system/ssh.service", and "backup.timer" as an
// agent "/home/user/.config/systemd/user/backup.timer". Both folders end in a slash because the
// label is appended as it is.
LaunchItem galleryJob(const QString& label, LaunchItem::JobType type, const QString& program, bool disabled = false)
{
    LaunchItem i;
    i.label = label;
    i.fileName = label;
    i.type = type;
    i.disabled = disabled;
    i.path = (type == LaunchItem::JobType::daemon ? QStringLiteral("/etc/systemd/system/") : QStringLiteral("/home/user/.config/systemd/user/")) + label;
    i.program = LaunchItem::Program::fromPath(program);
    i.runAtLoad = true;
    return i;
}

LoginAppItem galleryLogin(const QString& name, const QString& icon, bool enabled)
{
    LoginAppItem i;
    i.name = name;
    // The spaces are removed from a copy, since remove() changes the string it is called on and
    // the name itself must stay readable on the card. "Files" gives "org.example.Files"; two names
    // that differ only in spaces would share one identifier, and with it one path.
    i.identifier = QStringLiteral("org.example.") + QString(name).remove(QLatin1Char(' '));
    i.iconName = icon;
    i.isEnabled = enabled;
    i.url = QStringLiteral("/etc/xdg/autostart/") + i.identifier + QStringLiteral(".desktop");
    return i;
}

// Holds a page and the models it shows for as long as the gallery renders it.
class GalleryOptimizerHost : public QWidget {
public:
    // The host passes itself as owner while it is still being constructed, so make may use it as a
    // QObject parent but should not count on its size or visibility. Adding the page to the layout
    // makes it the host's child, so deleting the host frees the page and its models together.
    explicit GalleryOptimizerHost(std::function<QWidget*(QObject* owner)> make)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(make(this));
    }
};

// Setting toggled requires filled as well, because the switch goes to the first card of the first
// section without checking that there is one. Long texts replace only the second login item and
// the second job, so short and long cards stand side by side.
QWidget* optimizerGalleryPage(bool filled, bool longTexts, bool toggled = false)
{
    return new GalleryOptimizerHost([filled, longTexts, toggled](QObject* owner) -> QWidget* {
        auto services = std::make_shared<GalleryOptimizerServices>();
        if (filled) {
            services->logins = {galleryLogin(QStringLiteral("Files"), QStringLiteral("system-file-manager"), true),
                                galleryLogin(longTexts ? optimizerGalleryLong : QStringLiteral("Chat"), QStringLiteral("internet-chat"), false)};
            services->jobs = {galleryJob(QStringLiteral("syncthing.service"), LaunchItem::JobType::userAgent, QStringLiteral("/usr/bin/syncthing")),
                              galleryJob(longTexts ? QStringLiteral("a-user-unit-with-a-very-long-name-for-the-card@instance.service")
                                                   : QStringLiteral("backup.timer"),
                                         LaunchItem::JobType::agent, QStringLiteral("/usr/lib/backup/backup-run"), true),
                              galleryJob(QStringLiteral("ssh.service"), LaunchItem::JobType::daemon, QStringLiteral("/usr/sbin/sshd")),
                              galleryJob(QStringLiteral("cups.service"), LaunchItem::JobType::daemon, QStringLiteral("/usr/sbin/cupsd"))};
        }
        auto* controller = new OptimizerController(services, galleryInline(), owner);
        controller->reload();
        auto* page = new OptimizerPage(*controller);
        // Emptied before the card is switched: the inline runner lets the service answer during
        // setCard(), and whatever that answer sets off must find no alert to open over the
        // picture.
        page->alert = {};
        // Switched after the page exists, so the picture shows cards that were updated in place
        // and not cards first built in the switched state.
        if (toggled)
            controller->setCard(controller->sections()[0].cards[0].identifier, false);
        return page;
    });
}

// A toggle is remembered, so the next status read agrees with it. A read checks noDaemon first,
// then failure, and only then returns the status; with both set, the missing daemon wins. The two
// cases throw different exception types, so a caller can tell them apart.
class GalleryTrimService : public TrimService {
public:
    bool status = true;
    // Empty means that the read succeeds; any other text becomes the message of the exception.
    QString failure;
    bool noDaemon = false;
    bool toggleTrim(bool enabled) override
    {
        status = enabled;
        return true;
    }
    bool getTrimStatus() override
    {
        if (noDaemon)
            throw TrimDaemonUnavailable("cannot reach the daemon: No such file or directory");
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        return status;
    }
};

enum class GalleryTrim { loading, enabled, disabled, enabling, didEnable, failed, noDaemon };

QWidget* trimGalleryPage(GalleryTrim which)
{
    return new GalleryOptimizerHost([which](QObject* owner) -> QWidget* {
        auto service = std::make_shared<GalleryTrimService>();
        // A day in milliseconds, 86,400,000, which still fits an int. It stands for a wait that
        // does not end while a page is being drawn.
        const int never = 24 * 3600 * 1000;
        // The first wait is endless only for the enabling page, which holds it in that passing
        // state; elsewhere it is zero so that a flip can go through at once. The last wait is
        // endless for all pages, so a state reached after a flip is not left again before the
        // picture is taken.
        TrimTimings timings{which == GalleryTrim::enabling ? never : 0, 0, never};
        auto* c = new TrimController(service, galleryInline(), timings, owner);
        switch (which) {
        // No status is ever asked for, so the controller stays in the state it was created with.
        case GalleryTrim::loading: break;
        case GalleryTrim::enabled: c->readStatus(); break;
        case GalleryTrim::disabled:
            service->status = false;
            c->readStatus();
            break;
        case GalleryTrim::enabling: c->flip(true); break;
        // Starts from a disabled status so that the flip is a real change. Even with zero waits
        // the new state comes on later turns of the event loop, so events are handled until it is
        // there. Twenty rounds are the limit: if the state never came, the page would be drawn in
        // whatever state it had, and the gallery would not hang.
        case GalleryTrim::didEnable:
            service->status = false;
            c->readStatus();
            c->flip(true);
            for (int i = 0; i < 20 && c->state() != TrimState::didEnable; ++i)
                QCoreApplication::processEvents();
            break;
        // The reason has to be in the service before readStatus(), which calls the service
        // immediately. The same holds for the noDaemon flag below.
        case GalleryTrim::failed:
            service->failure = QStringLiteral("Could not connect to the Mavrel daemon at /run/mavrel/daemon.sock: the daemon is not "
                                              "running or this user may not reach it");
            c->readStatus();
            break;
        case GalleryTrim::noDaemon:
            service->noDaemon = true;
            c->readStatus();
            break;
        }
        auto* page = new TrimViewController(*c);
        page->alert = {};
        return page;
    });
}

// A key that was never set gives an invalid QVariant, which is how the empty page gets its missing
// history. Nothing is written to the user's settings.
class GalleryHistoryStorage : public BenchmarkHistoryStorage {
public:
    std::map<QString, QVariant> values;
    QVariant value(const QString& key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? QVariant() : it->second;
    }
    void setValue(const QString& key, const QVariant& value) override { values[key] = value; }
};

// Outlives the session it parents, so the engine has cleaned up before the folder goes.
class GalleryScratchFolder : public QObject {
public:
    using QObject::QObject;
    // The children must be deleted here, in the body: members are destroyed before the QObject
    // base, and the base would delete the children only then. Without this line the folder would
    // be removed while the session was still alive.
    ~GalleryScratchFolder() override { qDeleteAll(children()); }
    QTemporaryDir dir;
};

// The device name and serial are the same for each drive made here, so only the name and the
// internal flag tell two of them apart.
std::shared_ptr<Drive> galleryDrive(const QString& name, bool internal)
{
    auto d = std::make_shared<Drive>(nullptr, QStringLiteral("nvme0n1"));
    d->name = name;
    d->isInternal = internal;
    d->serial = QStringLiteral("S5GXNF0R123456");
    return d;
}

enum class GalleryBench { empty, history, finished, running };

QWidget* benchmarkGalleryPage(GalleryBench which)
{
    return new GalleryOptimizerHost([which](QObject* owner) -> QWidget* {
        auto storage = std::make_unique<GalleryHistoryStorage>();
        auto drive = galleryDrive(QStringLiteral("Samsung SSD 980 PRO 1TB"), true);
        // The three entries hold two runs, one run and none. The first key is computed from the
        // drive itself, so that entry belongs to the drive the page offers; the other two keys are
        // typed by hand and belong to drives that are not in the page's list. The storage must be
        // filled now, as it is moved into the session below.
        if (which != GalleryBench::empty) {
            BenchmarkHistoryMap map;
            map[BenchmarkHistory::driveKey(*drive)] = {*drive->name, true, {{3'412'000'000, 2'100'500'000, 787'000'000}, {3'390'000'000, 2'080'000'000, 788'000'000}}};
            map[QStringLiteral("A USB stick with an unusually long model name from its maker false 0001")] = {
                QStringLiteral("A USB stick with an unusually long model name from its maker"), false, {{38'000'000, 999'999, 786'500'000}}};
            map[QStringLiteral("unknown_disk false unknown_serial")] = {QStringLiteral("Unknown"), false, {}};
            storage->values[BenchmarkHistory::settingsKey] = BenchmarkHistory::encode(map);
        }
        // A running page runs a real, small benchmark in a folder of its own until the gallery drops the page.
        DiskBenchmarkConfig config;
        // Four chunks of 1 MiB make up the 4 MiB, so little is written, while the long test
        // duration keeps the run from ending before the page is dropped. The memory file system
        // check answers no for each path, so a temporary folder held in memory can be used too.
        config.dataSize = 4 * 1024 * 1024;
        config.chunkSize = 1024 * 1024;
        config.testDuration = 3600;
        config.isMemoryFileSystem = [](const QString&) { return false; };
        // The host owns the folder and the folder owns the session, so dropping the page first
        // ends the session and then removes its files.
        auto* scratch = new GalleryScratchFolder(owner);
        auto* session = new BenchmarkSession(std::move(storage), std::make_unique<DiskBenchmark>(config), scratch);
        if (which == GalleryBench::running)
            session->start(drive, scratch->dir.path());
        DiskBenchmarkViewController::Environment env;
        // The empty page has no drive chosen, though the list below still offers one. The list's
        // lambda holds a shared pointer of its own, which keeps the drive alive for as long as the
        // page can ask for it.
        if (which != GalleryBench::empty)
            env.drive = drive;
        env.drives = [drive] { return std::vector<std::shared_ptr<const Drive>>{drive}; };
        auto* page = new DiskBenchmarkViewController(*session, std::move(env));
        page->alert = {};
        // No benchmark runs here; the gauges are set by hand to the newest-looking figures of the
        // history, 3,412,000,000 and 2,100,500,000 in millions. Animations and fades are finished
        // at once, the fades after setState() because that call starts them, so the picture does
        // not catch a needle halfway.
        if (which == GalleryBench::finished) {
            page->speedometerView()->leftSpeedometer->setValue(3412);
            page->speedometerView()->rightSpeedometer->setValue(2100);
            page->speedometerView()->leftSpeedometer->finishAnimations();
            page->speedometerView()->rightSpeedometer->finishAnimations();
            page->speedometerView()->setState(ui::BenchmarkSpeedometer::State::finished);
            page->speedometerView()->finishFades();
        }
        return page;
    });
}

// The drive health page with values of every kind and status, a long name among them: the S.M.A.R.T. symbols.
QWidget* smartSymbolsGalleryPage()
{
    // Built on the first call and kept until the program ends, because the pages are given a
    // reference to it and not a copy.
    static pages::FixedHardwareSource* source = [] {
        pages::MachineState state = pages::samples::desktop();
        const QString id = state.drives.front()->id();
        using T = smart::SmartAttributeType;
        using S = smart::SmartStatus;
        std::vector<smart::SmartValue> values;
        auto value = [&](QString name, QString shown, T type, S status) {
            smart::SmartValue v;
            v.name = std::move(name);
            v.formattedValue = std::move(shown);
            v.attributeType = type;
            v.state = status;
            values.push_back(v);
        };
        value(QStringLiteral("Reallocated Sector Count"), QStringLiteral("12"), T::preFail, S::failed);
        value(QStringLiteral("Power-On Hours"), QStringLiteral("14,210 h"), T::oldAge, S::ok);
        value(QStringLiteral("A vendor attribute with a name far longer than the row has room for at any width"), QStringLiteral("4,294,967,295"),
              T::oldAge, S::warning);
        value(QStringLiteral("Temperature"), QStringLiteral("41 °C"), T::oldAge, S::ok);
        const smart::SmartReport report(values, 87, S::warning, smart::SmartReport::Kind::ata, std::nullopt, std::nullopt, {}, std::nullopt);
        // The histories and the collector are reached through shared pointers, so both are copied,
        // the copy gets the extra report, and the copies are put back from the inside out. The
        // objects behind the sample's own pointers stay unchanged.
        auto histories = std::make_shared<MavrelServiceManager::Histories>(*state.histories);
        auto collector = std::make_shared<StorageReportCollector>(*histories->storageReportsCollector);
        tolvane::Json j;
        smart::to_json(j, report);
        collector->reports[id].smartReports.append(j);
        histories->storageReportsCollector = collector;
        state.histories = histories;
        return new pages::FixedHardwareSource(std::move(state));
    }();
    pages::HardwarePages hardware(*source, {});
    return hardware.diskHealth(source->state().drives.front()->id());
}

// The benchmark's alert for a drive without a writable volume, over the page at the window's least size, where a
// window manager centres it.
class AlertOverPage : public QWidget {
public:
    // With the Qt::Widget flag the message box becomes an ordinary child and not a window of its
    // own, so it is drawn as part of this page. A child does not paint a window background by
    // itself, hence the auto fill.
    AlertOverPage()
    {
        page_ = benchmarkGalleryPage(GalleryBench::empty);
        page_->setParent(this);
        alert_ = makeInvalidVolumeAlert();
        alert_->setParent(this, Qt::Widget);
        alert_->setAutoFillBackground(true);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void showEvent(QShowEvent*) override
    {
        // The alert takes its size as it shows.
        QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
    }

private:
    // The page fills the widget and the alert keeps its own size around the middle. At 980 by 612
    // the centre is (489, 305), so an alert of 400 by 200 would start at (290, 206). It is called
    // on each resize and once more after showing, when the alert's size is settled.
    void place()
    {
        page_->setGeometry(rect());
        QRect r(QPoint(), alert_->size());
        r.moveCenter(rect().center());
        alert_->setGeometry(r);
        alert_->raise();
    }
    QWidget* page_;
    QMessageBox* alert_;
};

QWidget* invalidVolumeAlertPage() { return new AlertOverPage; }

// The lambda is called right here, so initialising this constant does the registering; its value
// carries nothing. The factories take no arguments, and each call makes a fresh page. The TRIM
// pages with an error are narrower than the others, 560 instead of 760, which makes their reasons
// wrap.
const bool optimizerPagesRegistered = [] {
    const QString area = QStringLiteral("optimizer");
    using mavrel::gallery::add;
    add({area, QStringLiteral("optimizer-items"), QSize(1000, 640), [] { return optimizerGalleryPage(true, false); }});
    add({area, QStringLiteral("optimizer-items-long"), QSize(760, 640), [] { return optimizerGalleryPage(true, true); }});
    add({area, QStringLiteral("optimizer-toggled"), QSize(760, 480), [] { return optimizerGalleryPage(true, true, true); }});
    add({area, QStringLiteral("optimizer-empty"), QSize(760, 480), [] { return optimizerGalleryPage(false, false); }});
    add({area, QStringLiteral("trim-loading"), QSize(760, 520), [] { return trimGalleryPage(GalleryTrim::loading); }});
    add({area, QStringLiteral("trim-enabled"), QSize(760, 520), [] { return trimGalleryPage(GalleryTrim::enabled); }});
    add({area, QStringLiteral("trim-disabled"), QSize(760, 520), [] { return trimGalleryPage(GalleryTrim::disabled); }});
    add({area, QStringLiteral("trim-enabling"), QSize(760, 520), [] { return trimGalleryPage(GalleryTrim::enabling); }});
    add({area, QStringLiteral("trim-did-enable"), QSize(760, 520), [] { return trimGalleryPage(GalleryTrim::didEnable); }});
    add({area, QStringLiteral("trim-status-failed"), QSize(560, 520), [] { return trimGalleryPage(GalleryTrim::failed); }});
    add({area, QStringLiteral("trim-no-daemon"), QSize(560, 520), [] { return trimGalleryPage(GalleryTrim::noDaemon); }});
    add({area, QStringLiteral("smart-symbols-health"), QSize(860, 640), [] { return smartSymbolsGalleryPage(); }});
    add({area, QStringLiteral("benchmark-empty"), QSize(900, 760), [] { return benchmarkGalleryPage(GalleryBench::empty); }});
    add({area, QStringLiteral("benchmark-history"), QSize(900, 840), [] { return benchmarkGalleryPage(GalleryBench::history); }});
    add({area, QStringLiteral("benchmark-running"), QSize(900, 560), [] { return benchmarkGalleryPage(GalleryBench::running); }});
    add({area, QStringLiteral("benchmark-finished"), QSize(760, 760), [] { return benchmarkGalleryPage(GalleryBench::finished); }});
    add({area, QStringLiteral("benchmark-invalid-volume-alert"), QSize(980, 612), [] { return invalidVolumeAlertPage(); }});
    return true;
}();

} // namespace gallery_optimizer
