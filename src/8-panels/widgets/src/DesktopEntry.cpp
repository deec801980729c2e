/*
 * Finds an icon for an application URL and starts the application behind it. applicationIcon()
 * gathers the data directories, lets chooseApplicationIcon() decide between a file, a theme icon
 * and a drawn letter, then loads or paints the result. The decision is kept apart from the
 * painting and takes its directories and theme test as arguments. openApplication() is independent
 * of that path and reads the desktop entry for itself.
 */
#include "mavrel/monitor/widgets/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProcess>

namespace mavrel {

QString applicationFileName(const QUrl& url) { return QFileInfo(url.toLocalFile()).fileName(); }

// The user's directory comes first, then the system ones in their listed order. An empty variable
// counts as unset, so with neither set the result is ~/.local/share, /usr/local/share, /usr/share.
QStringList xdgDataDirs()
{
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    dirs << (home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    dirs << (system.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : system).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

namespace {

QString firstLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return QString(c).toUpper();
    return QStringLiteral("?");
}

} // namespace

// Each failed step falls through to the next, and the last resort is a letter. An unreadable
// org.gnome.Terminal.desktop yields "Terminal" and so a drawn "T".
ApplicationIconChoice chooseApplicationIcon(const QUrl& url, const QStringList& dataDirs, const std::function<bool(const QString&)>& themeHas)
{
    using K = ApplicationIconChoice::Kind;
    const QString path = url.toLocalFile();
    const QFileInfo file(path);
    // An entry named in reverse-domain form ("org.gnome.Terminal") is known by its last part.
    QString name = file.completeBaseName().section(u'.', -1);
    if (path.endsWith(QStringLiteral(".desktop"))) {
        if (auto e = DesktopEntry::read(path)) {
            if (!e->name.isEmpty())
                name = e->name;
            if (!e->icon.isEmpty()) {
                // An absolute path that is not a file goes straight to the drawn letter; the theme
                // is not asked.
                if (QFileInfo(e->icon).isAbsolute()) {
                    if (QFileInfo(e->icon).isFile())
                        return {K::file, e->icon};
                } else {
                    if (themeHas && themeHas(e->icon))
                        return {K::theme, e->icon};
                    if (const QString found = findDesktopIconFile(e->icon, dataDirs); !found.isEmpty())
                        return {K::file, found};
                }
            }
        }
    }
    return {K::drawn, firstLetter(name)};
}

// The hue follows from the first character's code: "T" is 84, and 84 * 47 % 360 gives 348. An
// empty text gives hue 0 and a tile without a letter.
QIcon drawnApplicationIcon(const QString& letter)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A stable colour per letter, dark enough for the white letter to read (contrast above 4.5:1).
    const int hue = int((letter.isEmpty() ? 0 : letter.at(0).unicode()) * 47 % 360);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsl(hue, 140, 68));
    QPainterPath square;
    square.addRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.drawPath(square);
    QFont f = p.font();
    f.setPixelSize(36);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 60, 60), Qt::AlignCenter, letter);
    // Painting ends before the icon takes its copy of the pixmap.
    p.end();
    return QIcon(pixmap);
}

QIcon applicationIcon(const QUrl& url)
{
    const auto choice = chooseApplicationIcon(url, xdgDataDirs(), [](const QString& name) { return QIcon::hasThemeIcon(name); });
    switch (choice.kind) {
    case ApplicationIconChoice::Kind::file: return QIcon(choice.value);
    case ApplicationIconChoice::Kind::theme: return QIcon::fromTheme(choice.value);
    case ApplicationIconChoice::Kind::drawn: break;
    }
    return drawnApplicationIcon(choice.value);
}

// True means that the process was started, not that it kept running. A URL that is not a local
// file has an empty path and is refused.
bool openApplication(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return false;
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const auto e = DesktopEntry::read(path);
        if (!e)
            return false;
        QStringList args = splitDesktopExec(e->exec);
        if (args.isEmpty())
            return false;
        // The first word is the program and the rest are passed as separate arguments, with no
        // shell between.
        const QString program = args.takeFirst();
        return QProcess::startDetached(program, args);
    }
    // A directory can also count as executable, hence the test for a regular file.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(path, {});
}

} // namespace mavrel
