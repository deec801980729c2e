/*
 * Checks the three sliding icon columns, from plain arithmetic up to the widget that paints them.
 * Column frames come from the width alone, and column specs fix each stack's height and slide
 * time. A dealer hands out icons ten at a time from a queue, and a conveyor adds and drops stacks
 * as advance() is given later times. Slots then turn a column and a time into icon rectangles.
 * Time is passed in as seconds, so the model tests cover minutes without waiting, and only the
 * widget tests need a shown, active window.
 */
#include "mavrel/visuals/AnimatingGridView.h"
#include "mavrel/visuals/GridModel.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <set>

using namespace mavrel::visuals;

// Outer columns take 35% of the width and the middle one 30%: at 240 that is 84, 72 and 84. The
// outer ones start 10 points from their edge, so the right one begins at 240 - 10 - 84 = 146, and
// the middle one is centred at (240 - 72) / 2 = 84. Neighbours therefore overlap by 10 points
// here.
TEST(GridModelTest, ColumnsAtTheIntroPagesWidthAndWhenResized)
{
    const auto at240 = gridColumnFrames(240);
    EXPECT_DOUBLE_EQ(at240[0].x, 10);
    EXPECT_DOUBLE_EQ(at240[0].width, 84);
    EXPECT_DOUBLE_EQ(at240[1].x, 84);
    EXPECT_DOUBLE_EQ(at240[1].width, 72);
    EXPECT_DOUBLE_EQ(at240[2].x, 146);
    EXPECT_DOUBLE_EQ(at240[2].width, 84);
    const auto at400 = gridColumnFrames(400);
    EXPECT_DOUBLE_EQ(at400[0].width, 140);
    EXPECT_DOUBLE_EQ(at400[1].width, 120);
    EXPECT_DOUBLE_EQ(at400[2].x + at400[2].width, 390);   // 10 points in from the right edge
    EXPECT_DOUBLE_EQ(at400[1].x + at400[1].width / 2, 200);

    const auto specs = gridColumnSpecs();
    EXPECT_EQ(specs[0].stackHeight(), 700);
    EXPECT_EQ(specs[1].stackHeight(), 1200);
    EXPECT_EQ(specs[2].stackHeight(), 700);
    EXPECT_EQ(specs[1].duration, 85);
    EXPECT_TRUE(specs[2].offset && !specs[0].offset);
    EXPECT_FALSE(specs[1].flipped || specs[1].hackOffset);
}

// The first slide covers half the way in half the time, so the speed does not change at the
// hand-over: 350 / 20 and 700 / 40 are both 17.5 points a second. A slide out begins where the
// slide in ended, at 700 or 600, so a stack does not jump between the two.
TEST(GridModelTest, SlidesMoveOneStackHeightPerDurationAndTheFirstTakesHalf)
{
    const auto specs = gridColumnSpecs();
    struct Case {
        int column;
        bool first;
        double from, to, duration;
    } cases[] = {
        {0, true, 350, 700, 20}, {0, false, 0, 700, 40}, {1, true, 0, 600, 42.5}, {1, false, -600, 600, 85},
    };
    for (const auto& c : cases) {
        const GridSlide s = gridSlideIn(specs[std::size_t(c.column)], c.first);
        EXPECT_EQ(s.from, c.from) << c.column << c.first;
        EXPECT_EQ(s.to, c.to);
        EXPECT_EQ(s.duration, c.duration);
    }
    EXPECT_EQ(gridSlideOut(specs[0]).from, 700);
    EXPECT_EQ(gridSlideOut(specs[0]).to, 1400);
    EXPECT_EQ(gridSlideOut(specs[1]).from, 600);
    EXPECT_EQ(gridSlideOut(specs[1]).to, 1800);
    EXPECT_EQ(gridStackTranslation(specs[0]), -700);
    EXPECT_EQ(gridStackTranslation(specs[2]), -665);   // half an item further: staggered against the left column
    EXPECT_EQ(gridStackTranslation(specs[1]), 0);
    // Slides are linear: 10 of 40 seconds over 700 points is 175.
    EXPECT_DOUBLE_EQ(gridSlideIn(specs[0], false).at(10), 175);
}

// Dealing needs more icons than one stack holds. With ten or fewer the dealer returns an empty
// stack and leaves the queue untouched, and the conveyor keeps its timing with nothing to show.
TEST(GridModelTest, TenIconsOrFewerDealEmptyStacks)
{
    for (int n : {0, 3, 10}) {
        GridDealer dealer(n, 10, 1);
        EXPECT_TRUE(dealer.next().empty()) << n;
        EXPECT_EQ(int(dealer.queue().size()), n);
    }
    GridConveyor conveyor(10, 1);
    conveyor.advance(200);
    for (const auto& c : conveyor.columns()) {
        ASSERT_TRUE(c);
        EXPECT_EQ(c->stacks().size(), 2u);   // still sliding, with empty stacks
        for (const auto& s : c->stacks())
            EXPECT_TRUE(s.icons.empty());
    }
}

// The first stack takes the queue's head in its original order. Those ten go to the back before
// the rest is shuffled, so the second stack can only draw from icons 10 to 24. The seeds make each
// run the same.
TEST(GridModelTest, TwentyFiveIconsAreDealtInTurnAndReturnToTheEnd)
{
    GridConveyor conveyor(25, 42);
    const auto& cols = conveyor.columns();
    EXPECT_EQ(cols[0]->stacks()[0].icons, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const auto& second = cols[1]->stacks()[0].icons;
    ASSERT_EQ(second.size(), 10u);
    for (int i : second)
        EXPECT_GE(i, 10);   // ten of the reshuffled rest
    EXPECT_EQ(cols[2]->stacks()[0].icons.size(), 10u);

    GridDealer dealer(25, 10, 7);
    const auto first = dealer.next();
    const auto queue = dealer.queue();
    ASSERT_EQ(queue.size(), 25u);
    // Compared as sets because only membership matters here, not the order within the last ten.
    EXPECT_EQ(std::set<int>(queue.end() - 10, queue.end()), std::set<int>(first.begin(), first.end()));   // back at the end
    EXPECT_EQ(std::set<int>(queue.begin(), queue.end()).size(), 25u);   // nothing lost or doubled
}

// Slide ends are inclusive: at 19.9 there is one stack, at exactly 20 the next has begun. It
// starts at 20, the moment the slide ended, and takes the full 40 seconds, hence the end at 60.
TEST(GridModelTest, NextStacksFollowWhenSlidesEndAndStopHoldsThem)
{
    GridConveyor conveyor(30, 3);
    conveyor.advance(19.9);
    EXPECT_EQ(conveyor.columns()[0]->stacks().size(), 1u);
    conveyor.advance(20);   // the first stack's half-length slide ended
    ASSERT_EQ(conveyor.columns()[0]->stacks().size(), 2u);
    EXPECT_EQ(conveyor.columns()[0]->stacks()[1].begin, 20);
    EXPECT_EQ(*conveyor.columns()[0]->slideEnd(), 60);
    EXPECT_EQ(conveyor.columns()[1]->stacks().size(), 1u);   // 42.5 s for the middle one
    // One jump over several slides must catch up on all of them and still drop the stacks that
    // have left.
    conveyor.advance(500);
    for (const auto& c : conveyor.columns())
        EXPECT_LE(c->stacks().size(), 2u);   // at most the stack sliding out and the one sliding in

    conveyor.stop();
    EXPECT_FALSE(conveyor.isAnimating());
    const GridColumn& c = *conveyor.columns()[1];
    const auto stacks = c.stacks();
    // After stop() a later time changes neither the number of stacks nor where they stand.
    conveyor.advance(10000);
    EXPECT_EQ(conveyor.columns()[1]->stacks().size(), stacks.size());
    // At rest: the later stack's own position (its frame at −H/2, so centre 0).
    EXPECT_EQ(c.centre(c.stacks().back(), 10000), 0);
}

// The outer columns hang from the top edge: standing on the bottom edge as a literal reading would put them, their
// 700-point stacks leave the 240-point view empty for half of every slide.
TEST(GridModelTest, EveryColumnCoversTheViewOnceTheFirstStacksHaveSlidIn)
{
    // Starts at 20 seconds, when the first half-length slides of the outer columns are over.
    // Before that these columns are still filling. The 0.7 second steps sample the slides at many
    // different phases.
    GridConveyor conveyor(40, 9);
    const double viewHeight = 240;
    const auto frames = gridColumnFrames(240);
    for (double t = 20; t < 400; t += 0.7) {
        conveyor.advance(t);
        for (std::size_t c = 0; c < 3; ++c) {
            std::vector<std::pair<double, double>> spans;
            for (const auto& slot : gridColumnSlots(*conveyor.columns()[c], frames[c], viewHeight, t)) {
                // Widens each icon by 10 points above and below, so that the normal spacing
                // between icons does not count as a hole.
                spans.emplace_back(slot.rect.top() - 10, slot.rect.bottom() + 10);
                EXPECT_GE(slot.icon, 0);
            }
            std::sort(spans.begin(), spans.end());
            // Walks the sorted spans from the top edge and extends the covered length while each
            // begins inside it. After a real gap no later span can extend it, since they start
            // lower still, so the result stays short of the view height.
            double reached = 0;
            for (const auto& s : spans)
                if (s.first <= reached + 1e-6)
                    reached = std::max(reached, s.second);
            EXPECT_GE(reached, viewHeight - 1e-6) << "column " << c << " at " << t;
        }
    }
}

TEST(GridModelTest, OuterColumnsMoveDownAndTheMiddleUp)
{
    GridConveyor conveyor(40, 5);
    conveyor.advance(30);
    const auto frames = gridColumnFrames(240);
    // Takes the time as an argument, separate from advance(). No slide ends between 30 and 31
    // seconds, so both readings are of the same icon and their difference is the speed. A larger
    // top means further down.
    const auto first = [&](std::size_t c, double t) { return gridColumnSlots(*conveyor.columns()[c], frames[c], 240, t).front().rect.top(); };
    EXPECT_GT(first(0, 31), first(0, 30));
    EXPECT_GT(first(2, 31), first(2, 30));
    EXPECT_LT(first(1, 31), first(1, 30));
    // 700 points in 40 s, 1200 in 85 s.
    EXPECT_NEAR(first(0, 31) - first(0, 30), 17.5, 1e-9);
    EXPECT_NEAR(first(1, 30) - first(1, 31), 1200.0 / 85, 1e-9);
}

// Comparing QImage values would compare pixels, but the model must tell two equally filled images
// apart. Copies of one image count as the same. Equal models must also give equal hashes, or
// lookups in a hash would miss them.
TEST(AnimatingGridViewTest, ModelsCompareImagesByIdentity)
{
    QImage a(8, 8, QImage::Format_ARGB32);
    a.fill(Qt::red);
    QImage b(8, 8, QImage::Format_ARGB32);
    b.fill(Qt::red);
    EXPECT_EQ(AnimatingGridView::Model{{a}}, AnimatingGridView::Model{{a}});
    EXPECT_NE(AnimatingGridView::Model{{a}}, AnimatingGridView::Model{{b}});   // equal pixels, other image
    EXPECT_EQ(qHash(AnimatingGridView::Model{{a}}), qHash(AnimatingGridView::Model{{a}}));
}

TEST(AnimatingGridViewTest, SlidesWhileShownAndStopsOnStop)
{
    std::vector<QImage> icons;
    for (int i = 0; i < 25; ++i) {
        QImage img(32, 32, QImage::Format_ARGB32);
        // The largest hue is 24 * 14 = 336, inside the 0 to 359 range that fromHsv() accepts, so
        // all 25 icons get different colours.
        img.fill(QColor::fromHsv(i * 14, 200, 230));
        icons.push_back(img);
    }
    AnimatingGridView view;
    view.resize(240, 240);
    view.setup({icons});
    EXPECT_FALSE(view.isTicking());   // not on screen
    view.show();
    QApplication::setActiveWindow(&view);   // slides only in the window in front
    QApplication::processEvents();
    EXPECT_TRUE(view.isTicking());
    view.stop();
    EXPECT_FALSE(view.isTicking());
    EXPECT_FALSE(view.conveyor().isAnimating());
    // Twelve images are just enough to deal from, as ten or fewer would give empty stacks. Setting
    // up also undoes the earlier stop().
    view.setup({{icons.begin(), icons.begin() + 12}});   // a new model restarts the cycle
    EXPECT_TRUE(view.isTicking());
    EXPECT_EQ(view.model().images.size(), 12u);
    // Fixes the scene at 90 seconds and ends the ticking, so the picture below does not depend on
    // how fast the test runs.
    view.freezeAt(90);
    EXPECT_FALSE(view.isTicking());
    QImage shot(240, 240, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());   // without the window's background
    // Icons show in the middle band, and the top edge is faded out.
    int inked = 0;
    // Adds one for each pixel of the middle row that is not fully transparent.
    for (int x = 0; x < 240; ++x)
        inked += qAlpha(shot.pixel(x, 120)) > 0;
    EXPECT_GT(inked, 60);
    for (int x = 0; x < 240; ++x)
        EXPECT_LE(qAlpha(shot.pixel(x, 0)), 4);
}

// The view is a child here, so it has to follow the state of its window: another window in front
// or minimising stops it, and activating the window again resumes it without a new setup().
TEST(AnimatingGridViewTest, PausesWhileItsWindowIsInTheBackgroundOrMinimised)
{
    std::vector<QImage> icons(25, QImage(16, 16, QImage::Format_ARGB32));
    for (auto& icon : icons)
        icon.fill(Qt::red);
    QWidget window;
    window.resize(240, 240);
    auto* view = new AnimatingGridView(&window);
    view->resize(240, 240);
    view->setup({icons});
    const auto activate = [](QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    };
    activate(&window);
    ASSERT_TRUE(window.isActiveWindow());
    EXPECT_TRUE(view->isTicking());
    QWidget other;
    other.resize(40, 40);
    activate(&other);
    EXPECT_FALSE(view->isTicking());
    activate(&window);
    EXPECT_TRUE(view->isTicking());
    window.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(view->isTicking());
}
