#pragma once
// The wire form of the daemon channel: each frame is a 4-byte big-endian length followed by that many bytes of
// UTF-8 JSON holding one envelope object. A frame longer than the cap, a length of zero, JSON that does not parse,
// nests too deeply or is not an object is a protocol error: the reader closes that connection.
#include "tolvane/Json.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mavrel::routes {

// Largest frame either side accepts (a "deleteFiles" list of some thousands of long paths fits).
inline constexpr std::size_t maximumFrameSize = 16u * 1024u * 1024u;
// Containers nested deeper than this are refused before they are built.
inline constexpr int maximumJsonDepth = 64;

// Envelope keys.
inline constexpr auto routeKey = "__route";
inline constexpr auto payloadKey = "__payload";
inline constexpr auto requestIdKey = "__request_id";
inline constexpr auto clientBookmarkKey = "__client_bookmark";
inline constexpr auto errorKey = "__error";
// Sequence replies: each element carries "__sequence": "element", the end "__sequence": "end".
inline constexpr auto sequenceKey = "__sequence";

// Adds the length prefix; throws std::length_error when the body exceeds the cap.
QByteArray encodeFrame(const tolvane::Json& envelope, std::size_t cap = maximumFrameSize);
// The length prefix followed by the body, whatever the body holds.
QByteArray frameBytes(const QByteArray& body);

// Incremental reader of a byte stream. Feed bytes in any pieces; take whole envelopes out.
class FrameDecoder {
public:
    enum class Status { needMore, frame, error };

    explicit FrameDecoder(std::size_t cap = maximumFrameSize) : cap_(cap) {}

    void append(const char* data, std::size_t size);
    // frame: `out` holds the next envelope. error: the stream is unusable from here on (the reason is kept).
    Status next(tolvane::Json& out);

    const std::string& error() const { return error_; }
    // Bytes still held (a partial frame when the stream ends here means it was truncated).
    std::size_t buffered() const { return buffer_.size() - offset_; }

private:
    std::size_t cap_;
    QByteArray buffer_;
    std::size_t offset_ = 0;
    std::string error_;
};

// Parses one frame body: a JSON object nested at most maximumJsonDepth deep. Nothing when it is not one.
std::optional<tolvane::Json> parseEnvelope(const char* data, std::size_t size, std::string* why = nullptr);

} // namespace mavrel::routes
