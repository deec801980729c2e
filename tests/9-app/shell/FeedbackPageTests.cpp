// The feedback page without a request board: its title, subtitle and two paragraphs, the plain statement that no
// board is configured, and a page view each time it is shown.
#include "mavrel/kit/Analytics.h"
#include "mavrel/shell/MainWindow.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace mavrel::shell;

TEST(FeedbackPageTest, TextsInOrderAndTheBoardSaidToBeMissing)
{
    FeedbackView page;
    page.resize(980, 612);
    page.show();
    QApplication::processEvents();
    struct Expected {
        QString text;
        int pixelSize;
        bool bold;
    } expected[] = {
        {"Mavrel Feedback", 44, true},
        {"Thanks for using Mavrel!", 22, true},
        {"We are looking for feedback on what features you love the most.", 15, false},
        {"Tell us which features of Mavrel are most important to you, and what you'd like to see improved for the next "
         "major version of Mavrel.",
         15, false},
        {"No feature-request board is configured.", -1, false},
    };
    QList<QLabel*> labels = page.findChildren<QLabel*>();
    std::sort(labels.begin(), labels.end(), [&](QLabel* a, QLabel* b) {
        return a->mapTo(&page, QPoint()).y() < b->mapTo(&page, QPoint()).y();
    });
    ASSERT_EQ(labels.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const QLabel* l = labels[qsizetype(i)];
        EXPECT_EQ(l->text(), expected[i].text) << i;
        EXPECT_TRUE(l->isVisible()) << i;
        if (expected[i].pixelSize > 0) {
            EXPECT_EQ(l->font().pixelSize(), expected[i].pixelSize) << i;
        }
        EXPECT_EQ(l->font().bold(), expected[i].bold) << i;
        // Everything is centred on the page; nothing overlaps the line above it.
        const QRect r(l->mapTo(&page, QPoint()), l->size());
        EXPECT_NEAR(r.center().x(), page.width() / 2, 2) << i;
        if (i > 0) {
            const QLabel* above = labels[qsizetype(i - 1)];
            EXPECT_GE(r.top(), above->mapTo(&page, QPoint()).y() + above->height()) << i;
        }
    }
    // The paragraphs wrap within 500 and keep their lines centred; the title is not held to that width.
    for (int i : {2, 3}) {
        EXPECT_LE(labels[i]->width(), 500);
        EXPECT_TRUE(labels[i]->wordWrap());
        EXPECT_TRUE(labels[i]->alignment() & Qt::AlignHCenter);
    }
    EXPECT_GT(labels[3]->height(), labels[2]->height());   // the long paragraph takes more than one line
}

TEST(FeedbackPageTest, EachShowingRecordsAPageView)
{
    auto sink = std::make_shared<mavrel::kit::RecordingAnalyticsSink>();
    mavrel::kit::Analytics::configure({}, sink, QStringLiteral("test"));
    {
        FeedbackView page;
        page.show();
        page.hide();
        page.show();
    }
    mavrel::kit::Analytics::reset();
    int views = 0;
    for (const auto& e : sink->events) {
        if (e.type != "page_viewed")
            continue;
        ++views;
        ASSERT_TRUE(e.properties.has_value());
        EXPECT_EQ(e.properties->at("page").toString(), "feedback");
    }
    EXPECT_EQ(views, 2);
}

// Minimising the window and restoring it shows the page again to the window system, not to the user who opened it:
// only the two openings count.
TEST(FeedbackPageTest, RestoringAMinimisedWindowIsNoNewPageView)
{
    auto sink = std::make_shared<mavrel::kit::RecordingAnalyticsSink>();
    mavrel::kit::Analytics::configure({}, sink, QStringLiteral("test"));
    {
        QWidget window;
        auto* page = new FeedbackView(&window);
        window.show();
        for (int i = 0; i < 2; ++i) {
            window.setWindowState(Qt::WindowMinimized);
            QApplication::processEvents();
            window.setWindowState(Qt::WindowNoState);
            QApplication::processEvents();
        }
        ASSERT_TRUE(page->isVisible());
        // Leaving the page and opening it again is a new view.
        page->hide();
        page->show();
    }
    mavrel::kit::Analytics::reset();
    const auto views = std::count_if(sink->events.begin(), sink->events.end(), [](const auto& e) { return e.type == "page_viewed"; });
    EXPECT_EQ(views, 2);
}
