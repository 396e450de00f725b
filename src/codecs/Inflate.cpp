/*
 * Wraps a zlib inflate stream behind a private State so callers never see zlib types. The
 * constructor starts the stream and marks it open; End and the destructor both release it, and the
 * open flag keeps inflateEnd from running twice. Inflate feeds zlib slices of the remaining input
 * and output, adds up bytes consumed and produced, and stops on full output, stream end, bad data
 * or no progress.
 */
#include "codecs/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "codecs/CodecError.h"

namespace quvel::codecs {

struct TInflater::State {
    z_stream stream{};
    bool open = false;
};

TInflater::TInflater(const char* startError) : state_(std::make_unique<State>()) {
    if (inflateInit(&state_->stream) != Z_OK) throw CodecError(startError);
    state_->open = true;
}

TInflater::~TInflater() {
    if (state_ && state_->open) inflateEnd(&state_->stream);
}

void TInflater::End(const char* endError) {
    if (!state_->open) return;
    // The flag is cleared before inflateEnd, so a throw here leaves nothing for the destructor to
    // release again.
    state_->open = false;
    if (inflateEnd(&state_->stream) != Z_OK) throw CodecError(endError);
}

TInflater::Result TInflater::Inflate(std::span<const std::uint8_t> input,
                                     std::span<std::uint8_t> output) {
    Result result;
    z_stream& z = state_->stream;
    // zlib counts in 32 bits; larger spans are fed in slices.
    constexpr std::size_t kSlice = std::size_t{1} << 30;
    while (true) {
        const std::size_t inSlice = std::min(input.size() - result.consumed, kSlice);
        const std::size_t outSlice = std::min(output.size() - result.produced, kSlice);
        // Full output returns Ok even with input left.
        if (outSlice == 0) return result;
        z.next_in = const_cast<Bytef*>(input.data() + result.consumed);  // zlib never writes it
        z.avail_in = static_cast<uInt>(inSlice);
        z.next_out = output.data() + result.produced;
        z.avail_out = static_cast<uInt>(outSlice);
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        // zlib reports what is left, so a 100-byte slice leaving 30 means 70 used.
        const std::size_t used = inSlice - z.avail_in;
        const std::size_t made = outSlice - z.avail_out;
        result.consumed += used;
        result.produced += made;
        switch (rc) {
            case Z_OK:
                break;
            case Z_STREAM_END:
                result.status = Status::StreamEnd;
                return result;
            case Z_BUF_ERROR:  // no progress possible: input is used up
                return result;
            default:
                result.status = Status::DataError;
                return result;
        }
        // Z_OK with nothing moved would loop forever.
        if (used == 0 && made == 0) return result;
    }
}

}  // namespace quvel::codecs
