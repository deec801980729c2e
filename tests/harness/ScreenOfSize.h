#pragma once
// Runs the current test again in a child whose offscreen screen has a given size (through the platform's own
// configuration file), for a rule that depends on how large the screen is: the plain offscreen screen is 800 × 600.
// The child is told which case it runs by MAVREL_SCREEN_CASE.
#include "ChildTest.h"

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace mavreltest {

inline constexpr const char* kScreenCaseVariable = "MAVREL_SCREEN_CASE";

// The case the child runs (its index), or -1 in the parent.
inline int screenCase()
{
    const char* value = std::getenv(kScreenCaseVariable);
    return value ? std::atoi(value) : -1;
}

inline ChildOutcome runTestOnScreen(QSize screen, int caseIndex)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly))
        return {};
    config.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(screen.width()).arg(screen.height()).toUtf8());
    config.close();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    qputenv(kScreenCaseVariable, QByteArray::number(caseIndex));
    ChildOutcome outcome = runTestInChild(false);
    qunsetenv(kScreenCaseVariable);
    if (platform.isNull())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platform);
    return outcome;
}

} // namespace mavreltest
