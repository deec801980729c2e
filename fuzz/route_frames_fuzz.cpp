// The daemon's frame reader on arbitrary bytes, fed in pieces whose sizes come from the input itself.
#include "mavrel/routes/Frames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    mavrel::routes::FrameDecoder decoder(1 << 20);
    tolvane::Json envelope;
    for (size_t at = 1; at < size; at += piece) {
        decoder.append(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
        for (;;) {
            const auto status = decoder.next(envelope);
            if (status != mavrel::routes::FrameDecoder::Status::frame)
                break;
            // Whatever came out must encode again.
            (void)mavrel::routes::encodeFrame(envelope);
        }
    }
    return 0;
}
