/*
 * Reads and switches the programs that start by themselves, and sorts them into cards for the
 * page. The controller hands slow work to a background runner, and deliverTo() brings the answer
 * back to it. A mutex in the services keeps the loads and the user's own switches apart, since
 * they may run on different threads. After a switch the controller reads everything again, so the
 * cards follow the system and not the wish of the user.
 */
#include "mavrel/optimizerui/OptimizerModel.h"

#include <mavrel/clean/Applications.h>
#include <mavrel/clean/CleanPaths.h>
#include <mavrel/strings/Localized.h>
#include <tolvane/Log.h>

#include <QDir>
#include <QThreadPool>

#include <algorithm>

namespace mavrel::optimizerui {

// The work runs on a thread of Qt's global pool. It must not touch the controller there, so
// results go back through deliverTo().
BackgroundRunner poolRunner()
{
    return [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

// ----- The machine's services -----

SystemOptimizerServices::SystemOptimizerServices(LoginItemsManager loginItems, LaunchAgentsManager launchAgents,
                                                 std::unique_ptr<SystemdUnitBackend> userUnits, SystemUnitSwitch switchSystemUnit)
    : loginItems_(std::move(loginItems)), launchAgents_(std::move(launchAgents)), userUnits_(std::move(userUnits)),
      switchSystemUnit_(std::move(switchSystemUnit))
{
}

// Turns the installed applications into the parent list that LaunchAgentsManager takes.
std::vector<LaunchItem::ParentApplication> optimizerParentApplications(const QStringList& applicationFolders)
{
    std::vector<LaunchItem::ParentApplication> out;
    for (const clean::ApplicationBundle& app : clean::installedApplications(applicationFolders))
        out.push_back({app.identifier, app.name, app.iconName, app.program});
    return out;
}

std::unique_ptr<SystemOptimizerServices> SystemOptimizerServices::forCurrentUser(SystemUnitSwitch switchSystemUnit)
{
    const QStringList folders = clean::CleanPaths::native().applicationFolders;
    // The lambda holds its own copy of the folders, because the local list is gone by the time it
    // is called.
    return std::make_unique<SystemOptimizerServices>(
        LoginItemsManager::forCurrentUser(),
        LaunchAgentsManager(LaunchFolders::systemdDefaults(QDir::homePath()), readSystemdUnit,
                            [folders] { return optimizerParentApplications(folders); }),
        makeDBusSystemdUnitBackend(), std::move(switchSystemUnit));
}

std::vector<LoginAppItem> SystemOptimizerServices::loadLoginItems()
{
    // Held until the returned list is made, so a load on another thread cannot change the items
    // while they are being copied.
    std::lock_guard lock(mutex_);
    loginItems_.loadItems();
    return loginItems_.loginItems();
}

std::vector<LaunchItem> SystemOptimizerServices::loadLaunchItems()
{
    std::lock_guard lock(mutex_);
    launchAgents_.loadItems();
    return launchAgents_.items();
}

SwitchOutcome SystemOptimizerServices::setLoginItem(const LoginAppItem& item, bool enabled)
{
    // Takes the same lock as the loads: a switch and a reload do not use loginItems_ at the same
    // time.
    std::lock_guard lock(mutex_);
    const auto r = loginItems_.setLoginItem(item, enabled);
    return {r.ok, r.message};
}

SwitchOutcome SystemOptimizerServices::setLaunchItem(const LaunchItem& item, bool enabled)
{
    // System units need root: the daemon switches them after asking polkit. The user's own go over the session bus.
    if (item.type == LaunchItem::JobType::daemon) {
        // This branch returns before the mutex is taken, so waiting for the user to answer polkit
        // does not hold up the loads.
        if (!switchSystemUnit_)
            return {false, QStringLiteral("The Mavrel daemon is not connected.")};
        // An exception becomes a failed outcome. If it left this method, the step that brings the
        // answer back would be skipped and the controller would stay in its switching state.
        try {
            switchSystemUnit_(item.path, enabled);
            return {true, {}};
        } catch (const std::exception& e) {
            return {false, QString::fromUtf8(e.what())};
        }
    }
    std::lock_guard lock(mutex_);
    // Without a backend the answer is a failure with a message, as setEnabled() below needs the
    // object itself.
    if (!userUnits_)
        return {false, QStringLiteral("The service manager cannot be reached.")};
    const auto r = LaunchAgentsManager::setEnabled(*userUnits_, item, enabled);
    return {r.ok, r.message};
}

// ----- Sections -----

bool optimizerTextLess(const QString& a, const QString& b)
{
    // Composed form makes equal text compare equal: an accented letter may be stored as one code
    // point or as a letter with a combining mark.
    const QString na = a.normalized(QString::NormalizationForm_C);
    const QString nb = b.normalized(QString::NormalizationForm_C);
    // Code point order: compare UCS-4, not UTF-16 units (a surrogate pair sorts after U+FFFF's neighbours).
    const QList<uint> ua = na.toUcs4();
    const QList<uint> ub = nb.toUcs4();
    // The order follows the code points and no language: "Zoom" comes before "apt", since Z is 90
    // and a is 97. U+1F600 sorts after U+FF5E, while its first UTF-16 unit, D83D, would put it
    // before.
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

namespace {

OptimizerCard optimizerLaunchCard(const LaunchItem& item)
{
    OptimizerCard c;
    c.kind = OptimizerCard::Kind::launchItem;
    c.isOn = !item.disabled;
    // The state is part of the identity: after a switch "x.service#on" becomes "x.service#off", so
    // the card counts as a new one and is set up again. setCard() finds items by the same text.
    c.identifier = item.path + (c.isOn ? QStringLiteral("#on") : QStringLiteral("#off"));
    // Falls back to the label, so a job without a known program still has a title.
    c.title = item.program.displayName.isEmpty() ? item.label : item.program.displayName;
    c.tooltip = item.path;
    c.subtitle = item.label;
    c.iconName = item.program.iconName;
    return c;
}

OptimizerCard optimizerLoginCard(const LoginAppItem& item)
{
    OptimizerCard c;
    c.kind = OptimizerCard::Kind::loginItem;
    c.isOn = item.isEnabled;
    // Built like the identifier of a launch card, with the state at its end.
    c.identifier = item.identifier + (c.isOn ? QStringLiteral("#on") : QStringLiteral("#off"));
    c.title = item.name.isEmpty() ? item.identifier : item.name;
    c.tooltip = item.url;
    c.iconName = item.iconName;
    return c;
}

std::vector<OptimizerCard> optimizerLaunchCards(std::vector<LaunchItem> items)
{
    // Sorted by label, although the title may be the program's name. The list is taken by value,
    // so the caller's order is left alone.
    std::stable_sort(items.begin(), items.end(), [](const LaunchItem& a, const LaunchItem& b) { return optimizerTextLess(a.label, b.label); });
    std::vector<OptimizerCard> cards;
    for (const auto& i : items)
        cards.push_back(optimizerLaunchCard(i));
    return cards;
}

} // namespace

std::vector<OptimizerSection> optimizerSections(const std::vector<LoginAppItem>& loginItems, const std::vector<LaunchItem>& launchItems)
{
    std::vector<LoginAppItem> logins = loginItems;
    std::stable_sort(logins.begin(), logins.end(), [](const LoginAppItem& a, const LoginAppItem& b) { return optimizerTextLess(a.name, b.name); });
    std::vector<OptimizerCard> loginCards;
    for (const auto& i : logins)
        loginCards.push_back(optimizerLoginCard(i));
    std::vector<LaunchItem> agents, daemons;
    // Whatever is not a daemon goes with the agents, so no item is lost.
    for (const auto& i : launchItems)
        (i.type == LaunchItem::JobType::daemon ? daemons : agents).push_back(i);
    std::vector<OptimizerSection> out{
        {QStringLiteral("login items"), Localized::optimizerLoginItemsTitle(), std::move(loginCards)},
        {QStringLiteral("launch agents"), Localized::optimizerLaunchAgentsTitle(), optimizerLaunchCards(std::move(agents))},
        {QStringLiteral("launch daemons"), Localized::optimizerLaunchDaemonsTitle(), optimizerLaunchCards(std::move(daemons))},
    };
    // A section without cards would show a lone header. If all three are empty, the result is
    // empty too.
    std::erase_if(out, [](const OptimizerSection& s) { return s.cards.empty(); });
    return out;
}

QString optimizerToggledMessage(const QString& name)
{
    // The overlay holds four lines: a very long name is shortened so that what happened still shows.
    constexpr qsizetype longest = 60;
    // A name of 60 units stays whole; one of 61 is cut to 59 plus the ellipsis, 60 again. Trimming
    // avoids a blank before the ellipsis.
    const QString shown = name.size() > longest ? name.left(longest - 1).trimmed() + QChar(0x2026) : name;
    return shown + QStringLiteral(" was toggled");
}

// ----- Controller -----

OptimizerController::OptimizerController(std::shared_ptr<OptimizerServices> services, BackgroundRunner runner, QObject* parent)
    : QObject(parent), services_(std::move(services)), runner_(std::move(runner)), timer_(new QTimer(this))
{
    timer_->setInterval(reloadIntervalMs);
    connect(timer_, &QTimer::timeout, this, &OptimizerController::reload);
}

void OptimizerController::setVisible(bool visible)
{
    // Hiding stops the timer alone. A reading already under way still delivers its items.
    if (!visible) {
        timer_->stop();
        return;
    }
    // The timer fires first after a full interval, so a page just shown needs this reading at
    // once.
    reload();
    timer_->start();
}

void OptimizerController::reload()
{
    // Only the newest reading is kept: a slow one that ends after a newer one is dropped.
    const quint64 generation = ++loadGeneration_;
    // The work holds its own reference to the services, so they live until it ends even if the
    // controller goes first.
    auto services = services_;
    QPointer<OptimizerController> self(this);
    runner_([self, services, generation] {
        auto logins = services->loadLoginItems();
        auto jobs = services->loadLaunchItems();
        deliverTo(self, [this_ = self.data(), generation, logins = std::move(logins), jobs = std::move(jobs)]() mutable {
            auto* c = this_;
            // If reading 4 ends after reading 5 was started, 4 no longer equals the counter and
            // its lists are thrown away, even when 5 is not done yet.
            if (generation != c->loadGeneration_)
                return;
            c->loginItems_ = std::move(logins);
            c->launchItems_ = std::move(jobs);
            c->loaded_ = true;
            Q_EMIT c->itemsChanged();
        });
    });
}

// Returns true when the switch was handed to the runner, not when it has worked; that is told
// later by switched or switchFailed. False means that another switch is under way or that no card
// has this identifier, for example because its state has changed since.
bool OptimizerController::setCard(const QString& identifier, bool on)
{
    if (switching_)
        return false;
    auto services = services_;
    QPointer<OptimizerController> self(this);
    for (const auto& item : loginItems_) {
        if (optimizerLoginCard(item).identifier != identifier)
            continue;
        // Set before the runner is called. A runner that does the work at once could reach
        // switchDone() first, and setting the flag afterwards would leave it on for good.
        switching_ = true;
        // The item is captured as a copy, because a reload may replace loginItems_ while the work
        // runs.
        runner_([self, services, item, on] {
            const SwitchOutcome r = services->setLoginItem(item, on);
            deliverTo(self, [self, name = item.name, r] { self->switchDone(name, r); });
        });
        return true;
    }
    for (const auto& item : launchItems_) {
        if (optimizerLaunchCard(item).identifier != identifier)
            continue;
        switching_ = true;
        runner_([self, services, item, on] {
            const SwitchOutcome r = services->setLaunchItem(item, on);
            // Uses the card's title, so the message names the job as the page does.
            deliverTo(self, [self, name = optimizerLaunchCard(item).title, r] { self->switchDone(name, r); });
        });
        return true;
    }
    return false;
}

void OptimizerController::switchDone(const QString& name, const SwitchOutcome& outcome)
{
    // Cleared before the signals, so that a listener may start the next switch from its slot.
    switching_ = false;
    if (outcome.ok) {
        logInfo(optimizerToggledMessage(name));
        Q_EMIT switched(optimizerToggledMessage(name));
    } else {
        logError(QStringLiteral("Switching ") + name + QStringLiteral(" failed: ") + outcome.message);
        Q_EMIT switchFailed(Localized::generalErrorOccurred(), outcome.message);
    }
    // Either way the cards show what the system now says; a shown timer starts its 5 s again.
    reload();
    if (timer_->isActive())
        timer_->start();
}

} // namespace mavrel::optimizerui
