#pragma once

#include <stdexcept>
#include <string>

namespace quvel::codecs {

// Base of every error a reader raises. The message is the reader's fixed English text; the
// decoder dispatch swallows these, so they never reach the user.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture is larger than the viewer is willing to allocate.
inline constexpr const char* kImageTooLarge = "Image is too large.";

}  // namespace quvel::codecs
