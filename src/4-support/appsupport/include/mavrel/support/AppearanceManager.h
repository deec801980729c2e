#pragma once
// The record of how the desktop draws: light or dark, reduced transparency, increased contrast and whether
// rendering may be software-only. Kept current from the desktop portal's settings (color-scheme and contrast) and
// the application palette; posts appearanceChanged after every refresh. The program makes one at start-up, on the
// GUI thread, and hands it to what follows the desktop (the theme); views draw with the application palette.
#include <QDBusVariant>
#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace mavrel {

class AppearanceManager : public QObject {
    Q_OBJECT
public:
    enum class Style { light, dark };
    static constexpr const char* appearanceChangedNotification = "mavrelAppearanceChangedNotification";

    // Where refreshes read the desktop's settings: the portal when `reader` is empty (tests and the gallery hand in
    // their own answers).
    using SettingsReader = std::function<std::optional<unsigned>(const char* key)>;
    explicit AppearanceManager(SettingsReader reader = {}, QObject* parent = nullptr);

    bool axReduceTransparency() const { return axReduceTransparency_.load(); }
    bool axIncreaseContrast() const { return axIncreaseContrast_.load(); }
    // Probed on the first question, on the GUI thread: the probe loads the OpenGL driver (with a software
    // rasteriser that is tens of megabytes), which a process that never asks should not carry.
    bool softwareRenderer() const;
    std::optional<Style> style() const;

    // Reads the current settings and announces them.
    void update();

    // Whether the application palette is a dark one (window colour darker than its text).
    static bool paletteIsDark();
    // The portal's answers, when a portal runs: color-scheme (0 none, 1 dark, 2 light) and contrast (0, 1 high).
    static std::optional<unsigned> portalSetting(const char* key);
    // The style a refresh settles on: the portal's preference when it states one, else the palette's.
    static Style resolveStyle(std::optional<unsigned> colorScheme, bool paletteDark);

Q_SIGNALS:
    void appearanceChanged();

private Q_SLOTS:
    void portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    static bool detectSoftwareRenderer();
    std::optional<unsigned> readSetting(const char* key) const;

    SettingsReader reader_;

    std::atomic<bool> axReduceTransparency_{false};
    std::atomic<bool> axIncreaseContrast_{false};
    mutable std::atomic<bool> softwareRenderer_{false};
    mutable std::atomic<bool> rendererChecked_{false};
    mutable std::mutex mutex_;
    std::optional<Style> style_;
};

} // namespace mavrel
