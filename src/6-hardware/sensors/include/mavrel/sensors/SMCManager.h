#pragma once
// The connection to the SMC user client, the one call that sends a parameter block, and the key operations
// and sensor readers built on it. Read-only: nothing here writes a key.
#include "mavrel/sensors/Fans.h"
#include "mavrel/sensors/SMC.h"
#include "mavrel/sensors/SensorVocabulary.h"
#include "mavrel/platform/smc/SmcMachine.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mavrel::platform {
class SmcTransport;
}

namespace mavrel {

// The two machine facts the SMC code steers by.
using SMCMachineFlags = platform::SmcMachineFlags;

// The flags of the installed platform objects (mavrel/platform/PlatformContext.h).
SMCMachineFlags currentSMCMachineFlags();

class SMCManager {
public:
    class Error : public std::exception {
    public:
        enum class Kind { keyMissing, unknown, missing, connectionFailed, permission };

        static Error keyMissing(QString code) { return Error(Kind::keyMissing, std::move(code), 0, 0); }
        static Error unknown(int32_t returnCode, uint8_t result) { return Error(Kind::unknown, {}, returnCode, result); }
        static Error missing() { return Error(Kind::missing, {}, 0, 0); }
        static Error connectionFailed() { return Error(Kind::connectionFailed, {}, 0, 0); }
        static Error permission() { return Error(Kind::permission, {}, 0, 0); }

        Kind kind() const { return kind_; }
        const QString& code() const { return code_; }
        int32_t returnCode() const { return returnCode_; }
        uint8_t result() const { return result_; }
        QString errorDescription() const;
        const char* what() const noexcept override { return what_.c_str(); }
        bool operator==(const Error& o) const
        {
            return kind_ == o.kind_ && code_ == o.code_ && returnCode_ == o.returnCode_ && result_ == o.result_;
        }

    private:
        Error(Kind kind, QString code, int32_t returnCode, uint8_t result);
        Kind kind_;
        QString code_;
        int32_t returnCode_;
        uint8_t result_;
        std::string what_;
    };

    // Opens the machine's SMC (applesmc or the virtual SMC over hwmon) with the current machine flags.
    SMCManager();
    // Opens the given transport; the flags choose how temperatures are read.
    SMCManager(std::shared_ptr<platform::SmcTransport> transport, SMCMachineFlags flags);
    ~SMCManager();
    SMCManager(const SMCManager&) = delete;
    SMCManager& operator=(const SMCManager&) = delete;

    // Handle of the opened connection; 0 when opening failed.
    uint32_t connection() const { return connection_; }
    const SMCMachineFlags& machineFlags() const { return flags_; }
    const std::shared_ptr<platform::SmcTransport>& transport() const { return transport_; }

    SMCStructure call(const SMCStructure& input,
                      SMCStructure::Selector selector = SMCStructure::Selector::kSMCHandleYPCEvent) const;

    SMCBytes readKey(const SMCKey& key) const;
    SMCDataType getKeyInfo(uint32_t code) const;
    // False for a missing key; other errors are thrown.
    bool keyExists(uint32_t code) const;
    // Degrees Celsius, or nothing when the read fails.
    std::optional<double> readTemperature(const HardwareSensor& sensor) const;
    // (actual, target)
    std::pair<std::optional<SMCBytes>, std::optional<SMCBytes>> readFanSpeeds(HardwareFanUnit unit) const;
    // (minimum, maximum)
    std::pair<std::optional<SMCBytes>, std::optional<SMCBytes>> readFanLimits(HardwareFanUnit unit) const;
    std::optional<QString> readFanName(HardwareFanUnit unit) const;

private:
    void open();
    std::optional<SMCBytes> tryRead(const FanSensor& sensor) const;

    std::shared_ptr<platform::SmcTransport> transport_;
    SMCMachineFlags flags_;
    uint32_t connection_ = 0;
};

} // namespace mavrel
