#pragma once
// A generated home for the benchmarks of whole scans: files and folders made with the process's umask (0644 and
// 0755 under umask 022, group-writable under umask 002).
#include "BenchFiles.h"

#include <QString>

namespace mavrelbench {

// A lived-in home of about `files` files: documents and pictures in nested folders, caches, logs, downloads and
// large files, rotated system logs; `offered` more cache entries, downloads and logs, which the scan offers.
inline void buildHome(const QString& root, int files, int offered)
{
    const QString h = root + "/home/user";
    int made = 0;
    for (int p = 0; made < files; ++p) {
        const QString project = h + (p % 3 == 0 ? "/Pictures/album" : "/Documents/projects/p") + QString::number(p);
        for (int d = 0; d < 4 && made < files; ++d) {
            const QString folder = project + "/src/part" + QString::number(d);
            benchFolder(folder);
            for (int f = 0; f < 24 && made < files; ++f, ++made)
                benchFile(folder + "/file" + QString::number(f) + ".txt", 100 + f);
        }
    }
    for (int c = 0; c < 40; ++c) {
        const QString cache = h + "/.cache/app" + QString::number(c);
        benchFolder(cache);
        for (int f = 0; f < 10; ++f)
            benchFile(cache + "/blob" + QString::number(f), 1000);
    }
    benchFolder(h + "/.local/state/editor");
    benchFile(h + "/.local/state/editor/editor.log", 500);
    benchFile(h + "/.local/state/session.log", 500);
    benchFolder(h + "/Downloads/extracted/docs");
    for (int f = 0; f < 30; ++f)
        benchFile(h + "/Downloads/download" + QString::number(f) + ".pdf", 2000);
    for (int f = 0; f < 20; ++f)
        benchFile(h + "/Downloads/extracted/docs/page" + QString::number(f) + ".html", 2000);
    benchFile(h + "/Downloads/tool.deb", 5000);
    benchFile(h + "/Downloads/system.iso", 5000);
    benchFile(h + "/Downloads/Tool-1.0-x86_64.AppImage", 5000);
    benchFolder(h + "/Desktop");
    benchFile(h + "/Desktop/notes.txt", 10);
    benchFolder(h + "/Videos");
    for (int f = 0; f < 5; ++f)
        benchFile(h + "/Videos/film" + QString::number(f) + ".mkv", 200'000'000);
    benchFolder(root + "/var/log");
    for (int i = 0; i < offered / 10; ++i) {
        benchFolder(h + "/.cache/tool" + QString::number(i));
        benchFile(h + "/.cache/tool" + QString::number(i) + "/index", 100);
    }
    for (int i = 0; i < offered * 3 / 10; ++i)
        benchFile(h + "/.cache/entry" + QString::number(i), 100);
    for (int i = 0; i < offered * 4 / 10; ++i)
        benchFile(h + "/Downloads/file" + QString::number(i) + ".zip", 100);
    for (int i = 0; i < offered * 2 / 10; ++i)
        benchFile(h + "/.local/state/run" + QString::number(i) + ".log", 100);
    benchFile(root + "/var/log/syslog.1", 1000);
    benchFile(root + "/var/log/syslog", 1000);
    benchFolder(root + "/usr/share/applications");
}


// `count` applications with desktop entries (the system's and, for every other one, the user's own) and the
// leftovers the uninstaller finds for them in the home's configuration, cache, data and state folders.
inline void addApplications(const QString& root, int count)
{
    const QString h = root + "/home/user";
    for (int i = 0; i < count; ++i) {
        const QString id = "org.example.App" + QString::number(i);
        const QString entries = i % 2 ? h + "/.local/share/applications" : root + "/usr/share/applications";
        benchFolder(entries);
        QFile entry(entries + "/" + id + ".desktop");
        if (!entry.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(entry.fileName()));
            std::exit(1);
        }
        entry.write(("[Desktop Entry]\nType=Application\nName=App " + QString::number(i) + "\nExec=app" + QString::number(i) + "\n").toUtf8());
        for (const char* folder : {"/.config/", "/.cache/", "/.local/share/", "/.local/state/"}) {
            benchFolder(h + folder + id + "/parts");
            for (int f = 0; f < 5; ++f)
                benchFile(h + folder + id + "/parts/file" + QString::number(f), 100);
        }
    }
}

} // namespace mavrelbench
