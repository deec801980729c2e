// The cleaner's results in the default window (980 × 612 less the sidebar): every group's name, count and size
// show whole in the group list, and the highlighted group's name and description whole in the header above its
// entries, whichever group is highlighted; in each desktop's sans font.
#include "DesktopFonts.h"
#include "TextFit.h"

#include "mavrel/cleanui/CleanResultsScreen.h"

#include <mavrel/resultsui/GroupList.h>
#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <mavrel/ui/views/TitleViews.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using filescan::FileNode;
using filescan::NodeType;

namespace {
class CleanResultsFit : public ::testing::TestWithParam<mavrel::testing::DesktopFont> {};
} // namespace

TEST_P(CleanResultsFit, GroupNamesAndDescriptionsShowWholeInTheDefaultWindow)
{
    const mavrel::testing::ApplicationFont font(GetParam(), 10);
    ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto paths = clean::CleanPaths::underRoot(root.path());
    auto scanner = std::make_shared<clean::CleanScanner>(paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    // Nothing is deleted here; a removal asked for anyway is refused.
    cleanui::CleanerSession session(scanner, nullptr, [](const QString&, const platform::RemovalRules&) { return platform::RemovalResult{false, QStringLiteral("refused by the test")}; });
    // Every group, with the widest size a group shows and many entries (the count is the longest too).
    clean::CleanGroups groups;
    for (clean::CleanScanGroup g : clean::allCleanScanGroups())
        for (int i = 0; i < 120; ++i)
            groups[g].push_back(clean::CleanScanItem::make(
                FileNode::make(root.path() + QStringLiteral("/%1/f%2").arg(clean::rawValue(g)).arg(i), nullptr, 8'888'888'888ull, NodeType::file)));
    session.setResults(groups);
    cleanui::CleanResultsScreen screen(session);
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    // The default window's width; tall enough that every group's row is in view (the width decides what fits).
    screen.resize(980 - 200, 1000);
    screen.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* list = screen.findChild<resultsui::GroupedResultsListViewController*>();
    ASSERT_TRUE(list);
    const auto cut = mavrel::testing::cutTexts(list);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();

    auto* header = screen.findChild<ui::GroupResultHeaderView*>();
    ASSERT_TRUE(header);
    auto& state = *session.mutableResults();
    ASSERT_EQ(state.groups.size(), clean::allCleanScanGroups().size());
    for (int row = 1; row <= int(state.groups.size()); ++row) {
        state.highlightedGroupIndex = row;
        screen.browser()->refresh();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        SCOPED_TRACE(state.groups[size_t(row - 1)]->title().toStdString());
        EXPECT_EQ(header->titleLabel->text(), state.groups[size_t(row - 1)]->title());
        const auto headerCut = mavrel::testing::cutTexts(header);
        EXPECT_TRUE(headerCut.isEmpty()) << headerCut.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, CleanResultsFit, ::testing::ValuesIn(mavrel::testing::desktopFonts()),
                         [](const ::testing::TestParamInfo<mavrel::testing::DesktopFont>& info) { return info.param.tag(); });
