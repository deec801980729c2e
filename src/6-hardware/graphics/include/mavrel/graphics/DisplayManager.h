#pragma once
// The set of active displays, refreshed on the display update queue when displays change, with listeners
// told of displays that appear and disappear. Listener calls are delivered queued on the GUI thread, in the
// order the refreshes found the changes.
#include "mavrel/graphics/Display.h"
#include "tolvane/Dispatch.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace mavrel {

using DisplayDevicePtr = std::shared_ptr<const DisplayDevice>;

class DisplayListener {
public:
    virtual ~DisplayListener() = default;
    virtual void displaysAppeared(const std::vector<DisplayDevicePtr>&) {}
    virtual void displaysDisappeared(const std::vector<DisplayDevicePtr>&) {}
    virtual void displaysUpdated(const std::vector<DisplayDevicePtr>&) {}
    virtual void displayWallpapersChanged(const std::vector<DisplayDevicePtr>&) {}
};

class DisplayManager {
public:
    // A manager of this machine's displays that follows the GUI's screen list; `environment` gives the machine's
    // facts (the wallpaper defaults to the built-in picture).
    static std::unique_ptr<DisplayManager> machine(DisplayEnvironment environment);
    explicit DisplayManager(std::shared_ptr<DisplaySource> source, DisplayEnvironment environment = {});
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    std::vector<DisplayDevicePtr> allDevices() const;
    std::vector<std::shared_ptr<DisplayListener>> listeners() const;
    void addListener(const std::shared_ptr<DisplayListener>& listener);
    void removeListener(const std::shared_ptr<DisplayListener>& listener);

    void handleDisplayReconfiguration();
    // Runs on the update queue.
    void refreshDisplays();
    // The registry entry a display is built from; `appleCPU` replaces the environment's answer.
    tolvane::Json registryProperties(const DisplayFacts& display, std::optional<bool> appleCPU = std::nullopt) const;

    // The GUI's screen list, copied on the GUI thread; schedules a refresh.
    void setScreens(std::vector<ScreenInfo> screens);
    // Blocks until the refreshes scheduled so far have run (tests, tools).
    void waitForRefreshes();

private:
    std::shared_ptr<DisplaySource> source_;
    DisplayEnvironment environment_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    mutable std::mutex devicesMutex_;
    std::vector<DisplayDevicePtr> devices_;
    std::map<uint32_t, DisplayFacts> factsById_; // what each device was built from (read on the update queue)
    std::vector<ScreenInfo> screens_;
    bool didInitiallyPopulate_ = false;
    mutable std::mutex listenersMutex_;
    std::vector<std::shared_ptr<DisplayListener>> listeners_;
    std::shared_ptr<void> watchToken_;
    std::unique_ptr<tolvane::SerialQueue> updateQueue_;
};

} // namespace mavrel
