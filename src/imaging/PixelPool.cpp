/*
 * Hands out pixel memory for pictures and raw buffers, and keeps released blocks of 1 MiB or more
 * in a free list for reuse. Acquire first looks for a kept block that is large enough but at most
 * twice the request. Failing that, it allocates: huge-page-aligned and rounded to 2 MiB for pooled
 * sizes, plain malloc below that. Release puts pooled-size blocks back, evicting the oldest past
 * the limits, and frees smaller ones at once. NewImage and NewBuffer tie each block to a
 * shared_ptr of the pool, so the block returns through Release when its QImage or TBuffer lets go;
 * every touch of the free list happens under mutex_.
 */
#include "imaging/PixelPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "codecs/Bitmap.h"
#include "codecs/CodecError.h"

namespace quvel::imaging {

namespace {

// Alignment and rounding unit of pooled blocks: a request of 1 MiB plus one byte gets a 2 MiB
// block, and one of 5 MiB gets 6 MiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks below this size come from malloc: small pictures are cheap and plentiful.
constexpr std::size_t kPooledMinimum = std::size_t{1} << 20;

}  // namespace

// Cleanup payload handed to QImage; its shared_ptr keeps the pool alive until the image's pixels
// have been returned.
struct TPixelPool::TLease {
    std::shared_ptr<TPixelPool> pool;
    TBlock block;
};

std::shared_ptr<TPixelPool> TPixelPool::Create(TLimits limits) {
    return std::shared_ptr<TPixelPool>(new TPixelPool(limits));
}

TPixelPool::~TPixelPool() {
    for (const TBlock& block : free_)
        FreeBlock(block);
}

void TPixelPool::FreeBlock(TBlock block) noexcept {
    std::free(block.memory);
}

TPixelPool::TBlock TPixelPool::Acquire(std::size_t bytes) {
    {
        // Best fit among kept blocks, but never one more than twice the size asked for: a
        // thumbnail must not pin a photograph's worth of memory.
        std::lock_guard lock(mutex_);
        auto best = free_.end();
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            // Example: for a 3 MiB request a kept 4 MiB block qualifies (4 / 2 = 2 ≤ 3) but an 8
            // MiB one does not (8 / 2 = 4 > 3); among the blocks that qualify, the smallest wins.
            if (it->capacity >= bytes && it->capacity / 2 <= bytes &&
                (best == free_.end() || it->capacity < best->capacity)) {
                best = it;
            }
        }
        if (best != free_.end()) {
            TBlock block = *best;
            freeBytes_ -= block.capacity;
            free_.erase(best);
            return block;
        }
    }
    TBlock block;
    if (bytes >= kPooledMinimum) {
        // Rounds up to a whole number of huge pages, so a pooled block's capacity is always a
        // multiple of 2 MiB and at least 2 MiB.
        block.capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        block.memory = std::aligned_alloc(kHugePage, block.capacity);
        // The huge-page advice is only a hint; its result is not checked, and the block is usable
        // either way.
        if (block.memory) madvise(block.memory, block.capacity, MADV_HUGEPAGE);
    } else {
        // At least one byte, so that malloc(0), which may return null, cannot be taken for running
        // out of memory.
        block.capacity = std::max<std::size_t>(bytes, 1);
        block.memory = std::malloc(block.capacity);
    }
    if (!block.memory) throw std::bad_alloc();
    return block;
}

void TPixelPool::Release(TBlock block) noexcept {
    // Every block from the malloc branch of Acquire lands here, because its capacity is below
    // kPooledMinimum; only huge-page blocks are kept.
    if (block.capacity < kPooledMinimum) {
        FreeBlock(block);
        return;
    }
    std::vector<TBlock> evicted;
    {
        std::lock_guard lock(mutex_);
        free_.push_back(block);
        freeBytes_ += block.capacity;
        // Over the limits the oldest blocks go first.
        while (!free_.empty() &&
               (free_.size() > limits_.maxFreeBlocks || freeBytes_ > limits_.maxFreeBytes)) {
            // With the default limits, a fifth kept block evicts the oldest one even while the
            // kept bytes are under 192 MiB.
            freeBytes_ -= free_.front().capacity;
            evicted.push_back(free_.front());
            free_.erase(free_.begin());
        }
    }
    // Blocks are freed after the lock is dropped, so the critical section covers only the list
    // edits.
    for (const TBlock& b : evicted)
        FreeBlock(b);
}

void TPixelPool::ReturnLease(void* info) noexcept {
    // Taking ownership first means the lease, and with it its pool reference, is destroyed only
    // after Release returns; that reference may be the last one.
    std::unique_ptr<TLease> lease(static_cast<TLease*>(info));
    lease->pool->Release(lease->block);
}

QImage TPixelPool::NewImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::size_t stride = codecs::RowStride(static_cast<std::uint32_t>(width), depth);
    // Dividing the cap by height, instead of multiplying stride by height, keeps the check itself
    // from overflowing; the stride is also kept within INT32_MAX.
    if (stride == 0 || stride > static_cast<std::size_t>(INT32_MAX) ||
        stride > codecs::kMaxBitmapBytes / static_cast<std::size_t>(height)) {
        throw codecs::CodecError(codecs::kImageTooLarge);
    }
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    const TBlock block = Acquire(bytes);
    TLease* lease = nullptr;
    QImage image;
    try {
        // shared_from_this needs the pool to be owned by a shared_ptr, which the private
        // constructor and Create ensure.
        lease = new TLease{shared_from_this(), block};
        image = QImage(static_cast<uchar*>(block.memory), width, height,
                       static_cast<qsizetype>(stride), format, &TPixelPool::ReturnLease, lease);
    } catch (...) {
        delete lease;
        Release(block);
        throw;
    }
    if (image.isNull()) {  // Qt refused the layout and did not take the lease
        delete lease;
        Release(block);
        throw std::bad_alloc();
    }
    return image;  // the image hands the block back through ReturnLease
}

TPixelPool::TBuffer& TPixelPool::TBuffer::operator=(TBuffer&& other) noexcept {
    if (this != &other) {
        // Hands back whatever this buffer held before taking over other's block; other is left
        // empty, so its destructor does nothing.
        Reset();
        pool_ = std::move(other.pool_);
        block_ = other.block_;
        other.block_ = {};
    }
    return *this;
}

void TPixelPool::TBuffer::Reset() noexcept {
    if (block_.memory) {
        if (pool_) {
            pool_->Release(TBlock{block_.memory, block_.capacity});
        } else {
            std::free(block_.memory);
        }
    }
    block_ = {};
    pool_.reset();
}

TPixelPool::TBuffer TPixelPool::NewBuffer(std::size_t bytes) {
    TBuffer buffer;
    const TBlock block = Acquire(bytes);
    buffer.block_.memory = block.memory;
    buffer.block_.capacity = block.capacity;
    buffer.pool_ = shared_from_this();
    return buffer;
}

void TPixelPool::Trim() {
    std::vector<TBlock> evicted;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the list under the lock; the blocks are freed afterwards without
        // holding it.
        evicted.swap(free_);
        freeBytes_ = 0;
    }
    for (const TBlock& b : evicted)
        FreeBlock(b);
}

QImage NewPixelImage(TPixelPool* pool, int width, int height, QImage::Format format) {
    if (pool) return pool->NewImage(width, height, format);
    // Without a pool, the same size cap is enforced before Qt allocates, and a null QImage from Qt
    // is reported as bad_alloc, as in the pooled path.
    if (width <= 0 || height <= 0) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::size_t stride = codecs::RowStride(static_cast<std::uint32_t>(width), depth);
    if (stride == 0 || stride > codecs::kMaxBitmapBytes / static_cast<std::size_t>(height)) {
        throw codecs::CodecError(codecs::kImageTooLarge);
    }
    QImage image(width, height, format);
    if (image.isNull()) throw std::bad_alloc();
    return image;
}

std::size_t TPixelPool::FreeBlockCount() const {
    std::lock_guard lock(mutex_);
    return free_.size();
}

std::size_t TPixelPool::FreeBytes() const {
    std::lock_guard lock(mutex_);
    return freeBytes_;
}

}  // namespace quvel::imaging
