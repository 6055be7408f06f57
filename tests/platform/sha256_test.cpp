// SHA-256 against the published test vectors, whole and fed in uneven pieces, and the SHA
// instructions' compression against the plain one.
#include "platform/sha256.h"

#include "platform/sha256_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>
#include <string>

namespace tlx::platform {
namespace {

// Views the string's characters as bytes without copying, so the span is valid only while the
// string lives; a temporary argument such as Bytes("ab") lasts until the end of the full
// expression, which covers the Update or Sha256Of call it is passed to.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The expected digest is lowercase hex, the form DigestHex produces and is compared against.
struct Vector {
  std::string input;
  const char* digest;
};

const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, PublishedVectorsWholeAndInPieces) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.input.substr(0, 16));
    const std::optional<Sha256Digest> whole = Sha256Of(Bytes(v.input));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(DigestHex(*whole), v.digest);

    Sha256 pieces;
    ASSERT_TRUE(pieces.valid());
    size_t at = 0;
    // Piece sizes grow as 1, 4, 13, 40, 121 and are cut to what remains, so for "abc" the pieces
    // are "a" then "bc".
    for (size_t step = 1; at < v.input.size(); step = step * 3 + 1) {
      const size_t take = std::min(step, v.input.size() - at);
      pieces.Update(Bytes(v.input).subspan(at, take));
      at += take;
    }
    const std::optional<Sha256Digest> streamed = pieces.Finish();
    ASSERT_TRUE(streamed.has_value());
    EXPECT_EQ(*streamed, *whole);
    // Finish consumes the digest: afterwards valid() is false and a second Finish gives no value.
    EXPECT_FALSE(pieces.valid());
    EXPECT_FALSE(pieces.Finish().has_value());
  }
}

TEST(Sha256, DigestsAreIndependentAndMovable) {
  Sha256 first;
  Sha256 second;
  first.Update(Bytes("ab"));
  second.Update(Bytes("xyz"));
  // The moved-to object carries on from "ab", so adding "c" must give the digest of "abc".
  Sha256 moved = std::move(first);
  moved.Update(Bytes("c"));
  EXPECT_EQ(DigestHex(*moved.Finish()), kVectors[1].digest);
  EXPECT_NE(*second.Finish(), *Sha256Of(Bytes("abc")));
}

// Both compressions start from the same eight-word state and read the same random blocks, so any
// difference comes from the compression alone; one, two and thirty-seven 64-byte blocks are tried.
TEST(Sha256, ShaInstructionsGiveThePlainFunctionsState) {
  if (!HasShaInstructions()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 random(7);
  std::vector<uint8_t> data(64 * 37);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  for (const size_t blocks : {size_t{1}, size_t{2}, size_t{37}}) {
    SCOPED_TRACE(blocks);
    uint32_t plain[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint32_t fast[8];
    std::copy(plain, plain + 8, fast);
    Sha256BlocksPlain(plain, data.data(), blocks);
    Sha256BlocksWithShaInstructions(fast, data.data(), blocks);
    EXPECT_TRUE(std::equal(plain, plain + 8, fast));
  }
}

}  // namespace
}  // namespace tlx::platform
