// The program's SHA-256 against an independent one (the distribution's libcrypto) over every length
// around the padding's edges and over a long input fed in pieces.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/sha256.h"

namespace tlx::platform {
namespace {

Sha256Digest Oracle(std::span<const uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  return digest;
}

TEST(Sha256Oracle, EveryShortLengthAndALongInputInPieces) {
  std::mt19937 random(11);
  std::vector<uint8_t> data(3 << 20);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  for (size_t length = 0; length <= 200; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(*Sha256Of({data.data(), length}), Oracle({data.data(), length}));
  }
  Sha256 pieces;
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 7 % 100003 + 1) {
    pieces.Update(std::span<const uint8_t>(data).subspan(at, std::min(step, data.size() - at)));
  }
  EXPECT_EQ(*pieces.Finish(), Oracle(data));
}

}  // namespace
}  // namespace tlx::platform
