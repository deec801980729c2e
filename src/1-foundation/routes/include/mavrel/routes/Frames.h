#pragma once
// The wire form of the daemon channel: each frame is a 4-byte big-endian length followed by that many bytes of
// UTF-8 JSON holding one envelope object. A frame longer than the cap, a length of zero, JSON that does not parse,
// nests too deeply or is not an object is a protocol error: the reader closes that connection.
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mavrel::routes {

// Largest frame the client accepts from the daemon (registry dictionaries can be long).
inline constexpr std::size_t maximumFrameSize = 16u * 1024u * 1024u;
// What one request may make the daemon hold: at most this many bytes and this many JSON values (keys included),
// both checked before anything is built, so that a hostile request costs some megabytes, far below the daemon's
// memory limit, with every connection busy at once. Longer lists go in several requests (requestBatches).
inline constexpr std::size_t maximumRequestFrameSize = 512u * 1024u;
inline constexpr std::size_t maximumRequestElements = 16384;
// Containers nested deeper than this are refused before they are built.
inline constexpr int maximumJsonDepth = 64;

// What a reader accepts of one frame.
struct FrameLimits {
    std::size_t bytes = maximumFrameSize;
    std::size_t elements = 0; // 0: not counted
};
inline constexpr FrameLimits requestFrameLimits{maximumRequestFrameSize, maximumRequestElements};

// Envelope keys.
inline constexpr auto routeKey = "__route";
inline constexpr auto payloadKey = "__payload";
inline constexpr auto requestIdKey = "__request_id";
inline constexpr auto clientBookmarkKey = "__client_bookmark";
inline constexpr auto errorKey = "__error";
// Sequence replies: each element carries "__sequence": "element", the end "__sequence": "end".
inline constexpr auto sequenceKey = "__sequence";
// A sign of life: an element frame with "__alive": true and no payload, sent by a call still at work. It renews the
// client's deadline and is no element of the answer (a client that knows no such frame ignores it as an element of
// a call that expects none).
inline constexpr auto aliveKey = "__alive";

// Adds the length prefix; throws std::length_error when the body exceeds the cap.
QByteArray encodeFrame(const tolvane::Json& envelope, std::size_t cap = maximumFrameSize);
// The length prefix followed by the body, whatever the body holds.
QByteArray frameBytes(const QByteArray& body);

// Incremental reader of a byte stream. Feed bytes in any pieces; take whole envelopes out.
class FrameDecoder {
public:
    enum class Status { needMore, frame, error };

    explicit FrameDecoder(std::size_t cap = maximumFrameSize) : limits_{cap, 0} {}
    explicit FrameDecoder(FrameLimits limits) : limits_(limits) {}

    void append(const char* data, std::size_t size);
    // frame: `out` holds the next envelope. error: the stream is unusable from here on (the reason is kept).
    Status next(tolvane::Json& out);

    const std::string& error() const { return error_; }
    // Bytes still held (a partial frame when the stream ends here means it was truncated).
    std::size_t buffered() const { return buffer_.size() - offset_; }

private:
    FrameLimits limits_;
    QByteArray buffer_;
    std::size_t offset_ = 0;
    std::string error_;
};

// Splits a list of texts, in order, into lists that each fit one request with room for its envelope.
std::vector<std::vector<QString>> requestBatches(const std::vector<QString>& texts);

// Parses one frame body: a JSON object nested at most maximumJsonDepth deep and, when the limits count them, of
// at most that many values. Nothing when it is not one.
std::optional<tolvane::Json> parseEnvelope(const char* data, std::size_t size, std::string* why = nullptr, std::size_t maximumElements = 0);

} // namespace mavrel::routes
