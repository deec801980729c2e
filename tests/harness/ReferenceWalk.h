#pragma once
// The slow, obvious walk the scanners are checked against: readdir and lstat, one folder at a time, no link
// followed; and a table of fixture trees to walk.
#include "ScanTree.h"

#include <functional>
#include <map>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/socket.h>

struct ReferenceEntry {
    unsigned char type = DT_UNKNOWN;
    long long size = 0; // 0 for folders
    bool operator==(const ReferenceEntry&) const = default;
};

// Paths relative to the root, each starting with "/".
using ReferenceListing = std::map<std::string, ReferenceEntry>;

inline void referenceWalk(const std::string& root, const std::string& relative, ReferenceListing& out)
{
    DIR* d = ::opendir((root + relative).c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative + "/" + name;
        struct stat st {};
        if (::lstat((root + path).c_str(), &st) != 0)
            continue;
        const bool dir = S_ISDIR(st.st_mode);
        out[path] = {static_cast<unsigned char>(IFTODT(st.st_mode)), dir ? 0 : static_cast<long long>(st.st_size)};
        if (dir)
            referenceWalk(root, path, out);
    }
    ::closedir(d);
}

struct FixtureTreeShape {
    const char* name;
    std::function<void(const ScanTree&)> build;
};

// Empty, flat, wide, deep and mixed trees, with links (to files, folders, outside, themselves), a pipe and names
// that are not text.
inline std::vector<FixtureTreeShape> fixtureTreeShapes()
{
    return {
        {"empty", [](const ScanTree&) {}},
        {"flat", [](const ScanTree& t) {
             for (int f = 0; f < 3000; ++f)
                 t.file("f" + QByteArray::number(f), f % 131);
         }},
        {"wide", [](const ScanTree& t) {
             for (int d = 0; d < 60; ++d) {
                 for (int s = 0; s < 4; ++s) {
                     const QByteArray folder = "d" + QByteArray::number(d) + "/s" + QByteArray::number(s);
                     t.folder(folder);
                     for (int f = 0; f < 12; ++f)
                         t.file(folder + "/f" + QByteArray::number(f), d * 7 + s + f);
                 }
             }
         }},
        {"deep", [](const ScanTree& t) {
             QByteArray path = "x";
             for (int level = 0; level < 60; ++level) {
                 t.folder(path);
                 t.file(path + "/leaf", level + 1);
                 path += "/x";
             }
         }},
        {"mixed", [](const ScanTree& t) {
             t.folder("a/b/c");
             t.folder("empty");
             t.file("a/one", 10);
             t.file("a/b/two", 2000);
             t.file("a/b/c/three", 30000);
             t.file("bad\xff name", 5);
             t.file("line\nbreak", 6);
             t.link("a", "to-folder");
             t.link("a/one", "to-file");
             t.link("/", "to-root");
             t.link("loop", "loop");
             t.link("missing", "dangling");
             ASSERT_EQ(::mkfifo(t.inside("pipe").constData(), 0600), 0);
         }},
    };
}
