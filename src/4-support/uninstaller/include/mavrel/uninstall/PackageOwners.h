#pragma once
// Which files the system's packages own, from the package database's file lists ("<package>.list" under
// /var/lib/dpkg/info, read only). A file a package owns is never deleted by the uninstaller: the package manager
// removes it with its package.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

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

    std::optional<QString> owner(const QString& path) const;
    // True when the path or anything below it belongs to a package.
    bool ownsAnythingWithin(const QString& path) const;
    bool isEmpty() const { return owners_.empty(); }
    // Every path the package's list names (folders included), in the list's order.
    QStringList filesOf(const QString& package) const;

private:
    std::map<QString, QString> owners_; // path → package
    std::map<QString, QStringList> files_; // package → paths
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
