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

namespace {

// A first pass that builds nothing: it counts the values and the nesting of a body and stops at the first one
// past the limits, so that a hostile body is refused at the cost of reading it.
class EnvelopeShapeCheck final : public nlohmann::json_sax<Json> {
public:
    explicit EnvelopeShapeCheck(std::size_t maximumElements) : maximumElements_(maximumElements) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return value(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        failure = std::string("malformed envelope: ") + e.what();
        return false;
    }

    std::string failure;

private:
    bool value()
    {
        if (maximumElements_ != 0 && ++elements_ > maximumElements_) {
            failure = "envelope holds too many values";
            return false;
        }
        return true;
    }
    bool open()
    {
        if (++depth_ > maximumJsonDepth) {
            failure = "envelope nested too deeply";
            return false;
        }
        return value();
    }
    bool close()
    {
        --depth_;
        return true;
    }

    std::size_t maximumElements_;
    std::size_t elements_ = 0;
    int depth_ = 0;
};

} // namespace

std::optional<Json> parseEnvelope(const char* data, std::size_t size, std::string* why, std::size_t maximumElements)
{
    auto refuse = [why](std::string text) -> std::optional<Json> {
        if (why)
            *why = std::move(text);
        return std::nullopt;
    };
    // Shape first (nesting and count, nothing built), then the document itself.
    EnvelopeShapeCheck shape(maximumElements);
    try {
        if (!Json::sax_parse(data, data + size, &shape, nlohmann::json::input_format_t::json, /*strict*/ true, /*ignore_comments*/ false))
            return refuse(shape.failure.empty() ? std::string("malformed envelope") : shape.failure);
    } catch (const std::exception& e) {
        return refuse(std::string("malformed envelope: ") + e.what());
    }
    try {
        Json j = Json::parse(data, data + size, nullptr, /*allow_exceptions*/ true, /*ignore_comments*/ false);
        if (!j.is_object())
            return refuse("envelope is not an object");
        return j;
    } catch (const std::exception& e) {
        return refuse(std::string("malformed envelope: ") + e.what());
    }
}

std::vector<std::vector<QString>> requestBatches(const std::vector<QString>& texts)
{
    // Half the caps: the envelope and the JSON punctuation fit in the rest.
    constexpr std::size_t byteBudget = maximumRequestFrameSize / 2;
    constexpr std::size_t countBudget = maximumRequestElements / 2;
    std::vector<std::vector<QString>> out;
    std::size_t bytes = 0;
    for (const QString& text : texts) {
        const std::size_t size = tolvane::encodeJsonText(Json(text.toStdString())).size() + 1;
        if (out.empty() || out.back().size() >= countBudget || (bytes + size > byteBudget && !out.back().empty())) {
            out.emplace_back();
            bytes = 0;
        }
        out.back().push_back(text);
        bytes += size;
    }
    return out;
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
    if (n > limits_.bytes) {
        error_ = "frame exceeds the size cap";
        return Status::error;
    }
    if (have - 4 < n)
        return Status::needMore;
    std::string why;
    auto envelope = parseEnvelope(reinterpret_cast<const char*>(p + 4), n, &why, limits_.elements);
    offset_ += 4 + n;
    if (!envelope) {
        error_ = why;
        return Status::error;
    }
    out = std::move(*envelope);
    return Status::frame;
}

} // namespace mavrel::routes
