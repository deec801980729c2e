/*
 * Gives the SMC tests their transports and machine flags. Fixture keys, read from a file or passed
 * as JSON, are wrapped in a key-source transport, while the scripted transport answers through a
 * callback and records what it was sent. A test hands one of them to an SMCManager as a shared
 * pointer and keeps its own copy, so the records can still be checked once the manager is gone.
 */
#pragma once
#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/SMCManager.h"
#include "mavrel/sensors/SensorManager.h"

#include <QString>

#include <cstring>
#include <functional>
#include <memory>

namespace sensors_test {

inline QString fixture(const QString& name) { return QStringLiteral(MAVREL_FIXTURES_DIR "/sensors/") + name; }

inline std::shared_ptr<mavrel::platform::SmcTransport> fixtureTransport(const QString& name)
{
    return std::make_shared<mavrel::platform::KeySourceSmcTransport>(mavrel::platform::loadFixtureSmcSource(fixture(name)));
}

inline std::shared_ptr<mavrel::platform::SmcTransport> jsonTransport(const tolvane::Json& doc)
{
    return std::make_shared<mavrel::platform::KeySourceSmcTransport>(mavrel::platform::makeFixtureSmcSource(doc));
}

constexpr mavrel::SMCMachineFlags kIntelLegacy{false, true};
constexpr mavrel::SMCMachineFlags kIntelT2{false, false};
constexpr mavrel::SMCMachineFlags kApple{true, false};

// A transport whose answer is scripted per call; it records every input block.
class ScriptedTransport : public mavrel::platform::SmcTransport {
public:
    struct Answer {
        int32_t returnCode = 0;
        // When false, neither the output block nor its size is touched, so the caller sees
        // whatever it had put there.
        bool writeOutput = true;
        uint8_t result = 0;
        std::array<uint8_t, 32> bytes{};
        uint32_t dataSize = 0, dataType = 0;
    };
    // May stay empty; a call then gets a default Answer, that is return code 0, result 0 and zero
    // bytes.
    std::function<Answer(const mavrel::SMCStructure&)> script;
    std::vector<mavrel::SMCStructure> inputs;
    std::vector<size_t> inputSizes;
    std::vector<uint32_t> selectors;
    std::vector<uint32_t> closed;
    uint32_t handle = 7;

    uint32_t open() override { return handle; }
    void close(uint32_t c) override { closed.push_back(c); }
    int32_t callStructMethod(uint32_t, uint32_t selector, const void* in, size_t inSize, void* out, size_t* outSize) override
    {
        mavrel::SMCStructure block;
        // Copies a whole SMCStructure whatever inSize says, so callers must pass a full block; the
        // claimed size is only recorded.
        std::memcpy(&block, in, sizeof block);
        inputs.push_back(block);
        inputSizes.push_back(inSize);
        selectors.push_back(selector);
        const Answer a = script ? script(block) : Answer{};
        if (a.writeOutput) {
            // Starts from the request, so fields not overwritten below, such as the key, are
            // echoed back.
            mavrel::SMCStructure o = block;
            o.result = a.result;
            o.bytes = a.bytes;
            o.keyInfo.dataSize = a.dataSize;
            o.keyInfo.dataType = a.dataType;
            std::memcpy(out, &o, sizeof o);
            *outSize = sizeof o;
        }
        return a.returnCode;
    }
};

} // namespace sensors_test
