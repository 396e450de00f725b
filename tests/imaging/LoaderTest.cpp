#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "imaging/ImageLoader.h"
#include "imaging/LoaderEvents.h"

namespace quvel::imaging {
namespace {

// Collects the loader's posted events.
class TEventLog : public QObject {
public:
    struct TItem {
        std::shared_ptr<TBufImage> image;
        bool takePosition = false;
        bool gif = false;
    };
    std::vector<TItem> items;

    bool event(QEvent* e) override {
        if (e->type() == kImageLoadedEvent) {
            auto* loaded = static_cast<TImageLoadedEvent*>(e);
            items.push_back({loaded->Image, loaded->TakePosition, false});
            return true;
        }
        if (e->type() == kGifLoadedEvent) {
            items.push_back({static_cast<TGifLoadedEvent*>(e)->Buffer, false, true});
            return true;
        }
        return QObject::event(e);
    }
    std::vector<TItem> Take() {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(items, {});
    }
};

// "D12": entry 12 decoded; "F8": the buffer of entry 8 freed.
std::string Step(char kind, int index) {
    return kind + std::to_string(index);
}

QString Name(int i) {
    return QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
}

// A loader without a thread over 100 empty files; the decode hook records the work.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList names;
        for (int i = 0; i < 100; ++i)
            names << Name(i);
        folder.Touch(names);
        Make();
    }

    void Make(TLoaderOptions options = {}) {
        options.startThread = false;
        TLoaderHooks hooks;
        hooks.decode = [this](TBufImage& buffer, const QString& path, int index) {
            trace.push_back(Step('D', index));
            paths.push_back(path);
            if (onDecode) onDecode(index);
            buffer.Loaded.store(true);
        };
        hooks.evicted = [this](int index) { trace.push_back(Step('F', index)); };
        loader = std::make_unique<TImageLoader>(&log, options, hooks);
    }

    // Opens the folder and processes entry `start` so that its window is held.
    void OpenAt(int start) {
        loader->OpenFolder(folder.Path(), false);
        loader->SetIndex(start);
        ASSERT_TRUE(loader->RunPass());
        trace.clear();
        log.Take();
    }

    std::vector<std::string> Pass() {
        trace.clear();
        paths.clear();
        loader->RunPass();
        return trace;
    }

    test::TTempFolder folder;
    TEventLog log;
    std::vector<std::string> trace;
    QStringList paths;
    std::function<void(int)> onDecode;
    std::unique_ptr<TImageLoader> loader;
};

using Trace = std::vector<std::string>;

TEST_F(LoaderTest, FirstPassDecodesCurrentThenForwardThenBackward) {
    loader->OpenFolder(folder.Path(), false);
    loader->SetIndex(10);
    EXPECT_EQ(Pass(), Trace({"D10", "D11", "D12", "D9", "D8"}));
    EXPECT_EQ(paths.front(), folder.File(Name(10)));
    const auto events = log.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].image, loader->BufferAt(10));
    EXPECT_TRUE(events[0].takePosition);
    EXPECT_EQ(loader->HeldBuffers(), 5);
    EXPECT_FALSE(loader->RunPass());  // nothing changed: idle
}

TEST_F(LoaderTest, StepForwardFreesOneAndDecodesOne) {
    OpenAt(10);
    loader->SetIndex(11);
    EXPECT_EQ(Pass(), Trace({"F8", "D13"}));
    // 11 was prefetched and nobody waits for it: no report.
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(loader->HeldBuffers(), 5);
}

TEST_F(LoaderTest, JumpDecodesTargetFirstThenFreesOldWindow) {
    OpenAt(10);
    loader->SetIndex(50);
    EXPECT_EQ(Pass(), Trace({"D50", "F8", "F9", "F10", "F11", "F12", "D51", "D52", "D49", "D48"}));
    loader->SetIndex(49);
    EXPECT_EQ(Pass(), Trace({"F52", "D47"}));
    loader->SetIndex(20);  // backward jump frees from the top of the old window
    EXPECT_EQ(Pass(),
              Trace({"D20", "F51", "F50", "F49", "F48", "F47", "D21", "D22", "D19", "D18"}));
}

TEST_F(LoaderTest, PrefetchStopsAtTheEnds) {
    OpenAt(0);
    loader->SetIndex(99);
    EXPECT_EQ(Pass(), Trace({"D99", "F0", "F1", "F2", "D98", "D97"}));
    loader->SetIndex(0);
    EXPECT_EQ(Pass(), Trace({"D0", "F99", "F98", "F97", "D1", "D2"}));
}

TEST_F(LoaderTest, BackwardPrefetchGivesUpWhenTheUserMoves) {
    loader->OpenFolder(folder.Path(), false);
    loader->SetIndex(10);
    onDecode = [&](int index) {
        if (index == 9) loader->SetIndex(30);
    };
    EXPECT_EQ(Pass(), Trace({"D10", "D11", "D12", "D9"}));
    onDecode = nullptr;
    EXPECT_EQ(Pass()[0], "D30");
}

TEST_F(LoaderTest, ReloadAtTheSamePosition) {
    OpenAt(10);
    // An existing loaded buffer is reported again only when someone waits for it.
    loader->SelectFile(Name(10));
    EXPECT_TRUE(loader->Reload());
    EXPECT_EQ(Pass(), Trace());
    EXPECT_TRUE(log.Take().empty());
    loader->BufferAt(10)->NotifyPending.store(true);
    loader->SetReload();
    EXPECT_EQ(Pass(), Trace());
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_FALSE(loader->BufferAt(10)->NotifyPending.load());

    // The entry at the position was replaced: the new one is decoded and reported.
    loader->RemoveCurrent();
    EXPECT_EQ(loader->Index(), 10);
    EXPECT_EQ(loader->CurrentName(), Name(11));
    // The old 11 and 12 (now 10 and 11) are held; the old 13, now 12, enters the window.
    EXPECT_EQ(Pass(), Trace({"D12"}));
    loader->SetIndex(-1);
    loader->SetReload();
    EXPECT_FALSE(loader->RunPass());  // -1 is never loaded
}

TEST_F(LoaderTest, StaleDecodeNeverEntersItsSlot) {
    loader->OpenFolder(folder.Path(), false);
    loader->SetIndex(10);
    // The user deletes the entry while its picture is being decoded.
    onDecode = [&](int index) {
        if (index == 10) loader->RemoveCurrent();
    };
    EXPECT_EQ(Pass(), Trace({"D10"}));
    EXPECT_EQ(loader->HeldBuffers(), 0);
    EXPECT_TRUE(log.Take().empty());
    onDecode = nullptr;
    EXPECT_EQ(Pass()[0], "D10");
    EXPECT_EQ(paths.front(), folder.File(Name(11)));
    EXPECT_EQ(log.Take().size(), 1u);

    // A folder switch during the decode.
    test::TTempFolder other;
    other.Touch({"x.jpg", "y.jpg"});
    loader->SetIndex(40);
    onDecode = [&](int index) {
        if (index == 40) loader->OpenFolder(other.Path(), true);
    };
    Pass();
    onDecode = nullptr;
    EXPECT_EQ(loader->HeldBuffers(), 0);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(Pass(), Trace({"D0", "D1"}));
    EXPECT_EQ(paths.back(), other.File("y.jpg"));
}

TEST_F(LoaderTest, SetBufferCountKeepsOneToTwenty) {
    struct {
        int n;
        bool kept;
        int result;
    } const cases[] = {{0, false, 2}, {21, false, 2}, {-5, false, 2},
                       {1, true, 1},  {20, true, 20}, {5, true, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(loader->SetBufferCount(c.n), c.kept) << c.n;
        EXPECT_EQ(loader->BufferCount(), c.result) << c.n;
    }
}

TEST_F(LoaderTest, SmallerWindowLeavesNoStrayBuffers) {
    loader->SetBufferCount(5);
    OpenAt(10);
    EXPECT_EQ(loader->HeldBuffers(), 11);
    loader->SetBufferCount(2);
    loader->SetIndex(11);
    loader->RunPass();
    EXPECT_EQ(loader->HeldBuffers(), 5);
    for (int j = 9; j <= 13; ++j)
        EXPECT_NE(loader->BufferAt(j), nullptr) << j;
}

TEST_F(LoaderTest, ListQueriesAtTheEdges) {
    EXPECT_EQ(loader->Count(), 0);
    EXPECT_EQ(loader->CurrentName(), "");
    EXPECT_EQ(loader->NameAt(0), "");
    loader->OpenFolder(folder.Path(), false);
    EXPECT_EQ(loader->Folder(), folder.Path());
    EXPECT_EQ(loader->Count(), 100);
    EXPECT_EQ(loader->NameAt(99), Name(99));
    EXPECT_EQ(loader->NameAt(100), "");
    EXPECT_EQ(loader->NameAt(-1), "");
    EXPECT_EQ(loader->BufferAt(100), nullptr);
    EXPECT_EQ(loader->BufferAt(-1), nullptr);
    EXPECT_EQ(loader->Index(), -1);
    EXPECT_EQ(loader->CurrentName(), "");
    EXPECT_EQ(loader->NextBuffer(), nullptr);
    EXPECT_EQ(loader->IndexOf("F010.JPG"), 10);
    EXPECT_EQ(loader->IndexOf("f100.jpg"), -1);
    EXPECT_EQ(loader->BufferOf("nothing.jpg"), nullptr);
}

TEST(LoaderLookupTest, ExactMatchWinsOverCaseInsensitive) {
    test::TTempFolder folder;
    folder.Touch({"a.jpg", "A.jpg", "b.JPG"});
    TEventLog log;
    TLoaderOptions options;
    options.startThread = false;
    TImageLoader loader(&log, options);
    loader.OpenFolder(folder.Path(), false);
    ASSERT_EQ(loader.Count(), 3);
    EXPECT_EQ(loader.NameAt(loader.IndexOf("a.jpg")), "a.jpg");
    EXPECT_EQ(loader.NameAt(loader.IndexOf("A.jpg")), "A.jpg");
    EXPECT_EQ(loader.IndexOf("A.JPG"), 0);  // the first one ignoring case
    EXPECT_EQ(loader.IndexOf("B.JPG"), 2);
    loader.SetIndex(0);
    loader.RemoveCurrent();  // positions shift: lookups follow
    EXPECT_EQ(loader.IndexOf("b.jpg"), 1);
    // "A.jpg" (first in the order) is gone: the name now finds "a.jpg" ignoring case.
    EXPECT_EQ(loader.NameAt(0), "a.jpg");
    EXPECT_EQ(loader.IndexOf("A.jpg"), 0);
}

TEST_F(LoaderTest, OpenFolderRules) {
    OpenAt(10);
    // The folder already shown: nothing is rebuilt or selected.
    loader->OpenFolder(folder.Path().chopped(1), true);
    EXPECT_EQ(loader->Index(), 10);
    EXPECT_EQ(loader->HeldBuffers(), 5);

    test::TTempFolder empty;
    loader->OpenFolder(empty.Path(), true);
    EXPECT_EQ(loader->Count(), 0);
    EXPECT_EQ(loader->Index(), -1);
    EXPECT_EQ(loader->HeldBuffers(), 0);
    auto events = log.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].image, nullptr);
    EXPECT_FALSE(events[0].takePosition);

    loader->OpenFolder(folder.Path(), true);
    EXPECT_EQ(loader->Index(), 0);
    EXPECT_EQ(Pass()[0], "D0");
    EXPECT_FALSE(loader->RunPass());

    // Unreadable folder: an empty list.
    loader->OpenFolder("/nonexistent-quvel/", true);
    EXPECT_EQ(loader->Count(), 0);
    EXPECT_EQ(loader->Index(), -1);
}

TEST_F(LoaderTest, SelectFileAcrossFolders) {
    test::TTempFolder other;
    other.Touch({"x.jpg", "y.jpg"});
    OpenAt(1);
    loader->SelectFile(other.File("y.jpg"));
    EXPECT_EQ(loader->Folder(), other.Path());
    EXPECT_EQ(loader->Index(), 1);
    EXPECT_EQ(Pass()[0], "D1");  // same number, new folder: loaded all the same
    EXPECT_EQ(paths.front(), other.File("y.jpg"));
    loader->SelectFile(other.File("missing.jpg"));
    EXPECT_EQ(loader->Index(), -1);
    EXPECT_FALSE(loader->RunPass());
}

TEST_F(LoaderTest, RefreshFollowsTheDisk) {
    OpenAt(10);
    // A new file goes to the end even when its name sorts first.
    folder.Touch({"0first.jpg"});
    loader->RefreshList();
    EXPECT_EQ(loader->Count(), 101);
    EXPECT_EQ(loader->NameAt(100), "0first.jpg");
    EXPECT_EQ(loader->Index(), 10);

    // Files before the current one vanish: the same file stays current.
    folder.Remove(Name(0));
    folder.Remove(Name(3));
    loader->RefreshList();
    EXPECT_EQ(loader->Count(), 99);
    EXPECT_EQ(loader->Index(), 8);
    EXPECT_EQ(loader->CurrentName(), Name(10));
    EXPECT_NE(loader->CurrentEntry().buffer, nullptr);
    // The loader tells the view its new position, without decoding anything again.
    EXPECT_EQ(Pass(), Trace());
    auto events = log.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].image, loader->BufferAt(8));
    EXPECT_TRUE(events[0].takePosition);

    // The current file vanishes: the following one takes its place and is reported.
    folder.Remove(Name(10));
    loader->RefreshList();
    EXPECT_EQ(loader->Index(), 8);
    EXPECT_EQ(loader->CurrentName(), Name(11));
    Pass();
    events = log.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].image, loader->BufferAt(8));
}

TEST_F(LoaderTest, RefreshOfTheLastAndOfAnEmptiedFolder) {
    OpenAt(99);
    folder.Remove(Name(99));
    loader->RefreshList();
    EXPECT_EQ(loader->Index(), 98);
    EXPECT_EQ(loader->CurrentName(), Name(98));
    Pass();
    EXPECT_EQ(log.Take().size(), 1u);

    for (int i = 0; i < 99; ++i)
        folder.Remove(Name(i));
    loader->RefreshList();
    EXPECT_EQ(loader->Count(), 0);
    EXPECT_EQ(loader->Index(), -1);
    EXPECT_EQ(loader->HeldBuffers(), 0);
    const auto events = log.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].image, nullptr);
    EXPECT_TRUE(events[0].takePosition);
}

TEST_F(LoaderTest, WatchTriggersRefreshFromThePass) {
    TLoaderOptions options;
    options.watchInterval = std::chrono::milliseconds(0);
    Make(options);
    OpenAt(5);
    folder.Touch({"new.png"});
    EXPECT_FALSE(loader->RunPass());
    EXPECT_EQ(loader->Count(), 101);
    EXPECT_EQ(loader->NameAt(100), "new.png");
}

TEST_F(LoaderTest, DeleteAndRemove) {
    OpenAt(99);
    // The last entry: the new last one becomes current.
    EXPECT_TRUE(loader->DeleteCurrent());
    EXPECT_FALSE(QFile::exists(folder.File(Name(99))));
    EXPECT_EQ(loader->Count(), 99);
    EXPECT_EQ(loader->Index(), 98);
    EXPECT_FALSE(loader->Reload());

    // A middle entry: the position stays and Reload is set.
    loader->SetIndex(40);
    loader->RunPass();
    loader->RemoveCurrent();
    EXPECT_TRUE(QFile::exists(folder.File(Name(40))));
    EXPECT_EQ(loader->Index(), 40);
    EXPECT_EQ(loader->CurrentName(), Name(41));
    EXPECT_TRUE(loader->Reload());

    // A file that cannot be moved to the trash stays listed.
    folder.Remove(Name(41));
    EXPECT_FALSE(loader->DeleteCurrent());
    EXPECT_EQ(loader->CurrentName(), Name(41));

    // Nothing current: nothing is touched.
    loader->SetIndex(-1);
    EXPECT_FALSE(loader->DeleteCurrent());
    loader->RemoveCurrent();
    EXPECT_EQ(loader->Count(), 98);

    // The only entry.
    test::TTempFolder single;
    single.Touch({"only.jpg"});
    loader->OpenFolder(single.Path(), true);
    EXPECT_TRUE(loader->DeleteCurrent());
    EXPECT_EQ(loader->Count(), 0);
    EXPECT_EQ(loader->Index(), -1);
    EXPECT_TRUE(QDir(single.Path()).isEmpty());
}

}  // namespace
}  // namespace quvel::imaging
