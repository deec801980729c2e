// The bundle of hardware models: each built once, by the first caller, from its maker; nothing built unasked.
#include "mavrel/hardware/HardwareModels.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace mavrel;

namespace {

const QString kSystemFixtures = QStringLiteral(MAVREL_FIXTURES_DIR "/system");

struct CountingMakers {
    std::atomic<int> systemInfo{0};
    std::atomic<int> sensors{0};
    std::atomic<int> storage{0};
    std::atomic<int> network{0};

    HardwareModels::Makers makers()
    {
        HardwareModels::Makers m;
        m.systemInfo = [this] {
            ++systemInfo;
            return SystemInfo::build(SystemPlatform::fromFixtureFile(kSystemFixtures + QStringLiteral("/notebook-arm.json")));
        };
        m.sensors = [this] {
            ++sensors;
            return SensorManager::create(nullptr, SMCMachineFlags{}, false);
        };
        m.storage = [this]() -> std::unique_ptr<StorageManager> {
            ++storage;
            return nullptr;
        };
        m.network = [this]() -> std::unique_ptr<NetworkManager> {
            ++network;
            return nullptr;
        };
        return m;
    }
};

} // namespace

TEST(HardwareModels, ConcurrentFirstCallersShareOneModel)
{
    CountingMakers counts;
    HardwareModels hardware(counts.makers());
    std::vector<const SystemInfo*> infos(6, nullptr);
    std::vector<SensorManager*> sensors(6, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < infos.size(); ++i)
        threads.emplace_back([&, i] {
            infos[i] = &hardware.systemInfo();
            sensors[i] = hardware.sensors().get();
        });
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i], infos[0]);
        EXPECT_EQ(sensors[i], sensors[0]);
    }
    ASSERT_NE(sensors[0], nullptr);
    EXPECT_EQ(counts.systemInfo.load(), 1);
    EXPECT_EQ(counts.sensors.load(), 1);
    EXPECT_EQ(infos[0]->modelIdentifier, QStringLiteral("MacBookPro18,3"));
    EXPECT_EQ(hardware.machineMemory(), infos[0]->ramSize);
}

TEST(HardwareModels, ModelsNotAskedForAreNeverMade)
{
    CountingMakers counts;
    {
        HardwareModels hardware(counts.makers());
        hardware.systemInfo();
    }
    EXPECT_EQ(counts.systemInfo.load(), 1);
    EXPECT_EQ(counts.storage.load(), 0);
    EXPECT_EQ(counts.network.load(), 0);
    EXPECT_EQ(counts.sensors.load(), 0);
}

TEST(HardwareModels, TheGpuListReadsNamesAndSharedMemoryFromTheBundle)
{
    CountingMakers counts;
    auto makers = counts.makers();
    int namesMade = 0;
    makers.pciNames = [&namesMade] {
        ++namesMade;
        return PCIDatabase::builtIn();
    };
    GPUDeviceHandle integrated;
    integrated.registryID = 7;
    integrated.name = QStringLiteral("Apple M1 Pro");
    integrated.isLowPower = true;
    makers.gpus = [integrated](HardwareModels& bundle) {
        return std::make_unique<MavrelGPUManager>(std::make_shared<FixedGPUDeviceSource>(std::vector<GPUDeviceHandle>{integrated}),
                                                  bundle.pciNames(), [&bundle] { return uint64_t(bundle.machineMemory()); });
    };
    HardwareModels hardware(std::move(makers));
    auto& gpus = hardware.gpus();
    EXPECT_EQ(&gpus, &hardware.gpus());
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return gpus.gpus.value().size() == 1; }, std::chrono::seconds(10)));
    // A GPU built into the processor without video memory of its own shows the machine's memory.
    const auto ram = hardware.systemInfo().ramSize;
    ASSERT_GT(ram, 0u);
    EXPECT_EQ(gpus.gpus.value().front()->vram, std::optional<uint64_t>(ram));
    EXPECT_EQ(namesMade, 1);
}
