#include "mavrel/resultsui/GroupedResultsViewController.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <set>

using namespace mavrel;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

namespace {

// A group of: loose file "a", bundle "B" of files "b0".."b2", loose file "c".
GroupedResultNode::Ptr checksTestGroup()
{
    auto group = GroupedResultNode::make(NodeRole::group, QStringLiteral("G"));
    auto file = [](const QString& name) {
        auto f = GroupedResultNode::make(NodeRole::item, name);
        f->path = QStringLiteral("/nonexistent/") + name;
        f->size = 1;
        return f;
    };
    group->append(file(QStringLiteral("a")));
    auto bundle = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("B"));
    for (int i = 0; i < 3; ++i)
        bundle->append(file(QStringLiteral("b%1").arg(i)));
    bundle->updateSize();
    group->append(bundle);
    group->append(file(QStringLiteral("c")));
    group->updateSize();
    return group;
}

// The model's row announcements, as they were made.
struct Announcements {
    struct Change {
        QPersistentModelIndex from, to;
        QList<int> roles;
    };
    std::vector<Change> changes;
    explicit Announcements(resultsui::GroupedResultsModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) { changes.push_back({from, to, roles}); });
    }
};

// The titles of every row the announcements cover, and whether each named only the check mark.
std::set<QString> announcedTitles(const resultsui::GroupedResultsModel& model, const Announcements& spy, bool& onlyChecks)
{
    std::set<QString> titles;
    onlyChecks = true;
    for (const auto& c : spy.changes) {
        onlyChecks = onlyChecks && c.roles == QList<int>{Qt::CheckStateRole};
        for (int r = c.from.row(); r <= c.to.row(); ++r)
            titles.insert(model.nodeAt(model.index(r, 0, c.from.parent()))->title());
    }
    return titles;
}

} // namespace

TEST(GroupedResultsModel, AnnouncesOnlyTheRowsWhoseMarkChanged)
{
    struct Case {
        const char* name;
        std::function<void(GroupedResultNode&)> change; // applied to the group before announcing
        std::set<QString> announced;
    };
    const auto child = [](GroupedResultNode& g, size_t i) { return g.children()[i]; };
    const std::vector<Case> cases{
        {"nothing changed", [](GroupedResultNode&) {}, {}},
        {"a loose file", [&](GroupedResultNode& g) { child(g, 2)->setChecked(true); }, {"c"}},
        {"a file in a bundle marks the bundle mixed", [&](GroupedResultNode& g) { child(g, 1)->children()[1]->setChecked(true); },
         {"b1", "B"}},
        {"a bundle reaches its files", [&](GroupedResultNode& g) { child(g, 1)->setChecked(true); }, {"B", "b0", "b1", "b2"}},
        {"the whole group", [](GroupedResultNode& g) { g.setChecked(true); }, {"a", "B", "b0", "b1", "b2", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resultsui::GroupedResultsModel model;
        auto group = checksTestGroup();
        model.setGroup(group);
        Announcements spy(model);
        c.change(*group);
        model.announceChecks();
        bool onlyChecks = false;
        EXPECT_EQ(announcedTitles(model, spy, onlyChecks), c.announced);
        EXPECT_TRUE(onlyChecks);
        // Announced once: a second pass over unchanged marks says nothing.
        spy.changes.clear();
        model.announceChecks();
        EXPECT_TRUE(spy.changes.empty());
    }
}

TEST(GroupedResultsModel, CheckingThroughTheModelAnnouncesTheRowAndItsParent)
{
    resultsui::GroupedResultsModel model;
    model.setGroup(checksTestGroup());
    Announcements spy(model);
    const QModelIndex bundle = model.index(1, 0);
    ASSERT_TRUE(model.setData(model.index(0, 0, bundle), Qt::Checked, Qt::CheckStateRole));
    bool onlyChecks = false;
    EXPECT_EQ(announcedTitles(model, spy, onlyChecks), (std::set<QString>{"b0", "B"}));
    EXPECT_EQ(model.data(bundle, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
}

TEST(ResultsIconCache, KeepsOnePicturePerNameUntilThePaletteChanges)
{
    resultsui::ResultsIconCache cache;
    const QString name = QStringLiteral("caches-icon"); // one of the application's own line drawings
    const QIcon first = cache.icon(name, QStringLiteral("folder"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(cache.icon(name, QStringLiteral("folder")).cacheKey(), first.cacheKey());
    // Another fallback is another entry; a new palette draws the line drawings again in its text colour.
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Text, before.color(QPalette::Text) == Qt::white ? Qt::black : Qt::white);
    QGuiApplication::setPalette(dark);
    const QIcon redrawn = cache.icon(name, QStringLiteral("folder"));
    QGuiApplication::setPalette(before);
    EXPECT_NE(redrawn.cacheKey(), first.cacheKey());
}

TEST(ResultsIconCache, TintsALineDrawingOncePerSizeAndColour)
{
    const QString name = QStringLiteral("downloads-icon"); // one of the application's own line drawings
    const QPalette before = QGuiApplication::palette();
    const auto drawnAt24 = [&] {
        resultsui::ResultsIconCache cache; // a browser of its own, as each results page has
        return cache.icon(name, QStringLiteral("folder")).pixmap(QSize(24, 24), 1.0);
    };
    const QPixmap first = drawnAt24();
    ASSERT_FALSE(first.isNull());
    // Another browser, and the same colours set again as a new palette: the tinted picture is the one made.
    EXPECT_EQ(drawnAt24().cacheKey(), first.cacheKey());
    QPalette same;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            same.setColor(group, QPalette::ColorRole(role), before.color(group, QPalette::ColorRole(role)));
    QGuiApplication::setPalette(same);
    EXPECT_EQ(drawnAt24().cacheKey(), first.cacheKey());
    // Another text colour tints again, in that colour; back to the first colours, their picture is found again.
    QPalette other = before;
    const QColor ink(200, 30, 40);
    other.setColor(QPalette::Text, ink);
    QGuiApplication::setPalette(other);
    const QPixmap red = drawnAt24();
    EXPECT_NE(red.cacheKey(), first.cacheKey());
    const QImage image = red.toImage();
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qAlpha(image.pixel(x, y)) == 255 && QColor(image.pixel(x, y)).rgb() == ink.rgb();
    EXPECT_TRUE(inked);
    QGuiApplication::setPalette(before);
    EXPECT_EQ(drawnAt24().cacheKey(), first.cacheKey());
}
