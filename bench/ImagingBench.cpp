// Image list and loader benchmarks:
//   ListAndSort/100000     scan and sort a folder of 100,000 image names (target <= 300 ms)
//   OpenFolder/100000      the loader's whole folder switch on it (scan, sort, index, watch)
//   RefreshAfterAdds/1000  RefreshList on that folder after 1,000 files were added (<= 100 ms)
//   ShowNextDecoded        ShowNext until OnImageLoaded for an already decoded neighbour
// The folder is made once under $TMPDIR and removed at the end.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "imaging/FolderScan.h"
#include "imaging/ImageLoader.h"
#include "imaging/ImageManager.h"

namespace {

using namespace quvel::imaging;

QTemporaryDir* bigFolder = nullptr;

// Makes the 100,000 empty files on the first call only, before any timed loop calls it; the
// returned path ends in a slash, so callers append bare file names.
QString BigFolder() {
    if (!bigFolder) {
        bigFolder = new QTemporaryDir();
        const QString path = bigFolder->path() + u'/';
        const char* ext[] = {".jpg", ".png", ".gif", ".JPG", ".tif"};
        // Because 7919 and 100000 share no factor, i * 7919 % 100000 gives each number below
        // 100,000 exactly once, e.g. i = 1 gives 7919 and i = 2 gives 15838, so names are unique
        // yet not made in number order; the extension cycles through five spellings, upper case
        // included.
        for (int i = 0; i < 100000; ++i) {
            QFile file(path +
                       QStringLiteral("IMG_%1 photo%2").arg(i * 7919 % 100000).arg(ext[i % 5]));
            // Opening for writing creates an empty file, closed when the QFile leaves scope.
            file.open(QIODevice::WriteOnly);
        }
    }
    return bigFolder->path() + u'/';
}

void ListAndSort(benchmark::State& state) {
    const QString folder = BigFolder();
    for (auto _ : state) {
        QStringList names = ScanFolder(folder);
        SortImageNames(names);
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(ListAndSort)->Name("ListAndSort/100000")->Unit(benchmark::kMillisecond)->Iterations(5);

void OpenFolder(benchmark::State& state) {
    const QString folder = BigFolder();
    TLoaderOptions options;
    options.startThread = false;
    for (auto _ : state) {
        // A fresh loader each iteration, so its construction and its destruction, which comes
        // after ResumeTiming, are timed with OpenFolder; only ClearList is left out.
        TImageLoader loader(nullptr, options);
        loader.OpenFolder(folder, true);
        benchmark::DoNotOptimize(loader.Count());
        state.PauseTiming();
        loader.ClearList();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenFolder)->Name("OpenFolder/100000")->Unit(benchmark::kMillisecond)->Iterations(5);

// The folder as just opened, 1,000 new files, one RefreshList (the watch fired).
void RefreshAfterAdds(benchmark::State& state) {
    const QString folder = BigFolder();
    TLoaderOptions options;
    options.startThread = false;
    for (auto _ : state) {
        // Opening the folder and adding the files are setup: only RefreshList below is timed.
        state.PauseTiming();
        TImageLoader loader(nullptr, options);
        loader.OpenFolder(folder, true);
        for (int i = 0; i < 1000; ++i) {
            QFile(folder + QStringLiteral("new%1.jpg").arg(i)).open(QIODevice::WriteOnly);
        }
        state.ResumeTiming();
        loader.RefreshList();
        state.PauseTiming();
        // 100,000 names plus the 1,000 added; removing the added files afterwards brings the
        // folder back to 100,000 for the next iteration's check.
        if (loader.Count() != 101000) state.SkipWithError("adds not seen");
        for (int i = 0; i < 1000; ++i)
            QFile::remove(folder + QStringLiteral("new%1.jpg").arg(i));
        loader.ClearList();
        state.ResumeTiming();
    }
}
BENCHMARK(RefreshAfterAdds)
    ->Name("RefreshAfterAdds/1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Encodes a w x h RGB picture to JPEG in memory; the samples change along each row and shift by
// one per scanline, so the picture is not flat.
std::vector<unsigned char> Jpeg(int w, int h) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null, libjpeg allocates the output buffer itself, which is why it is released with
    // std::free once copied.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    // in_color_space must be set before jpeg_set_defaults, which reads it.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE((i + cinfo.next_scanline) & 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// From ShowNext to OnImageLoaded when the neighbour is decoded: the event is raised inside the
// call. Pictures of 3000 x 2000 (a camera picture decoded for a full HD screen).
void ShowNextDecoded(benchmark::State& state) {
    QTemporaryDir dir;
    const std::vector<unsigned char> bytes = Jpeg(3000, 2000);
    // Six pictures p0 to p5, so opening p2 leaves neighbours on both sides.
    for (int i = 0; i < 6; ++i) {
        QFile file(dir.path() + QStringLiteral("/p%1.jpg").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    TLoaderOptions options;
    options.startThread = false;
    TImageManager manager(options);
    int raised = 0;
    manager.OnImageLoaded = [&](TImageManager&, std::shared_ptr<TBufImage> image) {
        raised += image != nullptr;
    };
    manager.OpenFile(dir.path() + "/p2.jpg");
    // With no loader thread, RunPass does the loader's pending work on this thread until it
    // reports none left; sendPostedEvents then delivers what that work queued.
    while (manager.Loader().RunPass()) {
    }
    QCoreApplication::sendPostedEvents();
    bool forward = true;
    for (auto _ : state) {
        const int before = raised;
        // Alternating next and previous keeps the position moving between two pictures, never near
        // either end of the six.
        if (forward) {
            manager.ShowNext();
        } else {
            manager.ShowPrev();
        }
        // The event must be raised inside the call; any other count drops the sample with an
        // error.
        if (raised != before + 1) state.SkipWithError("neighbour not decoded");
        state.PauseTiming();
        forward = !forward;
        while (manager.Loader().RunPass()) {
        }
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(ShowNextDecoded)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the big folder; deleting null is harmless when no benchmark made it.
    delete bigFolder;
    return 0;
}
