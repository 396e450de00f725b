/*
 * Tests ByteReader: little- and big-endian reads advance through one buffer, and each read that
 * would pass the end throws the reader's own text without moving the position.
 */
#include <gtest/gtest.h>

#include <array>

#include "codecs/ByteReader.h"

namespace quvel::codecs {
namespace {

TEST(ByteReader, ReadsBothByteOrders) {
    const std::array<std::uint8_t, 10> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ByteReader r(data);
    EXPECT_EQ(r.U16LE(), 0x0201);
    EXPECT_EQ(r.U16BE(), 0x0304);
    EXPECT_EQ(r.U32LE(), 0x08070605u);
    EXPECT_EQ(r.U8(), 9);
    EXPECT_EQ(r.Remaining(), 1u);
}

// Only ReadSome tolerates a short tail: it returns the one byte left and leaves the reader at the
// end.
TEST(ByteReader, EveryReadPastTheEndThrowsItsTextAndLeavesThePosition) {
    const std::array<std::uint8_t, 3> data{1, 2, 3};
    ByteReader r(data, "short file");
    r.Skip(2);
    EXPECT_THROW(r.U16BE(), CodecError);
    EXPECT_EQ(r.Position(), 2u);
    EXPECT_THROW(r.U32LE(), CodecError);
    EXPECT_THROW(r.Bytes(2), CodecError);
    EXPECT_THROW(r.Seek(4), CodecError);
    // SIZE_MAX checks that the bounds test cannot wrap around when the skip is added to the
    // position.
    EXPECT_THROW(r.Skip(SIZE_MAX), CodecError);
    try {
        r.Skip(5);
        FAIL();
    } catch (const CodecError& e) {
        EXPECT_STREQ(e.what(), "short file");
    }
    std::array<std::uint8_t, 4> out{};
    EXPECT_EQ(r.ReadSome(out), 1u);
    EXPECT_EQ(out[0], 3);
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace
}  // namespace quvel::codecs
