/*
 * Applies the SHA-256 compression to whole 64-byte blocks, updating eight 32-bit state words in
 * place. Sha256Blocks picks, once, the version on the processor's SHA instructions when
 * HasShaInstructions finds them, else the portable loop. Builds for other processors get a
 * HasShaInstructions that answers false and an instruction version that only calls the portable
 * loop.
 */
#include "platform/sha256_blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TLX_SHA_X86 1
#endif

namespace tlx::platform {
namespace {

// Aligned to 16 bytes because the instruction version reads four entries at a time with the
// aligned load _mm_load_si128.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Callers pass n from 2 to 25, so neither shift reaches 32.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// E.g. bytes 01 02 03 04 give 0x01020304.
uint32_t LoadBigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

using BlocksFn = void (*)(uint32_t*, const uint8_t*, size_t);

BlocksFn Fastest() { return HasShaInstructions() ? Sha256BlocksWithShaInstructions : Sha256BlocksPlain; }

}  // namespace

void Sha256BlocksPlain(uint32_t state[8], const uint8_t* data, size_t blocks) {
  for (; blocks != 0; --blocks, data += 64) {
    uint32_t w[64];
    // The first 16 schedule words come straight from the block; the other 48 are derived from
    // earlier ones below.
    for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(data + 4 * t);
    for (int t = 16; t < 64; ++t) {
      const uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Each block's result is added to the state it started from rather than stored over it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef TLX_SHA_X86

bool HasShaInstructions() {
  // The static local runs the cpuid checks once; __get_cpuid returns 0 when the leaf is missing,
  // which counts as no support. SSSE3 and SSE4.1 are required too because the instruction version
  // also uses their shuffle, align and blend instructions.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool sse = (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return sse && (b & bit_SHA) != 0;
  }();
  return has;
}

// Four rounds at a time on the state held as ABEF and CDGH, the message schedule four words at a
// time; the layout the instructions want is made once per call, not once per block.
__attribute__((target("sha,sse4.1,ssse3"))) void Sha256BlocksWithShaInstructions(uint32_t state[8],
                                                                                 const uint8_t* data, size_t blocks) {
  // Reverses the bytes within each 32-bit lane so loaded message words read big-endian, as
  // LoadBigEndian does.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // These four lines turn the state words a to h into the ABEF and CDGH register pair that the
  // round instruction works on.
  __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
  for (; blocks != 0; --blocks, data += 64) {
    // Kept so the block's result can be added to the state it began with.
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    // Sixteen passes of four rounds make the 64 rounds; w keeps only the latest four groups of
    // four schedule words, group r sitting in w[r % 4].
    for (int r = 0; r < 16; ++r) {
      if (r < 4) {
        w[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * r)), byte_swap);
      } else {
        // W[t] = W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]), four at a time.
        __m128i next = _mm_sha256msg1_epu32(w[r % 4], w[(r + 1) % 4]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(r + 3) % 4], w[(r + 2) % 4], 4));
        w[r % 4] = _mm_sha256msg2_epu32(next, w[(r + 3) % 4]);
      }
      __m128i message = _mm_add_epi32(w[r % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * r])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      // Each round instruction uses only the low two words of message, so this brings the upper
      // two down for the second pair of rounds.
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the layout made at the top, writing the words back in a to h order.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

#else

bool HasShaInstructions() { return false; }

void Sha256BlocksWithShaInstructions(uint32_t state[8], const uint8_t* data, size_t blocks) {
  Sha256BlocksPlain(state, data, blocks);
}

#endif

void Sha256Blocks(uint32_t state[8], const uint8_t* data, size_t blocks) {
  // The choice is made on the first call and kept in a static for every later one.
  static const BlocksFn blocks_fn = Fastest();
  blocks_fn(state, data, blocks);
}

}  // namespace tlx::platform
