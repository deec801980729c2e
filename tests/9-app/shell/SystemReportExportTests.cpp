#include "mavrel/shell/SystemReportExport.h"

#include <QDialog>
#include <QLabel>

#include <gtest/gtest.h>

using mavrel::shell::SystemReportManager;

TEST(SystemReportExport, FileNameKeepsOnlySafeCharacters)
{
    const QDateTime at(QDate(2025, 1, 31), QTime(14, 25, 30));
    struct Case { std::optional<QString> model; const char* expected; };
    const Case cases[] = {
        {QStringLiteral("MacBookPro18,3"), "SystemReport_MacBookPro18-3_2025-01-31_142530.pdf"},
        {QStringLiteral("a,b,c"), "SystemReport_a-b-c_2025-01-31_142530.pdf"},
        {std::nullopt, "SystemReport_Mac_2025-01-31_142530.pdf"},
        {QStringLiteral("../../etc/passwd"), "SystemReport_etcpasswd_2025-01-31_142530.pdf"},
        {QStringLiteral("Board/Name with spaces\n"), "SystemReport_BoardNamewithspaces_2025-01-31_142530.pdf"},
        {QStringLiteral("...."), "SystemReport_Mac_2025-01-31_142530.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemReportManager::reportFileName(c.model, at), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(SystemReportExport, ProgressWindowLayout)
{
    std::unique_ptr<QDialog> w(SystemReportManager::makeProgressWindow(nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w->size(), QSize(300, 100));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Generating Report"));
    const auto labels = w->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Collecting system information..."));
    EXPECT_EQ(labels.front()->geometry(), QRect(50, 60, 200, 20));
}
