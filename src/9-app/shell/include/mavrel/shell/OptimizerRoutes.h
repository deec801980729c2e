#pragma once
// The optimizer's, TRIM's and the disk benchmark's working pages, with the models they share for the
// application's life: the machine's autostart entries and units, the daemon's TRIM routes and the benchmark
// engine with its stored history.
#include <functional>
#include <memory>

namespace mavrel {
class HardwareModels;
}

namespace mavrel::daemonclient {
class DaemonClient;
}

namespace mavrel::optimizerui {
class BenchmarkSession;
class OptimizerController;
class TrimController;
} // namespace mavrel::optimizerui

namespace mavrel::shell {

class AppSettings;
class HardwareRoutes;
class PageRegistry;

class OptimizerFeatures {
public:
    // `daemon` gives the daemon's client once it is connected (nothing before); the benchmark history is kept in
    // `store`; `routes` shows the drive under test and holds the benchmark page until the hardware is read; the
    // benchmark's drives are those of the storage model of `hardware`, which outlives this.
    OptimizerFeatures(std::function<std::shared_ptr<daemonclient::DaemonClient>()> daemon, AppSettings& store, HardwareRoutes& routes,
                      HardwareModels& hardware);
    ~OptimizerFeatures();
    // Gives `registry` the factories of the optimizer, TRIM and disk benchmark sub-routes; its owner clears them
    // before this object goes.
    void registerPages(PageRegistry& registry);

    optimizerui::OptimizerController& optimizer() { return *optimizer_; }
    optimizerui::TrimController& trim() { return *trim_; }
    optimizerui::BenchmarkSession& benchmark() { return *benchmark_; }

private:
    HardwareRoutes& routes_;
    std::unique_ptr<optimizerui::OptimizerController> optimizer_;
    std::unique_ptr<optimizerui::TrimController> trim_;
    std::unique_ptr<optimizerui::BenchmarkSession> benchmark_;
    HardwareModels& hardware_;
};

} // namespace mavrel::shell
