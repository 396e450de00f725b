/*
 * Checks how IniFile recognises byte encodings, reads sections, keys and values, and keeps foreign
 * lines on rewrite. It also checks how ParseIniInt and ParseIniBool turn stored text into numbers.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include "settings/IniFile.h"

namespace quvel::settings {
namespace {

// Puts the FF FE byte-order mark before the UTF-16LE encoding, the form Serialize is expected to
// produce.
QByteArray Utf16Le(const QString& text) {
    return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

TEST(IniFile, ReadsEveryEncodingByItsMark) {
    const QString text = u"[Option]\r\nCaptionFormat=写真 <name>\r\n"_qs;
    const QByteArray sjis = QStringEncoder("Shift_JIS").encode(text);
    const QByteArray utf16be =
        QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    // The same text goes in as UTF-16LE and UTF-16BE with their marks, as UTF-8 with and without
    // its mark, and as Shift_JIS. Every form must give the value, and the lowercase lookup shows
    // that names match without case.
    for (const QByteArray& bytes :
         {Utf16Le(text), utf16be, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text.toUtf8(),
          sjis}) {
        const IniFile ini = IniFile::Parse(bytes);
        EXPECT_EQ(ini.Value(u"option"_qs, u"captionformat"_qs), u"写真 <name>"_qs)
            << bytes.toHex().toStdString();
    }
}

TEST(IniFile, ParsingRules) {
    // Expected: a key before any section is unreachable, and names and values are trimmed. The
    // first of two duplicate keys wins, an empty value is present, a value keeps later '=' signs,
    // and a line without '=' is skipped.
    const IniFile ini =
        IniFile::Parse(Utf16Le(u"orphan=1\r\n"
                               "[ Main ]\r\n"
                               "; a comment\r\n"
                               "  Key  =  spaced value  \r\n"
                               "key=second duplicate\r\n"
                               "Empty=\r\n"
                               "Eq=a=b\r\n"
                               "no equals sign here\r\n"
                               "\r\n"
                               "[main]\r\n"
                               "Other=in the second section of the same name\r\n"_qs));
    EXPECT_EQ(ini.Value(u"MAIN"_qs, u"KEY"_qs), u"spaced value"_qs);
    EXPECT_EQ(ini.Value(u"Main"_qs, u"Empty"_qs), QString(u""_qs));
    EXPECT_TRUE(ini.Value(u"Main"_qs, u"Empty"_qs).has_value());
    EXPECT_EQ(ini.Value(u"Main"_qs, u"Eq"_qs), u"a=b"_qs);
    EXPECT_FALSE(ini.Value(u"Main"_qs, u"Missing"_qs).has_value());
    EXPECT_FALSE(ini.Value(u"Main"_qs, u"orphan"_qs).has_value());
    EXPECT_FALSE(ini.Value(u"Nowhere"_qs, u"Key"_qs).has_value());
}

TEST(IniFile, RewriteKeepsUnknownLinesAndRespellsNames) {
    IniFile ini = IniFile::Parse(
        u"; dropped\r\n[Custom]\r\nmine=kept\r\nraw line\r\n[oldassociation]\r\npsd=x\r\n"_qs
            .toUtf8());
    // SetValue respells the existing section and key in the given case, appends a new key to its
    // section and appends a new section at the end. The comment before the first section is
    // dropped. Serialize writes UTF-16LE with a blank line after each section, although the input
    // was UTF-8.
    ini.SetValue(u"OldAssociation"_qs, u"Psd"_qs, u"y"_qs);
    ini.SetValue(u"OldAssociation"_qs, u"Jpeg"_qs, u""_qs);
    ini.SetValue(u"New"_qs, u"K"_qs, u"v"_qs);
    const QByteArray expected = Utf16Le(
        u"[Custom]\r\nmine=kept\r\nraw line\r\n\r\n"
        "[OldAssociation]\r\nPsd=y\r\nJpeg=\r\n\r\n"
        "[New]\r\nK=v\r\n\r\n"_qs);
    EXPECT_EQ(ini.Serialize(), expected);
}

TEST(IniFile, LongValuesAreCut) {
    const QString value(3000, u'x');
    const IniFile ini = IniFile::Parse((u"[General]\nFolderHistory="_qs + value).toUtf8());
    // The 3000 characters are cut to 2047.
    EXPECT_EQ(ini.Value(u"General"_qs, u"FolderHistory"_qs)->size(), 2047);
}

TEST(IniFile, NumberForms) {
    struct Case {
        std::optional<QString> text;
        int expected;
    };
    const int def = -7;
    // Hex needs a digit after 0x. Trailing letters, an empty text or a missing one give the
    // default. 0xFFFFFFFF wraps to -1, while 99999999999 is out of range and gives the default.
    for (const Case& c :
         {Case{std::nullopt, def}, Case{u""_qs, def}, Case{u"15"_qs, 15}, Case{u"-3"_qs, -3},
          Case{u"0xFFFFFF"_qs, 16777215}, Case{u"0X1f"_qs, 31}, Case{u"0x"_qs, def},
          Case{u"0xZZ"_qs, def}, Case{u"word"_qs, def}, Case{u"12abc"_qs, def},
          Case{u"0xFFFFFFFF"_qs, -1}, Case{u"99999999999"_qs, def}}) {
        EXPECT_EQ(ParseIniInt(c.text, def), c.expected)
            << c.text.value_or(u"<missing>"_qs).toStdString();
    }
    // Any nonzero number is true and 0 is false. Text that is no number gives the default.
    EXPECT_TRUE(ParseIniBool(u"2"_qs, false));
    EXPECT_FALSE(ParseIniBool(u"0"_qs, true));
    EXPECT_TRUE(ParseIniBool(u"word"_qs, true));
    EXPECT_FALSE(ParseIniBool(u"word"_qs, false));
}

}  // namespace
}  // namespace quvel::settings
