// Any bytes: a picture or a CodecError, never a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>

#include "codecs/PngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quvel::codecs::TPNGGraphic png;
    try {
        png.LoadFromBytes({data, size});
    } catch (const quvel::codecs::CodecError&) {
    }
    return 0;
}
