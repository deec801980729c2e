/*
 * Checks how a folder portal's answer is turned into granted paths, which requested folders are
 * left without a grant, and how a sandbox is recognised.
 */
#include "mavrel/support/FolderPortal.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel::folderportal;

TEST(FolderPortal, OnlyASuccessfulAnswerGrantsAndOnlyLocalFiles)
{
    // The https address must be dropped, and %C3%A9 must be decoded to "é" in the path.
    const QVariantMap results{{"uris", QStringList{"file:///run/user/1000/doc/ab12/Downloads", "https://example.org/x", "file:///run/user/1000/doc/cd34/D%C3%A9sktop"}}};
    EXPECT_EQ(grantedPaths(0, results), (std::vector<QString>{"/run/user/1000/doc/ab12/Downloads", QString::fromUtf8("/run/user/1000/doc/cd34/Désktop")}));
    EXPECT_TRUE(grantedPaths(1, results).empty()); // cancelled
    EXPECT_TRUE(grantedPaths(2, results).empty()); // failed
    EXPECT_TRUE(grantedPaths(0, {}).empty());
}

TEST(FolderPortal, FoldersWithoutAGrantOfTheirNameAreTheFailedOnes)
{
    const std::vector<QString> requested{"/home/u/Downloads", "/home/u/Desktop", "/home/u/Documents"};
    // Granted paths lie elsewhere than the requested ones, so they are matched by their last part:
    // Downloads and Documents are found, Desktop is left.
    EXPECT_EQ(foldersNotGranted(requested, {"/run/user/1000/doc/1/Downloads", "/run/user/1000/doc/2/Documents"}),
              (std::vector<QString>{"/home/u/Desktop"}));
    EXPECT_EQ(foldersNotGranted(requested, {}), requested);
    EXPECT_TRUE(foldersNotGranted(requested, {"/d/1/Documents", "/d/2/Desktop", "/d/3/Downloads"}).empty());
}

TEST(FolderPortal, TheSandboxIsKnownByItsInfoFile)
{
    QTemporaryDir root;
    EXPECT_FALSE(runsInSandbox(root.path()));
    QFile info(root.filePath(".flatpak-info"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // Nothing was written: the file's existence is enough.
    info.close();
    EXPECT_TRUE(runsInSandbox(root.path()));
}
