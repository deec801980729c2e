#include "mavrel/screens/IntroProviders.h"
#include "mavrel/visuals/AnimatingGridView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>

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
    UninstallerIntroProvider provider({}, {}, {}, [names](const auto&) { return names; });
    auto* grid = provider.iconGrid();
    ASSERT_NE(grid, nullptr);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(grid->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.0);
    grid->show();
    provider.viewWillAppear();
    QElapsedTimer waited;
    waited.start();
    while (grid->model().images.size() != 14 && waited.elapsed() < 20000)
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

// The icons are decoded off the GUI thread, which keeps answering meanwhile: the decoder waits (a moment at most)
// for an event the GUI thread handles after the page appeared.
TEST(IconGridIntroTest, IconsAreDecodedWhileTheGuiThreadAnswers)
{
    const auto gui = std::this_thread::get_id();
    auto guiAnswered = std::make_shared<std::atomic<bool>>(false);
    auto decodedOnGui = std::make_shared<std::atomic<bool>>(true);
    auto sawAnAnswer = std::make_shared<std::atomic<bool>>(false);
    UninstallerIntroProvider provider(
        {}, {}, {}, [](const auto&) { return QStringList{"a", "b", "c"}; },
        [=](const QStringList& files, const auto&) {
            *decodedOnGui = std::this_thread::get_id() == gui;
            for (int i = 0; i < 2000 && !guiAnswered->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            *sawAnAnswer = guiAnswered->load();
            std::vector<QImage> images;
            for (int i = 0; i < files.size(); ++i) {
                QImage img(16, 16, QImage::Format_ARGB32);
                img.fill(Qt::red);
                images.push_back(img);
            }
            return images;
        });
    auto* grid = provider.iconGrid();
    ASSERT_NE(grid, nullptr);
    grid->show();
    provider.viewWillAppear();
    QMetaObject::invokeMethod(qApp, [guiAnswered] { *guiAnswered = true; }, Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    while (grid->model().images.size() != 3 && waited.elapsed() < 40000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(grid->model().images.size(), 3u);
    EXPECT_FALSE(decodedOnGui->load());
    EXPECT_TRUE(sawAnAnswer->load());
    delete grid;
}

// The icons' scan is a task of the page's own, not of Qt's shared pool, which the application's end waits for: the
// page's going (a quit among them) stops it part way and waits for it, and what it found part way is not read as
// pictures.
TEST(IconGridIntroTest, ThePagesGoingStopsTheIconScanAndWaitsForIt)
{
    auto listing = std::make_shared<std::atomic<bool>>(false);
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto decoded = std::make_shared<std::atomic<bool>>(false);
    auto onSharedPool = std::make_shared<std::atomic<bool>>(true);
    auto provider = std::make_unique<UninstallerIntroProvider>(
        nullptr, nullptr, nullptr,
        [=](const std::atomic<bool>& stop) {
            *onSharedPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
            *listing = true;
            // Bounded, so that a stop never set fails the test rather than hang it.
            for (int i = 0; i < 60000 && !stop.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *sawStop = stop.load();
            *ended = true;
            return QStringList{"a"};
        },
        [=](const QStringList&, const std::atomic<bool>&) {
            *decoded = true;
            return std::vector<QImage>{};
        });
    auto* grid = provider->iconGrid(); // the provider's own: no screen took it
    ASSERT_NE(grid, nullptr);
    grid->show();
    provider->viewWillAppear();
    QElapsedTimer waited;
    waited.start();
    while (!listing->load() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(listing->load());
    EXPECT_FALSE(onSharedPool->load());
    provider.reset();
    EXPECT_TRUE(ended->load()) << "the page went before its scan ended";
    EXPECT_TRUE(sawStop->load());
    EXPECT_FALSE(decoded->load());
}
