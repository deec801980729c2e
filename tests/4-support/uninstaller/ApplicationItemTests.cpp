/*
 * Follows an application's files from a scan of a made-up machine into category groups and on into
 * the tree of results. The fixture writes desktop entries, leftovers and a package list below a
 * temporary root, and the scanner turns them into application items whose groups come in one fixed
 * order. The tree builder then drops the empty groups and sorts by size. Other tests feed
 * hand-written leftovers straight into items, where exact sizes can be checked.
 */
#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/UninstallerTree.h"

#include "TestFiles.h"

#include <mavrel/filescan/DiskScanner.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace mavrel::uninstall;
using Category = ApplicationResourceGroup::Category;

namespace {

QByteArray itemEntry(const char* name, const char* exec)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\n";
}

// The pointer leads into the given vector and is valid only while that vector lives unchanged.
// Null means no application has this identifier, which the tests also use to show that a child is
// not listed by itself.
const ApplicationItem* itemFind(const std::vector<ApplicationItem>& all, const char* id)
{
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& a) { return a.identifier() == QLatin1String(id); });
    return it == all.end() ? nullptr : &*it;
}

// Cuts the root off by its length, so every path must begin with it. Sorting makes the comparison
// independent of the order in which the scan met the files.
QStringList itemPaths(const ApplicationResourceGroup& g, const QString& root)
{
    QStringList out;
    for (const auto& f : g.files)
        out << f.path.mid(root.size());
    out.sort();
    return out;
}

// A fixture machine: an application installed for the user with leftovers in every folder the scan reads, and a
// package whose two desktop entries are one application with a child.
struct ItemMachine {
    // The order of these members matters: they are initialised as declared, root reads dir, and
    // paths is built from root.
    QTemporaryDir dir;
    QString root = dir.path();
    UninstallPaths paths = UninstallPaths::underRoot(root);

    ItemMachine()
    {
        const QString h = paths.home;
        writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", itemEntry("Tool", "tool"));
        writeTestFile(h + "/.config/com.example.Tool/settings", "12");
        // Large beside the few bytes of the other files, so that the caches lead once the tree is
        // sorted by size.
        writeTestFile(h + "/.cache/com.example.Tool/blob", QByteArray(20000, 'c'));
        writeTestFile(h + "/.local/share/com.example.Tool/db", "1234");
        writeTestFile(h + "/.local/state/com.example.Tool.log", "123");
        writeTestFile(h + "/.var/app/com.example.Tool/data", "12345");
        // Same file name as the application's own entry; only the autostart folder makes it a
        // login item instead of a binary.
        writeTestFile(h + "/.config/autostart/com.example.Tool.desktop", itemEntry("Tool", "tool --hidden"));

        const QString apps = root + "/usr/share/applications/";
        writeTestFile(apps + "gnome-system-monitor.desktop", itemEntry("System Monitor", "gnome-system-monitor"));
        writeTestFile(apps + "gnome-system-monitor-kde.desktop", itemEntry("System Monitor (KDE)", "gnome-system-monitor-kde"));
        writeTestFile(root + "/usr/bin/gnome-system-monitor", QByteArray(300, 'b'));
        // The list names folders as well as files, as dpkg writes it. The test expects only the
        // three files among the binaries, not /usr or /usr/bin. Both desktop entries stand in this
        // one list, which is what ties them to one application.
        writeTestFile(root + "/var/lib/dpkg/info/gnome-system-monitor.list",
                  "/usr\n/usr/bin\n/usr/bin/gnome-system-monitor\n/usr/share/applications\n/usr/share/applications/gnome-system-monitor.desktop\n"
                  "/usr/share/applications/gnome-system-monitor-kde.desktop\n");
        // One leftover is named after each of the two entries, so the test can tell whether the
        // child's leftovers reach the parent application too.
        writeTestFile(h + "/.config/gnome-system-monitor/state", "1");
        writeTestFile(h + "/.cache/gnome-system-monitor-kde/x", "12");
    }
};

} // namespace

TEST(ApplicationResourceGroup, RawValuesAreExactAndTheListOrderIsFixed)
{
    // Names that differ only in case or by an underscore, and the empty one, must give no category
    // instead of a near match.
    const std::pair<const char*, std::optional<Category>> raws[] = {
        {"binaries", Category::binaries}, {"groupContainers", Category::groupContainers}, {"supportFiles", Category::supportFiles},
        {"helperTools", Category::helperTools}, {"loginItems", Category::loginItems}, {"other", Category::other},
        {"group_containers", std::nullopt}, {"GroupContainers", std::nullopt}, {"Binaries", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [raw, category] : raws) {
        EXPECT_EQ(ApplicationResourceGroup::categoryFromRawValue(QString::fromLatin1(raw)), category) << raw;
        // The way back is checked only where there is a category, since an empty optional must not
        // be dereferenced.
        if (category) {
            EXPECT_EQ(ApplicationResourceGroup::rawValue(*category), QString::fromLatin1(raw));
        }
    }
    const auto& order = ApplicationResourceGroup::listOrder();
    const std::array<Category, 12> expected = {Category::binaries, Category::preferences, Category::supportFiles, Category::logs,
                                               Category::caches, Category::containers, Category::groupContainers, Category::scripts,
                                               Category::plugins, Category::helperTools, Category::loginItems, Category::other};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(ApplicationResourceGroup::localizedName(Category::groupContainers), QStringLiteral("Group Containers"));
    // Identity: a group by its category, a file by its path.
    ApplicationResourceGroup a(Category::caches, {{"x", "/h/x", 1}});
    // Equal to a although it has no files: the contents take no part in the comparison. The
    // reverse case below shares a's files but not its category, and differs.
    ApplicationResourceGroup b(Category::caches, {});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == ApplicationResourceGroup(Category::logs, a.files));
    EXPECT_TRUE((ApplicationResourceGroup::Resource{"x", "/h/x", 1}) == (ApplicationResourceGroup::Resource{"y", "/h/x", 9}));
    EXPECT_EQ(b.totalSize(), 0u);
}

// A new item from what the matching found: its own files in binaries, each leftover in its category's group, the
// eleven groups always there in list order, every path once.
TEST(ApplicationItem, FilesFoundLeftoversIntoTheElevenGroups)
{
    // The cache path is entered twice on purpose, to show that a repeated path is neither listed
    // nor counted again.
    ApplicationLeftovers found;
    found.application.identifier = QStringLiteral("org.a.One");
    found.leftovers = {{QStringLiteral("/h/.local/share/applications/org.a.One.desktop"), Category::binaries, false, 7},
                       {QStringLiteral("/h/.cache/org.a.One"), Category::caches, false, 100},
                       {QStringLiteral("/h/.config/org.a.One"), Category::preferences, false, 10},
                       {QStringLiteral("/h/.cache/org.a.One"), Category::caches, false, 100}};
    const ApplicationItem item(found);
    // The binaries are held apart from these eleven and come first in allResources(), which makes
    // twelve. An index into resources is therefore one less than in the list order: caches are
    // all[4] but resources[3].
    ASSERT_EQ(item.resources.size(), 11u);
    const auto all = item.allResources();
    ASSERT_EQ(all.size(), 12u);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].category, ApplicationResourceGroup::listOrder()[i]) << i;
    EXPECT_EQ(item.binaries.files.size(), 1u);
    EXPECT_EQ(all[4].files.size(), 1u); // caches: the same path once
    // 7 + 100 + 10; counting the repeated cache path would give 217.
    EXPECT_EQ(item.totalSize(), 117u);
    EXPECT_TRUE(item.childApplications.empty());
}

// A scan of a fixture home: the Linux folders land in the categories, the package's second entry is a child of
// its first, and the tree lists the non-empty groups largest first.
TEST(ApplicationItem, AScanFilesLinuxFoldersIntoCategoriesWithChildApplications)
{
    ItemMachine m;
    std::atomic<bool> stop{false};
    mavrel::filescan::DiskScanner sizer;
    const auto result = ApplicationScanner::scanNow(m.paths, {}, stop, &sizer);

    const ApplicationItem* tool = itemFind(result.applications, "com.example.Tool");
    // Stops the test here, since the pointer is dereferenced below.
    ASSERT_TRUE(tool);
    // The home without the root in front, the same form that itemPaths() gives.
    const QString h = m.paths.home.mid(m.root.size());
    // Rows stand in list order and include the categories that stay empty, because the loop below
    // compares by position.
    const std::pair<Category, QStringList> expected[] = {
        {Category::binaries, {h + "/.local/share/applications/com.example.Tool.desktop"}},
        {Category::preferences, {h + "/.config/com.example.Tool"}},
        {Category::supportFiles, {h + "/.local/share/com.example.Tool"}},
        {Category::logs, {h + "/.local/state/com.example.Tool.log"}},
        {Category::caches, {h + "/.cache/com.example.Tool"}},
        {Category::containers, {h + "/.var/app/com.example.Tool"}},
        {Category::groupContainers, {}},
        {Category::scripts, {}},
        {Category::plugins, {}},
        {Category::helperTools, {}},
        {Category::loginItems, {h + "/.config/autostart/com.example.Tool.desktop"}},
        {Category::other, {}},
    };
    const auto groups = tool->allResources();
    ASSERT_EQ(groups.size(), std::size(expected));
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].category, expected[i].first) << i;
        EXPECT_EQ(itemPaths(groups[i], m.root), expected[i].second) << qPrintable(ApplicationResourceGroup::rawValue(groups[i].category));
    }
    // Folders are measured: the cache's blob counts.
    EXPECT_GE(groups[4].totalSize(), 20000u);
    quint64 sum = 0;
    for (const auto& g : groups)
        sum += g.totalSize();
    EXPECT_EQ(tool->totalSize(), sum);

    // The package's two entries: one application, the second its child, both entries' leftovers its own.
    EXPECT_FALSE(itemFind(result.applications, "gnome-system-monitor-kde"));
    const ApplicationItem* monitor = itemFind(result.applications, "gnome-system-monitor");
    ASSERT_TRUE(monitor);
    ASSERT_EQ(monitor->childApplications.size(), 1u);
    EXPECT_EQ(monitor->childApplications[0].identifier, QStringLiteral("gnome-system-monitor-kde"));
    // Index 0 is the preferences and index 3 the caches, as resources leaves out the binaries. The
    // first path is named after the parent entry and the second after the child.
    EXPECT_EQ(itemPaths(monitor->resources[0], m.root), QStringList({h + "/.config/gnome-system-monitor"}));
    EXPECT_EQ(itemPaths(monitor->resources[3], m.root), QStringList({h + "/.cache/gnome-system-monitor-kde"}));
    // The package's files are listed once, though both entries belong to it.
    EXPECT_EQ(itemPaths(monitor->binaries, m.root),
              QStringList({"/usr/bin/gnome-system-monitor", "/usr/share/applications/gnome-system-monitor-kde.desktop",
                           "/usr/share/applications/gnome-system-monitor.desktop"}));

    // The tree: the non-empty groups, largest first (the model keeps them in list order: the caches come fifth
    // there and first here).
    const auto tree = buildUninstallerTree(result.applications);
    // Searched by identifier because the applications are ordered by size, so the position depends
    // on what the scan measured.
    const auto node = std::find_if(tree.begin(), tree.end(), [](const auto& n) { return n->identifier == QLatin1String("com.example.Tool"); });
    ASSERT_NE(node, tree.end());
    // Twelve categories less the five that are empty in the table above.
    ASSERT_EQ((*node)->children().size(), 7u);
    EXPECT_EQ((*node)->children()[0]->title(), QStringLiteral("Caches"));
    // Neighbours may be equal: folder sizes depend on the file system, so only the order is
    // checked, not exact numbers.
    for (size_t i = 1; i < (*node)->children().size(); ++i)
        EXPECT_GE((*node)->children()[i - 1]->size, (*node)->children()[i]->size) << i;
    EXPECT_EQ((*node)->size, tool->totalSize());
    // These casts are not checked at run time. They rely on the level in the tree: an application
    // at the top, its category groups below, and the single files or folders below those.
    const auto* group = static_cast<const ApplicationResultGroup*>(node->get());
    EXPECT_EQ(group->info().identifier, QStringLiteral("com.example.Tool"));
    // Without an icon of its own the application shows the generic one.
    EXPECT_EQ(group->info().iconName, QStringLiteral("application-x-executable"));
    const auto* caches = static_cast<const ApplicationResultResourceGroup*>((*node)->children()[0].get());
    EXPECT_EQ(caches->category(), Category::caches);
    EXPECT_TRUE(caches->isExpanded);
    // This node stands for the whole folder .cache/com.example.Tool, which was matched as one
    // leftover, not for the file "blob" inside it. Hence it is a folder.
    const auto* blob = static_cast<const ApplicationResultResourceItem*>(caches->children()[0].get());
    EXPECT_TRUE(blob->resource().isFolder);
    EXPECT_EQ(blob->toolTip, blob->resource().path);
}

// The tree orders by size at every level: an application's non-empty groups and each group's files largest first
// (equal sizes keep the model's order), the applications largest first; empty groups do not appear.
TEST(UninstallerTree, GroupsFilesAndApplicationsLargestFirst)
{
    // Builds an item from hand-written leftovers with no scan or disk access, so the sizes are
    // exactly the numbers given here. The name equals the identifier.
    auto app = [](const char* id, std::vector<Leftover> leftovers) {
        ApplicationLeftovers a;
        a.application.identifier = QString::fromLatin1(id);
        a.application.name = a.application.identifier;
        a.leftovers = std::move(leftovers);
        return ApplicationItem(a);
    };
    // The small application comes first, so the builder has to reorder: Big adds up to 1307 and
    // Small to 5. Within Big, the largest cache and log files are not first either.
    const std::vector<ApplicationItem> apps = {
        app("org.a.Small", {{"/h/.config/org.a.Small", Category::preferences, false, 5}}),
        app("org.a.Big", {{"/h/bin/one", Category::binaries, false, 10},
                          {"/h/.config/org.a.Big", Category::preferences, false, 20},
                          {"/h/.local/state/org.a.Big.log", Category::logs, false, 10},
                          {"/h/.local/state/org.a.Big.old", Category::logs, false, 300},
                          {"/h/.cache/org.a.Big.a", Category::caches, false, 7},
                          {"/h/.cache/org.a.Big.b", Category::caches, false, 900},
                          {"/h/.cache/org.a.Big.c", Category::caches, false, 40},
                          {"/h/.var/app/org.a.Big", Category::containers, false, 20}}),
    };
    const auto tree = buildUninstallerTree(apps);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0]->identifier, QStringLiteral("org.a.Big"));
    EXPECT_EQ(tree[1]->identifier, QStringLiteral("org.a.Small"));
    // Title and size go into one string, so a single comparison covers order and sums: the caches
    // are 7 + 900 + 40 = 947 and the logs 10 + 300 = 310.
    QStringList groups;
    for (const auto& g : tree[0]->children())
        groups << g->title() + QLatin1Char(' ') + QString::number(g->size);
    // Preferences and Containers are equal: the model's order (Preferences before Containers) decides.
    EXPECT_EQ(groups, QStringList({"Caches 947", "Logs 310", "Preferences 20", "Containers 20", "Binaries 10"}));
    // Reading children()[0] as the caches and children()[1] as the logs rests on the group order
    // checked just above.
    QStringList caches;
    for (const auto& f : tree[0]->children()[0]->children())
        caches << f->title();
    EXPECT_EQ(caches, QStringList({"org.a.Big.b", "org.a.Big.c", "org.a.Big.a"}));
    QStringList logs;
    for (const auto& f : tree[0]->children()[1]->children())
        logs << f->title();
    EXPECT_EQ(logs, QStringList({"org.a.Big.old", "org.a.Big.log"}));
}
