#pragma once
// The application's vector animations, the appearance observer and the status-bar title image.
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace rlottie {
class Animation;
}

namespace mavrel {

enum class MavrelAnimation { success, error, rippleLoading, radar, heart, envelope, checkStripes };

namespace mavrelAnimation {
QString name(MavrelAnimation a);
// The animation of a resource name ("envelope"); none for a name the application does not ship.
std::optional<MavrelAnimation> named(const QString& name);
// The loaded animation (shared cache: a second load of the same file is served from it); null when the
// resource is missing or unreadable.
std::shared_ptr<rlottie::Animation> animation(MavrelAnimation a);
// One frame rendered into an image of the given size (for players and tests).
QImage renderFrame(MavrelAnimation a, int frame, QSize size);
int frameCount(MavrelAnimation a);
double frameRate(MavrelAnimation a);
} // namespace mavrelAnimation

// Turns changes of the application's appearance into appearanceChanged ("appAppearanceChanged").
class AppearanceObserver : public QObject {
    Q_OBJECT
public:
    static constexpr const char* appearanceChangedName = "appAppearanceChanged";
    // Watches the application's events from its thread; make one where the appearance is followed.
    AppearanceObserver();

Q_SIGNALS:
    void appearanceChanged(QObject* sender);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A title drawn as a column of up to three tiny letters in a 6 by 18 point image (top to bottom).
class StatusTitleImage {
public:
    static constexpr int width = 6;
    static constexpr int height = 18;
    // Draws lazily at the resolution asked for.
    static QIcon render(const QString& text);
    // Cached by title; emptied (with a warning) when a new title arrives while it holds more than 100.
    static QIcon image(const QString& text);
    static size_t cacheCount();
};

} // namespace mavrel
