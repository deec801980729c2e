#pragma once
// One category of an application's files (its own files, caches, preferences …) with the files found in it. A
// group is identified by its category alone; a file by its path alone.
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace mavrel::uninstall {

class ApplicationResourceGroup {
public:
    // The order of declaration is not the order an application lists its groups in (listOrder).
    enum class Category { binaries, caches, containers, groupContainers, supportFiles, preferences, helperTools, loginItems, scripts, plugins, logs, other };
    static constexpr int categoryCount = 12;

    // Binaries first, then the eleven groups of matched files in their fixed order.
    static const std::array<Category, categoryCount>& listOrder();
    static QString localizedName(Category category);
    // The case's name ("groupContainers").
    static QString rawValue(Category category);
    // Exact and case-sensitive: only the twelve raw values give a category.
    static std::optional<Category> categoryFromRawValue(const QString& raw);

    // One file or folder.
    struct Resource {
        QString name; // the path's last component
        QString path;
        quint64 size = 0;
        QString iconName;
        bool isFolder = false;
        bool system = false; // root-owned: removed through the daemon
        // A file of the application's package: counted and shown, removed only with the package.
        bool packaged = false;

        bool operator==(const Resource& other) const { return path == other.path; }
    };

    ApplicationResourceGroup(Category c = Category::binaries, std::vector<Resource> f = {}) : category(c), files(std::move(f)) {}

    Category category;
    std::vector<Resource> files;

    quint64 totalSize() const;
    bool operator==(const ApplicationResourceGroup& other) const { return category == other.category; }
};

} // namespace mavrel::uninstall
