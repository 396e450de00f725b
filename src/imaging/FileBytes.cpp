/*
 * Reads a whole regular file into a pool buffer and turns every open, stat and read failure into a
 * TFileError carrying the path and the system's error text. TFd closes the descriptor on every way
 * out of the constructor, including the throws from Fail.
 */
#include "imaging/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quvel::imaging {

namespace {

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Fail(const QString& path, int error) {
    throw TFileError(QFile::encodeName(path).toStdString() + ": " + std::strerror(error));
}

}  // namespace

TFileBytes::TFileBytes(const QString& path, TPixelPool* pool) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer; the S_ISREG
    // test below then refuses it.
    TFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) Fail(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) Fail(path, errno);
    if (!S_ISREG(st.st_mode)) Fail(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (st.st_size <= 0) return;  // an empty file has no bytes; the reader reports it
    // Sizes beyond half the address space are refused as EFBIG before the narrowing cast to
    // size_t.
    if (static_cast<std::uint64_t>(st.st_size) > SIZE_MAX / 2) Fail(path, EFBIG);
    const auto size = static_cast<std::size_t>(st.st_size);
    if (pool) {
        buffer_ = pool->NewBuffer(size);
    } else {
        buffer_ = TPixelPool::Create(TPixelPool::TLimits{0, 0})->NewBuffer(size);
    }
    std::uint8_t* data = buffer_.Data();
    // Loops until the size from fstat is reached; a short read only advances size_, so Bytes()
    // covers exactly what was read.
    while (size_ < size) {
        const ssize_t n = ::read(fd.get(), data + size_, size - size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(path, errno);
        if (n == 0) break;  // the file shrank meanwhile: keep what is there
        size_ += static_cast<std::size_t>(n);
    }
}

}  // namespace quvel::imaging
