#include "ServerRun.h"

#include <QString>

#include <algorithm>

#include <sys/socket.h>

// The server's connection slots: who gets one, and whose connection gives way.
namespace mavrel::routes {

std::shared_ptr<RouteServer::Run::Slot> RouteServer::Run::takeSlot(uid_t uid, Connection* connection)
{
    std::optional<uid_t> evicted;
    std::unique_lock lock(slotsMutex);
    std::vector<SlotHolder> holders;
    holders.reserve(slots.size());
    for (const auto& s : slots)
        holders.push_back(SlotHolder{s->uid, s->idle, s->idleSince});
    const SlotDecision decision = decideSlot(holders, uid, settings.maximumConnections, settings.maximumConnectionsPerUser);
    if (!decision.admitted)
        return nullptr;
    if (decision.evict) {
        // An idle one's thread sees the end of the stream, or, should a request have just come in, finds its slot
        // gone and leaves it unanswered; a busy one's handler finds its client gone and stops, its answer unsent.
        const auto victim = slots[*decision.evict];
        ::shutdown(victim->connection->fd(), SHUT_RDWR);
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(*decision.evict));
        evicted = victim->uid;
    }
    auto slot = std::make_shared<Slot>(Slot{uid, connection, true, std::chrono::steady_clock::now()});
    slots.push_back(slot);
    lock.unlock();
    if (evicted)
        reportError(QStringLiteral("Connection of uid %1 closed to make room for uid %2").arg(*evicted).arg(uid));
    return slot;
}

void RouteServer::Run::giveBackSlot(const std::shared_ptr<Slot>& slot)
{
    std::lock_guard lock(slotsMutex);
    std::erase(slots, slot);
}

bool RouteServer::Run::markBusy(const std::shared_ptr<Slot>& slot)
{
    std::lock_guard lock(slotsMutex);
    if (std::find(slots.begin(), slots.end(), slot) == slots.end())
        return false;
    slot->idle = false;
    return true;
}

int RouteServer::Run::slotsTaken() const
{
    std::lock_guard lock(slotsMutex);
    return static_cast<int>(slots.size());
}

void RouteServer::Run::markIdle(const std::shared_ptr<Slot>& slot)
{
    std::lock_guard lock(slotsMutex);
    slot->idle = true;
    slot->idleSince = std::chrono::steady_clock::now();
}

SlotDecision decideSlot(const std::vector<SlotHolder>& holders, uid_t caller, int total, int perUser)
{
    std::map<uid_t, int> held;
    for (const SlotHolder& h : holders)
        ++held[h.uid];
    const int mine = held.count(caller) ? held[caller] : 0;
    if (mine >= perUser)
        return {};
    if (static_cast<int>(holders.size()) < total)
        return {true, std::nullopt};
    int most = 0;
    for (const auto& [uid, n] : held)
        most = std::max(most, n);
    const int users = static_cast<int>(held.size()) + (mine == 0 ? 1 : 0);
    const int share = std::max(1, total / users);
    // Whoever holds more than a fair share gives way to one who holds less, however busy its connections are:
    // otherwise a few users keeping theirs busy lock everyone else out.
    if (mine < share && most > share) {
        // Of theirs, the longest idle, else the newest.
        std::optional<std::size_t> idle, newest;
        for (std::size_t i = 0; i < holders.size(); ++i) {
            if (held[holders[i].uid] != most)
                continue;
            newest = i;
            if (holders[i].idle && (!idle || holders[i].idleSince < holders[*idle].idleSince))
                idle = i;
        }
        return {true, idle ? idle : newest};
    }
    if (mine > 0)
        return {};
    // Nobody above a fair share: the longest idle connection of whoever holds most among the idle ones makes room
    // for a caller holding none.
    std::optional<std::size_t> victim;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (!holders[i].idle)
            continue;
        if (!victim) {
            victim = i;
            continue;
        }
        const SlotHolder& v = holders[*victim];
        const int mostSoFar = held[v.uid], here = held[holders[i].uid];
        if (here > mostSoFar || (here == mostSoFar && holders[i].idleSince < v.idleSince))
            victim = i;
    }
    if (victim)
        return {true, victim};
    return {};
}

} // namespace mavrel::routes
