/*
 * Answers whether a caller may do a root-only action, either with a fixed yes or no or by asking
 * polkit over the system bus. The two factories at the end are the way to the implementations,
 * which stay private to this file. A polkit check builds a request, waits for the reply and reads
 * the verdict; a failure at any of these steps counts as a refusal with a reason.
 */
#include "mavrel/daemon/Authority.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace mavrel::daemon {

namespace {

// Gives the same answer for every action and caller; `why` is left alone when the answer is yes.
class FixedAuthority final : public Authority {
public:
    explicit FixedAuthority(bool allow) : allow_(allow) {}
    bool authorize(const char*, const Caller&, QString* why) override
    {
        if (!allow_ && why)
            *why = QStringLiteral("root-only actions are switched off");
        return allow_;
    }

private:
    bool allow_;
};

// The three guards release their handles on each return path. Locals are destroyed in reverse
// order, so reply, error and request go before the bus connection they were used with.
struct BusRef {
    sd_bus* bus = nullptr;
    ~BusRef() { sd_bus_flush_close_unref(bus); }
};
struct MessageRef {
    sd_bus_message* m = nullptr;
    ~MessageRef() { sd_bus_message_unref(m); }
};
struct ErrorRef {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~ErrorRef() { sd_bus_error_free(&e); }
};

// Holds no state: each call opens a connection of its own and blocks its thread until polkit
// answers or the wait of 120 seconds ends.
class PolkitAuthority final : public Authority {
public:
    bool authorize(const char* action, const Caller& caller, QString* why) override
    {
        auto refuse = [why](const QString& text) {
            if (why)
                *why = text;
            return false;
        };
        BusRef bus;
        if (sd_bus_open_system(&bus.bus) < 0)
            return refuse(QStringLiteral("polkit is not reachable (no system bus)"));
        MessageRef call;
        // From here each step runs only while r is not negative, so the first failure skips the
        // rest and is caught by the single check after the chain.
        int r = sd_bus_message_new_method_call(bus.bus, &call.m, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                               "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization");
        // The subject is a structure of a kind and a dictionary of details. Containers must be
        // closed in reverse order, dictionary first, before the action is appended.
        if (r >= 0)
            r = sd_bus_message_open_container(call.m, 'r', "sa{sv}");
        if (r >= 0)
            r = sd_bus_message_append(call.m, "s", "unix-process");
        if (r >= 0)
            r = sd_bus_message_open_container(call.m, 'a', "{sv}");
        // The arguments are variadic, so each cast must give the exact width its type letter
        // names: 32 bits for u and i, 64 for t.
        if (r >= 0)
            r = sd_bus_message_append(call.m, "{sv}", "pid", "u", static_cast<uint32_t>(caller.pid));
        if (r >= 0)
            r = sd_bus_message_append(call.m, "{sv}", "start-time", "t", static_cast<uint64_t>(caller.startTime));
        if (r >= 0)
            r = sd_bus_message_append(call.m, "{sv}", "uid", "i", static_cast<int32_t>(caller.uid));
        if (r >= 0)
            r = sd_bus_message_close_container(call.m);
        if (r >= 0)
            r = sd_bus_message_close_container(call.m);
        if (r >= 0)
            r = sd_bus_message_append(call.m, "s", action);
        // The count 0 makes an empty dictionary of details.
        if (r >= 0)
            r = sd_bus_message_append(call.m, "a{ss}", 0);
        if (r >= 0)
            r = sd_bus_message_append(call.m, "us", 1u /* allow user interaction */, "");
        if (r < 0)
            return refuse(QStringLiteral("polkit request could not be built"));
        ErrorRef error;
        MessageRef reply;
        // Interactive: the user may take a while to answer the password prompt.
        r = sd_bus_call(bus.bus, call.m, 120ull * 1000 * 1000, &error.e, &reply.m);
        // The bus error's text is preferred; without one, the negative result is turned into an
        // errno text.
        if (r < 0)
            return refuse(QStringLiteral("polkit is not available: %1").arg(QString::fromUtf8(error.e.message ? error.e.message : std::strerror(-r))));
        // sd-bus stores a boolean as an int, so a C++ bool would be too small here.
        int authorized = 0, challenge = 0;
        r = sd_bus_message_enter_container(reply.m, 'r', "bba{ss}");
        if (r >= 0)
            r = sd_bus_message_read(reply.m, "bb", &authorized, &challenge);
        if (r < 0)
            return refuse(QStringLiteral("polkit answered in an unknown form"));
        // `challenge` is read but does not count as a grant.
        if (!authorized)
            return refuse(QStringLiteral("not authorised by polkit"));
        return true;
    }
};

} // namespace

std::unique_ptr<Authority> Authority::makePolkit()
{
    return std::make_unique<PolkitAuthority>();
}

std::unique_ptr<Authority> Authority::makeFixed(bool allow)
{
    return std::make_unique<FixedAuthority>(allow);
}

} // namespace mavrel::daemon
