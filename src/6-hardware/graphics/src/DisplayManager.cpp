/*
 * Keeps a list of the active displays and tells listeners which ones went and came. Construction,
 * the source's watch callback and setScreens all lead to handleDisplayReconfiguration, which puts
 * refreshDisplays on a serial update queue. There the new facts are compared with those kept in
 * factsById_, and the list is replaced under devicesMutex_. Listeners are called later through
 * mainAsync, outside the locks. Queued work holds a weak pointer to alive_ and does nothing once
 * the manager has begun to go away.
 */
#include "mavrel/graphics/DisplayManager.h"

#include "mavrel/RegistryLookup.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/graphics/Graphics.h"
#include "mavrel/Helpers.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/Statics.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace mavrel {

using tolvane::Json;

namespace {

std::optional<uint32_t> u32Member(const Json& table, const char* key)
{
    if (!table.is_object())
        return std::nullopt;
    auto it = table.find(key);
    if (it == table.end())
        return std::nullopt;
    // Takes integers only, and checks the range before narrowing: 4294967296, -1 and 5.0 all give
    // nothing.
    if (it->is_number_unsigned() && it->get<uint64_t>() <= UINT32_MAX)
        return uint32_t(it->get<uint64_t>());
    if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= int64_t(UINT32_MAX))
        return uint32_t(it->get<int64_t>());
    return std::nullopt;
}

} // namespace

DisplayManager::DisplayManager(std::shared_ptr<DisplaySource> source, DisplayEnvironment environment)
    : source_(std::move(source)), environment_(std::move(environment)), updateQueue_(statics::makeQueue(statics::displayUpdateQueue))
{
    // Comes before any refresh is scheduled, since refreshDisplays reads display properties
    // through the platform's registry.
    platform::graphics::registerGraphicsRegistryProvider();
    screens_ = environment_.screens;
    std::weak_ptr<bool> weak = alive_;
    // Watching starts before the first refresh is queued, so a change that happens in between
    // leads to another refresh instead of being missed. The callback holds a bare `this`, hence
    // the weak check.
    source_->watch(
        [this, weak] {
            if (weak.lock())
                handleDisplayReconfiguration();
        },
        watchToken_);
    handleDisplayReconfiguration();
}

DisplayManager::~DisplayManager()
{
    // The order matters. Clearing alive_ first turns tasks still waiting in the queue into no-ops,
    // dropping the token lets go of the watch, and the empty sync then waits for a refresh that is
    // already running and still uses the members.
    alive_.reset();
    watchToken_.reset();
    updateQueue_->sync([] {});
}

std::unique_ptr<DisplayManager> DisplayManager::machine(DisplayEnvironment environment)
{
    // A wallpaper provider set by the caller is kept; the bundled picture is only the default, and
    // it is loaded anew at each call.
    if (!environment.wallpaper)
        environment.wallpaper = []() -> std::optional<QImage> {
            QImage image(assets::imagePath(QStringLiteral("sonoma")));
            if (image.isNull())
                return std::nullopt;
            return image;
        };
    auto manager = std::make_unique<DisplayManager>(DisplaySource::machine(), std::move(environment));
    // The screen list is read on the GUI thread only, now and whenever it changes, while the manager lives.
    DisplayManager* m = manager.get();
    std::weak_ptr<bool> weak = m->alive_;
    tolvane::mainAsync([m, weak] {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || !weak.lock())
            return;
        auto copy = [m, weak] {
            if (weak.lock())
                m->setScreens(currentScreens());
        };
        // The connections belong to the application object and outlast the manager. After its end,
        // `copy` still runs on a screen change but finds the weak pointer expired and does
        // nothing.
        QObject::connect(app, &QGuiApplication::screenAdded, app, copy);
        QObject::connect(app, &QGuiApplication::screenRemoved, app, copy);
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, copy);
        // Delivers the first screen list, which through setScreens also schedules a refresh after
        // the one from the constructor.
        copy();
    });
    return manager;
}

std::vector<DisplayDevicePtr> DisplayManager::allDevices() const
{
    // The caller gets a copy of the list taken under the lock; a refresh replaces devices_ and
    // leaves such copies as they are.
    std::lock_guard lock(devicesMutex_);
    return devices_;
}

std::vector<std::shared_ptr<DisplayListener>> DisplayManager::listeners() const
{
    std::lock_guard lock(listenersMutex_);
    return listeners_;
}

void DisplayManager::addListener(const std::shared_ptr<DisplayListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard lock(listenersMutex_);
    // Adding a listener twice changes nothing, and the second call does not send it the list
    // again.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return;
    listeners_.push_back(listener);
    {
        // This is the one place that holds both mutexes, listeners first and then devices. Code
        // taking them the other way round could deadlock, which is why refreshDisplays lets go of
        // devicesMutex_ before it calls listeners().
        std::lock_guard devicesLock(devicesMutex_);
        if (!didInitiallyPopulate_ || devices_.empty())
            return;
    }
    std::weak_ptr<bool> weak = alive_;
    // Through the update queue, so the first list follows every refresh already scheduled.
    updateQueue_->async([this, weak, listener] {
        if (!weak.lock())
            return;
        const auto all = allDevices();
        tolvane::mainAsync([weak, listener, all] {
            if (weak.lock())
                listener->displaysAppeared(all);
        });
    });
}

void DisplayManager::removeListener(const std::shared_ptr<DisplayListener>& listener)
{
    std::lock_guard lock(listenersMutex_);
    // A notification already posted carries its own copy of the targets, so a listener may still
    // be called once more after its removal.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void DisplayManager::setScreens(std::vector<ScreenInfo> screens)
{
    {
        // The lock covers only the swap. The refresh reads screens_ when it runs, so after several
        // quick changes even the first refresh may already see the newest list.
        std::lock_guard lock(devicesMutex_);
        screens_ = std::move(screens);
    }
    handleDisplayReconfiguration();
}

void DisplayManager::handleDisplayReconfiguration()
{
    std::weak_ptr<bool> weak = alive_;
    updateQueue_->async([this, weak] {
        if (weak.lock())
            refreshDisplays();
    });
}

// The queue is serial, so an empty task that has finished means that the refreshes queued before
// it have too. Listener calls passed on to the main thread may still be outstanding.
void DisplayManager::waitForRefreshes() { updateQueue_->sync([] {}); }

void DisplayManager::refreshDisplays()
{
    std::vector<ScreenInfo> screens;
    std::vector<DisplayDevicePtr> known;
    {
        // State is copied out so that the lock is not held during the reads of displays and
        // registry below, and allDevices() need not wait for them.
        std::lock_guard lock(devicesMutex_);
        screens = screens_;
        known = devices_;
    }
    const auto facts = source_->activeDisplays(screens);
    // A device stays while its port shows the same: another mode, main state or monitor on that port makes a
    // new device (the old one disappears), since a device's figures are fixed when it is made.
    auto unchanged = [&](const DisplayDevicePtr& d) {
        // Needed because the device itself does not hold its facts: they are kept here by display
        // id and compared as a whole with the new ones.
        const auto was = factsById_.find(d->displayId);
        return std::any_of(facts.begin(), facts.end(), [&](const DisplayFacts& f) {
            return f.displayId == d->displayId && was != factsById_.end() && was->second == f;
        });
    };
    std::vector<DisplayDevicePtr> removed, added, next;
    for (const auto& d : known)
        (unchanged(d) ? next : removed).push_back(d);
    DisplayEnvironment env = environment_;
    env.screens = screens;
    for (const auto& f : facts) {
        // Skips displays that were kept, and also a second entry with the same id, because each
        // new device joins `next` at once.
        if (std::any_of(next.begin(), next.end(), [&](const DisplayDevicePtr& d) { return d->displayId == f.displayId; }))
            continue;
        auto device = std::make_shared<const DisplayDevice>(f, registryProperties(f), env);
        added.push_back(device);
        next.push_back(device);
        // Stored only now, after the comparison above has used the previous facts of this display.
        factsById_[f.displayId] = f;
    }
    // Forgets displays that are gone, so that the map holds ids from `next` only. erase() returns
    // the following entry, which keeps the loop valid.
    for (auto it = factsById_.begin(); it != factsById_.end();)
        it = std::any_of(next.begin(), next.end(), [&](const DisplayDevicePtr& d) { return d->displayId == it->first; }) ? std::next(it)
                                                                                                                        : factsById_.erase(it);
    bool notify;
    {
        std::lock_guard lock(devicesMutex_);
        devices_ = next;
        // Takes the flag's old value, so the first refresh fills the list silently and only later
        // ones notify.
        notify = didInitiallyPopulate_;
        didInitiallyPopulate_ = true;
    }
    if (!notify || (removed.empty() && added.empty()))
        return;
    const auto targets = listeners();
    std::weak_ptr<bool> weak = alive_;
    tolvane::mainAsync([weak, targets, removed, added] {
        if (!weak.lock())
            return;
        // Departures go first because a changed display is in both lists: after a mode switch its
        // id is in `removed` with the old device and in `added` with the new one. The other way
        // round, a listener that files devices by id would delete the new one.
        if (!removed.empty())
            for (const auto& l : targets)
                l->displaysDisappeared(removed);
        if (!added.empty())
            for (const auto& l : targets)
                l->displaysAppeared(added);
    });
}

Json DisplayManager::registryProperties(const DisplayFacts& display, std::optional<bool> appleCPU) const
{
    auto registry = platform::platformContext()->registry;
    // An explicit `appleCPU` wins over the environment. refreshDisplays passes none, so there the
    // environment's provider decides, and an unset provider counts as false.
    if (appleCPU ? *appleCPU : environment_.machineHasAppleCPU && environment_.machineHasAppleCPU()) {
        for (auto service : registry->servicesMatching(QStringLiteral("AppleCLCD2"))) {
            auto parent = registry->parent(service);
            if (!parent)
                continue;
            // An entry whose parent cannot be read has no name to match: it is never taken.
            auto parentProps = registry->properties(*parent);
            if (!parentProps || !parentProps->is_object())
                continue;
            auto it = parentProps->find("name");
            if (it == parentProps->end())
                continue;
            auto bytes = platform::registryBytes(*it);
            if (!bytes)
                continue;
            auto text = utf8String(*bytes);
            if (!text || text->isEmpty())
                continue;
            // The unit number is read from the parent's name without its last character. A name
            // with no number in it is passed over.
            text->chop(1);
            bool ok = false;
            qint64 number = digits(*text).toLongLong(&ok);
            if (!ok)
                continue;
            // External outputs count from 0 on their own, so they are moved up by one: a name with
            // "ext" and the number 0 stands for unit 1, and one without "ext" and the number 0 for
            // unit 0.
            if (text->contains(QLatin1String("ext")))
                number += 1;
            if (number != qint64(display.unitNumber))
                continue;
            auto props = registry->properties(service);
            if (!props)
                continue;
            return props->is_object() ? *props : Json::object();
        }
        // There is no second search by vendor and product on this path; a display without a match
        // gets an empty object.
        return Json::object();
    }
    for (auto service : registry->servicesMatching(QStringLiteral("IODisplayConnect"))) {
        auto props = registry->properties(service);
        if (!props || !props->is_object())
            continue;
        // A missing id counts as 0, so an entry without a serial number matches a display whose
        // serial number is 0.
        const uint32_t vendor = u32Member(*props, "DisplayVendorID").value_or(0);
        const uint32_t product = u32Member(*props, "DisplayProductID").value_or(0);
        const uint32_t serial = u32Member(*props, "DisplaySerialNumber").value_or(0);
        if (vendor != display.vendorNumber || product != display.modelNumber || serial != display.serialNumber)
            continue;
        // Two panels of one model without serial numbers look alike: the connector tells them apart.
        if (!display.connectorName.isEmpty())
            if (auto c = props->find("DRMConnector"); c != props->end() && c->is_string()
                && QString::fromStdString(c->get<std::string>()) != display.connectorName)
                continue;
        // The first entry that matches wins. The connector rules one out only when both sides name
        // it and the names differ.
        return *props;
    }
    // An empty object is a valid answer: DisplayDevice then finds no members in it and falls back
    // on the icon table and the screen's name.
    return Json::object();
}

} // namespace mavrel
