/*
 * Checks the name and folder helpers: decoding is chosen by the extension after the last dot in
 * the last path part, path splitting, and folder listing and sorting. The tests also cover folder
 * watching and trashing. ScanFolder's list is sorted by SortImageNames, and the same order is
 * expected in several locales.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

#include "TestSupport.h"
#include "imaging/FolderScan.h"
#include "imaging/ImageUtils.h"

namespace quvel::imaging {
namespace {

struct TExtensionCase {
    const char16_t* name;
    const char* decoder;  // which test is true; "" for none
};

// Tries the tests in a fixed order and returns the first match; the cases expect at most one test
// to be true for any name.
const char* DecoderOf(const QString& name) {
    if (IsJpeg(name)) return "jpeg";
    if (IsBmp(name)) return "bmp";
    if (IsPng(name)) return "png";
    if (IsGif(name)) return "gif";
    if (IsPsd(name)) return "psd";
    if (IsTiff(name)) return "tiff";
    if (IsIco(name)) return "ico";
    return "";
}

TEST(ExtensionTest, NameAloneDecides) {
    const TExtensionCase cases[] = {
        {u"x.jpg", "jpeg"},  {u"x.jpeg", "jpeg"}, {u"X.JPG", "jpeg"},
        {u"x.JpEg", "jpeg"}, {u"x.bmp", "bmp"},   {u"x.png", "png"},
        {u"x.gif", "gif"},   {u"x.psd", "psd"},   {u"x.tif", "tiff"},
        {u"x.TIFF", "tiff"}, {u"x.ico", "ico"},   {u"x.jpe", ""},
        {u"x.jfif", ""},     {u"x.jpg.txt", ""},  {u"jpg", ""},
        {u"x", ""},          {u"x.", ""},         {u".jpg", "jpeg"},
        {u"a.b/c", ""},      {u"dir.jpg/x", ""},  {u"/p/dir.png/x.gif", "gif"},
        {u"x.jpg ", ""},     {u"x.tiff2", ""},    {u"x.tif.jpeg", "jpeg"},
        {u"x.\u0130co", ""},  // lower-cases to "i" plus a combining dot, not "ico"
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_STREQ(DecoderOf(name), c.decoder);
        EXPECT_EQ(IsSupportedImage(name), *c.decoder != '\0');
    }
}

TEST(PathTest, SplitAndDelimiter) {
    EXPECT_EQ(SplitPath("/a/b/c.jpg").folder, "/a/b/");
    EXPECT_EQ(SplitPath("/a/b/c.jpg").name, "c.jpg");
    EXPECT_EQ(SplitPath("c.jpg").folder, "");
    EXPECT_EQ(SplitPath("c.jpg").name, "c.jpg");
    EXPECT_EQ(SplitPath("/a/").name, "");
    EXPECT_EQ(WithTrailingDelimiter("/a"), "/a/");
    EXPECT_EQ(WithTrailingDelimiter("/a/"), "/a/");
    EXPECT_EQ(WithTrailingDelimiter(""), "");
}

// b.JPG, A.png, a10.gif, a9.gif, notes.txt, a hidden file and a folder named like a picture.
TEST(FolderScanTest, AdmissionAndOrder) {
    test::TTempFolder folder;
    folder.Touch({"b.JPG", "A.png", "a10.gif", "a9.gif", "notes.txt", ".c.jpg", "x.jpe",
                  "x.jpg.txt", "noext"});
    ASSERT_TRUE(QDir(folder.Path()).mkdir("pics.jpg"));
    ASSERT_TRUE(QDir(folder.Path()).mkdir(".hidden.png"));
    // A link to a picture file is admitted under its own name; the link to the folder below is
    // not.
    ASSERT_TRUE(QFile::link(folder.File("a9.gif"), folder.File("link.bmp")));
    ASSERT_TRUE(QFile::link(folder.File("pics.jpg"), folder.File("dirlink.jpg")));

    for (const char* locale : {"en_US", "ja_JP", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        QStringList names = ScanFolder(folder.Path());
        SortImageNames(names, QLocale(QString::fromLatin1(locale)));
        // Hidden names, folders, the folder link and wrong extensions are left out; the order
        // ignores case and compares digits one at a time, in every locale tried.
        EXPECT_EQ(names, QStringList({"A.png", "a10.gif", "a9.gif", "b.JPG", "link.bmp"}));
    }
}

TEST(FolderScanTest, SortIgnoresCaseButIsDeterministic) {
    // img10 before img9 (digits one by one); names equal but for case in a fixed order.
    QStringList names = {"img9.jpg", "IMG10.jpg", "a.jpg", "B.jpg", "A.jpg", "b.jpg"};
    SortImageNames(names, QLocale(QLocale::English, QLocale::UnitedStates));
    // Names that differ only by case keep a fixed order, with the upper-case one first.
    EXPECT_EQ(names, QStringList({"A.jpg", "a.jpg", "B.jpg", "b.jpg", "IMG10.jpg", "img9.jpg"}));
}

TEST(FolderScanTest, UnreadableFolderGivesEmptyList) {
    EXPECT_TRUE(ScanFolder("/nonexistent-quvel-folder/").isEmpty());
}

TEST(FolderWatchTest, SeesNameChangesOnly) {
    test::TTempFolder folder;
    folder.Touch({"a.jpg"});
    TFolderWatch watch(folder.Path());
    ASSERT_TRUE(watch.IsOpen());
    EXPECT_FALSE(watch.Poll());
    test::WriteFile(folder.File("a.jpg"), QByteArray("rewritten in place"));
    // Rewriting a file's contents is not reported; only names appearing, changing or vanishing
    // are.
    EXPECT_FALSE(watch.Poll());
    folder.Touch({"b.jpg"});
    EXPECT_TRUE(watch.Poll());
    EXPECT_FALSE(watch.Poll());  // drained: re-armed
    ASSERT_TRUE(QFile::rename(folder.File("b.jpg"), folder.File("c.jpg")));
    EXPECT_TRUE(watch.Poll());
    folder.Remove("c.jpg");
    EXPECT_TRUE(watch.Poll());
}

TEST(FileServicesTest, ExistenceAndTrash) {
    test::TTempFolder folder;
    folder.Touch({"a.jpg"});
    EXPECT_TRUE(IsExistingFile(folder.File("a.jpg")));
    EXPECT_FALSE(IsExistingFile(folder.Path()));
    EXPECT_TRUE(IsExistingFolder(folder.Path()));
    EXPECT_FALSE(IsExistingFolder(folder.File("a.jpg")));
    EXPECT_FALSE(IsExistingFile(folder.File("missing.jpg")));
    EXPECT_TRUE(TrashFile(folder.File("a.jpg")));
    EXPECT_FALSE(IsExistingFile(folder.File("a.jpg")));
    // Trashing a file that is no longer there reports failure.
    EXPECT_FALSE(TrashFile(folder.File("a.jpg")));
}

}  // namespace
}  // namespace quvel::imaging
