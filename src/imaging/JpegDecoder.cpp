// DecodeJpeg over libjpeg-turbo's libjpeg API.
//
// libjpeg reports fatal errors through error_exit, which must not return. We leave with
// longjmp, so the function that calls libjpeg (RunJpeg) holds no object with a destructor;
// everything with one lives in the caller's frame, and the only C++ call made from RunJpeg
// (allocating the picture) returns before libjpeg runs again.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "codecs/CodecError.h"
#include "imaging/Decode.h"
#include "imaging/PixelPool.h"

namespace quvel::imaging {

namespace {

// A progressive file can hold any number of scans, each costing a pass over the picture; a
// crafted file would keep the loader busy for minutes. Real files have a dozen.
constexpr int kMaxScans = 500;
constexpr int kQuantizedColours = 236;

struct TJpegError {
    jpeg_error_mgr pub;  // first member: libjpeg sees only this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct TJpegProgress {
    jpeg_progress_mgr pub;  // first member
    const std::atomic<bool>* cancel;
};

struct TJpegJob {
    jpeg_decompress_struct cinfo;
    TJpegError error;
    TJpegProgress progress;
    bool created;
    std::span<const std::uint8_t> bytes;
    const TDecodeOptions* options;
    TDecodeResult* result;
    // Set by AllocateOutput for RunJpeg.
    uchar* bits;
    qsizetype bytesPerLine;
};

[[noreturn]] void Leave(j_common_ptr cinfo, const char* text) {
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    std::snprintf(error->message, sizeof error->message, "%s", text);
    std::longjmp(error->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings (a truncated file, corrupt data) are not errors: the partial picture stays.
void OutputMessage(j_common_ptr) {}

void Progress(j_common_ptr cinfo) {
    const auto* progress = reinterpret_cast<TJpegProgress*>(cinfo->progress);
    if (progress->cancel && progress->cancel->load(std::memory_order_relaxed)) {
        Leave(cinfo, "Decoding cancelled.");
    }
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans) Leave(cinfo, "Too many scans in JPEG file.");
}

// Called once the output size is known. Throws (before libjpeg runs again) when the picture
// cannot be allocated.
void AllocateOutput(TJpegJob& job) {
    const jpeg_decompress_struct& cinfo = job.cinfo;
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    TDecodeResult& result = *job.result;
    if (cinfo.quantize_colors) {
        result.image = NewPixelImage(job.options->pool, width, height, QImage::Format_Indexed8);
        QList<QRgb> table(256, qRgb(0, 0, 0));
        const int colours = std::min(cinfo.actual_number_of_colors, 256);
        for (int i = 0; i < colours; ++i) {
            if (cinfo.out_color_components == 1) {
                const int v = cinfo.colormap[0][i];
                table[i] = qRgb(v, v, v);
            } else {
                table[i] = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
            }
        }
        result.image.setColorTable(std::move(table));
        result.sourceFormat = codecs::PixelFormat::Bpp8;
    } else {
        // B, G, R, 0xFF in memory is QImage's RGB32 on little-endian machines.
        result.image = NewPixelImage(job.options->pool, width, height, QImage::Format_RGB32);
        result.sourceFormat = codecs::PixelFormat::Bpp24;
    }
    job.bits = result.image.bits();
    job.bytesPerLine = result.image.bytesPerLine();
}

// Returns false after a libjpeg error (the text is in job.error.message).
bool RunJpeg(TJpegJob& job) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    if (setjmp(job.error.jump)) return false;
    jpeg_create_decompress(&cinfo);
    job.created = true;
    cinfo.progress = &job.progress.pub;
    // Refuse rather than page: libjpeg asks for whole-picture buffers for progressive files.
    cinfo.mem->max_memory_to_use = static_cast<long>(codecs::kMaxBitmapBytes);
    jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&cinfo, TRUE);

    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_block_smoothing = TRUE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(
        JpegScaleDenominator(cinfo.image_width, cinfo.image_height, job.options->screen));
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (grey || job.options->displayDepth <= 8) {
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = kQuantizedColours;
        cinfo.two_pass_quantize = FALSE;
        cinfo.dither_mode = JDITHER_ORDERED;
    } else {
        cinfo.out_color_space = JCS_EXT_BGRA;  // libjpeg-turbo fills the fourth byte with 0xFF
    }
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<std::uint64_t>(cinfo.output_width) * cinfo.output_height *
            static_cast<unsigned>(cinfo.out_color_components) >
        codecs::kMaxBitmapBytes) {
        Leave(reinterpret_cast<j_common_ptr>(&cinfo), codecs::kImageTooLarge);
    }
    jpeg_start_decompress(&cinfo);

    AllocateOutput(job);

    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const int count =
            static_cast<int>(std::min<JDIMENSION>(kRowsPerCall, cinfo.output_height - first));
        for (int i = 0; i < count; ++i)
            rows[i] = job.bits + (first + i) * job.bytesPerLine;
        if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) break;
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

// The strongest of 1/2, 1/4 and 1/8 that still leaves the picture larger than the screen in
// both directions (strict comparisons: exactly 8 times the screen decodes at 1/4).
int JpegScaleDenominator(std::uint32_t width, std::uint32_t height, QSize screen) {
    if (screen.width() <= 0 || screen.height() <= 0) return 1;
    const double r = std::min(double(width) / screen.width(), double(height) / screen.height());
    if (r > 8) return 8;
    if (r > 4) return 4;
    if (r > 2) return 2;
    return 1;
}

TDecodeResult DecodeJpeg(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    TDecodeResult result;
    TJpegJob job{};
    job.bytes = bytes;
    job.options = &options;
    job.result = &result;
    job.cinfo.err = jpeg_std_error(&job.error.pub);
    job.error.pub.error_exit = ErrorExit;
    job.error.pub.output_message = OutputMessage;
    job.progress.pub.progress_monitor = Progress;
    job.progress.cancel = options.cancel;

    // Destroys the decompressor on every way out, including exceptions from AllocateOutput.
    struct TDestroy {
        TJpegJob& job;
        ~TDestroy() {
            if (job.created) jpeg_destroy_decompress(&job.cinfo);
        }
    } destroy{job};

    if (!RunJpeg(job)) {
        throw codecs::CodecError(job.error.message);
    }
    result.status = TDecodeStatus::Picture;
    return result;
}

}  // namespace quvel::imaging
