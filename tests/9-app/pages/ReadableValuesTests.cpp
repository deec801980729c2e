// Every card and row of the hardware pages shows its texts whole in the default window (the main window's smallest
// size less its sidebar): nothing ends in an ellipsis and no glyph is cut, on the sample machines and on one whose
// readings are the longest the formats give; in each desktop's sans font at each of its usual sizes.
#include "DesktopFonts.h"
#include "TextFit.h"

#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace mavrel;
using namespace mavrel::pages;

namespace {

// The main window at its smallest size (980 × 612) with its 200-point sidebar open. The page is made taller so that
// every row is laid out; the width is what decides what fits.
constexpr int contentWidth = 980 - 200;
constexpr int renderedHeight = 2400;

MachineState longestReadings()
{
    MachineState s = samples::notebook(8);
    // The processor's name as the kernel gives it, the card's title.
    s.identity.cpuName = QStringLiteral("12th Gen Intel(R) Core(TM) i7-1260P");
    auto h = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    // Every core busy: the load reads "100 %".
    std::vector<CPUUsageSample> busy(8, CPUUsageSample(900, 100, 0, 0));
    h->cpuReports.push(std::make_shared<const CPUUsageReport>(busy, 1.8e9));
    // Process names with underscores (their descenders are what a short line cuts) and the widest figures.
    ProcessCPUReport cpu;
    ProcessRAMReport mem;
    const char* names[] = {"gvfs_udisks2_vo", "Web_Content_gtk", "tracker_miner_f", "xdg_desktop_por", "ibus_engine_sim"};
    for (int i = 0; i < 5; ++i) {
        ProcessCPUReport::ProcessCPUActivity a;
        a.usageFraction = 0.999 - i * 0.1;
        a.info.name = QString::fromLatin1(names[i]);
        cpu.topTasks.push_back(a);
        ProcessRAMReport::ProcessRAMActivity r;
        r.usageBytes = 999'900'000ull - uint64_t(i) * 180'700'000ull;
        r.usageFraction = 0.099;
        r.info.name = QString::fromLatin1(names[i]);
        mem.memoryUsages.push_back(r);
    }
    h->processCPUReports.push(std::make_shared<const ProcessCPUReport>(cpu));
    h->processRAMReports.push(std::make_shared<const ProcessRAMReport>(mem));
    s.histories = h;
    // Volumes nearly full at the widest sizes: "888.88 GB used out of 999.99 GB".
    for (auto& [id, disk] : s.allDisks) {
        if (!disk->mountPoint)
            continue;
        disk->size = 999'990'000'000ull;
        disk->usedSpace = 888'880'000'000ull;
        disk->freeSpace = *disk->size - *disk->usedSpace;
    }
    Battery b = *s.battery;
    b.capacity.current = 10888;
    b.capacity.max = 10999;
    b.capacity.design = 10999;
    s.battery = b;
    return s;
}

struct Machine {
    const char* name;
    std::function<MachineState()> make;
};

struct Page {
    const char* name;
    std::function<QWidget*(const HardwarePages&, const MachineState&)> make;
};

QString firstDrive(const MachineState& s) { return s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id(); }
uint64_t lastGpu(const MachineState& s) { return s.gpus.empty() ? 0 : s.gpus.back()->mtlDeviceID; }

class ReadableValues : public ::testing::TestWithParam<mavrel::testing::DesktopFont> {};

} // namespace

TEST_P(ReadableValues, EveryCardAndRowShowsItsTextsWholeInTheDefaultWindow)
{
    const Machine machines[] = {
        {"notebook", [] { return samples::notebook(); }},
        {"desktop", [] { return samples::desktop(); }},
        {"server", [] { return samples::server(); }},
        {"longest readings", longestReadings},
    };
    const Page pages[] = {
        {"dashboard", [](const HardwarePages& p, const MachineState&) { return p.dashboard(); }},
        {"cooling", [](const HardwarePages& p, const MachineState&) { return p.cooling(); }},
        {"battery", [](const HardwarePages& p, const MachineState&) { return p.battery(); }},
        {"storage", [](const HardwarePages& p, const MachineState&) { return p.storage(); }},
        {"disk", [](const HardwarePages& p, const MachineState& s) { return p.disk(firstDrive(s)); }},
        {"disk health", [](const HardwarePages& p, const MachineState& s) { return p.diskHealth(firstDrive(s)); }},
        {"disk statistics", [](const HardwarePages& p, const MachineState& s) { return p.diskStatistics(firstDrive(s)); }},
        {"graphics", [](const HardwarePages& p, const MachineState&) { return p.graphics(); }},
        {"gpu", [](const HardwarePages& p, const MachineState& s) { return p.gpu(lastGpu(s)); }},
        {"gpu statistics", [](const HardwarePages& p, const MachineState& s) { return p.gpuStatistics(lastGpu(s)); }},
    };
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        for (const Machine& machine : machines) {
            FixedHardwareSource source(machine.make());
            HardwarePages hardwarePages(source, {});
            for (const Page& page : pages) {
                SCOPED_TRACE(std::string(machine.name) + ", " + page.name + " at " + std::to_string(int(points)) + " points");
                std::unique_ptr<QWidget> widget(page.make(hardwarePages, source.state()));
                ASSERT_NE(widget, nullptr);
                widget->setAttribute(Qt::WA_DontShowOnScreen);
                widget->resize(contentWidth, renderedHeight);
                widget->show();
                for (int i = 0; i < 6; ++i)
                    QApplication::processEvents();
                // Painting lays the drawn texts out.
                (void)widget->grab();
                const QStringList cut = mavrel::testing::cutTexts(widget.get());
                EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, ReadableValues, ::testing::ValuesIn(mavrel::testing::desktopFonts()),
                         [](const ::testing::TestParamInfo<mavrel::testing::DesktopFont>& info) { return info.param.tag(); });
