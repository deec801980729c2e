#pragma once
// Shared by the shell's window tests: a settings store over a file in a temporary folder.
#include "mavrel/shell/AppSettings.h"

#include <QTemporaryDir>

#include <memory>

namespace shelltest {

struct SettingsFile {
    QTemporaryDir dir;
    std::unique_ptr<mavrel::shell::AppSettings> owned = mavrel::shell::AppSettings::atFile(dir.filePath("settings.ini"));
    mavrel::shell::AppSettings& store = *owned;
};

} // namespace shelltest
