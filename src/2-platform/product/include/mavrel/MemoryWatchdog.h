#pragma once
// Checks the resident memory of this process at a fixed interval and calls its owner back on the main
// thread after every check that finds the usage above the limit (strictly). The owner decides what to
// do; the watchdog only measures.
#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace mavrel {

class MemoryWatchdog : public std::enable_shared_from_this<MemoryWatchdog> {
public:
    struct MemoryUsage {
        double usedMB = 0; // megabytes of 1,048,576 bytes
        QString description() const; // "%.1f MB used"
    };

    class MemoryError : public std::runtime_error, public tolvane::DescribedError {
    public:
        enum class Kind { exceededMemoryLimit, failedToRead };
        static MemoryError exceededMemoryLimit(MemoryUsage usage) { return MemoryError(Kind::exceededMemoryLimit, usage); }
        static MemoryError failedToRead() { return MemoryError(Kind::failedToRead, {}); }
        Kind kind() const { return kind_; }
        MemoryUsage usage() const { return usage_; }
        QString caseDescription() const override;
        QString localizedDescription() const override;

    private:
        MemoryError(Kind kind, MemoryUsage usage);
        Kind kind_;
        MemoryUsage usage_;
    };

    using Callback = std::function<void(const MemoryUsage&)>;

    // statmPath: where the resident size is read (the second field, in pages).
    static std::shared_ptr<MemoryWatchdog> make(double limitInMB, double interval, Callback onMemoryLimitExceeded,
                                                QString statmPath = QStringLiteral("/proc/self/statm"));
    ~MemoryWatchdog();

    double limitInMB() const { return limitInMB_; }
    double interval() const { return interval_; }
    void setOnMemoryLimitExceeded(Callback callback);
    Callback onMemoryLimitExceeded() const;

    // First check one interval after the call; start() after suspend() schedules again from that moment.
    void start();
    void suspend();
    bool isRunning() const;

    // One check on the calling thread (the timer runs it on the watchdog's queue).
    void timerUpdate();

    // Resident size of the process in bytes from a statm file, or nothing when it cannot be read.
    static std::optional<double> residentBytes(const QString& statmPath);
    // "MemoryWatchdog: 501.5 MB used, limit 500.0 MB"
    static QString usageLogLine(double usedMB, double limitInMB);

private:
    MemoryWatchdog(double limitInMB, double interval, Callback callback, QString statmPath);
    void schedule(uint64_t generation, double delay);

    const double limitInMB_;
    const double interval_;
    const QString statmPath_;
    mutable std::mutex mutex_;
    Callback callback_;
    std::shared_ptr<tolvane::SerialQueue> queue_; // "Memory Watchdog", made by the first start()
    bool running_ = false;
    uint64_t generation_ = 0;
};

} // namespace mavrel
