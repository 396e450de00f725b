#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace quvel::codecs {

// Streaming zlib inflater shared by the readers that unpack Deflate data. Input and output may
// be handed over in pieces of any size; the state is released whatever happens.
class TInflater {
public:
    enum class Status { Ok, StreamEnd, DataError };
    struct Result {
        Status status = Status::Ok;
        std::size_t consumed = 0;  // input bytes used
        std::size_t produced = 0;  // output bytes written
    };

    // Throws CodecError(startError) when zlib cannot start.
    explicit TInflater(const char* startError);
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Inflates until the input is used up, the output is full, the stream ends or the data
    // is bad. A call with no input still delivers output that zlib holds back.
    Result Inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);
    // Releases zlib's state; throws CodecError(endError) when zlib reports a failure.
    void End(const char* endError);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quvel::codecs
