#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "imaging/PixelPool.h"

namespace quvel::imaging {

// The whole content of a file, read into memory (from the pool when one is given). Only
// regular files are opened, without blocking: a FIFO named like a picture must not hang the
// loader. The file is read, not mapped, so another program truncating it meanwhile cannot
// crash the viewer; other programs may keep reading and writing it.
class TFileBytes {
public:
    // Throws TFileError when the file cannot be opened or read.
    TFileBytes(const QString& path, TPixelPool* pool);
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;

    std::span<const std::uint8_t> Bytes() const { return {buffer_.Data(), size_}; }

private:
    TPixelPool::TBuffer buffer_;
    std::size_t size_ = 0;
};

// The file could not be opened or read (missing, a folder, no permission, an I/O error).
class TFileError : public std::exception {
public:
    explicit TFileError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

}  // namespace quvel::imaging
