// Pages, jumps, deletes and switches folders on the user-interface thread while the loader
// thread decodes and follows the disk and another thread keeps adding and deleting files.
// Built to run under ThreadSanitizer and AddressSanitizer: the checks here are that nothing
// races, crashes or leaks, and that the loader ends in a consistent state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "imaging/ImageManager.h"

namespace quvel::imaging {
namespace {

QString Name(int i) {
    return QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
}

TEST(StressTest, PagingWhileFilesComeAndGo) {
    test::TTempFolder folders[2];
    std::vector<std::vector<std::uint8_t>> jpegs;
    for (int i = 0; i < 4; ++i)
        jpegs.push_back(test::MakeJpeg(40 + i * 13, 30 + i * 7));
    const QByteArray notJpeg("not a picture");
    for (auto& folder : folders) {
        for (int i = 0; i < 40; ++i) {
            if (i % 9 == 4) {
                test::WriteFile(folder.File(Name(i)), notJpeg);
            } else {
                test::WriteFile(folder.File(Name(i)), jpegs[std::size_t(i) % jpegs.size()]);
            }
        }
    }

    TLoaderOptions options;
    options.watchInterval = std::chrono::milliseconds(15);
    options.idleSleep = std::chrono::milliseconds(2);
    TImageManager manager(options);
    manager.SetBufferCount(2);
    int images = 0;
    int nothing = 0;
    std::uint64_t checksum = 0;
    manager.OnImageLoaded = [&](TImageManager&, std::shared_ptr<TBufImage> image) {
        if (!image) {
            ++nothing;
            return;
        }
        ++images;
        EXPECT_TRUE(image->Loaded.load());
        // Read the pixels the loader thread wrote.
        const QImage& picture = image->Bitmap;
        for (int y = 0; y < picture.height(); ++y)
            checksum += picture.constScanLine(y)[0];
    };
    manager.OnGifLoaded = [](TImageManager&, TGifPtr) {};

    // Another program adding and deleting files in both folders.
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        std::mt19937 random(7);
        int next = 100;
        while (!stop.load()) {
            const auto& folder = folders[random() % 2];
            if (random() % 2) {
                test::WriteFile(folder.File(Name(next++ % 1000)), jpegs[random() % jpegs.size()]);
            } else {
                QFile::remove(folder.File(Name(int(random() % 140))));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    std::mt19937 random(11);
    manager.OpenFolder(folders[0].Path(), true);
    for (int step = 0; step < 4000; ++step) {
        const int count = manager.Count();
        switch (random() % 12) {
            case 0:
            case 1:
            case 2:
            case 3:
                manager.ShowNext();
                break;
            case 4:
                manager.ShowPrev();
                break;
            case 5:
                if (count > 0) manager.ShowIndex(int(random() % unsigned(count)));
                break;
            case 6:
                manager.ShowFirst();
                break;
            case 7:
                manager.ShowLast();
                break;
            case 8:
                manager.OpenFolder(folders[random() % 2].Path(), true);
                break;
            case 9:
                manager.OpenFile(folders[random() % 2].File(Name(int(random() % 140))));
                break;
            case 10:
                manager.RemoveCurrent();
                break;
            case 11:
                if (random() % 4 == 0) manager.DeleteCurrent();
                break;
        }
        QCoreApplication::processEvents();
        if (step % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    churn.join();
    EXPECT_GT(images, 0);  // the run did show pictures

    // Quiet again: the loader settles on a consistent state.
    manager.OpenFolder(folders[1].Path(), true);
    manager.OpenFolder(folders[0].Path(), true);
    ASSERT_GT(manager.Count(), 0);
    ASSERT_TRUE(test::WaitFor([&] { return manager.Loader().CurrentEntry().buffer != nullptr; }));
    const int n = manager.Loader().BufferCount();
    EXPECT_TRUE(test::WaitFor([&] { return manager.Loader().HeldBuffers() <= 2 * n + 1; }));
    images = 0;
    manager.ShowIndex(0);
    EXPECT_TRUE(test::WaitFor([&] { return images > 0; }));
    EXPECT_EQ(manager.Index(), manager.Loader().Index());
    EXPECT_EQ(manager.FileName(), manager.Loader().CurrentName());
    RecordProperty("checksum", std::to_string(checksum));
    RecordProperty("no-picture reports", nothing);
}

}  // namespace
}  // namespace quvel::imaging
