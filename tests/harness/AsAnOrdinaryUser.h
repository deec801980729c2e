#pragma once
// Root's folders count as the user's own when the tests run as root: a rule of whose a folder is needs an ordinary
// account. For a test run through runTestInChild: the process takes on `uid` (and `gid`, no other groups) as its
// effective ids until the guard goes, on every thread, so that the files it made as root can be taken away again.
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

class AsAnOrdinaryUser {
public:
    AsAnOrdinaryUser(uid_t uid, gid_t gid)
    {
        ok_ = ::geteuid() == 0 && ::setgroups(0, nullptr) == 0 && ::setegid(gid) == 0 && ::seteuid(uid) == 0;
    }
    ~AsAnOrdinaryUser()
    {
        if (::seteuid(0) == 0) {
            const int back = ::setegid(0);
            (void)back;
        }
    }
    AsAnOrdinaryUser(const AsAnOrdinaryUser&) = delete;
    AsAnOrdinaryUser& operator=(const AsAnOrdinaryUser&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Everything below `root` (itself too) given to `uid`, links themselves and not what they lead to.
inline bool giveTo(const QString& root, uid_t uid, gid_t gid)
{
    const std::filesystem::path top(QFile::encodeName(root).toStdString());
    if (::lchown(top.c_str(), uid, gid) != 0)
        return false;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(top, error); !error && it != std::filesystem::recursive_directory_iterator();
         it.increment(error))
        if (::lchown(it->path().c_str(), uid, gid) != 0)
            return false;
    return !error;
}

// Under an AsAnOrdinaryUser guard for `uid`: `work` done as root, as what another account or the system does
// meanwhile is set up (files made as root and given to it), then `uid` taken on again.
template <class Work>
void asRootMeanwhile(uid_t uid, Work&& work)
{
    ASSERT_EQ(::seteuid(0), 0);
    work();
    ASSERT_EQ(::seteuid(uid), 0);
}

// For a test run both as root and as an ordinary account: where `ordinary`, everything below `home` given to `uid`
// and that account taken on in `account` until it is reset or goes; else nothing.
inline void takeOnTheOwnerOf(std::optional<AsAnOrdinaryUser>& account, bool ordinary, const QString& home, uid_t uid, gid_t gid)
{
    if (!ordinary)
        return;
    ASSERT_TRUE(giveTo(home, uid, gid));
    account.emplace(uid, gid);
    ASSERT_TRUE(account->ok());
}

// A folder at `path`, the folders above made as they are, given to `owner`:`group` with `mode`.
inline void ownedFolder(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), owner, group), 0) << native.constData();
    ASSERT_EQ(::chmod(native.constData(), mode), 0) << native.constData();
}

// A new file holding `text` at `path` (one already there fails), the folders above made as they are, given to
// `owner`:`group` with `mode`.
inline void ownedFile(const QString& path, uid_t owner, gid_t group, mode_t mode, const QByteArray& text = {})
{
    ASSERT_TRUE(QDir().mkpath(path.section(QLatin1Char('/'), 0, -2))) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << path.toStdString() << ": " << f.errorString().toStdString();
    ASSERT_EQ(f.write(text), text.size()) << path.toStdString();
    f.close();
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), owner, group), 0) << native.constData();
    ASSERT_EQ(::chmod(native.constData(), mode), 0) << native.constData();
}
