#pragma once
// Fixed values the application's types take when they are created.
#include "tolvane/Dispatch.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace mavrel::statics {

struct QueueSpec {
    const char* label;
    tolvane::QualityOfService qos;
};

// Labels and qualities of service of the owners' private serial queues (one queue per owner instance).
inline constexpr QueueSpec collectionUpdateQueue{"Collection Update Queue", tolvane::QualityOfService::standard};
inline constexpr QueueSpec widgetEditorStateQueue{"org.tolvane.MonitorEditorState", tolvane::QualityOfService::userInteractive};
inline constexpr QueueSpec diskScannerQueue{"DiskScanner Queue", tolvane::QualityOfService::standard};
inline constexpr QueueSpec diskBenchmarkQueue{"DiskBenchmark", tolvane::QualityOfService::standard};
inline constexpr QueueSpec diskBenchmarkUpdateQueue{"org.tolvane.MavrelKit.diskBenchmarkUpdate", tolvane::QualityOfService::standard};
inline constexpr QueueSpec displayNotificationQueue{"org.tolvane.Kavrin.displayNotification", tolvane::QualityOfService::standard};
inline constexpr QueueSpec displayUpdateQueue{"org.tolvane.Kavrin.displayUpdate", tolvane::QualityOfService::standard};
inline constexpr QueueSpec gpuManagerQueue{"org.tolvane.Kavrin", tolvane::QualityOfService::userInteractive};
inline constexpr QueueSpec networkManagerQueue{"org.tolvane.Lumetra.NetworkManager", tolvane::QualityOfService::userInitiated};
inline constexpr QueueSpec storageUsageQueue{"org.tolvane.Lumetra.StorageUsageUpdate", tolvane::QualityOfService::userInitiated};
inline constexpr QueueSpec storageManagerQueue{"org.tolvane.Kavrin.StorageManager", tolvane::QualityOfService::userInteractive};
inline constexpr QueueSpec heartbeatQueue{"org.tolvane.Mavrel.Heartbeat", tolvane::QualityOfService::userInitiated};
inline constexpr QueueSpec serviceUpdateQueue{"org.tolvane.Mavrel-serviceUpdate", tolvane::QualityOfService::userInteractive};

// Makes a new queue from a spec (owners keep one each).
std::unique_ptr<tolvane::SerialQueue> makeQueue(const QueueSpec& spec);

// Cloud-synchronised folders that file searches skip: plain text prefixes of the home directory.
QStringList excludedPaths(const QString& homeDirectory);
QStringList excludedPaths();
// True when path begins with one of the excluded prefixes (case-sensitive, no separator check).
bool isExcludedPath(const QString& path, const QStringList& excluded);

// The factory-code table of serial numbers lives with its owner, SystemInfo (mavrel/system/SystemInfo.h).

} // namespace mavrel::statics
