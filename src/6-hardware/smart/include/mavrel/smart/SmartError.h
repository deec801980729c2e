/*
 * Carries the failures of a drive-health reading as one exception type, so that a caller catches a
 * single class, tells the failed step by code() and gets the text to show from
 * localizedDescription, which also works for a bare code without an exception.
 */
#pragma once
#include <QString>

#include <stdexcept>

namespace mavrel::smart {

enum class SmartErrorCode {
    notSmartCapable,
    pluginInterfaceAccess,
    pluginInterfaceQuery,
    smartInterfaceAccess,
    smartInterfaceQuery,
    unableToEnableOperations,
    unableToDisableOperations,
    unableToEnableAutosave,
    unableToDisableAutosave,
    unableToReadSmartData,
    invalidSmartData,
    unableToReadThresholds,
    invalidThresholds,
    noDaDisk,
};

// The one error of drive health; compares by case.
class SmartError : public std::runtime_error {
public:
    explicit SmartError(SmartErrorCode code);
    SmartErrorCode code() const noexcept { return code_; }
    QString localizedDescription() const { return localizedDescription(code_); }
    static QString localizedDescription(SmartErrorCode code);
    bool operator==(const SmartError& o) const noexcept { return code_ == o.code_; }

private:
    SmartErrorCode code_;
};

} // namespace mavrel::smart
