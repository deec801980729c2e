/*
 * Builds the uninstaller's application items from the leftovers matched to each application.
 * Gathering joins the entries of one distribution package into a single item, led by one of them
 * with the others as child applications; each remaining entry becomes an item of its own. An item
 * sorts its leftovers into one group per category, binaries kept apart from the rest, and takes
 * each path once, so its total size counts no file twice. The category's order, display name and
 * raw name come from the tables at the top, which must stay in step with the enum.
 */
#include "mavrel/uninstall/ApplicationItem.h"

#include <mavrel/strings/Localized.h>

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace mavrel::uninstall {

using Category = ApplicationResourceGroup::Category;

const std::array<Category, ApplicationResourceGroup::categoryCount>& ApplicationResourceGroup::listOrder()
{
    // Binaries must stay first: the item's constructor skips the first element because that group
    // has its own member. A category missing here would get no group, and its files would be
    // dropped without notice.
    static const std::array<Category, categoryCount> order = {
        Category::binaries,  Category::preferences,     Category::supportFiles, Category::logs,
        Category::caches,    Category::containers,      Category::groupContainers, Category::scripts,
        Category::plugins,   Category::helperTools,     Category::loginItems,   Category::other,
    };
    return order;
}

QString ApplicationResourceGroup::localizedName(Category c)
{
    switch (c) {
    case Category::binaries: return Localized::applicationResourceBinaries();
    case Category::caches: return Localized::applicationResourceCaches();
    case Category::containers: return Localized::applicationResourceContainers();
    case Category::groupContainers: return Localized::applicationResourceGroupContainers();
    case Category::supportFiles: return Localized::applicationResourceSupportFiles();
    case Category::preferences: return Localized::applicationResourcePreferences();
    case Category::helperTools: return Localized::applicationResourceHelperTools();
    case Category::loginItems: return Localized::applicationResourceLoginItems();
    case Category::scripts: return Localized::applicationResourceScripts();
    case Category::plugins: return Localized::applicationResourcePlugins();
    case Category::logs: return Localized::applicationResourceLogs();
    case Category::other: return Localized::applicationResourceOther();
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return {};
}

// Untranslated names that categoryFromRawValue reads back, so each must stay distinct from the
// others.
QString ApplicationResourceGroup::rawValue(Category c)
{
    switch (c) {
    case Category::binaries: return QStringLiteral("binaries");
    case Category::caches: return QStringLiteral("caches");
    case Category::containers: return QStringLiteral("containers");
    case Category::groupContainers: return QStringLiteral("groupContainers");
    case Category::supportFiles: return QStringLiteral("supportFiles");
    case Category::preferences: return QStringLiteral("preferences");
    case Category::helperTools: return QStringLiteral("helperTools");
    case Category::loginItems: return QStringLiteral("loginItems");
    case Category::scripts: return QStringLiteral("scripts");
    case Category::plugins: return QStringLiteral("plugins");
    case Category::logs: return QStringLiteral("logs");
    case Category::other: return QStringLiteral("other");
    }
    return {};
}

std::optional<Category> ApplicationResourceGroup::categoryFromRawValue(const QString& raw)
{
    // Searching the list through rawValue keeps one table for both directions. The comparison is
    // exact, so "Caches" finds nothing while "caches" does.
    for (Category c : listOrder())
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

quint64 ApplicationResourceGroup::totalSize() const
{
    quint64 sum = 0;
    for (const auto& f : files)
        sum += f.size;
    return sum;
}

ApplicationItem::ApplicationItem(const ApplicationLeftovers& found) : ApplicationItem(found, {}) {}

ApplicationItem::ApplicationItem(const ApplicationLeftovers& found, const std::vector<ApplicationLeftovers>& children)
    : application(found.application)
{
    const auto& order = ApplicationResourceGroup::listOrder();
    // The groups are made, empty ones included, before any file is added, since add only fills
    // groups that exist.
    for (auto it = order.begin() + 1; it != order.end(); ++it)
        resources.emplace_back(*it);
    // The leading application's files go in first: where a child lists the same path, the lead's
    // size, category and flags stand.
    add(found.leftovers);
    for (const auto& child : children) {
        childApplications.push_back(child.application);
        add(child.leftovers);
    }
}

void ApplicationItem::add(const std::vector<Leftover>& leftovers)
{
    // Seeded with what earlier calls added, so duplicates are caught across the lead and its
    // children as well as within one list. The pointers from allFiles are used only here, before
    // the lists below grow and may move their elements.
    QSet<QString> known;
    for (const auto* f : allFiles())
        known.insert(f->path);
    for (const auto& l : leftovers) {
        // The entries of one package list the same package files: each path counts once.
        if (known.contains(l.path))
            continue;
        known.insert(l.path);
        ApplicationResourceGroup::Resource r;
        // The last path component: "/home/user/.cache/maps" gives "maps".
        r.name = l.path.section(QLatin1Char('/'), -1);
        r.path = l.path;
        r.size = l.size;
        const QFileInfo info(l.path);
        // isDir follows links, so the second test keeps a link to a folder from being taken for a
        // folder.
        r.isFolder = info.isDir() && !info.isSymLink();
        r.system = l.system;
        r.packaged = l.packaged;
        if (l.category == Category::binaries) {
            binaries.files.push_back(std::move(r));
            continue;
        }
        // The constructor makes one group per category, so the resource is moved at most once.
        for (auto& g : resources)
            if (g.category == l.category)
                g.files.push_back(std::move(r));
    }
}

std::vector<ApplicationResourceGroup> ApplicationItem::allResources() const
{
    // These are copies with binaries in front; changes to them do not reach the item. allFiles
    // gives access to the files themselves.
    std::vector<ApplicationResourceGroup> out{binaries};
    out.insert(out.end(), resources.begin(), resources.end());
    return out;
}

quint64 ApplicationItem::totalSize() const
{
    quint64 sum = binaries.totalSize();
    for (const auto& g : resources)
        sum += g.totalSize();
    return sum;
}

// The pointers lead into the item's own vectors: adding files, or destroying the item, can leave
// them dangling.
std::vector<ApplicationResourceGroup::Resource*> ApplicationItem::allFiles()
{
    std::vector<ApplicationResourceGroup::Resource*> out;
    for (auto& f : binaries.files)
        out.push_back(&f);
    for (auto& g : resources)
        for (auto& f : g.files)
            out.push_back(&f);
    return out;
}

std::vector<ApplicationItem> gatherApplicationItems(const std::vector<ApplicationLeftovers>& found)
{
    // Only a distribution package's entries are gathered: a Flatpak or a snap exports one entry per application.
    const auto packageOf = [](const ApplicationLeftovers& a) {
        return a.application.source == ApplicationSource::package ? a.application.package : QString();
    };
    // Indexes into the input by package name, in input order. Entries without a package, or from
    // another source, are not in it and pass straight through below.
    QHash<QString, std::vector<size_t>> byPackage;
    for (size_t i = 0; i < found.size(); ++i)
        if (const QString p = packageOf(found[i]); !p.isEmpty())
            byPackage[p].push_back(i);
    std::vector<ApplicationItem> out;
    for (size_t i = 0; i < found.size(); ++i) {
        const QString package = packageOf(found[i]);
        if (package.isEmpty()) {
            out.emplace_back(found[i]);
            continue;
        }
        const auto& members = byPackage[package];
        // The entry named after its package leads: "gnome-system-monitor" before "gnome-system-monitor-kde".
        size_t lead = members.front();
        // Only the identifier's last dot-separated part is compared, ignoring case:
        // "org.example.Viewer" leads package "viewer", while "org.gnome.Maps" does not match
        // "gnome-maps". Without a match the first entry listed leads.
        for (size_t m : members)
            if (found[m].application.identifier.section(QLatin1Char('.'), -1).compare(package, Qt::CaseInsensitive) == 0) {
                lead = m;
                break;
            }
        // A package's item is made only when the loop reaches its lead, so it appears once, at the
        // lead's place. With members at 0 and 1 and the lead at 1, index 0 is passed over and
        // index 1 yields the item with entry 0 as its child.
        if (i != lead)
            continue;
        std::vector<ApplicationLeftovers> children;
        for (size_t m : members)
            if (m != lead)
                children.push_back(found[m]);
        out.emplace_back(found[lead], children);
    }
    return out;
}

} // namespace mavrel::uninstall
