// The generic collection screen and the content screen, drag and drop through the data source, and animated
// section updates.
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Views.h"
#include "mavrel/ui/collection/Controllers.h"
#include "mavrel/ui/collection/SectionLayouts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

using namespace mavrel::ui;
using mavrel::kit::ManualAnimationClock;
using State = CollectionDataSourceCoordinator::State;

namespace {

// A minimal cell that shows its text. Q_OBJECT in a source file needs the .moc include at the end
// of this file, or the meta-object code is missing at link time.
class ControllerRowCell : public QLabel {
    Q_OBJECT
public:
    struct Data {
        QString text;
        bool operator==(const Data&) const = default;
    };
    void setup(const Data& d) { setText(d.text); }
};

// Makes a row whose id serves both as its text and as its identifier.
CellModelPtr row(const QString& id)
{
    CellOptions<ControllerRowCell> o;
    // The explicit identifier lets "a" in one update be recognised as "a" in the next, which the
    // animated update test needs to tell kept, new and removed rows apart.
    o.identifier = id;
    return CollectionViewCellModel::make<ControllerRowCell>({id}, std::move(o));
}

SectionPtr sectionRows(const QString& id, const QStringList& ids)
{
    std::vector<CellModelPtr> items;
    for (const QString& i : ids)
        items.push_back(row(i));
    // Rows are 30 points high with no insets and no spacing, so row n starts at y = 30 * n. The
    // frames expected below, such as y = 60 for the third row, follow from this.
    return std::make_shared<CollectionViewSection>(id, std::move(items), std::make_shared<FullWidthLayout>(30.0, false, DirectionalInsets{}, 0.0));
}

// Runs the event loop several times because handling one event, such as a show or a resize, can
// post further ones.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Notes what the data source forwards and gives answers the test can set. canDragItems and
// acceptDrop agree to everything, so a refusal comes from validateDrop or from elsewhere.
struct Recorder : CollectionViewDragDelegate {
    std::vector<QString> calls;
    // What validateDrop returns; Qt::IgnoreAction makes it refuse.
    Qt::DropAction answer = Qt::MoveAction;
    // The last place seen by each call. A later call overwrites it, so a test that expects no call
    // has to reset it first.
    std::optional<std::pair<IndexPath, DropOperation>> validated, accepted;
    bool canDragItems(CollectionView&, const std::set<IndexPath>& paths, const QMouseEvent&) override
    {
        calls.push_back(QStringLiteral("can %1").arg(paths.size()));
        return true;
    }
    QMimeData* pasteboardWriter(CollectionView&, IndexPath path) override
    {
        calls.push_back(QStringLiteral("writer %1.%2").arg(path.section).arg(path.item));
        // Created without a parent, so the caller owns it; the drag test takes it into a
        // unique_ptr.
        auto* m = new QMimeData;
        m->setText("row");
        return m;
    }
    bool acceptDrop(CollectionView&, const QMimeData&, IndexPath path, DropOperation op) override
    {
        accepted = std::pair{path, op};
        return true;
    }
    // Path and operation are references, so a delegate may move the drop elsewhere. This one
    // leaves them as proposed, and the test sees the view's own choice.
    Qt::DropAction validateDrop(CollectionView&, const QMimeData&, IndexPath& path, DropOperation& op) override
    {
        // Recorded before answering, so a refused place is noted too.
        validated = std::pair{path, op};
        return answer;
    }
};

} // namespace

TEST(CollectionViewController, ModelGivesTheState)
{
    struct Case {
        // Unset means that no sections have been delivered, while 0 means a delivered list that is
        // empty. The first leads to loading or failed, the second to empty.
        std::optional<int> sections;
        bool error;
        State::Kind expected;
    };
    const Case cases[] = {
        {0, true, State::Kind::empty},   // sections win over an error
        {0, false, State::Kind::empty},
        {2, true, State::Kind::normal},
        {std::nullopt, true, State::Kind::failed},
        {std::nullopt, false, State::Kind::loading},
    };
    for (const Case& c : cases) {
        CollectionViewController::Model m;
        if (c.sections) {
            // Makes the list present even when the loop adds nothing, which keeps 0 sections apart
            // from none delivered.
            m.sections.emplace();
            for (int i = 0; i < *c.sections; ++i)
                m.sections->push_back(sectionRows(QString::number(i), {"x" + QString::number(i)}));
        }
        if (c.error)
            m.error = std::make_exception_ptr(std::runtime_error("failed"));
        EXPECT_EQ(CollectionViewController::stateFor(m).kind, c.expected);
    }
}

TEST(CollectionViewController, ShowsTheModelOnlyOnceLoadedAndFollowsLaterModels)
{
    CollectionViewController screen;
    screen.resize(400, 300);
    // Set before the view is loaded: the model has to be kept without creating a coordinator and
    // be applied when the screen is shown.
    screen.setModel({std::vector<SectionPtr>{sectionRows("s", {"a", "b"})}, {}});
    settle();
    EXPECT_FALSE(screen.isViewLoaded());
    EXPECT_FALSE(screen.hasCoordinator());
    EXPECT_EQ(screen.collectionView()->geometry().sections.size(), 0u);

    screen.show();
    EXPECT_TRUE(screen.isViewLoaded());
    // Section updates are applied later, so the pending one is carried out here before the
    // snapshot is read.
    screen.dataSourceCoordinator().dataSource().flushPending();
    ASSERT_TRUE(screen.dataSourceCoordinator().dataSource().currentSnapshot());
    EXPECT_EQ(screen.dataSourceCoordinator().dataSource().currentSnapshot()->itemCount(), 2);
    EXPECT_EQ(screen.dataSourceCoordinator().state().kind, State::Kind::normal);

    // An error with no sections: failed, and the error view lies over the sections last applied.
    auto* errorView = new QLabel("error");
    screen.setCallbacks({{}, {}, [errorView](std::exception_ptr) { return errorView; }});
    // Replaces the whole model, so its sections are now unset rather than empty; an empty list
    // would win over the error and give the empty state.
    screen.setModel({std::nullopt, std::make_exception_ptr(std::runtime_error("x"))});
    EXPECT_EQ(screen.dataSourceCoordinator().state().kind, State::Kind::failed);
    EXPECT_EQ(screen.collectionView()->overlayView(), errorView);
    // The two rows of the earlier model are still there, as the failed state does not clear the
    // data source.
    EXPECT_EQ(screen.dataSourceCoordinator().dataSource().currentSnapshot()->itemCount(), 2);

    // A new search string changes nothing shown.
    screen.setInteractionState({QStringLiteral("find"), false});
    EXPECT_EQ(screen.interactionState().searchString, QStringLiteral("find"));
    EXPECT_EQ(screen.collectionView()->overlayView(), errorView);
}

TEST(CollectionViewController, SelectionStyleIsReadOnceWhenTheViewLoads)
{
    using S = CollectionViewController::SelectionStyle;
    struct Case {
        S style;
        bool selectable, multiple, momentary;
    };
    const Case cases[] = {
        {S::momentary, true, false, true},
        {S::single, true, false, false},
        {S::multiple, true, true, false},
        {S::none, false, false, true}, // the rest left as it was
    };
    for (const Case& c : cases) {
        CollectionViewController screen;
        screen.setSettings({c.style});
        screen.loadViewIfNeeded();
        EXPECT_EQ(screen.collectionView()->isSelectable(), c.selectable);
        EXPECT_EQ(screen.collectionView()->allowsMultipleSelection(), c.multiple);
        EXPECT_EQ(screen.dataSourceCoordinator().dataSource().momentarySelection, c.momentary);
        // Changed after the load, so it must have no effect: the single style, for example, still
        // allows no multiple selection.
        screen.setSettings({S::multiple});
        EXPECT_EQ(screen.collectionView()->allowsMultipleSelection(), c.multiple);
    }
}

TEST(CollectionViewController, CallbacksBeforeLoadMakeTheCoordinatorTheLoadUses)
{
    CollectionViewController screen;
    // Counts how often the empty view is built, so that building it again on load would be
    // noticed.
    int emptyMade = 0;
    screen.setCallbacks({{}, [&] {
                             ++emptyMade;
                             return new QLabel("nothing");
                         },
                         {}});
    ASSERT_TRUE(screen.hasCoordinator());
    // Remembers the address, because a coordinator created anew by the load would not be the one
    // that was given the callbacks.
    CollectionDataSourceCoordinator* made = &screen.dataSourceCoordinator();
    screen.setModel({std::vector<SectionPtr>{}, {}});
    screen.loadViewIfNeeded();
    EXPECT_EQ(&screen.dataSourceCoordinator(), made);
    EXPECT_EQ(screen.dataSourceCoordinator().state().kind, State::Kind::empty);
    // Setting the model and then loading the view must together build the empty view once.
    EXPECT_EQ(emptyMade, 1);
    EXPECT_TRUE(screen.collectionView()->overlayView());
}

TEST(CollectionViewController, ScrollViewIsAnAnimatingScrollViewThatScrollsOverTime)
{
    // Animation time moves when the test calls advance or finishAll, so the in-between positions
    // can be checked without waiting. It is declared before the screen and therefore outlives it.
    ManualAnimationClock clock;
    CollectionViewController screen;
    screen.resize(400, 300);
    QStringList ids;
    // 40 rows of 30 points make 1200 points in a view 300 high, which leaves well over the 300
    // points of scrolling used below.
    for (int i = 0; i < 40; ++i)
        ids << QStringLiteral("r%1").arg(i);
    screen.setModel({std::vector<SectionPtr>{sectionRows("s", ids)}, {}});
    screen.show();
    screen.dataSourceCoordinator().dataSource().flushPending();
    settle();

    // The cast up to QWidget makes qobject_cast test the real type at run time instead of relying
    // on the declared one.
    auto* scroll = qobject_cast<AnimatingScrollView*>(static_cast<QWidget*>(screen.collectionView()));
    ASSERT_TRUE(scroll);
    ASSERT_GE(scroll->verticalScrollBar()->maximum(), 300);
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);

    scroll->scrollTo({0, 300}, 0.3);
    EXPECT_EQ(scroll->scrollPosition(), QPoint(0, 0));
    // Half of the 0.3 duration. The checks ask for a value strictly between the ends, not for 150,
    // so they hold for any easing curve.
    clock.advance(0.15);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_LT(scroll->verticalScrollBar()->value(), 300);
    clock.finishAll();
    EXPECT_EQ(scroll->scrollPosition(), QPoint(0, 300));

    // Without a duration it moves at once, and a new scroll replaces one still running.
    scroll->scrollTo({0, 100}, 0.3);
    clock.advance(0.1);
    // The scroll to 100 is still under way here. If it were not dropped, finishAll below would
    // carry the view on to 100.
    scroll->scrollTo({0, 50}, 0);
    EXPECT_EQ(scroll->scrollPosition(), QPoint(0, 50));
    clock.finishAll();
    EXPECT_EQ(scroll->scrollPosition(), QPoint(0, 50));
}

TEST(ContentViewController, BackgroundFillsTheViewAsItResizes)
{
    ContentViewController screen;
    screen.resize(300, 200);
    screen.show();
    settle();
    EXPECT_EQ(screen.backgroundView()->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(screen.backgroundView()->material, mavrel::kit::Material::contentBackground);
    // Checks the number itself as well, so inserting or reordering enumerators before it is
    // noticed.
    EXPECT_EQ(int(screen.backgroundView()->material), 18);
    screen.resize(500, 420);
    // The background follows through resize events, which have to be delivered before its geometry
    // is read.
    settle();
    EXPECT_EQ(screen.backgroundView()->geometry(), QRect(0, 0, 500, 420));
}

TEST(CollectionDrag, DropTargetsByPlace)
{
    CollectionGeometry g;
    SectionGeometry s;
    // Two rows of 40 points, the first covering y from 0 to 40 and the second from 40 to 80.
    s.items = {QRectF(0, 0, 400, 40), QRectF(0, 40, 400, 40)};
    s.height = 80;
    g.sections.push_back(s);
    struct Case {
        QPointF at;
        IndexPath path;
        DropOperation op;
    };
    // Near a row's top edge the drop goes before it, in its middle onto it, and near its bottom
    // edge before the next row: y = 36 in the first row gives {0, 1}. Past the last row the item
    // index equals the number of items, here 2.
    const Case cases[] = {
        {{10, 5}, {0, 0}, DropOperation::before},
        {{10, 20}, {0, 0}, DropOperation::on},
        {{10, 36}, {0, 1}, DropOperation::before},
        {{10, 60}, {0, 1}, DropOperation::on},
        {{10, 200}, {0, 2}, DropOperation::before}, // past the end: before the section's end
    };
    for (const Case& c : cases) {
        const auto t = dropTarget(g, c.at);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->first, c.path) << c.at.y();
        EXPECT_EQ(t->second, c.op) << c.at.y();
    }
    // Without sections there is no index path to propose, so the result is empty.
    EXPECT_FALSE(dropTarget(CollectionGeometry{}, {1, 1}));
}

TEST(CollectionDrag, ForwardedToTheDelegateWhileItLives)
{
    CollectionView view;
    view.resize(400, 300);
    CollectionViewDataSource source;
    source.setup(&view);
    QMimeData data;
    data.setText("x");
    const QMouseEvent press(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Named variables because validateDrop takes both by reference and may change them.
    IndexPath at{0, 0};
    DropOperation op = DropOperation::on;
    // Without a delegate nothing can be dragged and every drop is refused.
    EXPECT_FALSE(source.canDragItems({at}, press));
    EXPECT_EQ(source.pasteboardWriter(at), nullptr);
    EXPECT_EQ(source.validateDrop(data, at, op), Qt::IgnoreAction);
    EXPECT_FALSE(source.acceptDrop(data, at, op));

    auto recorder = std::make_shared<Recorder>();
    source.setDragDelegate(recorder);
    EXPECT_TRUE(source.canDragItems({at, {0, 1}}, press));
    // Takes ownership of the data that the recorder allocated.
    std::unique_ptr<QMimeData> written(source.pasteboardWriter({0, 1}));
    ASSERT_TRUE(written);
    // Two paths were offered, hence "can 2"; "writer 0.1" shows that section and item arrive in
    // the right order.
    EXPECT_EQ(recorder->calls, (std::vector<QString>{"can 2", "writer 0.1"}));

    // A drop over the content reaches validation and then the drop, at the place it proposes.
    source.updateSections({sectionRows("s", {"a", "b"})});
    source.flushPending();
    // Rows are 30 points high, so y = 20 is in the middle of row a and means a drop onto {0, 0}.
    EXPECT_EQ(view.dragUpdated(data, QPointF(10, 20)), Qt::MoveAction);
    ASSERT_TRUE(recorder->validated);
    EXPECT_EQ(recorder->validated->first, (IndexPath{0, 0}));
    EXPECT_EQ(recorder->validated->second, DropOperation::on);
    // y = 33 is 3 points into row b, so the place is before {0, 1}. The recorder sees this new
    // place without another dragUpdated, so performDrop validates again by itself.
    EXPECT_TRUE(view.performDrop(data, QPointF(10, 33)));
    EXPECT_EQ(recorder->validated->first, (IndexPath{0, 1}));
    EXPECT_EQ(recorder->validated->second, DropOperation::before);
    ASSERT_TRUE(recorder->accepted);
    EXPECT_EQ(recorder->accepted->first, (IndexPath{0, 1}));
    // A refused place never reaches the drop.
    recorder->accepted.reset();
    recorder->answer = Qt::IgnoreAction;
    EXPECT_EQ(view.dragUpdated(data, QPointF(10, 20)), Qt::IgnoreAction);
    EXPECT_FALSE(view.performDrop(data, QPointF(10, 20)));
    EXPECT_FALSE(recorder->accepted);

    // Held weakly: once the screen lets it go, the data source behaves as without one.
    recorder.reset();
    EXPECT_FALSE(source.canDragItems({at}, press));
}

TEST(CollectionAnimatedUpdates, KeptItemsMoveNewOnesFadeInRemovedOnesFadeOut)
{
    ManualAnimationClock clock;
    CollectionView view;
    view.resize(400, 300);
    view.show();
    CollectionViewDataSource source;
    source.setup(&view);
    source.updateSections({sectionRows("s", {"a", "b", "c"})});
    source.flushPending();
    // Keeps the widgets themselves, so that later checks can tell whether an item kept its cell or
    // got another one.
    QWidget* b = view.itemAt({0, 1});
    QWidget* c = view.itemAt({0, 2});
    ASSERT_TRUE(b && c);
    EXPECT_EQ(c->geometry(), QRect(0, 60, 400, 30));

    // b is gone, d is new, and c and a trade order, so one update covers removal, insertion and
    // movement.
    source.updateSections({sectionRows("s", {"c", "a", "d"})}, true);
    source.flushPending();
    // c moves from its old frame to the top; d fades in; b fades out and stays until then.
    EXPECT_EQ(view.itemAt({0, 0}), c);
    // The cell already belongs to index 0 but is still drawn at its old frame, as no animation
    // time has passed.
    EXPECT_EQ(c->geometry(), QRect(0, 60, 400, 30));
    QWidget* d = view.itemAt({0, 2});
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ(mavrel::kit::opacityOf(d), 0);
    EXPECT_TRUE(b->isVisible());
    clock.advance(updateAnimationDuration / 2);
    EXPECT_GT(c->geometry().y(), 0);
    EXPECT_LT(c->geometry().y(), 60);
    clock.finishAll();
    EXPECT_EQ(c->geometry(), QRect(0, 0, 400, 30));
    EXPECT_DOUBLE_EQ(mavrel::kit::opacityOf(d), 1);
    EXPECT_FALSE(b->isVisible());
    // Opacity is put back after the fade-out; a pooled cell left at 0 would show its next item
    // invisibly.
    EXPECT_DOUBLE_EQ(mavrel::kit::opacityOf(b), 1); // ready for reuse

    // Without animation the items take their places at once, even while an animated move is still running.
    source.updateSections({sectionRows("s", {"d", "a", "c"})}, true);
    source.flushPending();
    source.updateSections({sectionRows("s", {"a", "c"})}, false);
    source.flushPending();
    clock.finishAll();
    EXPECT_EQ(view.itemAt({0, 1}), c);
    EXPECT_EQ(c->geometry(), QRect(0, 30, 400, 30));

    // A later animated move is stopped the same way.
    source.updateSections({sectionRows("s", {"c", "a"})}, true);
    source.flushPending();
    source.updateSections({sectionRows("s", {"a", "c"})}, false);
    source.flushPending();
    clock.finishAll();
    EXPECT_EQ(c->geometry(), QRect(0, 30, 400, 30));

    // A cell taken away while it moves and used again for another item stays where that item is placed.
    source.updateSections({sectionRows("s", {"c", "a"})}, true);
    source.flushPending();
    source.updateSections({sectionRows("s", {"a"})}, false);
    source.flushPending();
    source.updateSections({sectionRows("s", {"a", "e"})}, false);
    source.flushPending();
    clock.finishAll();
    ASSERT_EQ(view.itemAt({0, 1}), c); // the pooled cell
    // The second row starts at 30. A leftover of the old move would have put the reused cell at 0.
    EXPECT_EQ(c->geometry(), QRect(0, 30, 400, 30));
}

#include "CollectionControllersTests.moc"
