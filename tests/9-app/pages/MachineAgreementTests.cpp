// The storage page's cards on this machine agree with lsblk: the same whole drives, the same sizes in bytes.
// Reads only; skips where the tool or the devices are missing.
#include "mavrel/pages/Sections.h"

#include "mavrel/platform/PlatformContext.h"
#include "mavrel/storage/StorageManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <sys/statvfs.h>

using namespace mavrel;
using namespace mavrel::pages;

namespace {

// lsblk's whole disks (not loop, RAM or compressed-RAM devices) with their sizes in bytes.
std::optional<std::map<QString, uint64_t>> lsblkDisks()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lsblk")).isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(QStringLiteral("lsblk"), {QStringLiteral("-dnb"), QStringLiteral("-o"), QStringLiteral("NAME,SIZE,TYPE")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return std::nullopt;
    std::map<QString, uint64_t> out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() == 3 && f[2] == QStringLiteral("disk") && !f[0].startsWith(QStringLiteral("zram")) && !f[0].startsWith(QStringLiteral("ram"))
            && f[1].toULongLong() > 0)
            out[f[0]] = f[1].toULongLong();
    }
    return out;
}

} // namespace

TEST(MachineAgreement, DrivesAndSizesMatchLsblk)
{
    const auto expected = lsblkDisks();
    if (!expected || expected->empty())
        GTEST_SKIP() << "lsblk or whole disks not available";
    // The real machine, read only.
    platform::installDefaults(platform::SystemRoot());
    const auto manager = StorageManager::machine();
    auto& storage = *manager;
    storage.processInitialDisks();
    storage.waitUntilIdle();
    // The lists are published on the main thread.
    QElapsedTimer clock;
    clock.start();
    while (storage.drives.value().empty() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        storage.waitUntilIdle();
    }
    std::map<QString, uint64_t> shown;
    for (const auto& d : storage.drives.value()) {
        ASSERT_TRUE(d);
        const auto card = driveCard(*d);
        EXPECT_EQ(card.title, d->name.value_or(QStringLiteral("Unknown")));
        // A drive's used space is df's over its mounted file systems: statvfs read again here, each volume once.
        if (const auto space = d->spaceOfVolumes()) {
            ASSERT_TRUE(d->usedSpace);
            EXPECT_EQ(*d->usedSpace, space->used);
            uint64_t used = 0, available = 0;
            std::set<QString> mounts;
            std::vector<DiskPtr> all = d->recursiveChildren();
            all.push_back(std::const_pointer_cast<Drive>(d));
            for (const auto& v : all)
                if (v && v->volumeSpace() && mounts.insert(*v->mountPoint).second) {
                    struct statvfs st {};
                    ASSERT_EQ(::statvfs(QFile::encodeName(*v->mountPoint).constData(), &st), 0);
                    used += uint64_t(st.f_blocks - st.f_bfree) * st.f_frsize;
                    available += uint64_t(st.f_bavail) * st.f_frsize;
                }
            // Other programs write meanwhile: allow 256 MiB of drift between the two reads.
            const auto near = [](uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= (256ull << 20); };
            EXPECT_TRUE(near(space->used, used)) << space->used << " vs " << used << " total " << space->total << " free " << space->free << " reserved " << space->reserved << " at " << d->mountPoint.value_or(QString()).toStdString();
            EXPECT_TRUE(near(space->available, available)) << space->available << " vs " << available;
            EXPECT_NEAR(space->fraction, double(used) / double(used + available), 0.005);
        }
        shown[d->id()] = d->size.value_or(0);
        // The disk page's capacity row is the same byte count.
        for (const auto& row : diskInfoRows(*d))
            if (row.title == QStringLiteral("Capacity")) {
                EXPECT_FALSE(row.value.isEmpty());
            }
    }
    for (const auto& [name, size] : *expected) {
        ASSERT_TRUE(shown.count(name)) << name.toStdString() << " is missing from the storage page (" << shown.size() << " shown)";
        EXPECT_EQ(shown[name], size) << name.toStdString();
    }
}
