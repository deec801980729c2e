#include "mavrel/MemoryWatchdog.h"

#include "tolvane/Utilities.h"

#include <QFile>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>

namespace mavrel {

QString MemoryWatchdog::MemoryUsage::description() const
{
    // The C library's rounding (half to even on the binary value), as printf gives it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f MB used", usedMB);
    return QString::fromLatin1(buf);
}

MemoryWatchdog::MemoryError::MemoryError(Kind kind, MemoryUsage usage)
    : std::runtime_error(kind == Kind::failedToRead ? "Failed to read system memory" : "Exceeded memory limit")
    , kind_(kind)
    , usage_(usage)
{
}

QString MemoryWatchdog::MemoryError::caseDescription() const
{
    if (kind_ == Kind::failedToRead)
        return QStringLiteral("failedToRead");
    return QStringLiteral("exceededMemoryLimit(") + usage_.description() + QStringLiteral(")");
}

QString MemoryWatchdog::MemoryError::localizedDescription() const
{
    if (kind_ == Kind::failedToRead)
        return QStringLiteral("Failed to read system memory");
    return QStringLiteral("Exceeded memory limit: ") + usage_.description();
}

std::shared_ptr<MemoryWatchdog> MemoryWatchdog::make(double limitInMB, double interval, Callback callback, QString statmPath)
{
    return std::shared_ptr<MemoryWatchdog>(new MemoryWatchdog(limitInMB, interval, std::move(callback), std::move(statmPath)));
}

MemoryWatchdog::MemoryWatchdog(double limitInMB, double interval, Callback callback, QString statmPath)
    : limitInMB_(limitInMB)
    , interval_(interval)
    , statmPath_(std::move(statmPath))
    , callback_(std::move(callback))
{
}

MemoryWatchdog::~MemoryWatchdog()
{
    std::shared_ptr<tolvane::SerialQueue> queue;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
        callback_ = nullptr;
        queue = std::move(queue_);
    }
    // The last reference may go on the watchdog's own queue (inside a check); that queue cannot wait for
    // itself, so it is let go from another thread.
    if (queue && queue->isCurrent())
        std::thread([q = std::move(queue)]() mutable { q.reset(); }).detach();
}

void MemoryWatchdog::setOnMemoryLimitExceeded(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

MemoryWatchdog::Callback MemoryWatchdog::onMemoryLimitExceeded() const
{
    std::lock_guard lock(mutex_);
    return callback_;
}

bool MemoryWatchdog::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void MemoryWatchdog::start()
{
    uint64_t gen;
    {
        std::lock_guard lock(mutex_);
        if (running_)
            return;
        if (!queue_)
            queue_ = std::make_shared<tolvane::SerialQueue>("Memory Watchdog", tolvane::QualityOfService::background);
        running_ = true;
        gen = ++generation_;
    }
    schedule(gen, interval_);
}

void MemoryWatchdog::suspend()
{
    std::lock_guard lock(mutex_);
    if (!running_)
        return;
    running_ = false;
    ++generation_;
}

void MemoryWatchdog::schedule(uint64_t gen, double delay)
{
    std::shared_ptr<tolvane::SerialQueue> queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    if (!queue)
        return;
    std::weak_ptr<MemoryWatchdog> weak = weak_from_this();
    const double safeDelay = std::isfinite(delay) ? std::max(delay, 0.001) : 1e9;
    queue->asyncAfter(safeDelay, [weak, gen] {
        auto self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->running_ || self->generation_ != gen)
                return;
        }
        self->schedule(gen, self->interval_);
        self->timerUpdate();
    });
}

std::optional<double> MemoryWatchdog::residentBytes(const QString& statmPath)
{
    QFile f(statmPath);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = f.read(512).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qulonglong pages = fields[1].toULongLong(&ok);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!ok || pageSize <= 0)
        return std::nullopt;
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}

QString MemoryWatchdog::usageLogLine(double usedMB, double limitInMB)
{
    return QStringLiteral("MemoryWatchdog: ") + tolvane::shortestDecimalText(usedMB) + QStringLiteral(" MB used, limit ")
        + tolvane::shortestDecimalText(limitInMB) + QStringLiteral(" MB");
}

void MemoryWatchdog::timerUpdate()
{
    const auto bytes = residentBytes(statmPath_);
    if (!bytes) {
        logError(MemoryError::failedToRead());
        return;
    }
    const double usedMB = std::ldexp(*bytes, -20);
    if (limitInMB_ < usedMB) {
        std::weak_ptr<MemoryWatchdog> weak = weak_from_this();
        tolvane::mainAsync([weak, usedMB] {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto cb = self->onMemoryLimitExceeded())
                cb(MemoryUsage{usedMB});
        });
    }
    logDebug(usageLogLine(usedMB, limitInMB_));
}

} // namespace mavrel
