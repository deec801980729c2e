#include "mavrel/kit/FittedWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace mavrel::kit {

QSize fittedWindowSize(QSize wanted, const QRect& available)
{
    if (available.isEmpty())
        return wanted;
    return wanted.boundedTo(available.size());
}

QRect availableScreenArea(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fittedLeastSize(QSize least, const QRect& available, QSize frame)
{
    if (available.isEmpty())
        return least;
    return fittedWindowSize(least, QRect(available.topLeft(), (available.size() - frame).expandedTo(QSize(1, 1))));
}

namespace {

// The window manager's frame around a window (its title bar and borders), once it has framed it.
QSize frameOf(const QWidget* window)
{
    return window ? (window->frameGeometry().size() - window->geometry().size()).expandedTo(QSize(0, 0)) : QSize();
}

// Fits its window again once the events of a change have been worked through, one fit for a burst of them.
class WindowKeeper : public QObject {
public:
    virtual void fit() = 0;

    void schedule()
    {
        if (pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { pending_ = false; fit(); }, Qt::QueuedConnection);
    }

protected:
    explicit WindowKeeper(QWidget* window) : QObject(window), window_(window), windowObject_(window) {}

    // Framed by the window manager since the last fit, or framed anew: the frame's size is known from then on.
    bool frameChanged() const { return frameOf(window_) != frame_; }

    QPointer<QWidget> window_;
    const QObject* const windowObject_; // compared as an object only
    QSize frame_;

private:
    bool pending_ = false;
};

// Sizes the window again after a layout change of its content has been worked through.
class FittedWindowKeeper : public WindowKeeper {
public:
    FittedWindowKeeper(QWidget* window, QScrollArea* area, QSize designed, const QWidget* placedOn)
        : WindowKeeper(window), area_(area), designed_(designed), placedOn_(placedOn),
          placedOnWindow_(placedOn && placedOn->window() != window ? placedOn->window() : nullptr)
    {
        if (placedOnWindow_)
            const_cast<QWidget*>(placedOn->window())->installEventFilter(this);
    }

    // The part of the screen the window may take: a sheet hangs from the top of the window it is on (sheetOrigin),
    // so it has what lies below that top, never less than its designed height while the screen has that.
    QRect room() const
    {
        QRect room = availableScreenArea(placedOn_ ? placedOn_.data() : window_.data());
        const QWidget* on = placedOn_ && placedOnWindow_ ? placedOn_->window() : nullptr;
        if (on && on->isVisible() && !room.isEmpty()) {
            const int lowest = room.bottom() + 1 - std::min(designed_.height() + frameOf(window_).height(), room.height());
            room.setTop(std::clamp(on->geometry().top(), room.top(), lowest));
        }
        return room;
    }

    void fit() override
    {
        QWidget* content = area_ ? area_->widget() : nullptr;
        if (!window_ || !content)
            return;
        room_ = room();
        // The window manager's frame (its title bar and borders, once it has framed the window) takes its part of
        // the screen too.
        frame_ = frameOf(window_);
        QRect screen = room_;
        if (!screen.isEmpty())
            screen.setSize(screen.size() - frame_);
        const QSize wanted = content->sizeHint().expandedTo(designed_);
        QSize size = fittedWindowSize(wanted, screen);
        // Narrowed by the screen, the content wraps into more lines: as tall as it then needs, again at most the
        // screen's height.
        int needed = wanted.height();
        if (content->hasHeightForWidth())
            needed = std::max(needed, content->heightForWidth(size.width()));
        size.setHeight(screen.isEmpty() ? needed : std::min(needed, screen.height()));
        // A bar only along a side the screen cut short: a bar shown for a moment while the content grew would
        // otherwise stay, narrowing what it shows.
        area_->setHorizontalScrollBarPolicy(size.width() < wanted.width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        area_->setVerticalScrollBarPolicy(size.height() < needed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // The scroll area would squeeze the content to what it shows: it keeps what it asked for, but for the
        // width of a content that wraps to any width.
        const QSize least(content->hasHeightForWidth() ? designed_.width() : wanted.width(), content->hasHeightForWidth() ? designed_.height() : wanted.height());
        if (content->minimumSize() != least)
            content->setMinimumSize(least);
        if (window_->size() != size || window_->minimumSize() != size || window_->maximumSize() != size)
            window_->setFixedSize(size);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A changed text invalidates the content's layout (LayoutRequest on the content, or on the viewport for
        // the content's own size hint); a new font or style changes every line.
        const QEvent::Type type = event->type();
        // The window it stands on moved: fitted again only where that changed its room, not at every step of a drag.
        if (watched == placedOnWindow_) {
            if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && room() != room_)
                schedule();
            return false;
        }
        // Framed by the window manager after it was shown: the frame's size is known from then on.
        if ((type == QEvent::Move || type == QEvent::Show) && watched == windowObject_ && frameChanged()) {
            schedule();
            return false;
        }
        if (type == QEvent::LayoutRequest || type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::ScreenChangeInternal)
            schedule();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QScrollArea> area_;
    QSize designed_;
    QPointer<const QWidget> placedOn_;
    // Compared as an object only: its events come while it is destroyed too.
    const QObject* const placedOnWindow_;
    QRect room_;
};

// Fits a resizable window's least size to its screen again whenever the screen or the window's frame changes.
class LeastSizeKeeper : public WindowKeeper {
public:
    LeastSizeKeeper(QWidget* window, QSize least) : WindowKeeper(window), least_(least)
    {
        window->installEventFilter(this);
    }

    void fit() override
    {
        if (!window_)
            return;
        followScreen();
        frame_ = frameOf(window_);
        const QRect available = availableScreenArea(window_);
        const QSize least = fittedLeastSize(least_, available, frame_);
        if (window_->minimumSize() != least)
            window_->setMinimumSize(least);
        // Restored from a larger screen, or made at the designed size: brought within this one, never below its least.
        if (!available.isEmpty()) {
            const QSize within = window_->size().boundedTo(available.size() - frame_).expandedTo(least);
            if (within != window_->size())
                window_->resize(within);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == windowObject_
            && (type == QEvent::Show || type == QEvent::ScreenChangeInternal || ((type == QEvent::Move || type == QEvent::Resize) && frameChanged())))
            schedule();
        return QObject::eventFilter(watched, event);
    }

private:
    // A panel added to the screen or taken away changes its free part.
    void followScreen()
    {
        QScreen* screen = window_->screen();
        if (screen == screen_)
            return;
        disconnect(screenChanged_);
        screen_ = screen;
        if (screen)
            screenChanged_ = connect(screen, &QScreen::availableGeometryChanged, this, [this] { schedule(); });
    }

    QSize least_;
    QPointer<QScreen> screen_;
    QMetaObject::Connection screenChanged_;
};

} // namespace

void holdLeastSize(QWidget* window, QSize least)
{
    if (!window)
        return;
    (new LeastSizeKeeper(window, least))->fit();
}

QScrollArea* holdFitted(QWidget* window, QWidget* content, QSize designed, const QWidget* placedOn)
{
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(window);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The content draws its own background edge to edge: the scroll area adds none.
    const bool fills = content->autoFillBackground();
    area->setWidget(content);
    content->setAutoFillBackground(fills);
    area->viewport()->setAutoFillBackground(false);
    layout->addWidget(area);
    auto* keeper = new FittedWindowKeeper(window, area, designed.expandedTo(content->minimumSize()), placedOn);
    content->installEventFilter(keeper);
    area->viewport()->installEventFilter(keeper);
    window->installEventFilter(keeper);
    keeper->fit();
    return area;
}

} // namespace mavrel::kit
