// The Linux backends on the machine running the tests: only what holds on any machine is checked.
#include "mavrel/Sysctl.h"
#include "mavrel/platform/NvramStore.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SysctlSource.h"

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::platform;

TEST(PlatformRealMachine, SysctlValuesAreWellFormed)
{
    const LinuxSysctl s{SystemRoot()};
    for (const QString& name : s.knownNames()) {
        auto v = s.read(name);
        if (!v)
            continue;
        if (v->kind == SysctlValue::Kind::int32 || v->kind == SysctlValue::Kind::int64) {
            EXPECT_GE(v->integer, 0) << name.toStdString();
        }
    }
    EXPECT_GT(sysctlInt(s, "hw.pagesize").value_or(0), 0);
    // Where a count is known it is consistent with the others.
    const auto logical = sysctlInt(s, "hw.ncpu");
    const auto physical = sysctlInt(s, "hw.physicalcpu");
    if (logical && physical) {
        EXPECT_LE(*physical, *logical);
    }
    if (auto boot = sysctlTime(s, "kern.boottime")) {
        EXPECT_LT(boot->timeIntervalSince1970(), tolvane::Date::now().timeIntervalSince1970() + 1);
    }
}

TEST(PlatformRealMachine, RegistryDumpIsWellFormed)
{
    auto r = Registry::makeLinux(SystemRoot());
    const tolvane::Json dump = r->dump();
    ASSERT_TRUE(dump.at("entries").is_array());
    EXPECT_EQ(r->servicesMatching("IOPlatformExpertDevice").size(), 1u);
    for (const auto& e : dump.at("entries")) {
        EXPECT_TRUE(e.at("class").is_string());
        EXPECT_FALSE(e.at("paths").empty());
        EXPECT_TRUE(e.at("properties").is_object());
    }
    // What was dumped loads back.
    EXPECT_NO_THROW(Registry::makeFromSnapshot(dump));
}
