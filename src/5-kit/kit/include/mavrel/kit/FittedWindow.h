#pragma once
// Sheets, dialogs and small windows sized by what they hold in the font they draw with: never smaller than the
// size they were designed for, as large as their content asks, at most the free part of their screen, and
// scrolled beyond that.
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace mavrel::kit {

// The size of a window whose content asks for `wanted` (its designed size at least): that, at most `available`'s.
QSize fittedWindowSize(QSize wanted, const QRect& available);
// The free part of the screen `widget` is on, else of the primary screen's; empty without a screen.
QRect availableScreenArea(const QWidget* widget);
// Puts `content` into `window` (which has no layout yet) inside a frameless scroll area and keeps the window at
// the content's size hint fitted to the screen of `placedOn` (or the window's own): fixed at that size, and
// sized again whenever the content's layout changes. The content is kept at least `designed` and what it asks for
// (a content that wraps, with a height for each width, only `designed`). A sheet on another window (`placedOn`)
// hangs from that window's top (sheetOrigin): it takes only the screen below it, fitted again as the window moves.
// The scroll bars show only where the screen is too small for the content.
QScrollArea* holdFitted(QWidget* window, QWidget* content, QSize designed, const QWidget* placedOn = nullptr);
// The least size of a window designed to be at least `least`: that, where the free part of the screen (`available`)
// holds it with the window manager's `frame`, else as much of it as that part leaves inside the frame.
QSize fittedLeastSize(QSize least, const QRect& available, QSize frame);
// Keeps a resizable `window`'s least size at fittedLeastSize on its screen: fitted again when the window is framed,
// moves to another screen or its screen's free part changes, and the window brought within the screen when it is
// larger than that.
void holdLeastSize(QWidget* window, QSize least);

} // namespace mavrel::kit
