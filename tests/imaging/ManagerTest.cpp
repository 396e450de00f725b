#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "TestSupport.h"
#include "imaging/ImageManager.h"

namespace quvel::imaging {
namespace {

// A manager whose loader has no thread: the test runs the passes and delivers the events.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
            test::WriteFile(folder.File(name), test::MakeJpeg(16, 12));
        }
        Make();
    }

    void Make(TLoaderHooks hooks = {}) {
        manager.reset();
        TLoaderOptions options;
        options.startThread = false;
        manager = std::make_unique<TImageManager>(options, std::move(hooks));
        manager->OnImageLoaded = [this](TImageManager& sender, std::shared_ptr<TBufImage> image) {
            EXPECT_EQ(&sender, manager.get());
            shown.push_back({image, sender.Index(), sender.FileName(), sender.Loader().Index()});
            if (image) {
                EXPECT_TRUE(image->Loaded.load());
            }
        };
        manager->OnGifLoaded = [this](TImageManager&, TGifPtr gif) {
            gifs.push_back(gif != nullptr);
        };
    }

    // Runs loader passes until it idles, delivering the posted events after each.
    void Settle() {
        for (int i = 0; i < 20 && manager->Loader().RunPass(); ++i) {
            QCoreApplication::sendPostedEvents();
        }
        QCoreApplication::sendPostedEvents();
    }

    struct TShown {
        std::shared_ptr<TBufImage> image;
        int index;
        QString fileName;
        int loaderIndex;  // the loader's position while the handler runs
    };
    test::TTempFolder folder;
    std::unique_ptr<TImageManager> manager;
    std::vector<TShown> shown;
    std::vector<bool> gifs;
};

TEST_F(ManagerTest, OpenFileReportsLaterFromTheLoader) {
    manager->OpenFile(folder.File("c.jpg"));
    EXPECT_TRUE(manager->Opened());
    EXPECT_EQ(manager->Folder(), folder.Path());
    EXPECT_EQ(manager->FileName(), "c.jpg");
    EXPECT_EQ(manager->Index(), 2);
    EXPECT_TRUE(shown.empty());
    Settle();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(shown[0].image, nullptr);
    EXPECT_EQ(shown[0].image->Bitmap.size(), QSize(16, 12));
    EXPECT_EQ(shown[0].index, 2);
    EXPECT_EQ(shown[0].fileName, "c.jpg");
}

TEST_F(ManagerTest, DecodedNeighbourIsShownBeforeTheCallReturns) {
    manager->OpenFile(folder.File("c.jpg"));
    Settle();
    shown.clear();
    manager->ShowNext();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].fileName, "d.jpg");
    EXPECT_EQ(shown[0].index, 3);
    EXPECT_EQ(shown[0].loaderIndex, 2);  // the picture comes before the loader moves on
    EXPECT_EQ(manager->Loader().Index(), 3);
    manager->ShowPrev();
    manager->ShowPrev();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].fileName, "b.jpg");
    // The same file again is reported again at once.
    manager->OpenFile(folder.File("b.jpg"));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3].image, shown[2].image);
    manager->ShowIndex(1);
    EXPECT_EQ(shown.size(), 5u);
}

TEST_F(ManagerTest, UndecodedEntryIsReportedFromTheEvent) {
    manager->SetBufferCount(1);
    manager->OpenFile(folder.File("a.jpg"));
    Settle();
    shown.clear();
    manager->ShowIndex(3);  // outside the window: not decoded
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(manager->FileName(), "d.jpg");
    Settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].fileName, "d.jpg");
    EXPECT_EQ(shown[0].image, manager->Loader().BufferAt(3));
}

// The loader reported a; before that report arrives the user has moved to b, which was
// decoded and shown at once. The late report must not replace b's picture.
TEST_F(ManagerTest, OutdatedReportIsDropped) {
    manager->OpenFile(folder.File("a.jpg"));
    manager->Loader().RunPass();  // decodes a (report queued), prefetches b and c
    manager->ShowNext();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].fileName, "b.jpg");
    Settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(manager->Index(), 1);
    EXPECT_EQ(manager->FileName(), "b.jpg");
}

TEST_F(ManagerTest, EndsAndEmptyList) {
    EXPECT_TRUE(manager->IsLast());
    EXPECT_EQ(manager->Count(), 0);
    manager->ShowNext();
    manager->ShowPrev();
    manager->ShowFirst();
    manager->ShowLast();
    EXPECT_FALSE(manager->DeleteCurrent());
    EXPECT_TRUE(shown.empty());

    manager->OpenFile(folder.File("e.jpg"));
    Settle();
    EXPECT_TRUE(manager->IsLast());
    manager->ShowFirst();
    Settle();
    EXPECT_EQ(manager->Index(), 0);
    EXPECT_FALSE(manager->IsLast());
    manager->ShowPrev();  // nothing before 0
    EXPECT_EQ(manager->Index(), 0);
    manager->ShowLast();
    Settle();
    EXPECT_EQ(manager->FileName(), "e.jpg");
    EXPECT_EQ(shown.back().fileName, "e.jpg");

    test::TTempFolder empty;
    shown.clear();
    manager->OpenFolder(empty.Path(), true);
    EXPECT_EQ(manager->Index(), -1);
    EXPECT_EQ(manager->FileName(), "");
    Settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].image, nullptr);
}

TEST_F(ManagerTest, UnlistedFileSelectsNothing) {
    test::WriteFile(folder.File("notes.txt"), QByteArray("x"));
    manager->OpenFile(folder.File("notes.txt"));
    EXPECT_EQ(manager->Count(), 5);
    EXPECT_EQ(manager->Index(), -1);
    EXPECT_EQ(manager->FileName(), "notes.txt");
    Settle();
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(manager->DeleteCurrent());
    EXPECT_FALSE(manager->RemoveCurrent());
    EXPECT_TRUE(QFile::exists(folder.File("notes.txt")));
    EXPECT_EQ(manager->Count(), 5);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ManagerTest, CaseOfTheRequestedName) {
    manager->OpenFile(folder.File("C.JPG"));  // not on disk; c.jpg is listed
    EXPECT_EQ(manager->Index(), 2);
    EXPECT_EQ(manager->FileName(), "c.jpg");
}

TEST_F(ManagerTest, DeleteTheLastTheMiddleAndTheOnly) {
    manager->OpenFile(folder.File("e.jpg"));
    Settle();
    shown.clear();
    // The last: the previous entry is shown.
    EXPECT_TRUE(manager->DeleteCurrent());
    EXPECT_FALSE(QFile::exists(folder.File("e.jpg")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].fileName, "d.jpg");
    EXPECT_EQ(manager->Index(), 3);
    EXPECT_EQ(manager->Count(), 4);

    // A middle one: the following entry moves into its place.
    manager->ShowIndex(1);
    Settle();
    shown.clear();
    EXPECT_TRUE(manager->RemoveCurrent());
    EXPECT_TRUE(QFile::exists(folder.File("b.jpg")));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].fileName, "c.jpg");
    EXPECT_EQ(manager->Index(), 1);
    EXPECT_EQ(manager->Loader().Index(), 1);
    Settle();
    EXPECT_EQ(shown.size(), 1u);  // shown once only

    // Down to the only entry, then that one: the view is told there is no picture.
    EXPECT_TRUE(manager->RemoveCurrent());
    EXPECT_TRUE(manager->RemoveCurrent());
    Settle();
    ASSERT_EQ(manager->Count(), 1);
    shown.clear();
    EXPECT_TRUE(manager->DeleteCurrent());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].image, nullptr);
    EXPECT_EQ(manager->Index(), -1);
    EXPECT_EQ(manager->FileName(), "");
    EXPECT_EQ(manager->Count(), 0);
}

TEST_F(ManagerTest, DeleteWithAnUndecodedNeighbour) {
    manager->SetBufferCount(1);
    manager->OpenFile(folder.File("a.jpg"));
    Settle();
    manager->ShowIndex(2);  // c is outside the window, and so is d
    shown.clear();
    EXPECT_TRUE(manager->DeleteCurrent());
    EXPECT_EQ(manager->FileName(), "d.jpg");
    Settle();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().fileName, "d.jpg");
    EXPECT_EQ(shown.back().image, manager->Loader().BufferAt(2));
}

TEST_F(ManagerTest, FailedTrashChangesNothing) {
    manager->OpenFile(folder.File("b.jpg"));
    Settle();
    shown.clear();
    QFile::remove(folder.File("b.jpg"));
    EXPECT_FALSE(manager->DeleteCurrent());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(manager->FileName(), "b.jpg");
    EXPECT_EQ(manager->Count(), 5);
}

TEST_F(ManagerTest, BufferCountRules) {
    EXPECT_EQ(manager->Loader().BufferCount(), 2);
    struct {
        int n, manager, loader;
    } const cases[] = {{5, 5, 5}, {25, 25, 2}, {0, 2, 2}, {-1, 2, 2}, {20, 20, 20}};
    for (const auto& c : cases) {
        manager->SetBufferCount(c.n);
        EXPECT_EQ(manager->BufferCount(), c.manager) << c.n;
        EXPECT_EQ(manager->Loader().BufferCount(), c.loader) << c.n;
    }
}

// Animated entries are read again each time they are shown; with no GIF reader wired in
// the read fails and the handler gets nothing, but it is called on the same paths.
TEST_F(ManagerTest, AnimatedEntriesGoToOnGifLoaded) {
    test::WriteFile(folder.File("f.gif"), QByteArray("GIF89a"));
    TLoaderHooks hooks;
    hooks.decode = [](TBufImage& buffer, const QString& path, int) {
        if (path.endsWith(".gif")) buffer.Animated.store(true);
        buffer.Loaded.store(true);
    };
    Make(hooks);
    manager->OpenFile(folder.File("f.gif"));
    Settle();
    EXPECT_EQ(gifs.size(), 1u);
    EXPECT_TRUE(shown.empty());
    manager->ShowPrev();
    EXPECT_EQ(shown.size(), 1u);
    manager->ShowNext();  // already decoded: read and handed over at once
    EXPECT_EQ(gifs.size(), 2u);

    // An animated report the user has moved past is dropped.
    manager->ShowIndex(0);
    manager->Loader().SetIndex(5);
    manager->Loader().RunPass();
    manager->ShowIndex(1);
    Settle();
    EXPECT_EQ(gifs.size(), 2u);
    EXPECT_EQ(manager->FileName(), "b.jpg");
}

// Destroying the manager with reports still queued frees them (checked under ASan).
TEST_F(ManagerTest, QueuedReportsDieWithTheManager) {
    manager->OpenFile(folder.File("a.jpg"));
    manager->Loader().RunPass();
    manager.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace quvel::imaging
