#pragma once
// Which of some folders had their entries read while they were watched: reading a folder's entries is an access of
// it (inotify's IN_ACCESS on the folder itself), and opening it to walk through (O_PATH), looking at it (stat) or
// opening a path below it is none. Made as root, it goes on watching after the process takes on another account.
// The events are queued as the reading happens, so what is asked after the work has returned is all there is.
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

class FolderReads {
public:
    FolderReads() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderReads()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderReads(const FolderReads&) = delete;
    FolderReads& operator=(const FolderReads&) = delete;

    // False when the folder cannot be watched.
    bool watch(const QString& folder)
    {
        const int wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_ACCESS | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd < 0)
            return false;
        watched_.insert(wd, folder);
        return true;
    }

    // The watched folders whose entries were read since the last ask, each once.
    QStringList listed()
    {
        QStringList out;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_ACCESS) && event->len == 0 && watched_.contains(event->wd) && !out.contains(watched_.value(event->wd)))
                    out << watched_.value(event->wd);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return out;
    }

private:
    int fd_ = -1;
    QHash<int, QString> watched_;
};
