#pragma once
// Questions that window placement asks of the desktop: the primary screen, the space a dock and a top bar take,
// which screen has a top bar, the free part of a screen, screen identity; resize cursors, window levels, and
// showing a file in the file manager.
#include <QCursor>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace mavrel::kit::screens {

// What the answers are computed from, in y-up coordinates (bottom edge = y), as the placement code expects.
struct ScreenGeometry {
    QRectF frame;
    QRectF visibleFrame;
};

inline constexpr double statusBarThickness = 24;  // the bar's drawn height
inline constexpr double menuBarAllowance = 25;    // what the screen tests allow for it

// Space at the bottom of the first screen taken by a dock; none when nothing is taken there.
std::optional<double> dockHeight(const std::vector<ScreenGeometry>& screens);
inline bool isDockAutomaticallyToggled(const std::vector<ScreenGeometry>& screens) { return !dockHeight(screens); }
// True when less than 25 points at the top of the first screen are taken (the top bar hides itself).
bool isStatusBarAutomaticallyToggled(const std::vector<ScreenGeometry>& screens);
bool hasStatusBar(const std::vector<ScreenGeometry>& screens, int index, bool screensHaveSeparateSpaces);
QRectF desktopFrame(const std::vector<ScreenGeometry>& screens, int index, bool screensHaveSeparateSpaces);

// The live desktop (Qt's screens, converted to y-up).
std::vector<ScreenGeometry> currentScreens();
QScreen* primary();
// A stable number for a screen: a hash of its name (the connector).
quint32 screenId(const QScreen* screen);
QScreen* fromScreenId(quint32 id);
bool isConnected(const QScreen* screen);
QScreen* withFallbackToMain(QScreen* screen);
std::optional<double> refreshRate(const QScreen* screen);

// Resize cursors (never missing: Qt has them all).
QCursor resizeNorthSouthCursor();
QCursor resizeEastWestCursor();
QCursor resizeNorthEastSouthWestCursor();
QCursor resizeNorthWestSouthEastCursor();
// A cursor by name ("_windowResizeNorthSouthCursor" …); none for an unknown name.
std::optional<QCursor> cursorNamed(const QString& name);

// Window levels, ordered as the window server orders them; only their order matters here.
enum class WindowLevel { desktopPicture, desktop, desktopIcon, backstopMenu, normal, floating, dragging, overlay, help,
                         utility, assistiveTechHigh, cursor, minimum, maximum };
int windowLevelValue(WindowLevel level);
// Window flags that place a top-level window at a level (stay on top above normal, below for desktop levels).
Qt::WindowFlags windowFlags(WindowLevel level);

// The notification name of appearance changes.
const QString& themeChangedNotificationName();

// Shows one file selected in the file manager (FileManager1 over D-Bus), else opens its folder through the
// desktop portal. Never runs a shell. Returns whether a request was made.
bool showInFileManager(const QString& path);
// Opens a file or address with its default application through the desktop portal / QDesktopServices.
bool openUrl(const QUrl& url);

} // namespace mavrel::kit::screens
