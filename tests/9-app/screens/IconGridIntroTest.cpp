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

namespace {
void writeEntry(const QString& folder, const QString& file, const QString& body)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Desktop Entry]\nType=Application\n" + body).toUtf8());
}
} // namespace

TEST(IconGridIntroTest, IconNamesOfTheShownApplicationsOnce)
{
    QTemporaryDir tmp;
    const QString user = tmp.filePath("user"), system = tmp.filePath("system");
    writeEntry(user, "a.desktop", "Name=A\nIcon=icon-a-user\nExec=a\n");
    writeEntry(system, "a.desktop", "Name=A\nIcon=icon-a-system\nExec=a\n");   // the first folder wins
    writeEntry(system, "b.desktop", "Name=B\nIcon=icon-b\nExec=b\n");
    writeEntry(system, "c.desktop", "Name=C\nIcon=icon-c\nNoDisplay=true\nExec=c\n");
    writeEntry(system, "d.desktop", "Name=D\nExec=d\n");                       // no icon
    writeEntry(system, "e.desktop", "Name=E\nIcon=icon-b\nExec=e\n");          // the same icon again
    writeEntry(system, "f.desktop", "Name=F\nIcon=icon-f\nHidden=true\nExec=f\n");
    EXPECT_EQ(applicationIconNames({user, system}), (QStringList{"icon-a-user", "icon-b"}));
    EXPECT_EQ(applicationIconNames({user, system}, 1), QStringList{"icon-a-user"});
    EXPECT_TRUE(applicationIconNames({tmp.filePath("missing")}).isEmpty());
}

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
