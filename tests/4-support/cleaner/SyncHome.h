#pragma once
// A home kept in a sync folder: ~/Applications and ~/Documents are the user's own links into ~/Sync, which holds
// the AppImages the uninstaller lists as the user's (large enough for Large Files).
#include "ScanTree.h"

#include <sys/stat.h>

// False when a folder's mode could not be set (the links are followed only through folders no one else may write).
inline bool buildSyncHome(const ScanTree& t)
{
    t.folder("home/user/Downloads/sub/a/b/c");
    t.file("home/user/Downloads/sub/a/b/c/Kept.AppImage", 10); // five levels down: still the user's
    t.folder("home/user/Downloads/old/a/b/c/d");
    t.file("home/user/Downloads/old/a/b/c/d/Far.AppImage", 10); // six: a file like any other
    t.file("home/user/Downloads/notes.txt", 20);
    t.folder("home/user/Desktop/launchers");
    t.file("home/user/Desktop/launchers/run.desktop", 30);
    t.folder("home/user/Sync/Apps/tools");
    t.file("home/user/Sync/Apps/Tool-1.0-x86_64.AppImage", 100'000'100);
    t.file("home/user/Sync/Apps/tools/Editor.AppImage", 100'000'200);
    t.folder("home/user/Sync/Apps/empty");
    t.folder("home/user/Sync/Documents/work");
    t.file("home/user/Sync/Documents/Notes.AppImage", 100'000'300);
    t.file("home/user/Sync/Documents/work/report.pdf", 10);
    t.file("home/user/Sync/movie.mkv", 100'000'400);
    t.folder("home/user/.local/state/a/b");
    t.file("home/user/.local/state/a/b/c.log", 5);
    t.file("home/user/.local/state/app.log", 5);
    t.folder("home/user/.cache");
    t.file("home/user/.cache/junk", 3);
    for (const char* f : {"home", "home/user", "home/user/Sync", "home/user/Sync/Apps", "home/user/Sync/Documents"})
        if (::chmod(t.inside(f).constData(), 0755) != 0)
            return false;
    t.link("Sync/Apps", "home/user/Applications");
    t.link("Sync/Documents", "home/user/Documents");
    return true;
}
