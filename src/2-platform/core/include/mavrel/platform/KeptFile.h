#pragma once
// A procfs/sysfs file opened once and read again from its start with pread, for values read every second.
// The kernel regenerates such files on every read at offset 0, so one open descriptor serves for the
// program's life and each reading costs one system call (two for files longer than the buffer).
#include <QString>

#include <string>
#include <string_view>

namespace mavrel::platform {

class KeptFile {
public:
    KeptFile() = default;
    // Opens `path` (already mapped into its system root) read-only; check isOpen().
    explicit KeptFile(const QString& path);
    // An already open descriptor (or -1), taken over.
    static KeptFile adopt(int fd);
    ~KeptFile();
    KeptFile(KeptFile&& o) noexcept;
    KeptFile& operator=(KeptFile&& o) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // The whole file, read from offset 0 into `buffer` (which keeps its capacity between calls, so a reading
    // of the same size allocates nothing). Gives false on a read error (for example a process that ended)
    // and leaves `out` empty; `maxBytes` bounds the text.
    bool read(std::string& buffer, std::string_view& out, size_t maxBytes = 1 << 20) const;

private:
    int fd_ = -1;
};

// Opens `path` relative to the open directory `dirfd` (read-only, close-on-exec, no symlink at the end);
// -1 on failure.
int openAt(int dirfd, const char* path);

} // namespace mavrel::platform
