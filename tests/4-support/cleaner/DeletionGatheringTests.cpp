// A deletion begins gathering who holds each group as it starts, as a scan does, so that its first item judged
// waits only for what is left of it.
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/clean/CleanDeletion.h>
#include <mavrel/paths/NameService.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace deletion_gathering_tests {

// Replacing the service waits for its gathering: in a child of its own, killed past a bound, so that a gathering
// that never ends fails the test rather than hanging it.
TEST(CleanDeletion, ADeletionBeginsGatheringWhoHoldsEachGroupWhereItsItemsAreGroupWritable)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false, std::chrono::seconds(30)));
        return;
    }
    auto names = std::make_shared<mavreltest::FakeNames>();
    names->user("root", 0, 0).user("alice", 1000, 1000);
    mavrel::paths::testing::useNameService(names);
    const mavrel::clean::DeletionRoute route{[](const QString&) { return std::nullopt; }, [](const QString&) { return false; },
                                             [](const QString& path) { return path; }};
    const mode_t mask = ::umask(022);
    mavrel::clean::deleteSelection({}, route, nullptr, {});
    // Nothing to wait for under umask 022: no gathering begun.
    mavrel::paths::testing::useNameService(names);
    EXPECT_EQ(names->asked.listings, 0) << "begun under umask 022";
    ::umask(002);
    mavrel::clean::deleteSelection({}, route, nullptr, {});
    ::umask(mask);
    // Replacing the service waits for its gathering to end.
    mavrel::paths::testing::useNameService(nullptr);
    EXPECT_EQ(names->asked.listings, 1) << "no gathering begun as the deletion started";
}

} // namespace deletion_gathering_tests
