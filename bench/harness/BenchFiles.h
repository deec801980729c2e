#pragma once
// Files and folders of the homes the scan benchmarks generate: any failure ends the run, since a home made in
// part would measure something else.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace mavrelbench {

// A file of `size` bytes with the process's umask (group-writable under umask 002), sparse (the large ones cost no disk), or holding `text` when given.
inline void benchFile(const QString& path, qint64 size, const QByteArray& text = {})
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    if (!text.isEmpty() && ::write(fd, text.constData(), size_t(text.size())) != text.size())
        std::perror("write");
    if (text.isEmpty() && size > 0 && ::ftruncate(fd, size) != 0)
        std::perror("ftruncate");
    ::close(fd);
}

inline void benchFolder(const QString& path)
{
    if (!QDir().mkpath(path)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A machine generated below the folder the environment variable names, once (its ".generated" file marks it done), so
// that two builds measure the same one; below a temporary folder of its own otherwise.
struct BenchMachine {
    std::optional<QTemporaryDir> dir;
    QString root;
    BenchMachine(const char* variable, void (*build)(const QString&))
    {
        root = qEnvironmentVariable(variable);
        if (root.isEmpty()) {
            dir.emplace();
            root = dir->path();
        }
        if (!QFileInfo::exists(root + "/.generated"))
            build(root);
    }
};

} // namespace mavrelbench
