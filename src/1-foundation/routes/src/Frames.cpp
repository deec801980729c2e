#include "mavrel/routes/Frames.h"

#include <stdexcept>

namespace mavrel::routes {

using tolvane::Json;

QByteArray frameBytes(const QByteArray& body)
{
    const auto n = static_cast<std::uint32_t>(body.size());
    QByteArray out;
    out.reserve(body.size() + 4);
    out.append(static_cast<char>((n >> 24) & 0xFF));
    out.append(static_cast<char>((n >> 16) & 0xFF));
    out.append(static_cast<char>((n >> 8) & 0xFF));
    out.append(static_cast<char>(n & 0xFF));
    out.append(body);
    return out;
}

QByteArray encodeFrame(const Json& envelope, std::size_t cap)
{
    const std::string body = tolvane::encodeJsonText(envelope);
    if (body.size() > cap)
        throw std::length_error("frame exceeds the size cap");
    return frameBytes(QByteArray::fromStdString(body));
}

std::optional<Json> parseEnvelope(const char* data, std::size_t size, std::string* why)
{
    // The depth test runs while parsing, so a deeply nested document is refused before it is built.
    bool tooDeep = false;
    Json::parser_callback_t depthCheck = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= maximumJsonDepth) {
            tooDeep = true;
            throw std::runtime_error("nesting too deep");
        }
        return true;
    };
    try {
        Json j = Json::parse(data, data + size, depthCheck, /*allow_exceptions*/ true, /*ignore_comments*/ false);
        if (!j.is_object()) {
            if (why)
                *why = "envelope is not an object";
            return std::nullopt;
        }
        return j;
    } catch (const std::exception& e) {
        if (why)
            *why = tooDeep ? std::string("envelope nested too deeply") : std::string("malformed envelope: ") + e.what();
        return std::nullopt;
    }
}

void FrameDecoder::append(const char* data, std::size_t size)
{
    if (!error_.empty() || size == 0)
        return;
    // Drop what was consumed before growing, so a long-lived stream does not keep old frames.
    if (offset_ > 0 && offset_ == static_cast<std::size_t>(buffer_.size())) {
        buffer_.clear();
        offset_ = 0;
    } else if (offset_ > 65536 && offset_ * 2 > static_cast<std::size_t>(buffer_.size())) {
        buffer_.remove(0, static_cast<qsizetype>(offset_));
        offset_ = 0;
    }
    buffer_.append(data, static_cast<qsizetype>(size));
}

FrameDecoder::Status FrameDecoder::next(Json& out)
{
    if (!error_.empty())
        return Status::error;
    const std::size_t have = buffered();
    if (have < 4)
        return Status::needMore;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.constData()) + offset_;
    const std::uint32_t n = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    if (n == 0) {
        error_ = "empty frame";
        return Status::error;
    }
    if (n > cap_) {
        error_ = "frame exceeds the size cap";
        return Status::error;
    }
    if (have - 4 < n)
        return Status::needMore;
    std::string why;
    auto envelope = parseEnvelope(reinterpret_cast<const char*>(p + 4), n, &why);
    offset_ += 4 + n;
    if (!envelope) {
        error_ = why;
        return Status::error;
    }
    out = std::move(*envelope);
    return Status::frame;
}

} // namespace mavrel::routes
