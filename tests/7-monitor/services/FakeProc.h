#pragma once
// A fake /proc tree in a temporary folder, for the process sampler and the memory monitor.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <unistd.h>

struct FakeProcess {
    int pid = 0;
    int ppid = 1;
    QString comm = QStringLiteral("proc");
    uint64_t utime = 0;   // clock ticks
    uint64_t stime = 0;
    uint64_t starttime = 100;
    uint64_t residentPages = 100;
    uint64_t sharedPages = 10;
    uint32_t flags = 0;
    QString cgroup = QStringLiteral("0::/");
    QString exe; // symlink target, none when empty
};

class FakeProc {
public:
    FakeProc() { QDir(dir.path()).mkpath(QStringLiteral("proc")); }
    QString root() const { return dir.path(); }
    QString procPath() const { return dir.path() + QStringLiteral("/proc"); }

    static void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }

    void put(const FakeProcess& p)
    {
        const QString d = procPath() + QLatin1Char('/') + QString::number(p.pid);
        QDir().mkpath(d);
        // Fields 3 … 24: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime
        // cstime priority nice threads itreal starttime vsize rss.
        const QString stat = QStringLiteral("%1 (%2) S %3 1 1 0 -1 %4 0 0 0 0 %5 %6 0 0 20 0 1 0 %7 1000 %8 0\n")
                                 .arg(p.pid).arg(p.comm).arg(p.ppid).arg(p.flags).arg(p.utime).arg(p.stime).arg(p.starttime).arg(p.residentPages);
        write(d + QStringLiteral("/stat"), stat.toUtf8());
        write(d + QStringLiteral("/statm"), QStringLiteral("1000 %1 %2 1 0 1 0\n").arg(p.residentPages).arg(p.sharedPages).toUtf8());
        write(d + QStringLiteral("/cgroup"), (p.cgroup + QLatin1Char('\n')).toUtf8());
        write(d + QStringLiteral("/comm"), (p.comm + QLatin1Char('\n')).toUtf8());
        if (!p.exe.isEmpty()) {
            QFile::remove(d + QStringLiteral("/exe"));
            QFile::link(p.exe, d + QStringLiteral("/exe"));
        }
    }

    void remove(int pid) { QDir(procPath() + QLatin1Char('/') + QString::number(pid)).removeRecursively(); }

    void meminfo(const QByteArray& text) { write(procPath() + QStringLiteral("/meminfo"), text); }

    QTemporaryDir dir;
};
