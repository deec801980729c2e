#pragma once
// Root's folders count as the user's own when the tests run as root: a rule of whose a folder is needs an ordinary
// account. For a test run through runTestInChild: the process takes on `uid` (and `gid`, no other groups) as its
// effective ids until the guard goes, on every thread, so that the files it made as root can be taken away again.
#include <QFile>
#include <QString>

#include <filesystem>
#include <system_error>

#include <grp.h>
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
