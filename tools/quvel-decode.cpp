// quvel-decode [--screen WxH] [--depth BITS] FILE [OUT.pam]
// quvel-decode --bench N [--screen WxH] [--depth BITS] FILE
// quvel-decode --list FOLDER
//
// Exit status: 0 decoded, 3 the reader raised an error, 4 empty picture without error,
// 2 usage or I/O error.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Decode.h"
#include "imaging/FolderScan.h"
#include "imaging/ImageUtils.h"
#include "imaging/PixelPool.h"

namespace {

using namespace quvel::imaging;

// FileError and Unsupported also exit with kExitUsage, so status 2 covers bad files as well as bad
// arguments.
constexpr int kExitDecoded = 0;
constexpr int kExitUsage = 2;
constexpr int kExitReaderError = 3;
constexpr int kExitEmpty = 4;

int Usage() {
    std::fputs(
        "usage: quvel-decode [--screen WxH] [--depth BITS] FILE [OUT.pam]\n"
        "       quvel-decode --bench N [--screen WxH] [--depth BITS] FILE\n"
        "       quvel-decode --list FOLDER\n",
        stderr);
    return kExitUsage;
}

// Exactly three fields must be scanned with an 'x' or 'X' between them. "1920x1080" passes,
// "1920x1080p" scans a fourth field and fails, and "1920" scans one field and fails.
std::optional<QSize> ParseSize(const char* text) {
    int w = 0;
    int h = 0;
    char x = 0;
    char extra = 0;
    if (std::sscanf(text, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') ||
        w <= 0 || h <= 0) {
        return std::nullopt;
    }
    return QSize(w, h);
}

// The whole text must be decimal and lie within minimum to 1000000, so "12abc" and "0" with
// minimum 1 are rejected.
std::optional<int> ParseInt(const char* text, int minimum) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < minimum || v > 1000000) return std::nullopt;
    return static_cast<int>(v);
}

// Writes a PAM file of RGBA pixels, row by row, taking width * 4 bytes of each scan line. A "#
// frames N" line is added only when frames is at least 0, and a null image writes only a 0x0
// header. Any failed open, short write or failed flush returns false.
bool WritePam(const QString& path, const QImage& image, int frames) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QImage rgba = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888);
    std::string header = "P7\n";
    if (frames >= 0) header += "# frames " + std::to_string(frames) + "\n";
    header += "WIDTH " + std::to_string(rgba.width()) + "\nHEIGHT " +
              std::to_string(rgba.height()) + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    if (file.write(header.data(), static_cast<qint64>(header.size())) < 0) return false;
    const qint64 rowBytes = qint64{rgba.width()} * 4;
    for (int y = 0; y < rgba.height(); ++y) {
        if (file.write(reinterpret_cast<const char*>(rgba.constScanLine(y)), rowBytes) !=
            rowBytes) {
            return false;
        }
    }
    return file.flush();
}

// Prints one line per outcome and returns the exit status. A picture prints "W H format". The
// return after the switch covers values outside the listed cases.
int ReportOutcome(const TDecodeResult& result) {
    switch (result.status) {
        case TDecodeStatus::Picture:
            std::printf("%d %d %s\n", result.image.width(), result.image.height(),
                        PixelFormatName(result.sourceFormat));
            return kExitDecoded;
        case TDecodeStatus::Animated:
            std::printf("animated %d\n", result.frames);
            return 0;
        case TDecodeStatus::Empty:
            std::printf("empty\n");
            return kExitEmpty;
        case TDecodeStatus::ReaderError:
            std::printf("error: %s\n", result.error.c_str());
            return kExitReaderError;
        case TDecodeStatus::FileError:
            std::fprintf(stderr, "quvel-decode: %s\n", result.error.c_str());
            return kExitUsage;
        case TDecodeStatus::Unsupported:
            std::fprintf(stderr, "quvel-decode: no decoder takes this file name\n");
            return kExitUsage;
    }
    return kExitUsage;
}

// The trailing delimiter is added before scanning, and the names are sorted before printing one
// per line.
int List(const QString& folder) {
    if (!IsExistingFolder(folder)) {
        std::fprintf(stderr, "quvel-decode: not a folder: %s\n",
                     QFile::encodeName(folder).constData());
        return kExitUsage;
    }
    QStringList names = ScanFolder(WithTrailingDelimiter(folder));
    SortImageNames(names);
    for (const QString& name : names)
        std::printf("%s\n", QFile::encodeName(name).constData());
    return 0;
}

// One pool serves every run, and only the first run's outcome is printed. A status other than
// kExitDecoded stops the loop at once. The median takes the middle time, or the mean of the two
// middle times: 4 sorted runs give (ms[1] + ms[2]) / 2.
int Bench(const QString& path, int runs, TDecodeOptions options) {
    // A pool as the loader has one: pictures after the first reuse its memory.
    const auto pool = TPixelPool::Create();
    options.pool = pool.get();
    std::vector<double> ms;
    int status = kExitDecoded;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        TDecodeResult result = DecodeFile(path, options);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (i == 0) status = ReportOutcome(result);
        if (status != kExitDecoded) return status;
    }
    std::printf("first %.3f ms (includes the first touch of the output memory)\n", ms.front());
    std::sort(ms.begin(), ms.end());
    const double median =
        ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("%.3f\n", median);
    return kExitDecoded;
}

}  // namespace

int main(int argc, char** argv) {
    // Options are applied in argument order. Only "--" arguments are options, so "-x" counts as a
    // file name.
    QCoreApplication app(argc, argv);  // Qt's image plugins need it
    TDecodeOptions options;
    std::optional<int> benchRuns;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--list") == 0) {
            // --list must come next to last with exactly one folder after it. Options before it
            // are parsed but have no effect.
            if (!hasValue || i + 2 != argc) return Usage();
            return List(QFile::decodeName(argv[i + 1]));
        } else if (std::strcmp(arg, "--screen") == 0) {
            const auto size = hasValue ? ParseSize(argv[++i]) : std::nullopt;
            if (!size) return Usage();
            options.screen = *size;
        } else if (std::strcmp(arg, "--depth") == 0) {
            const auto depth = hasValue ? ParseInt(argv[++i], 1) : std::nullopt;
            if (!depth) return Usage();
            options.displayDepth = *depth;
        } else if (std::strcmp(arg, "--bench") == 0) {
            // A later --bench replaces the run count from an earlier one.
            benchRuns = hasValue ? ParseInt(argv[++i], 1) : std::nullopt;
            if (!benchRuns) return Usage();
        } else if (arg[0] == '-' && arg[1] == '-') {
            return Usage();
        } else {
            positional.push_back(QFile::decodeName(arg));
        }
    }
    if (benchRuns) {
        if (positional.size() != 1) return Usage();
        return Bench(positional[0], *benchRuns, options);
    }
    if (positional.size() < 1 || positional.size() > 2) return Usage();
    const QString& file = positional[0];
    // gifFirstFrame is set only when an output file is named.
    options.gifFirstFrame = positional.size() == 2;
    const TDecodeResult result = DecodeFile(file, options);
    const int status = ReportOutcome(result);
    const bool hasPicture =
        result.status == TDecodeStatus::Picture || result.status == TDecodeStatus::Animated;
    if (positional.size() == 2 && hasPicture) {
        // GIF output records its frame count, and for other files -1 leaves out the frames line.
        const int frames = IsGif(file) ? result.frames : -1;
        // Output is written only for Picture or Animated. Any other status returns its own exit
        // code without writing.
        if (!WritePam(positional[1], result.image, frames)) {
            std::fprintf(stderr, "quvel-decode: cannot write %s\n",
                         QFile::encodeName(positional[1]).constData());
            return kExitUsage;
        }
    }
    return status;
}
