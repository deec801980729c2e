#pragma once
// The entries opened in watched folders (files and folders alike) whose names end in a suffix, counted as the
// kernel tells of each opening: by the time an open returns, its event is there to be read. Two openings of one
// entry with no count() between them count once, so a test that counts every opening reads as the work goes.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace mavreltest {

class OpenedEntries {
public:
    explicit OpenedEntries(QByteArray suffix) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), suffix_(std::move(suffix)) {}
    ~OpenedEntries()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenedEntries(const OpenedEntries&) = delete;
    OpenedEntries& operator=(const OpenedEntries&) = delete;

    bool watch(const QString& folder) { return fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) >= 0; }
    int count()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QByteArray(event->name).endsWith(suffix_))
                    ++count_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
    QByteArray suffix_;
    int count_ = 0;
};

} // namespace mavreltest
