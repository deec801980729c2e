// The measuring loop with the application's subscription on this machine, one JSON line per beat; with
// --same-work every service runs on every beat, the work a tool that samples everything each second does;
// --quiet lists only the services that reported, so a benchmark counts the loop and not the encoding of its lines.
#include "Inspect.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/ServiceManager.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <mutex>

using namespace mavrel;
using tolvane::Json;

namespace {
// Collects the batch a beat delivers; the beat's line is printed once the beat is over.
class Printer final : public ServiceBatchReceiver {
public:
    void receive(const ServiceBatchPtr& batch, const std::vector<int>&) override
    {
        std::lock_guard lock(m);
        for (const auto& [raw, report] : *batch)
            if (quiet)
                reported.push_back(raw);
            else
                reports[std::to_string(raw)] = report.encoded();
    }
    void printBeat()
    {
        std::lock_guard lock(m);
        ++beats;
        // The beat's reports move into the line: an initializer list would copy them all.
        Json line = Json::object();
        line["beat"] = beats;
        if (quiet) {
            std::sort(reported.begin(), reported.end());
            line["reported"] = reported;
            reported.clear();
        } else {
            line["reports"] = std::move(reports);
        }
        std::printf("%s\n", tolvane::encodeJsonText(line).c_str());
        std::fflush(stdout);
        reports = Json::object();
        if (beats == target && done)
            done();
    }

    std::mutex m;
    bool quiet = false;
    std::vector<int> reported;
    Json reports = Json::object();
    long beats = 0;
    long target = 0;
    std::function<void()> done; // called once, on the beat that reaches the target
};

// The real timer, with each fire's beat printed after it.
class CountingTimer final : public HeartbeatTimer {
public:
    CountingTimer(std::shared_ptr<HeartbeatTimer> inner, Printer& printer) : inner_(std::move(inner)), printer_(printer) {}
    void setEventHandler(std::function<void()> handler) override
    {
        inner_->setEventHandler([handler, this] {
            handler();
            printer_.printBeat();
        });
    }
    void resume() override { inner_->resume(); }
    void suspend() override { inner_->suspend(); }

private:
    std::shared_ptr<HeartbeatTimer> inner_;
    Printer& printer_;
};
} // namespace

void inspectArea_monitor(InspectRegistry& r)
{
    r["monitor"] = InspectArea{"the measuring loop with the application's subscription (or every service every beat), one JSON line per beat --beats <n> [--same-work] [--quiet]",
                               [](const QStringList& args) -> Json {
        long beats = 0;
        bool sameWork = false;
        bool quiet = false;
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--same-work")) {
                sameWork = true;
            } else if (args[i] == QLatin1String("--quiet")) {
                quiet = true;
            } else if (args[i] == QLatin1String("--beats") && i + 1 < args.size()) {
                bool ok = false;
                beats = args[++i].toLong(&ok);
                if (!ok || beats < 1 || beats > 1'000'000)
                    throw std::runtime_error("--beats needs a whole number from 1 to 1000000");
            } else {
                throw std::runtime_error("unknown argument \"" + args[i].toStdString() + "\" (usage: monitor --beats <n> [--same-work] [--quiet])");
            }
        }
        if (beats == 0)
            throw std::runtime_error("--beats <n> is required");

        Printer printer;
        printer.quiet = quiet;
        HardwareModels hardware;
        auto env = ServiceManagerEnvironment::application(hardware, processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{})));
        auto real = env.timers;
        env.timers = [real, &printer](double interval, tolvane::SerialQueue& queue, double leeway) -> std::shared_ptr<HeartbeatTimer> {
            return std::make_shared<CountingTimer>(real(interval, queue, leeway), printer);
        };
        ServiceSubscription subscription = MavrelServiceManager::applicationSubscription();
        if (sameWork) {
            subscription.clear();
            for (DaemonService service : daemonService::allCases())
                subscription[service] = {StatisticUpdateFrequency::veryFast};
        }
        {
            // The GPU and network lists publish on the main thread, so it runs its events while the loop
            // beats; it sleeps until an event comes, and the last beat ends the wait.
            QEventLoop wait;
            printer.target = beats;
            printer.done = [&wait] { QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection); };
            ServiceManager loop(env);
            loop.addReceiver(&printer);
            // The first beat runs with the subscription, on the loop's queue.
            loop.setSubscription(0, subscription);
            loop.waitForSubscriptions();
            printer.printBeat();
            wait.exec();
            loop.setSubscription(0, {});
            loop.removeReceiver(&printer);
        }
        return Json(Json::value_t::discarded);
    }};
}
