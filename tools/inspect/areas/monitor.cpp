// The measuring loop with the application's subscription on this machine, one JSON line per beat.
#include "Inspect.h"

#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/ServiceManager.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <condition_variable>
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
            reports[std::to_string(raw)] = report;
    }
    void printBeat()
    {
        std::lock_guard lock(m);
        ++beats;
        const Json line{{"beat", beats}, {"reports", reports}};
        std::printf("%s\n", tolvane::encodeJsonText(line).c_str());
        std::fflush(stdout);
        reports = Json::object();
        cv.notify_all();
    }

    std::mutex m;
    std::condition_variable cv;
    Json reports = Json::object();
    int beats = 0;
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
    r["monitor"] = InspectArea{"the measuring loop with the application's subscription, one JSON line per beat --beats <n>",
                               [](const QStringList& args) -> Json {
        long beats = 0;
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--beats") && i + 1 < args.size()) {
                bool ok = false;
                beats = args[++i].toLong(&ok);
                if (!ok || beats < 1 || beats > 1'000'000)
                    throw std::runtime_error("--beats needs a whole number from 1 to 1000000");
            } else {
                throw std::runtime_error("unknown argument \"" + args[i].toStdString() + "\" (usage: monitor --beats <n>)");
            }
        }
        if (beats == 0)
            throw std::runtime_error("--beats <n> is required");

        Printer printer;
        auto env = ServiceManagerEnvironment::application();
        auto real = env.timers;
        env.timers = [real, &printer](double interval, tolvane::SerialQueue& queue, double leeway) -> std::shared_ptr<HeartbeatTimer> {
            return std::make_shared<CountingTimer>(real(interval, queue, leeway), printer);
        };
        {
            ServiceManager loop(env);
            loop.addReceiver(&printer);
            // The first beat runs with the subscription, on the loop's queue.
            loop.setSubscription(0, MavrelServiceManager::applicationSubscription());
            loop.waitForSubscriptions();
            printer.printBeat();
            // The GPU and network lists publish on the main thread: keep its events running while waiting.
            for (;;) {
                {
                    std::unique_lock lock(printer.m);
                    if (printer.cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return printer.beats >= beats; }))
                        break;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            loop.setSubscription(0, {});
            loop.removeReceiver(&printer);
        }
        return Json(Json::value_t::discarded);
    }};
}
