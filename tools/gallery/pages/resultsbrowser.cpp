// The grouped-results browser on its own: groups with long names and many entries, a bundle opened, some entries
// checked (the delete panel with its icons and "+N"), and a list without searching.
#include "Gallery.h"

#include <mavrel/resultsui/GroupedResultsViewController.h>

#include <QVBoxLayout>

namespace gallery_resultsbrowser {

using namespace mavrel;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

// Builds one top-level group from the inside out: the files go into the bundle, the bundle and the
// loose files into the group, and updateSize() runs on each node once its children are in. The
// title doubles as the identifier, so two groups given the same title would share one.
GroupedResultNode::Ptr galleryBrowserGroup(const QString& title, const QString& icon, int files, bool withBundle)
{
    auto group = GroupedResultNode::make(NodeRole::group, title);
    group->identifier = title;
    group->iconName = icon;
    group->description = QStringLiteral("Files this group holds, with their sizes; checked entries are removed together.");
    if (withBundle) {
        auto bundle = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("org.example.Editor with a rather long bundle name that will not fit"));
        bundle->iconName = QStringLiteral("folder");
        bundle->isExpanded = true;
        for (int i = 0; i < 3; ++i) {
            auto f = GroupedResultNode::make(NodeRole::item, QStringLiteral("cache-segment-%1.db").arg(i));
            f->path = QStringLiteral("/home/user/.cache/org.example.Editor/cache-segment-%1.db").arg(i);
            // Gives 12,000,000, 13,000,000 and 14,000,000 bytes, so the bundle holds 39,000,000 in
            // all.
            f->size = quint64(12'000'000 + i * 1'000'000);
            f->iconName = QStringLiteral("text-x-generic");
            bundle->append(f);
        }
        bundle->updateSize();
        // The bundle goes in ahead of the loose files, which makes it child 0 of its group; the
        // page's constructor relies on that position.
        group->append(bundle);
    }
    // Entry 0 takes the long name and the rest are numbered from 1, so 12 files give the long one
    // and download-1.bin to download-11.bin.
    for (int i = 0; i < files; ++i) {
        auto f = GroupedResultNode::make(NodeRole::item,
                                         i == 0 ? QStringLiteral("a file with a very long name that goes on well past the width of the row.bin")
                                                : QStringLiteral("download-%1.bin").arg(i));
        f->path = QStringLiteral("/home/user/Downloads/") + f->title();
        // Sizes grow by 4096 a row: 4096, 8192 and so on, up to 49,152 for the twelfth file.
        f->size = quint64(4096 * (i + 1));
        f->iconName = QStringLiteral("caches-icon");
        group->append(f);
    }
    group->updateSize();
    return group;
}

class GalleryBrowserPage : public QWidget {
public:
    explicit GalleryBrowserPage(bool checked, bool searchable)
        : state_({galleryBrowserGroup(QStringLiteral("Downloads of every kind, kept for far longer than anyone needs them"),
                                      QStringLiteral("folder-download"), 12, false),
                  galleryBrowserGroup(QStringLiteral("User caches"), QStringLiteral("folder"), 4, true),
                  galleryBrowserGroup(QStringLiteral("Logs"), QStringLiteral("text-x-generic"), 2, false)})
    {
        // Points at "Logs", the last of the three groups, and has to stay below the number of
        // groups in state_.
        state_.highlightedGroupIndex = 2;
        if (checked) {
            state_.groups[0]->setChecked(true);
            // Child 0 of "User caches" is its bundle and child 1 of that is cache-segment-1.db.
            // The lookup holds because this group is built with withBundle set; without a bundle,
            // child 0 would be a plain file with no children to index.
            state_.groups[1]->children()[0]->children()[1]->setChecked(true);
        }
        // The function hands out a reference to the page's own state_, not a copy. The highlight
        // and the checks are put there first, so refresh() runs over the finished state.
        auto* browser = new resultsui::GroupedResultsViewController([this]() -> uninstall::GroupedResultsState& { return state_; }, this);
        browser->setSearchEnabled(searchable);
        browser->refresh(true);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(browser);
    }

private:
    uninstall::GroupedResultsState state_;
};

// A namespace-level constant whose initializer does the work: the pages are registered during
// static initialization, and the returned true just gives the constant a value. The widgets
// themselves are built when a page's function is called.
const bool resultsBrowserPagesRegistered = [] {
    const QString area = QStringLiteral("resultsbrowser");
    gallery::add({area, QStringLiteral("results-browser"), QSize(980, 600), [] { return new GalleryBrowserPage(false, true); }});
    gallery::add({area, QStringLiteral("results-browser-checked"), QSize(980, 600), [] { return new GalleryBrowserPage(true, true); }});
    gallery::add({area, QStringLiteral("results-browser-no-search"), QSize(980, 600), [] { return new GalleryBrowserPage(true, false); }});
    return true;
}();

} // namespace gallery_resultsbrowser
