/*
 * Writes messages to standard error as UTF-8, one line per call. The global helpers each fix a
 * level and forward to tolvane::log, passing their location argument on explicitly, since its
 * default would name the helper instead of the caller.
 */
#include "tolvane/Log.h"

#include <cstdio>

namespace tolvane {
void log(LogLevel level, const QString& message, const std::source_location& loc)
{
    // The message is an argument, not the format, so percent signs in it print unchanged.
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}
} // namespace tolvane

void logDebug(const QString& m, const std::source_location& l) { tolvane::log(tolvane::LogLevel::debug, m, l); }
void logInfo(const QString& m, const std::source_location& l) { tolvane::log(tolvane::LogLevel::info, m, l); }
void logNotice(const QString& m, const std::source_location& l) { tolvane::log(tolvane::LogLevel::notice, m, l); }
void logWarn(const QString& m, const std::source_location& l) { tolvane::log(tolvane::LogLevel::warning, m, l); }
void logError(const QString& m, const std::source_location& l) { tolvane::log(tolvane::LogLevel::error, m, l); }
void logError(const std::exception& e, const std::source_location& l) { tolvane::log(tolvane::LogLevel::error, QString::fromUtf8(e.what()), l); }
void logCritical(const QString& m, const std::source_location& l) { tolvane::log(tolvane::LogLevel::critical, m, l); }
