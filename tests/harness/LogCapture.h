/*
 * A ScopedLog puts its own capture in as the application logger's sink and hands back the sink it
 * replaced when the scope ends; tests meanwhile count the captured lines by substring.
 */
#pragma once
// Collects the log lines written while a test runs.
#include "tolvane/Log.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace kittest {

class LogCapture : public tolvane::LogSink {
public:
    void write(const tolvane::LogRecord& r) override
    {
        QMutexLocker l(&m_);
        lines_ << r.line;
    }
    // Counts lines, not occurrences: one line holding `needle` twice adds 1.
    int count(const QString& needle) const
    {
        QMutexLocker l(&m_);
        int n = 0;
        for (const auto& s : lines_)
            n += s.contains(needle) ? 1 : 0;
        return n;
    }

private:
    mutable QMutex m_;
    QStringList lines_;
};

struct ScopedLog {
    std::shared_ptr<LogCapture> capture = std::make_shared<LogCapture>();
    // Must stay declared below `capture`, which has to exist before it is installed.
    std::shared_ptr<tolvane::LogSink> previous = tolvane::AppLogger::setSink(capture);
    ~ScopedLog() { tolvane::AppLogger::setSink(previous); }
};

} // namespace kittest
