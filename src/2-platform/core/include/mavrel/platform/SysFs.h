#pragma once
// Readers of sysfs/procfs value files. Every path is an absolute system path resolved inside a SystemRoot.
// They never throw: a missing, unreadable or malformed file gives std::nullopt (or an empty list), so one bad
// reading drops only that reading.
#include "mavrel/platform/SystemRoot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace mavrel::platform::sysfs {

// Files above this size are refused by the readers (sysfs values are a page at most).
inline constexpr qint64 defaultMaxBytes = 1 << 20;

// The raw bytes of a regular file, at most `maxBytes` (a longer file is refused). FIFOs, devices and folders read as
// nullopt without blocking.
std::optional<QByteArray> readBytes(const SystemRoot& root, const QString& path, qint64 maxBytes = defaultMaxBytes);

// The file's text (UTF-8, invalid sequences replaced) with surrounding white space and NULs removed.
// An empty file gives an empty text, not nullopt.
std::optional<QString> readText(const SystemRoot& root, const QString& path);

// The trimmed text parsed as a whole decimal number (a leading "0x" reads hexadecimal). Anything else: nullopt.
std::optional<qint64> readInt(const SystemRoot& root, const QString& path);
std::optional<quint64> readUInt(const SystemRoot& root, const QString& path);

// Parses a number as the readers do; exposed for values found inside larger files.
std::optional<qint64> parseInt(const QString& text);
std::optional<quint64> parseUInt(const QString& text);

// A kernel size text such as "48K", "1M", "2048" in bytes.
std::optional<quint64> parseSize(const QString& text);

// More CPUs than any kernel supports; a list naming more is refused.
inline constexpr int maximumCpuListEntries = 65536;

// A kernel CPU list such as "0-3,8,10-11" as ascending numbers; malformed text, or more than maximumCpuListEntries
// numbers in all, gives an empty list.
QList<int> parseCpuList(const QString& text);

// A field of /proc/self/mountinfo or /proc/mounts with the kernel's escapes undone: a backslash followed by
// exactly three octal digits (at most 377) stands for that byte (blank, tab, line feed, backslash). Anything
// else, such as a lone or short escape, is kept as written.
QString unescapeMountField(const QString& field);

// "key: value" / "KEY=value" lines of a file as a map (first occurrence of a key wins; values trimmed and, for
// '=' files, stripped of one pair of surrounding quotes).
std::map<QString, QString> readKeyValues(const SystemRoot& root, const QString& path, QChar separator);

// Names of the entries in a directory (sorted, "." and ".." left out); empty when it cannot be read.
QStringList listDir(const SystemRoot& root, const QString& path);

bool exists(const SystemRoot& root, const QString& path);
bool isDir(const SystemRoot& root, const QString& path);

} // namespace mavrel::platform::sysfs
