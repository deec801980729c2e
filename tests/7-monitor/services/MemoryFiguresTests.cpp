// The memory monitor and the system report read one /proc/meminfo alike: the same app memory, the figure programs
// hold, whatever the kernel's Active count says.
#include "FakeProc.h"

#include "mavrel/monitor/services/RAMMonitor.h"
#include "mavrel/report/SystemReportCollector.h"

#include <gtest/gtest.h>

using namespace mavrel;

TEST(MemoryFigures, TheMonitorAndTheReportGiveOneAppMemory)
{
    // The expected figures follow from the text beside them, in kB. First case: 16000000 total
    // less 10000000 available is 6000000, well below the 11000000 of Active. Second: 16000000 -
    // 9000000 - 700000 of Zswap is 6300000. Third, with no MemAvailable: 8000000 - 1000000 free -
    // 1500000 inactive is 5500000.
    const struct {
        const char* what;
        QByteArray meminfo;
        bool zswapOn;
        uint64_t appMemoryKb;
    } cases[] = {
        {"the file cache in Active",
         "MemTotal: 16000000 kB\nMemFree: 2000000 kB\nMemAvailable: 10000000 kB\nActive: 11000000 kB\nInactive: 3000000 kB\n"
         "SUnreclaim: 150000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n",
         false, 6000000},
        {"zswap on",
         "MemTotal: 16000000 kB\nMemFree: 2000000 kB\nMemAvailable: 9000000 kB\nActive: 4000000 kB\nInactive: 3000000 kB\n"
         "Unevictable: 20000 kB\nZswap: 700000 kB\nSwapTotal: 8000000 kB\nSwapFree: 6000000 kB\n",
         true, 6300000},
        {"a kernel without MemAvailable",
         "MemTotal: 8000000 kB\nMemFree: 1000000 kB\nActive: 6500000 kB\nInactive: 1500000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n",
         false, 5500000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so the zswap switch written for the second is not there for
        // the third.
        FakeProc proc;
        proc.meminfo(c.meminfo);
        if (c.zswapOn) {
            QDir().mkpath(proc.root() + QStringLiteral("/sys/module/zswap/parameters"));
            FakeProc::write(proc.root() + QStringLiteral("/sys/module/zswap/parameters/enabled"), "Y\n");
        }
        RAMManager monitor{platform::SystemRoot(proc.root())};
        const auto shown = monitor.getRAMUsage();
        ASSERT_TRUE(shown);
        report::ReportEnvironment env;
        env.root = platform::SystemRoot(proc.root());
        const auto reported = report::SystemReportCollector(env).collectMemoryInfo();
        ASSERT_TRUE(reported.pressure);
        ASSERT_TRUE(reported.pressure->appMemory);
        // The table is in kB and the monitor gives bytes, hence the 1024. The report is then
        // compared with the monitor, which ties both readers to the table.
        EXPECT_EQ(shown->appMemory, c.appMemoryKb * 1024);
        EXPECT_EQ(uint64_t(*reported.pressure->appMemory), shown->appMemory);
        EXPECT_LE(*reported.pressure->appMemory, reported.pressure->used);
        EXPECT_LE(shown->appMemory, shown->used);
    }
}
