#pragma once
// Which files the system's packages own, from the package database's file lists ("<package>.list" under
// /var/lib/dpkg/info, read only). A file a package owns is never deleted by the uninstaller: the package manager
// removes it with its package.
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace mavrel::uninstall {

class PackageOwners {
public:
    // Reads every "*.list" of the folder (another architecture's "name:arch.list" gives "name:arch"); an absent
    // folder gives no owners. The listed paths are taken below `systemRoot` (empty on this machine).
    static PackageOwners readDpkg(const QString& infoFolder, const QString& systemRoot = {});
    // The same, `stop` looked at before each list: none once it answers true, since owners read in part would let
    // a package's files pass for nobody's.
    static std::optional<PackageOwners> readDpkg(const QString& infoFolder, const QString& systemRoot, const std::function<bool()>& stop);
    void add(const QString& package, const QString& path);

    // The package listing the path first.
    std::optional<QString> owner(const QString& path) const;
    // True when the path or anything below it belongs to a package.
    bool ownsAnythingWithin(const QString& path) const;
    bool isEmpty() const { return paths_.empty(); }
    // Every path the package's list names (folders included), in the list's order.
    QStringList filesOf(const QString& package) const;

private:
    // A machine's lists name a few hundred thousand paths: they are kept in one text, so that the owners are made
    // and, at a stop, gone within moments rather than one allocation per path.
    struct Listed {
        qsizetype at;
        qsizetype size;
        qsizetype package;
    };
    QStringView pathOf(qsizetype listed) const { return QStringView(text_).mid(paths_[size_t(listed)].at, paths_[size_t(listed)].size); }
    qsizetype append(const QString& package, const QString& path);
    // The first of the paths, by path, not before `path`.
    std::vector<qsizetype>::const_iterator firstFrom(QStringView path) const;

    QString text_; // every path listed, one after another
    std::vector<Listed> paths_; // in the order listed
    std::vector<qsizetype> byPath_; // indexes of paths_, by path; of one path, the first listed first
    QStringList packages_;
    QHash<QString, qsizetype> packageIndex_;
    std::vector<std::vector<qsizetype>> filesByPackage_; // indexes of paths_, by package index
};

// Where removal of a package-managed application goes. The real one asks the system's package service; tests and
// machines without one use others.
class PackageBackend {
public:
    virtual ~PackageBackend() = default;
    virtual bool isAvailable() const = 0;
    // Removes the package; the reason when it did not. Returns soon once `stop` is set (the program quits),
    // whether or not the package went, without waiting for the package service.
    virtual std::optional<QString> removePackage(const QString& package, const std::atomic<bool>& stop) = 0;
};

} // namespace mavrel::uninstall
