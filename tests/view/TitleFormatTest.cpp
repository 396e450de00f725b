/*
 * Tests FormatTitle, which replaces each angle-bracket placeholder in a title format with a value
 * from a TitleValues record and appends a fixed suffix. It also tests FileSizeForTitle and
 * CurrentDirName, which produce some of those values. The expectations pin down the rules: the
 * index is shown one-based, the size is in whole kilobytes, and unknown or differently cased
 * placeholders are left as they are.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "view/TitleFormat.h"

namespace quvel::view {
namespace {

// Each case reads only some fields: a supplies index, count and zoom, and b supplies size and
// dimensions. In case b, 2047 bytes truncate to 1 KB, and "<zoom>/<zoom>" shows that every
// occurrence is replaced.
TEST(TitleFormat, Placeholders) {
    TitleValues a;
    a.Folder = u"/pics/"_qs;
    a.FileName = u"a.jpg"_qs;
    a.Index = 2;
    a.Count = 10;
    a.ZoomPercent = 50;
    TitleValues b;
    b.Folder = u"/pics/holiday/"_qs;
    b.FileName = u"b.png"_qs;
    b.Width = 1024;
    b.Height = 768;
    b.FileBytes = 2047;
    struct Case {
        QString format;
        // Held by reference, so a and b must outlive the cases array.
        const TitleValues& values;
        QString expected;
    };
    const Case cases[] = {
        {u"<path><name>  [<idx>/<count>] <zoom>%"_qs, a,
         u"/pics/a.jpg  [3/10] 50% - Quvel Viza"_qs},
        {u"<curdir> - <width>x<height> <size>KB"_qs, b, u"holiday - 1024x768 1KB - Quvel Viza"_qs},
        {u"<zoom>/<zoom> <Name>"_qs, a, u"50/50 <Name> - Quvel Viza"_qs},
        {u"plain"_qs, a, u"plain - Quvel Viza"_qs},
        {u"<size>"_qs, a, u"0 - Quvel Viza"_qs},  // unreadable file: -1 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTitle(c.format, c.values), c.expected);
}

TEST(TitleFormat, ReplacementsWorkOnThePreviousResult) {
    TitleValues v;
    v.Folder = u"/x/"_qs;
    v.FileName = u"<idx>.jpg"_qs;  // a name holding a later placeholder is replaced too
    v.Index = 4;
    // "<name>" first yields "<idx>.jpg", and the later <idx> pass turns that into 5, which is
    // Index 4 plus one.
    EXPECT_EQ(FormatTitle(u"<name>"_qs, v), u"5.jpg - Quvel Viza"_qs);
}

// Real files of 1023, 1024 and 4096 bytes give 0, 1 and 4 KB, so sizes round down. A missing file
// reports -1.
TEST(TitleFormat, SizeInWholeKilobytes) {
    QTemporaryDir dir;
    for (const auto& [bytes, kb] : {std::pair{1023, 0}, std::pair{1024, 1}, std::pair{4096, 4}}) {
        const QString path = dir.filePath(QString::number(bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        f.close();
        TitleValues v;
        v.FileBytes = FileSizeForTitle(path);
        EXPECT_EQ(FormatTitle(u"<size>"_qs, v), QString::number(kb) + u" - Quvel Viza"_qs);
    }
    EXPECT_EQ(FileSizeForTitle(dir.filePath(u"missing"_qs)), -1);
}

// A trailing delimiter is ignored, and the root folder has no name, so the result is an empty
// string.
TEST(TitleFormat, CurrentDirName) {
    EXPECT_EQ(CurrentDirName(u"/pics/holiday/"_qs), u"holiday"_qs);
    EXPECT_EQ(CurrentDirName(u"/pics"_qs), u"pics"_qs);
    EXPECT_EQ(CurrentDirName(u"/"_qs), QString());
}

}  // namespace
}  // namespace quvel::view
