/*
 * Both backends own a DiskManagement and turn changes of its graph into events for a single sink.
 * Each path swaps the new graph in first and reports afterwards, so a sink that queries the disk
 * during an event sees the new state. The sink pointer is guarded by the mutex but is called on a
 * copy outside the lock, so a sink may call back into the backend.
 */
#include "mavrel/platform/disks/DiskManagement.h"
#include "mavrel/platform/SysFs.h"
#include "mavrel/platform/UdevMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <cctype>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

using tolvane::Json;

namespace mavrel::platform {

// ---------------- Fixture backend ----------------

FixtureDiskBackend::FixtureDiskBackend(Json graph) : dm_(std::make_shared<DiskManagement>(std::move(graph))) {}

std::shared_ptr<FixtureDiskBackend> FixtureDiskBackend::fromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    // With exceptions switched off, malformed text comes back as a discarded value, so a bad file
    // gives a null backend just as an unreadable one does.
    auto j = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return nullptr;
    return std::make_shared<FixtureDiskBackend>(std::move(j));
}

void FixtureDiskBackend::start(std::function<void(const DiskEvent&)> sink)
{
    {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }
    for (const auto& name : dm_->diskNames())
        sink(DiskEvent{DiskEventKind::appeared, makeDiskRef(name), {}});
}

void FixtureDiskBackend::stop()
{
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

void FixtureDiskBackend::send(DiskEventKind kind, const std::optional<QString>& name, const QStringList& keys)
{
    std::function<void(const DiskEvent&)> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink)
        sink(DiskEvent{kind, makeDiskRef(name), keys});
}

void FixtureDiskBackend::applyGraph(Json graph, const QStringList& changed)
{
    const QStringList before = dm_->diskNames();
    dm_->setGraph(std::move(graph));
    const QStringList after = dm_->diskNames();
    // Departures are reported before arrivals. With a, b before, b, c after and b, c given as
    // changed, the sink gets a disappeared, b changed and c appeared; c gets no second event.
    for (const auto& n : before)
        if (!after.contains(n))
            send(DiskEventKind::disappeared, n);
    for (const auto& n : after)
        if (!before.contains(n))
            send(DiskEventKind::appeared, n);
        else if (changed.contains(n))
            send(DiskEventKind::changed, n);
}

// ---------------- Linux backend ----------------

struct LinuxDiskBackend::Monitor {
    std::unique_ptr<UdevMonitor> udev;
};

// The scan reads the member options_, not the parameter, which has been moved from by then; this
// relies on options_ being declared before dm_.
LinuxDiskBackend::LinuxDiskBackend(LinuxScanOptions options)
    : options_(std::move(options)), dm_(std::make_shared<DiskManagement>(scanLinuxDisks(options_)))
{
}

LinuxDiskBackend::~LinuxDiskBackend() { stop(); }

void LinuxDiskBackend::start(std::function<void(const DiskEvent&)> sink)
{
    {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }
    // The graph from construction may be old by now, so it is scanned again before the disks are
    // announced.
    dm_->setGraph(scanLinuxDisks(options_));
    for (const auto& name : dm_->diskNames())
        sink(DiskEvent{DiskEventKind::appeared, makeDiskRef(name), {}});

    // A second start replaces the sink and announces the disks again but keeps the running
    // monitor.
    if (options_.root != QLatin1String("/") || monitor_)
        return; // a fake tree has no udev
    auto m = std::make_unique<Monitor>();
    m->udev = UdevMonitor::start("block", [this](const QString&, const QString& name) { rescan(name); });
    if (!m->udev)
        return;
    monitor_ = std::move(m);
}

void LinuxDiskBackend::stop()
{
    // This must come before the lock: the monitor's thread takes the same mutex in rescan, and
    // joining it while holding the mutex could wait for ever.
    monitor_.reset(); // joins the monitor's thread
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

void LinuxDiskBackend::rescan(const QString& name)
{
    const bool before = dm_->hasDisk(name);
    dm_->setGraph(scanLinuxDisks(options_));
    const bool after = dm_->hasDisk(name);
    std::function<void(const DiskEvent&)> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    // A name in neither graph, such as a block device the scan leaves out, gives no event, though
    // the new graph stays in place.
    if (!sink || (!before && !after))
        return;
    const auto kind = !before ? DiskEventKind::appeared : !after ? DiskEventKind::disappeared : DiskEventKind::changed;
    sink(DiskEvent{kind, makeDiskRef(name), {}});
}

} // namespace mavrel::platform
