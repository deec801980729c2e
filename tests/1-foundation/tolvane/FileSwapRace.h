#pragma once
// Swaps a target path between a plain decoy file and a symlink to a victim, as fast as it can, while a writer
// saves to the target. A writer that follows the link, or copies owner and mode from the wrong file, shows up as
// a changed victim.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mavrel::testing {

struct SwapRaceOutcome {
    int saved = 0;
    int refused = 0;
    int swaps = 0;
    QString victimChanges; // empty when the victim kept its contents, inode, owner and mode
};

// The victim is made at `victim` (contents "root only", mode 0600) before the race and compared after it.
inline SwapRaceOutcome runSwapRace(const QString& folder, const QString& target, const QString& victim, const QByteArray& decoy,
                                   int rounds, const std::function<bool()>& save)
{
    std::atomic<bool> stop{false};
    SwapRaceOutcome outcome;
    const QByteArray secret = "root only";
    {
        QFile f(victim);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(secret) != secret.size()) {
            outcome.victimChanges = QStringLiteral("the victim could not be made");
            return outcome;
        }
    }
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    struct stat before {};
    ::stat(QFile::encodeName(victim).constData(), &before);
    const QByteArray t = QFile::encodeName(target);
    const QByteArray v = QFile::encodeName(victim);
    const QByteArray linkTmp = QFile::encodeName(folder + QStringLiteral("/swap-link"));
    const QByteArray fileTmp = QFile::encodeName(folder + QStringLiteral("/swap-file"));
    std::thread swapper([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            ::unlink(linkTmp.constData());
            if (::symlink(v.constData(), linkTmp.constData()) == 0)
                ::rename(linkTmp.constData(), t.constData());
            const int fd = ::open(fileTmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                [[maybe_unused]] const auto n = ::write(fd, decoy.constData(), static_cast<size_t>(decoy.size()));
                if (::geteuid() == 0) { // the decoy belongs to an ordinary user, as an attacker's file would
                    [[maybe_unused]] const int r = ::fchown(fd, 65534, 65534);
                }
                ::close(fd);
                ::rename(fileTmp.constData(), t.constData());
            }
            ++outcome.swaps;
        }
    });
    for (int i = 0; i < rounds; ++i) {
        if (save())
            ++outcome.saved;
        else
            ++outcome.refused;
    }
    stop = true;
    swapper.join();

    struct stat after {};
    QFile f(victim);
    if (::stat(QFile::encodeName(victim).constData(), &after) != 0 || !f.open(QIODevice::ReadOnly))
        outcome.victimChanges = QStringLiteral("the victim is gone");
    else if (f.readAll() != secret)
        outcome.victimChanges = QStringLiteral("the victim was overwritten");
    else if (after.st_ino != before.st_ino || after.st_uid != before.st_uid || after.st_gid != before.st_gid || after.st_mode != before.st_mode)
        outcome.victimChanges = QStringLiteral("the victim was replaced or changed hands");
    return outcome;
}

} // namespace mavrel::testing
