/*
 * Checks how IntroViewController turns an IntroProvider into a page, what the concrete providers
 * offer, and how their tinted artwork is kept. A provider is moved into the view, which fills in
 * its texts and features at once but asks for its buttons only on updateActions() or when shown,
 * so some tests keep a raw pointer to the provider and inspect or change it afterwards. The tests
 * of the concrete providers skip the view: they call actions() directly and run the returned
 * callbacks. The artwork tests compare QPixmap cache keys, and one of them switches the
 * application-wide palette and puts it back.
 */
#include "mavrel/screens/IntroProviders.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mavrel::screens;
using mavrel::ui::MavrelButtonView;

namespace {

// Returns whatever the test last put in its fields, so a page can change its buttons between two
// updates. The log is borrowed and may stay null; when set, it records the order of the calls the
// view makes.
struct ScriptedIntroProvider : IntroProvider {
    std::vector<Action> next;
    std::optional<Action> accessory;
    std::vector<QString>* log = nullptr;
    std::vector<Action> actions() override
    {
        if (log)
            log->push_back(QStringLiteral("actions"));
        return next;
    }
    std::optional<Action> accessoryAction() override { return accessory; }
    void viewWillAppear() override
    {
        if (log)
            log->push_back(QStringLiteral("willAppear"));
    }
};

// Counts direct children, not what the layout holds. A button merely taken off the layout, or
// still waiting for deleteLater(), remains a child and would be listed, so leftovers from an
// earlier update show up here.
QStringList buttonTitles(const IntroViewController& view)
{
    QStringList out;
    for (auto* b : view.actionStackView()->findChildren<MavrelButtonView*>(Qt::FindDirectChildrenOnly))
        out << b->textField()->text();
    return out;
}

int warningRows(const IntroViewController& view) { return int(view.accessoryActionStackView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size()); }

} // namespace

TEST(IntroViewController, ButtonsFollowTheProviderAndNeverPileUp)
{
    IntroViewController view;
    auto owned = std::make_unique<ScriptedIntroProvider>();
    // The view takes ownership in the move below, so the pointer is taken first; it stays valid
    // for as long as the view keeps this provider.
    auto* p = owned.get();
    p->next = {{QStringLiteral("A"), MavrelButtonView::Style::standard, {}}, {QStringLiteral("B"), MavrelButtonView::Style::primary, {}}};
    p->accessory = IntroProvider::Action{QStringLiteral("Open"), MavrelButtonView::Style::standard, {}};
    view.setIntroProvider(std::move(owned));
    view.updateActions();
    // A second update with the same script: were the old rows left behind, the titles would read
    // A, B, A, B and the label count would be 6 instead of 3.
    view.updateActions();
    EXPECT_EQ(buttonTitles(view), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The image and the row's two labels, once.
    EXPECT_EQ(warningRows(view), 3);
    p->next.clear();
    p->accessory.reset();
    // Emptying the script changes nothing on screen until this call asks the provider again. No
    // events are processed before the checks, so the old rows must be gone when it returns.
    view.updateActions();
    EXPECT_TRUE(buttonTitles(view).isEmpty());
    EXPECT_EQ(warningRows(view), 0);
}

TEST(IntroViewController, SetupFillsTextsAndFeaturesInOrder)
{
    IntroViewController view;
    auto p = std::make_unique<ScriptedIntroProvider>();
    p->description = QStringLiteral("desc");
    p->features = {{QStringLiteral("one"), {}, {}}, {QStringLiteral("two"), {}, {}}};
    IntroProvider* raw = p.get();
    view.setIntroProvider(std::move(p));
    EXPECT_EQ(raw->introViewController, &view);
    // The script sets no title, so the label and the window title must both stay empty, with no
    // default text put in.
    EXPECT_TRUE(view.titleLabel()->text().isEmpty());
    EXPECT_TRUE(view.windowTitle().isEmpty());
    EXPECT_EQ(view.descriptionLabel()->text(), QStringLiteral("desc"));
    QStringList titles;
    for (auto* row : view.featureStackView()->findChildren<IntroFeatureView*>())
        titles << row->title();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST(IntroViewController, NoProviderLeavesTheScreenAndAppearanceRebuildsFirst)
{
    IntroViewController view;
    std::vector<QString> log;
    auto p = std::make_unique<ScriptedIntroProvider>();
    p->log = &log;
    p->title = QStringLiteral("T");
    p->next = {{QStringLiteral("Go"), MavrelButtonView::Style::primary, {}}};
    view.setIntroProvider(std::move(p));
    // A null provider is ignored: the earlier one stays in place, keeps its title on screen and
    // still answers when the view is shown.
    view.setIntroProvider(nullptr);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("T"));
    view.show();
    // The log holds one actions entry, made on showing and ahead of willAppear. Had
    // setIntroProvider() asked for the buttons as well, there would be another entry in front.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("actions"), QStringLiteral("willAppear")}));
    EXPECT_EQ(buttonTitles(view), QStringList{QStringLiteral("Go")});
}

TEST(IntroViewController, ASecondProviderReplacesBackgroundAndArtwork)
{
    IntroViewController view;
    auto first = std::make_unique<ScriptedIntroProvider>();
    QPointer<QWidget> oldBackground = new QWidget;
    first->backgroundViewController = oldBackground.data();
    view.setIntroProvider(std::move(first));
    EXPECT_EQ(oldBackground->parentWidget(), view.backgroundView());
    view.setIntroProvider(std::make_unique<ScriptedIntroProvider>());
    // QPointer turns null once its widget is destroyed. No events are processed after the swap, so
    // the old background has to be deleted inside setIntroProvider(), not later by the event loop.
    EXPECT_TRUE(oldBackground.isNull());
}

TEST(IntroProviders, EachActionLeadsToItsPage)
{
    int opened = 0, cleared = 0;
    auto open = [&] { ++opened; };
    std::optional<int> saved;
    // The saved result is read through a callback on each actions() call, so changing the variable
    // is enough: no value gives one action, 12 gives two.
    CleanIntroProvider clean(open, [&] { return saved; }, [&] { saved.reset(); ++cleared; });
    auto a = clean.actions();
    ASSERT_EQ(a.size(), 1u);
    a[0].didPerformCallback();
    saved = 12;
    a = clean.actions();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(a[1].title.contains(QStringLiteral("12")));
    a[0].didPerformCallback(); // New Scan: forget the results, then open the page
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(clean.actions().size(), 1u);

    // The uninstaller offers its last results by the number of applications, or a new scan that forgets them.
    std::optional<int> apps;
    int forgotten = 0;
    UninstallerIntroProvider withResults(open, [&] { return apps; }, [&] { apps.reset(); ++forgotten; }, [](const auto&) { return QStringList(); });
    ASSERT_EQ(withResults.actions().size(), 1u);
    EXPECT_EQ(withResults.actions()[0].title, QStringLiteral("Scan for Applications"));
    apps = 42;
    auto u = withResults.actions();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].title, QStringLiteral("New Scan"));
    EXPECT_EQ(u[0].style, MavrelButtonView::Style::standard);
    EXPECT_EQ(u[1].title, QStringLiteral("View 42 Applications"));
    EXPECT_EQ(u[1].style, MavrelButtonView::Style::primary);
    u[0].didPerformCallback();
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(withResults.actions().size(), 1u);
    // The callbacks run above may have counted too; starting again from zero lets the three pages
    // below account for exactly three.
    opened = 0;

    OptimizerIntroProvider optimizer(open);
    TrimIntroProvider trim(open);
    UninstallerIntroProvider uninstaller(open);
    for (IntroProvider* p : std::initializer_list<IntroProvider*>{&optimizer, &trim, &uninstaller}) {
        auto acts = p->actions();
        ASSERT_EQ(acts.size(), 1u);
        EXPECT_EQ(acts[0].style, MavrelButtonView::Style::primary);
        acts[0].didPerformCallback();
        EXPECT_TRUE(p->backgroundViewController);
    }
    EXPECT_EQ(opened, 3);
    MonitorIntroProvider monitor;
    EXPECT_TRUE(monitor.actions().empty());
    EXPECT_TRUE(monitor.artworkView);
}

namespace {
QColor accentPixel(const QPixmap& pm)
{
    return pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2);
}

// The picture an intro page's artwork shows.
QPixmap artworkPixmap(const IntroProvider& provider)
{
    // A page without artwork, or artwork without a label, gives a null pixmap, which the caller's
    // isNull() check reports instead of crashing.
    const auto* label = provider.artworkView ? provider.artworkView->findChild<QLabel*>() : nullptr;
    return label ? label->pixmap() : QPixmap();
}
} // namespace

TEST(IntroArtwork, ATintedDrawingIsKeptPerIconSizeAndAccent)
{
    QPixmap drawing(24, 24);
    drawing.fill(Qt::black);
    const QIcon icon(drawing);
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    // The accent comes from the application's palette, which is shared by the whole process, so
    // the former palette is kept and set again at the end.
    QApplication::setPalette(palette);
    const QPixmap blue = accentPixmap(icon, QSize(16, 16), 1);
    ASSERT_FALSE(blue.isNull());
    EXPECT_EQ(accentPixel(blue), QColor(10, 132, 255));
    // Asked again: the same pixmap, not drawn and tinted again.
    EXPECT_EQ(accentPixmap(icon, QSize(16, 16), 1).cacheKey(), blue.cacheKey());
    // Another size, scale or icon is its own.
    EXPECT_NE(accentPixmap(icon, QSize(20, 20), 1).cacheKey(), blue.cacheKey());
    EXPECT_NE(accentPixmap(icon, QSize(16, 16), 2).cacheKey(), blue.cacheKey());
    // Made from the very same drawing, yet a new QIcon has a cache key of its own, so its tinted
    // pixmap is kept separately.
    EXPECT_NE(accentPixmap(QIcon(drawing), QSize(16, 16), 1).cacheKey(), blue.cacheKey());
    // Another accent is drawn in it; the first one's comes back kept.
    palette.setColor(QPalette::Highlight, QColor(255, 60, 120));
    QApplication::setPalette(palette);
    const QPixmap pink = accentPixmap(icon, QSize(16, 16), 1);
    EXPECT_EQ(accentPixel(pink), QColor(255, 60, 120));
    EXPECT_NE(pink.cacheKey(), blue.cacheKey());
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    QApplication::setPalette(palette);
    // Going back to the first accent finds its pixmap again: a change of palette adds an entry and
    // does not empty the store.
    EXPECT_EQ(accentPixmap(icon, QSize(16, 16), 1).cacheKey(), blue.cacheKey());
    QApplication::setPalette(before);
}

TEST(IntroArtwork, APageMadeAgainShowsTheKeptPictures)
{
    const auto none = [] { return std::optional<int>(); };
    CleanIntroProvider first({}, none, {});
    CleanIntroProvider second({}, none, {});
    const QPixmap a = artworkPixmap(first);
    ASSERT_FALSE(a.isNull());
    // Equal cache keys mean that both pages share one pixmap's data; two separate drawings of the
    // same picture would have different keys.
    EXPECT_EQ(artworkPixmap(second).cacheKey(), a.cacheKey());
    ASSERT_EQ(first.features.size(), second.features.size());
    for (std::size_t i = 0; i < first.features.size(); ++i) {
        ASSERT_FALSE(first.features[i].icon.isNull());
        EXPECT_EQ(first.features[i].icon.cacheKey(), second.features[i].icon.cacheKey());
    }
    OptimizerIntroProvider optimizer({});
    OptimizerIntroProvider again({});
    ASSERT_FALSE(optimizer.features.empty());
    EXPECT_EQ(optimizer.features[0].icon.cacheKey(), again.features[0].icon.cacheKey());
    // Shows that the matches above do not come from one picture serving every page: another page's
    // first feature has its own.
    EXPECT_NE(optimizer.features[0].icon.cacheKey(), first.features[0].icon.cacheKey());
}
