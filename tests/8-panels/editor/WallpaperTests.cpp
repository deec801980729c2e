/*
 * Follows a desktop background from the text of its setting to the top rows of its picture: the
 * text becomes a local path, the colour scheme picks which setting is read, and the strip cut from
 * the picture is judged dark or light. Settings come from a map behind a reader callback and
 * pictures from a temporary directory, so the desktop's own settings play no part.
 */
#include "mavrel/monitor/editor/DesktopWallpaper.h"
#include "mavrel/monitor/editor/WidgetEditorState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace mavrel;

TEST(DesktopWallpaperTest, PathFromSetting)
{
    // Paths that climb with .. are refused, not resolved: /home/u/../../etc/shadow would lead to
    // /etc/shadow. A refused text gives an empty path, and a lone quote does not count as a quoted
    // pair.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///usr/share/backgrounds/a%20b.jpg", "/usr/share/backgrounds/a b.jpg"},
        {"'file:///home/u/Pictures/sky.png'", "/home/u/Pictures/sky.png"},
        {"\"/home/u/Pictures/sky.png\"", "/home/u/Pictures/sky.png"},
        {"  /srv/pic.jxl\n", "/srv/pic.jxl"},
        {"/home/u/./Pictures//x.png", "/home/u/Pictures/x.png"},
        {"https://example.org/pic.jpg", ""},
        {"file://otherhost/pic.jpg", ""},
        {"pictures/pic.jpg", ""},
        {"file:///home/u/../../etc/shadow", ""},
        {"/home/u/../../dev/zero", ""},
        {"", ""},
        {"'", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(wallpaperPathFromSetting(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(DesktopWallpaperTest, PortalKeysByScheme)
{
    std::map<QString, QString> settings{{QStringLiteral("picture-uri"), QStringLiteral("file:///p/light.png")},
                                        {QStringLiteral("picture-uri-dark"), QStringLiteral("file:///p/dark.png")}};
    std::vector<QString> asked;
    PortalStringReader read = [&](const QString& ns, const QString& key) -> std::optional<QString> {
        EXPECT_EQ(ns, QStringLiteral("org.gnome.desktop.background"));
        asked.push_back(key);
        const auto it = settings.find(key);
        return it == settings.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    EXPECT_EQ(desktopWallpaperPath(read, false), QStringLiteral("/p/light.png"));
    EXPECT_EQ(desktopWallpaperPath(read, true), QStringLiteral("/p/dark.png"));
    // With the dark key gone, the dark scheme falls back to picture-uri; with both gone the path
    // is empty.
    settings.erase(QStringLiteral("picture-uri-dark"));
    EXPECT_EQ(desktopWallpaperPath(read, true), QStringLiteral("/p/light.png"));
    settings.clear();
    EXPECT_TRUE(desktopWallpaperPath(read, true).isEmpty());
    // No reader at all counts as no setting found.
    EXPECT_TRUE(desktopWallpaperPath(nullptr, true).isEmpty());
}

TEST(DesktopWallpaperTest, TopStripOfAPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Dark on top, light below: the strip is the top rows only, and reads dark.
    QImage img(40, 100, QImage::Format_RGB32);
    img.fill(QColor(235, 235, 235));
    // The 30 dark rows cover all 26 of the strip, while 70 of the picture's 100 rows are light, so
    // a verdict on the whole picture would lean to light.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixelColor(x, y, QColor(20, 24, 40));
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(img.save(path));
    const QImage strip = wallpaperTopStrip(path);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.size(), QSize(40, 26));
    EXPECT_EQ(wallpaperStripIsDark(strip), true);
    // Not pictures: a folder, a missing file, a text file.
    EXPECT_TRUE(wallpaperTopStrip(dir.path()).isNull());
    EXPECT_TRUE(wallpaperTopStrip(dir.filePath(QStringLiteral("none.png"))).isNull());
    QFile text(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closed first so that the buffered text is on disk when the strip is asked for.
    text.close();
    EXPECT_TRUE(wallpaperTopStrip(text.fileName()).isNull());
}
