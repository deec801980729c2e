// The openers of AtomicFile.h, each a rule of the one path resolver.
#include "tolvane/AtomicFile.h"

#include <mavrel/paths/Resolve.h>

#include <cerrno>
#include <fcntl.h>

namespace tolvane::atomicfile {

namespace {

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

int openFollowingTrustedLinks(const QByteArray& absolute, int flags, uid_t user, mavrel::paths::Refusal* refusal)
{
    if (!absolute.startsWith('/')) {
        errno = EINVAL;
        return -1;
    }
    return mavrel::paths::resolveOpen(AT_FDCWD, viewOf(absolute), flags, mavrel::paths::usersOwnLinks, user, refusal);
}

int openWithoutLinks(const QByteArray& absolute, int flags, mavrel::paths::Refusal* refusal)
{
    if (!absolute.startsWith('/')) {
        errno = EINVAL;
        return -1;
    }
    return mavrel::paths::resolveOpen(AT_FDCWD, viewOf(absolute), flags | O_NOFOLLOW, mavrel::paths::noLinks, 0, refusal);
}

int openBeneath(int rootFd, const QByteArray& relative, int flags)
{
    return mavrel::paths::resolveOpen(rootFd, viewOf(relative), flags, mavrel::paths::beneath);
}

namespace testing {
void useComponentWalk(bool on) { mavrel::paths::testing::useComponentWalk(on); }
} // namespace testing

} // namespace tolvane::atomicfile
