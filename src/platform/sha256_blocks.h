// The SHA-256 compression function over whole 64-byte blocks: the processor's SHA instructions where
// it has them, plain C++ everywhere else. Both give the same state; the digest's framing (padding,
// length) is the caller's.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tlx::platform {

// Adds `blocks` blocks of 64 bytes at `data` to `state` with whichever function this processor runs
// fastest.
void Sha256Blocks(uint32_t state[8], const uint8_t* data, size_t blocks);

// The plain function, for every processor.
void Sha256BlocksPlain(uint32_t state[8], const uint8_t* data, size_t blocks);

// Whether this processor has the SHA extensions (and the SSE levels they come with).
bool HasShaInstructions();

// The function on the SHA extensions; only where HasShaInstructions().
void Sha256BlocksWithShaInstructions(uint32_t state[8], const uint8_t* data, size_t blocks);

}  // namespace tlx::platform
