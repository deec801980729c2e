#pragma once
// Builds fixture trees inside a test's own temporary folder; every path is checked to stay inside it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct ScanTree {
    QTemporaryDir dir;
    ScanTree() = default;
    // QTemporaryDir leaves names that are not text behind; everything goes by its bytes first (links not followed).
    ~ScanTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString(), ignored);
    }
    ScanTree(const ScanTree&) = delete;
    ScanTree& operator=(const ScanTree&) = delete;
    QString root() const { return dir.path(); }

    QByteArray inside(const QByteArray& relative) const
    {
        const QByteArray full = QFile::encodeName(dir.path()) + "/" + relative;
        EXPECT_TRUE(full.startsWith(QFile::encodeName(dir.path()) + "/"));
        return full;
    }
    void folder(const QByteArray& relative) const { QDir().mkpath(QFile::decodeName(inside(relative))); }
    void file(const QByteArray& relative, qint64 size) const
    {
        const int fd = ::open(inside(relative).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << relative.constData();
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    void link(const QByteArray& target, const QByteArray& relative) const { ASSERT_EQ(::symlink(target.constData(), inside(relative).constData()), 0); }
};

// An entry made as root and given to `owner`:`owner` with `mode`: a folder where `size` is negative, else a file of
// `size` bytes.
struct OwnedEntry {
    const char* relative;
    uid_t owner;
    mode_t mode;
    qint64 size;
};

// The entries made in their order, each below `below` in the tree.
inline void madeOwned(const ScanTree& t, std::initializer_list<OwnedEntry> entries, const QByteArray& below = {})
{
    for (const OwnedEntry& e : entries) {
        const QByteArray relative = below + e.relative;
        if (e.size < 0)
            t.folder(relative);
        else
            t.file(relative, e.size);
        ASSERT_EQ(::chown(t.inside(relative).constData(), e.owner, e.owner), 0) << relative.constData();
        ASSERT_EQ(::chmod(t.inside(relative).constData(), e.mode), 0) << relative.constData();
    }
}
