/*
 * Streaming SHA-256: Update gathers input into 64-byte blocks and hands whole blocks to
 * Sha256Blocks, and Finish appends the padding and the bit length, reads the digest out big-endian
 * and frees the state. The state sits behind a unique_ptr, so a finished or moved-from object has
 * none, and Update then does nothing while Finish gives nullopt.
 */
#include "platform/sha256.h"

#include <algorithm>
#include <cstring>

#include "platform/sha256_blocks.h"

namespace tlx::platform {

struct Sha256::State {
  uint32_t hash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block[64] = {};
  size_t held = 0;      // bytes of `block` filled
  uint64_t length = 0;  // bytes added in all
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::Update(std::span<const uint8_t> bytes) {
  if (state_ == nullptr || bytes.empty()) return;
  State& s = *state_;
  s.length += bytes.size();
  // A partly filled block is topped up first; e.g. held 60 plus 10 new bytes takes 4, compresses
  // the full block, and leaves 6 bytes for the code below to keep.
  if (s.held != 0) {
    const size_t take = std::min(bytes.size(), sizeof s.block - s.held);
    std::memcpy(s.block + s.held, bytes.data(), take);
    s.held += take;
    bytes = bytes.subspan(take);
    if (s.held < sizeof s.block) return;
    Sha256Blocks(s.hash, s.block, 1);
    s.held = 0;
  }
  // Whole blocks straight from the caller's bytes, without a copy.
  const size_t whole = bytes.size() / 64;
  if (whole != 0) Sha256Blocks(s.hash, bytes.data(), whole);
  bytes = bytes.subspan(whole * 64);
  std::memcpy(s.block, bytes.data(), bytes.size());
  s.held = bytes.size();
}

std::optional<Sha256Digest> Sha256::Finish() {
  if (state_ == nullptr) return std::nullopt;
  State& s = *state_;
  // Taken before the padding goes through Update, which adds the padding to length.
  const uint64_t bits = s.length * 8;
  // 0x80, zeros up to 56 bytes into a block, then the length in bits, big-endian.
  uint8_t tail[128] = {0x80};
  // E.g. held 50 gives pad 6, so 14 tail bytes close one block; held 60 gives pad 60, so 68 tail
  // bytes fill this block and a second one.
  const size_t pad = s.held < 56 ? 56 - s.held : 120 - s.held;
  for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update({tail, pad + 8});
  Sha256Digest digest{};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(s.hash[i] >> (24 - 8 * j));
  }
  // Dropping the state makes a second Finish return nullopt.
  state_.reset();
  return digest;
}

std::optional<Sha256Digest> Sha256Of(std::span<const uint8_t> bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.Finish();
}

std::string DigestHex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

}  // namespace tlx::platform
