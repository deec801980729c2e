#include "mavrel/uninstallui/UninstallerPage.h"

#include <tolvane/Dispatch.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::uninstall;

namespace {

void sessionWrite(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// A scan of a fixture machine, the whole application checked, one removal failing: what went leaves the tree, the
// failed entry stays with its category and its application, and the scanner can run again.
TEST(UninstallerSession, ScanDeleteKeepsWhatFailed)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString h = paths.home;
    sessionWrite(h + "/.local/share/applications/com.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    sessionWrite(h + "/.config/com.example.Tool/a", "12345");
    sessionWrite(h + "/.cache/com.example.Tool/b", "123");
    const QString failing = h + "/.cache/com.example.Tool";
    QStringList tried;
    uninstallui::UninstallerSession session(paths, nullptr, nullptr, [&](const QString& p) {
        tried << p;
        if (p == failing)
            return platform::RemovalResult{false, QStringLiteral("busy")};
        return platform::removeItem(p); // inside the temporary folder only: the rule refused everything else
    });
    uninstallui::UninstallerPage page(session);
    page.confirm = [](int, const QString&) { return true; };
    QString alerted;
    page.alert = [&](const QString& title, const QString&) { alerted = title; };

    for (int run = 0; run < 2; ++run) {
        session.startScan();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning() && session.hasResults(); }, std::chrono::milliseconds(10000)));
    }
    auto& state = session.state();
    ASSERT_EQ(state.allGroups.size(), 1u);
    auto tool = state.allGroups[0];
    EXPECT_EQ(tool->identifier, QStringLiteral("com.example.Tool"));
    EXPECT_EQ(tool->descendants().size(), 6u); // three categories, three entries
    tool->setChecked(true);
    bool finished = false;
    clean::DeletionReport report;
    QObject::connect(&session, &uninstallui::UninstallerSession::deletionFinished, [&](const clean::DeletionReport& r) {
        report = r;
        finished = true;
    });
    session.deleteChecked();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(report.deleted.size(), 2);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(alerted, QStringLiteral("Unable to delete items"));
    ASSERT_EQ(state.allGroups.size(), 1u);
    ASSERT_EQ(tool->children().size(), 1u);
    EXPECT_EQ(tool->children()[0]->title(), QStringLiteral("Caches"));
    ASSERT_EQ(tool->children()[0]->children().size(), 1u);
    EXPECT_EQ(tool->children()[0]->children()[0]->path, failing);
    EXPECT_EQ(tool->size, 3u);
    EXPECT_TRUE(QFileInfo::exists(failing));
    EXPECT_FALSE(QFileInfo::exists(h + "/.config/com.example.Tool"));
    for (const QString& p : tried)
        EXPECT_TRUE(p.startsWith(dir.path() + "/")) << qPrintable(p);
}
