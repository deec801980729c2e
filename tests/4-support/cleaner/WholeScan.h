#pragma once
// The cleaner's whole scan and its removal, for tests whose every path lies in their own temporary folder.
#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanScanner.h"

#include <mavrel/filescan/MetadataQuery.h>
#include <mavrel/platform/FileRemoval.h>
#include <tolvane/Dispatch.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The default removal, refused outside the test's folder whatever the rule under test decides.
inline mavrel::clean::OwnFileRemover removalInside(const QString& root)
{
    return [root](const QString& p, const mavrel::platform::RemovalRules& rules) {
        EXPECT_TRUE(p.startsWith(root + "/")) << p.toStdString();
        if (!p.startsWith(root + "/"))
            return mavrel::platform::RemovalResult{false, "outside the test folder"};
        return mavrel::platform::removeItemWith(p, rules);
    };
}

// Every path the cleaner's whole plan offers for `paths`, and what it could not read; false when the scan did not end.
inline bool offeredByWholeScan(const mavrel::clean::CleanPaths& paths, QStringList& offered, mavrel::filescan::ScanGaps* gaps = nullptr)
{
    using namespace mavrel::clean;
    auto scanner = std::make_shared<CleanScanner>(paths, [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                  [] { return std::vector<MailAccount>{}; });
    scanner->start();
    if (!tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)))
        return false;
    for (const auto& [group, items] : scanner->groups())
        for (const auto& item : items)
            offered += item->deletionPaths();
    if (gaps)
        *gaps = scanner->gaps();
    return true;
}
