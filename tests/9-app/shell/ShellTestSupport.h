#pragma once
// Shared by the shell's window tests: points the settings store at a file in a temporary folder.
#include "mavrel/shell/AppSettings.h"

#include <QTemporaryDir>

namespace shelltest {

struct SettingsFile {
    QTemporaryDir dir;
    SettingsFile() { mavrel::shell::AppSettings::useFile(dir.filePath("settings.ini")); }
};

} // namespace shelltest
