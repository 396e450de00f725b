/*
 * Helpers the imaging tests use to build fixture files and to wait on work done elsewhere.
 * MakeJpeg encodes a gradient picture into memory with libjpeg. WriteFile stores those bytes at a
 * path, and TTempFolder::Touch uses it to create empty files in a temporary folder. File errors
 * throw std::runtime_error. WaitFor pumps the Qt event loop until a condition holds or the limit
 * passes.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QFile>
#include <QThread>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

namespace quvel::imaging::test {

std::vector<std::uint8_t> MakeJpeg(int width, int height, int components, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Any component count other than 1 or 4 is encoded as RGB.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                // Each sample ramps across the row, shifted by 60 per component and by the row
                // number, wrapped to a byte: width 16, x=15, c=1, y=2 gives (255+60+2)&255 = 61.
                // std::max keeps a width of 1 from dividing by zero.
                row[static_cast<std::size_t>(x * components + c)] =
                    static_cast<JSAMPLE>((x * 255 / std::max(1, width - 1) + c * 60 + y) & 255);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor is destroyed, and the buffer jpeg_mem_dest
    // allocated is released with free.
    std::vector<std::uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size())));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

std::vector<std::uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read");
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

// The stored path ends with a slash, so tests compare against it and chop that one character.
TTempFolder::TTempFolder() : path_(dir_.path() + u'/') {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
}

void TTempFolder::Touch(const QStringList& names) const {
    for (const QString& name : names)
        WriteFile(File(name), QByteArray());
}

void TTempFolder::Remove(const QString& name) const {
    QFile::remove(File(name));
}

bool WaitFor(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        // Posted events are delivered during the wait, so conditions that depend on loader reports
        // can become true; the 1 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace quvel::imaging::test
