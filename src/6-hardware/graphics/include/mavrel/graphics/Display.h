#pragma once
// Displays: their modes, the description of one display (DisplayDevice) built from the display's facts and
// its registry properties, and the facts themselves as DRM connectors (or, without DRM, the GUI's screen
// list) give them.
#include "tolvane/Json.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {

struct DisplayMode {
    static constexpr uint32_t stretchedFlag = 0x800;
    static constexpr uint32_t safeForHardwareFlag = 0x2;
    static constexpr uint32_t tvOutputFlag = 0x100000;
    static constexpr uint32_t builtInFlag = 0x400;
    static constexpr uint32_t nativeFlag = 0x2000000;
    static constexpr uint32_t defaultFlag = 0x4;

    bool isUsableForDesktopGUI = false;
    bool isStretched = false;
    bool isSafeForHardware = false;
    bool isTVOutput = false;
    int64_t width = 0;
    int64_t height = 0;
    bool isBuiltIn = false;
    bool isNative = false;
    bool isDefault = false;
    std::optional<int64_t> ppi;
    std::optional<int64_t> depthFormat;
    std::optional<int64_t> samplesPerPixel;
    std::optional<double> refreshRate;
    std::optional<QString> pixelEncoding;
    int32_t id = 0;

    // What the platform says of one mode: its id, size, flag word, refresh rate (0 = none) and, where the
    // platform has one, its info dictionary.
    struct Source {
        int32_t id = 0;
        int64_t width = 0;
        int64_t height = 0;
        uint32_t ioFlags = 0;
        double refreshRate = 0;
        bool usableForDesktopGUI = true;
        std::optional<tolvane::Json> info;
        bool operator==(const Source&) const = default;
    };
    DisplayMode() = default;
    explicit DisplayMode(const Source& mode);

    static std::optional<QString> pixelEncodingName(const tolvane::Json& info);
    bool operator==(const DisplayMode&) const = default;
    size_t hashValue() const;
};

// One screen of the GUI's screen list, copied on the GUI thread.
struct ScreenInfo {
    uint32_t id = 0; // the display id of that screen
    QString localizedName;
    QString manufacturer;
    QString model;
    QString serialNumber;
    QSizeF physicalSizeMM{0, 0};
    int pixelWidth = 0;
    int pixelHeight = 0;
    double refreshRate = 0;
    double rotation = 0;
    bool isPrimary = false;
    std::optional<QString> wallpaperUrl;
};

// The facts the platform keeps of one display.
struct DisplayFacts {
    uint32_t displayId = 0;
    bool isBuiltin = false;
    bool isAsleep = false;
    bool isMain = false;
    bool isActive = false;
    std::optional<uint64_t> mtlDevice; // registry id of the GPU that drives it
    std::vector<DisplayMode::Source> modes;
    std::optional<DisplayMode::Source> currentMode;
    QSizeF screenSizeMM{0, 0};
    double rotation = 0;
    uint32_t unitNumber = 0;
    uint32_t vendorNumber = 0;
    uint32_t modelNumber = 0;
    uint32_t serialNumber = 0;
    QString connectorName; // "card0-eDP-1"; empty for a display known from the screen list only
    bool operator==(const DisplayFacts&) const = default;
};

// What a display device reads besides its facts and properties.
struct DisplayEnvironment {
    QString iconsPlistPath = QStringLiteral("/System/Library/Displays/Contents/Resources/Overrides/Icons.plist");
    QString coreTypesFolder = QStringLiteral("/System/Library/CoreServices/CoreTypes.bundle/Contents/Resources/");
    std::function<QString()> machineManufactureDate;  // the computer's own date text
    std::function<bool()> machineHasAppleCPU;         // whether the computer's processor is the maker's own (none: no)
    std::function<std::optional<QImage>()> wallpaper; // the picture laid under composed icons
    std::vector<ScreenInfo> screens;                  // the screen list as last copied on the GUI thread
};

// A display's picture: an image composed off the GUI thread, or a theme icon name the views resolve.
struct DisplayIconImage {
    QString themeName;
    QImage image;
};

class DisplayDevice {
public:
    DisplayDevice(const DisplayFacts& facts, const tolvane::Json& properties, const DisplayEnvironment& environment);

    QString identifier;
    std::optional<QString> name;
    std::optional<int64_t> bitsPerSample;
    std::optional<QByteArray> edid;
    std::optional<QByteArray> originalEdid;
    QString productId;
    QString vendorId;
    std::optional<uint32_t> serialNumber;
    uint32_t displayId = 0;
    std::optional<QString> manufactureDate;
    std::optional<DisplayIconImage> icon;
    std::optional<double> whiteGamma;
    std::optional<QPointF> whitePoint;
    std::optional<QPointF> redPoint;
    std::optional<QPointF> bluePoint;
    std::optional<QPointF> greenPoint;
    std::optional<double> backlight;
    std::optional<bool> isBacklit;
    bool isInternal = false;
    QString description;
    bool isAsleep = false;
    bool isActive = false;
    bool isMain = false;
    double rotation = 0;
    QSizeF screenSize{0, 0};
    double inches = 0;
    QString inchesString;
    uint32_t unitNumber = 0;
    std::optional<uint64_t> mtlDevice;
    std::vector<DisplayMode> displayModes;
    std::optional<DisplayMode> currentDisplayMode;
    std::optional<QRectF> previewIconDesktopRect;
    std::optional<QString> resolutionPreviewIconPath;
    std::optional<QString> cachedWallpaperURL;

    bool operator==(const DisplayDevice& other) const;
    size_t hashValue() const;

private:
    void takeFacts(const DisplayFacts& facts);
    void readIdentity(const tolvane::Json& properties, const DisplayEnvironment& environment);
    void readPreviewIcon(const QString& path, const tolvane::Json& properties);
    void findPreviewIcon(const DisplayEnvironment& environment);
    void describeSize();
    void loadIcon(const DisplayEnvironment& environment);
};

namespace DisplayIcon {
// The wallpaper drawn into `frame` (stretched to fill it; frame in the icon's points, origin bottom left),
// with the icon over it.
QImage composeIcon(const QImage& icon, const QImage& wallpaper, const QRectF& frame);
} // namespace DisplayIcon

// "Tuesday of that ISO week" as "dd MMMM yyyy" in the current locale; none when the week does not exist.
std::optional<QString> manufactureDateText(int week, int year);
// The diagonal of a size in millimetres, in whole inches (halves away from zero).
double diagonalInches(const QSizeF& sizeMM);

// Where display facts come from, and the news that they changed.
class DisplaySource {
public:
    virtual ~DisplaySource() = default;
    // The active displays; `screens` is the GUI's screen list as last copied.
    virtual std::vector<DisplayFacts> activeDisplays(const std::vector<ScreenInfo>& screens) = 0;
    // Calls `changed` (any thread) whenever displays may have changed, while the token is held.
    virtual void watch(std::function<void()> changed, std::shared_ptr<void>& token) = 0;

    // DRM connectors under SystemRoot::current(), followed through udev; the screen list when DRM gives none.
    static std::shared_ptr<DisplaySource> machine();
};

// Display facts of DRM connectors (connected and enabled ones are active); EDIDs that do not read are left
// out with one log line per connector and EDID. Without readable connectors the screen list is used.
std::vector<DisplayFacts> displayFactsFromDrm(const QString& root, const std::vector<ScreenInfo>& screens);
std::vector<DisplayFacts> displayFactsFromScreens(const std::vector<ScreenInfo>& screens);

// The GUI's screen list. GUI thread only.
std::vector<ScreenInfo> currentScreens();

} // namespace mavrel
