#include "mavrel/Launchd.h"

#include <QFile>

#include <sys/stat.h>

namespace mavrel::Launchd {

namespace {

// Disabling sets the key to false and keeps its earlier value aside, unless an earlier disable already did
// (then the current false is our own). Enabling puts the kept value back.
void switchBoolean(bool enabled, bool wasDisabled, PlistDictionary& dict, const QString& key, const QString& backupKey)
{
    auto it = dict.find(key);
    auto backup = dict.find(backupKey);
    if (enabled) {
        if (backup != dict.end()) {
            dict.insert_or_assign(key, backup->second);
            dict.erase(backupKey);
        } else if (it != dict.end() && wasDisabled) {
            it->second = PlistValue(true); // disabled without a backup (by an older edit): switch it back on
        }
        return;
    }
    if (it == dict.end())
        return;
    const bool currentIsOurFalse = it->second == PlistValue(false) && wasDisabled;
    if (backup == dict.end() || !currentIsOurFalse)
        dict.insert_or_assign(backupKey, it->second);
    it->second = PlistValue(false);
}

} // namespace

void apply(bool enabled, PlistDictionary& job)
{
    const PlistValue* disabled = nullptr;
    if (auto it = job.find(disabledKey); it != job.end())
        disabled = &it->second;
    const bool wasDisabled = disabled && disabled->boolean().value_or(false);

    job.insert_or_assign(disabledKey, PlistValue(!enabled));

    if (auto ka = job.find(keepAliveKey); ka != job.end()) {
        if (auto* conditions = ka->second.dictionary()) {
            if (enabled) {
                if (auto b = conditions->find(successfulExitBackupKey); b != conditions->end()) {
                    PlistValue kept = b->second;
                    conditions->erase(b);
                    conditions->insert_or_assign(successfulExitKey, std::move(kept));
                }
            } else {
                if (auto s = conditions->find(successfulExitKey); s != conditions->end()) {
                    PlistValue kept = s->second;
                    conditions->erase(s);
                    conditions->insert_or_assign(successfulExitBackupKey, std::move(kept));
                }
            }
        } else if (ka->second.isBool()) {
            switchBoolean(enabled, wasDisabled, job, keepAliveKey, keepAliveBackupKey);
        }
    }
    switchBoolean(enabled, wasDisabled, job, runAtLoadKey, runAtLoadBackupKey);
}

void setEnabled(bool enabled, const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error::invalidURL(path);
    auto job = PropertyList::load(path, /*followSymlinks*/ false); // the path may be swapped after the check
    if (!job)
        throw Error::invalidURL(path);
    apply(enabled, *job);
    PropertyList::save(*job, path);
}

} // namespace mavrel::Launchd
