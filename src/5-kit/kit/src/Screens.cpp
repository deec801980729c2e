/*
 * Answers questions about the desktop's screens in coordinates where y grows upward, and wraps
 * cursors, window levels and opening files for the Qt platform. currentScreens() takes a snapshot
 * flipped from Qt's downward y; the geometry functions work purely on such a list and treat its
 * first entry as the main screen. Screen pointers and ids are checked against the live screen list
 * on each call, so nothing is cached.
 */
#include "mavrel/kit/Screens.h"

#include "tolvane/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

#include <cmath>

namespace mavrel::kit::screens {

// With y upward, the gap between the bottom of the frame and the bottom of the usable area is what
// a dock takes: a frame at y = 0 with a usable area from y = 40 gives 40. A gap of zero, or one
// that isn't finite, yields no value.
std::optional<double> dockHeight(const std::vector<ScreenGeometry>& screens)
{
    if (screens.empty())
        return std::nullopt;
    const double d = screens.front().visibleFrame.y() - screens.front().frame.y();
    if (d == 0 || !std::isfinite(d))
        return std::nullopt;
    return d;
}

bool isStatusBarAutomaticallyToggled(const std::vector<ScreenGeometry>& screens)
{
    if (screens.empty())
        return false;
    const double dock = dockHeight(screens).value_or(0);
    // What the usable area lacks in height, less the dock, is the strip at the top: 1080 - 1005 -
    // 50 leaves 25. If that is below the allowance, the bar is taken to be hiding itself.
    const double top = screens.front().frame.height() - screens.front().visibleFrame.height() - dock;
    return top < menuBarAllowance;
}

// The first screen decides for all: if its bar hides itself, no screen has one. Otherwise the
// first screen has a bar, and the others have one only with separate spaces.
bool hasStatusBar(const std::vector<ScreenGeometry>& screens, int index, bool separateSpaces)
{
    if (isStatusBarAutomaticallyToggled(screens))
        return false;
    if (!screens.empty() && index == 0)
        return true;
    return separateSpaces;
}

QRectF desktopFrame(const std::vector<ScreenGeometry>& screens, int index, bool separateSpaces)
{
    if (index < 0 || index >= int(screens.size()))
        return {};
    QRectF f = screens[size_t(index)].frame;
    // Only the height shrinks. The origin is the bottom left corner here, so the strip comes off
    // the top. An index outside the list gave an empty rectangle above.
    if (hasStatusBar(screens, index, separateSpaces))
        f.setHeight(f.height() - menuBarAllowance);
    return f;
}

std::vector<ScreenGeometry> currentScreens()
{
    std::vector<ScreenGeometry> out;
    const auto list = QGuiApplication::screens();
    if (list.isEmpty())
        return out;
    // y-up: flip around the top of the first (primary) screen's desktop.
    const double top = list.front()->geometry().bottom() + 1;
    auto flip = [top](const QRect& r) { return QRectF(r.x(), top - (r.y() + r.height()), r.width(), r.height()); };
    for (auto* s : list)
        out.push_back({flip(s->geometry()), flip(s->availableGeometry())});
    return out;
}

QScreen* primary()
{
    const auto list = QGuiApplication::screens();
    return list.isEmpty() ? nullptr : list.front();
}

// The id is a hash of the screen's name cut to 32 bits, so it doesn't depend on the pointer or on
// the order of the list. No screen gives 0.
quint32 screenId(const QScreen* screen)
{
    return screen ? quint32(qHash(screen->name())) : 0;
}

// A hash can't be turned back into a name, so the id of each connected screen is computed again
// and the first match returned, or null if none matches.
QScreen* fromScreenId(quint32 id)
{
    for (auto* s : QGuiApplication::screens())
        if (screenId(s) == id)
            return s;
    return nullptr;
}

bool isConnected(const QScreen* screen)
{
    // Compares pointers without reading through them, so a pointer to a screen that has since been
    // removed may be passed. The cast is there just to match the list's element type.
    return screen && QGuiApplication::screens().contains(const_cast<QScreen*>(screen));
}

QScreen* withFallbackToMain(QScreen* screen)
{
    return isConnected(screen) ? screen : QGuiApplication::primaryScreen();
}

std::optional<double> refreshRate(const QScreen* screen)
{
    // Written as a negated comparison so that NaN is turned down along with zero and negative
    // rates.
    if (!screen || !(screen->refreshRate() > 0))
        return std::nullopt;
    return screen->refreshRate();
}

QCursor resizeNorthSouthCursor() { return QCursor(Qt::SizeVerCursor); }
QCursor resizeEastWestCursor() { return QCursor(Qt::SizeHorCursor); }
QCursor resizeNorthEastSouthWestCursor() { return QCursor(Qt::SizeBDiagCursor); }
QCursor resizeNorthWestSouthEastCursor() { return QCursor(Qt::SizeFDiagCursor); }

std::optional<QCursor> cursorNamed(const QString& name)
{
    if (name == QLatin1String("_windowResizeNorthSouthCursor"))
        return resizeNorthSouthCursor();
    if (name == QLatin1String("_windowResizeEastWestCursor"))
        return resizeEastWestCursor();
    if (name == QLatin1String("_windowResizeNorthEastSouthWestCursor"))
        return resizeNorthEastSouthWestCursor();
    if (name == QLatin1String("_windowResizeNorthWestSouthEastCursor"))
        return resizeNorthWestSouthEastCursor();
    return std::nullopt;
}

// The numbers give the stacking order, which differs from the order of the cases: overlay (102)
// lies below help (200), and help below dragging (500). A value outside the enum counts as normal.
int windowLevelValue(WindowLevel level)
{
    switch (level) {
    case WindowLevel::desktopPicture: return -2147483624;
    case WindowLevel::desktop: return -2147483623;
    case WindowLevel::desktopIcon: return -2147483603;
    case WindowLevel::backstopMenu: return -20;
    case WindowLevel::normal: return 0;
    case WindowLevel::floating: return 3;
    case WindowLevel::dragging: return 500;
    case WindowLevel::overlay: return 102;
    case WindowLevel::help: return 200;
    case WindowLevel::utility: return 19;
    case WindowLevel::assistiveTechHigh: return 1500;
    case WindowLevel::cursor: return 2147483630;
    case WindowLevel::minimum: return -2147483648;
    case WindowLevel::maximum: return 2147483631;
    }
    return 0;
}

// Qt has just two hints here, so only the sign of the level survives: utility (19) and cursor both
// become stay-on-top, with no order between them, and backstopMenu (-20) stays at the bottom.
Qt::WindowFlags windowFlags(WindowLevel level)
{
    const int v = windowLevelValue(level);
    if (v < 0)
        return Qt::WindowStaysOnBottomHint;
    if (v > 0)
        return Qt::WindowStaysOnTopHint;
    return {};
}

const QString& themeChangedNotificationName()
{
    static const QString name = QStringLiteral("AppleInterfaceThemeChangedNotification");
    return name;
}

bool showInFileManager(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    auto bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Asks the session bus for a file manager that is already running and can select the item. The
    // interface is tested first because it is null without a connection.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                           QStringLiteral("ShowItems"));
        call << QStringList{url.toString()} << QString();
        // The call isn't waited for, so true means the request was sent, not that a window
        // appeared.
        bus.asyncCall(call);
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool openUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace mavrel::kit::screens
