#include <gtest/gtest.h>

#include "Printers.h"
#include "input/TextUtils.h"

namespace quvel::input {

namespace {

struct SplitCase {
    const char* name;
    QString text;
    QString separator;
    QList<TTextPiece> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, GivesTrimmedPiecesWithTheirStartPositions) {
    const SplitCase& c = GetParam();
    // Whatever the list held before is gone.
    QList<TTextPiece> list{{QStringLiteral("stale"), 9}};
    SplitText(c.text, list, c.separator);
    EXPECT_EQ(list, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SplitTextTest, testing::Values(
    SplitCase{"Empty", "", ";", {}},
    SplitCase{"AllBlank", " \t\r\n ", ";", {}},
    SplitCase{"OnlySeparators", ";;;", ";", {}},
    SplitCase{"TwoPieces", "a;b", ";", {{"a", 1}, {"b", 3}}},
    SplitCase{"TrailingSeparatorAddsNothing", "a;b;", ";", {{"a", 1}, {"b", 3}}},
    // Positions count in the untrimmed text, from where the piece starts.
    SplitCase{"BlanksAroundEverything", "  a ; b ;", ";", {{"a", 3}, {"b", 6}}},
    SplitCase{"ControlCharactersAreBlanks", "\ta\t;\x1f" "b\n", ";", {{"a", 2}, {"b", 5}}},
    SplitCase{"EmptyPieceSkipped", "a;;b", ";", {{"a", 1}, {"b", 4}}},
    SplitCase{"LeadingEmptyPieceSkipped", ";a", ";", {{"a", 2}}},
    SplitCase{"BlankPieceKeptAsEmpty", "a; ;b", ";", {{"a", 1}, {"", 3}, {"b", 5}}},
    SplitCase{"WholeSeparatorOnly", "F,G", ", ", {{"F,G", 1}}},
    SplitCase{"CommaBlank", "F, G", ", ", {{"F", 1}, {"G", 4}}},
    SplitCase{"CommaBlankEmptyBetween", "F, , G", ", ", {{"F", 1}, {"G", 6}}},
    // Matches do not overlap: after ",," at 1 the search goes on at 3.
    SplitCase{"MultiCharacterLeftToRight", "a,,,b", ",,", {{"a", 1}, {",b", 4}}},
    // The trailing blank of "; " was trimmed away with the text, so it cannot match there.
    SplitCase{"SeparatorNeedsAllItsCharacters", "x; ", "; ", {{"x;", 1}}},
    SplitCase{"EmptySeparatorCutsNothing", "  a;b  ", "", {{"a;b", 3}}},
    SplitCase{"NonAsciiKept", " 写真/ ;フォルダ/", ";", {{"写真/", 2}, {"フォルダ/", 7}}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return param.param.name; });
// clang-format on

TEST(TrimBlanks, RemovesCodesUpTo32AtBothEndsOnly) {
    EXPECT_EQ(TrimBlanks(QStringLiteral("\x01 a b\t\x7f ")), QStringLiteral("a b\t\x7f"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("   ")), QString());
}

}  // namespace
}  // namespace quvel::input
