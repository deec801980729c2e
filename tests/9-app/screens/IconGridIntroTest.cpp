#include "mavrel/screens/IntroProviders.h"
#include "mavrel/visuals/AnimatingGridView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace mavrel::screens;

TEST(IconGridIntroTest, GridStaysHiddenUntilTheIconsArriveAndStopsWithThePage)
{
    QTemporaryDir tmp;
    QStringList names;
    for (int i = 0; i < 14; ++i) {
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(QColor::fromHsv(i * 20, 200, 200));
        const QString path = tmp.filePath(QString("icon%1.png").arg(i));
        ASSERT_TRUE(img.save(path));
        names << path;
    }
    UninstallerIntroProvider provider({}, {}, {}, [names] { return names; });
    auto* grid = provider.iconGrid();
    ASSERT_NE(grid, nullptr);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(grid->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.0);
    grid->show();
    provider.viewWillAppear();
    QElapsedTimer waited;
    waited.start();
    while (grid->model().images.size() != 14 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(grid->model().images.size(), 14u);
    EXPECT_TRUE(grid->conveyor().isAnimating());
    provider.viewDidDisappear();
    EXPECT_FALSE(grid->conveyor().isAnimating());
    provider.viewWillAppear();   // the icons are kept: no second scan, the cycle restarts
    EXPECT_TRUE(grid->conveyor().isAnimating());
    delete grid;
}

// The desktop's icons are scanned once for the process: a later page (a new provider) shows them at once.
TEST(IconGridIntroTest, ALaterPageShowsTheFirstScansIconsAtOnce)
{
    UninstallerIntroProvider first(nullptr);
    auto* grid = first.iconGrid();
    ASSERT_NE(grid, nullptr);
    grid->show();
    first.viewWillAppear();
    QElapsedTimer waited;
    waited.start();
    // The grid's fade ends by dropping its effect.
    while (grid->graphicsEffect() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(grid->graphicsEffect(), nullptr);

    UninstallerIntroProvider second(nullptr);
    second.viewWillAppear();
    EXPECT_EQ(second.iconGrid()->graphicsEffect(), nullptr); // shown at once, no fade from hidden
    EXPECT_EQ(second.iconGrid()->model().images.size(), grid->model().images.size());
    delete second.iconGrid();
    delete grid;
}
