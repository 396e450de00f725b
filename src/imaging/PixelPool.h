#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quvel::imaging {

// Recycles the memory of large pictures. Writing into freshly mapped memory costs a page fault
// per 4 KiB, which for a camera picture takes several times longer than decoding it; the
// prefetch window frees and allocates pictures of similar size all the time, so blocks are kept
// for reuse, and new large blocks are asked for in 2 MiB huge pages.
//
// Thread-safe. A pool lives as long as the last picture made from it (pictures hold a
// shared_ptr), so a QImage may outlive the loader that made it.
class TPixelPool : public std::enable_shared_from_this<TPixelPool> {
public:
    struct TLimits {
        std::size_t maxFreeBlocks = 4;
        std::size_t maxFreeBytes = std::size_t{192} << 20;
    };

    static std::shared_ptr<TPixelPool> Create(TLimits limits);
    static std::shared_ptr<TPixelPool> Create() { return Create(TLimits{}); }
    ~TPixelPool();
    TPixelPool(const TPixelPool&) = delete;
    TPixelPool& operator=(const TPixelPool&) = delete;

    // An image of the size and format whose pixels come from the pool (contents undefined).
    // Throws codecs::CodecError(kImageTooLarge) when the pixels would exceed the 1 GiB cap and
    // std::bad_alloc when memory runs out.
    QImage NewImage(int width, int height, QImage::Format format);

    // Raw memory from the pool, handed back when the buffer is destroyed. Pools outlive their
    // buffers for the same reason as their images.
    class TBuffer {
    public:
        TBuffer() = default;
        TBuffer(TBuffer&& other) noexcept { *this = std::move(other); }
        TBuffer& operator=(TBuffer&& other) noexcept;
        ~TBuffer() { Reset(); }
        std::uint8_t* Data() const { return static_cast<std::uint8_t*>(block_.memory); }
        void Reset() noexcept;

    private:
        friend class TPixelPool;
        std::shared_ptr<TPixelPool> pool_;
        struct {
            void* memory = nullptr;
            std::size_t capacity = 0;
        } block_;
    };
    TBuffer NewBuffer(std::size_t bytes);

    // Frees every kept block (the loader calls this when it has been idle for a while).
    void Trim();

    std::size_t FreeBlockCount() const;
    std::size_t FreeBytes() const;

private:
    explicit TPixelPool(TLimits limits) : limits_(limits) {}

    struct TBlock {
        void* memory = nullptr;
        std::size_t capacity = 0;
    };
    struct TLease;
    TBlock Acquire(std::size_t bytes);
    void Release(TBlock block) noexcept;
    static void FreeBlock(TBlock block) noexcept;
    static void ReturnLease(void* lease) noexcept;

    TLimits limits_;
    mutable std::mutex mutex_;
    std::vector<TBlock> free_;
    std::size_t freeBytes_ = 0;
};

// NewImage of the pool, or a plain QImage with the same size checks when pool is null.
QImage NewPixelImage(TPixelPool* pool, int width, int height, QImage::Format format);

}  // namespace quvel::imaging
