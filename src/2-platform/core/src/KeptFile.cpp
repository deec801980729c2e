/*
 * Keeps one read-only descriptor open so that the same file can be read repeatedly without opening
 * its path again. The constructor opens it or adopt takes one over, read fills a buffer the caller
 * owns, and the destructor closes it. A descriptor of -1 means nothing is held, and read then
 * returns false.
 */
#include "mavrel/platform/KeptFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace mavrel::platform {

KeptFile::KeptFile(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    do {
        fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
}

KeptFile KeptFile::adopt(int fd)
{
    KeptFile f;
    f.fd_ = fd;
    return f;
}

KeptFile::~KeptFile() { close(); }

KeptFile::KeptFile(KeptFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

KeptFile& KeptFile::operator=(KeptFile&& o) noexcept
{
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

void KeptFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Each call reads from offset 0, because pread ignores the descriptor's own position. The result
// points into buffer, so it holds only until that buffer is changed or freed.
bool KeptFile::read(std::string& buffer, std::string_view& out, size_t maxBytes) const
{
    out = {};
    if (fd_ < 0)
        return false;
    if (buffer.size() < 4096)
        buffer.resize(4096);
    size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            if (buffer.size() >= maxBytes)
                return false;
            // With maxBytes at 10000, a 4096-byte buffer grows to 8192 and then to 10000.
            buffer.resize(std::min(maxBytes, buffer.size() * 2));
        }
        ssize_t n;
        do {
            n = ::pread(fd_, buffer.data() + used, buffer.size() - used, static_cast<off_t>(used));
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
        // procfs answers a short read only at the end; sysfs files fit one page.
        if (used < buffer.size())
            break;
    }
    out = std::string_view(buffer.data(), used);
    return true;
}

// Unlike the constructor, this fails when the last component is a symbolic link.
int openAt(int dirfd, const char* path)
{
    int fd;
    do {
        fd = ::openat(dirfd, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace mavrel::platform
