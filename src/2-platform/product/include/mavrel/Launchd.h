#pragma once
// Switches a launch job off or on by editing its job file in place. It only edits the file.
#include "mavrel/PropertyList.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace mavrel {

namespace Launchd {

class Error : public std::runtime_error {
public:
    enum class Kind { invalidURL, processFailed };
    static Error invalidURL(const QString& path) { return Error(Kind::invalidURL, path, 0); }
    static Error processFailed(std::int32_t status) { return Error(Kind::processFailed, {}, status); }

    Kind kind() const noexcept { return kind_; }
    const QString& path() const noexcept { return path_; }
    std::int32_t status() const noexcept { return status_; }

private:
    Error(Kind kind, const QString& path, std::int32_t status)
        : std::runtime_error(kind == Kind::invalidURL ? "Launchd.Error.invalidURL" : "Launchd.Error.processFailed"),
          kind_(kind), path_(path), status_(status) {}
    Kind kind_;
    QString path_;
    std::int32_t status_;
};

// The job keys this edit touches. The backup keys are this program's own: they hold values set aside while
// the job is disabled, so that enabling it again restores them exactly.
inline constexpr auto disabledKey = "Disabled";
inline constexpr auto runAtLoadKey = "RunAtLoad";
inline constexpr auto keepAliveKey = "KeepAlive";
inline constexpr auto successfulExitKey = "SuccessfulExit";
inline constexpr auto successfulExitBackupKey = "SuccessfulExitBackup";
inline constexpr auto runAtLoadBackupKey = "RunAtLoadBackup";
inline constexpr auto keepAliveBackupKey = "KeepAliveBackup";

// The edit itself, on a job dictionary in memory.
void apply(bool enabled, PlistDictionary& job);

// Loads the job file at the path, applies the edit and saves it back as XML. Throws Error::invalidURL when
// the file is missing, unreadable, a symlink or not a regular file, or its root is not a dictionary (the
// file is not touched); parse and write failures pass through as PropertyListError.
void setEnabled(bool enabled, const QString& path);

} // namespace Launchd

} // namespace mavrel
