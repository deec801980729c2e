#pragma once
// The one logging facade of both programs. Each entry carries its level, the message and the caller's
// file, function and line.
#include <QString>

#include <exception>
#include <source_location>

namespace tolvane {

enum class LogLevel { debug, info, notice, warning, error, critical };

void log(LogLevel level, const QString& message, const std::source_location& loc = std::source_location::current());

} // namespace tolvane

void logDebug(const QString& message, const std::source_location& loc = std::source_location::current());
void logInfo(const QString& message, const std::source_location& loc = std::source_location::current());
void logNotice(const QString& message, const std::source_location& loc = std::source_location::current());
void logWarn(const QString& message, const std::source_location& loc = std::source_location::current());
void logError(const QString& message, const std::source_location& loc = std::source_location::current());
void logError(const std::exception& error, const std::source_location& loc = std::source_location::current());
void logCritical(const QString& message, const std::source_location& loc = std::source_location::current());
