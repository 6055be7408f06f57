// Where each volume of a group lands in the group's install buffer, planned before any volume is
// decoded. A volume adds the payloads of its blocks; only its decoding tells how long they are, but
// its header tells the most they can be: every 16384-byte block carries at most 16382 payload bytes.
// Planned from the headers as a running sum of those most-payloads, every volume's place is at or
// after its true place, and no volume can reach the planned place of the next one. That is the rule
// that lets several threads write decoded volumes into one buffer at once (see volume_pipeline.h).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace tlx::package {

// The most payload bytes an unpacked volume of `unpacked_size` bytes can carry: 16382 for every
// whole block and the last block's length less its 2-byte length field (nothing for a last block of
// one byte, which is cut inside its length field). Volumes made by tlxpack carry exactly this.
uint64_t MostPayload(uint64_t unpacked_size);

// The planned places of a group's volumes in the buffer, and the end of the last one.
struct VolumePlaces {
  std::vector<uint64_t> start;  // one per volume, in volume order
  uint64_t end = 0;             // the buffer's size when every volume carries its most
};

// Plans the volumes whose headers promise `unpacked_sizes` (0 for a volume that adds nothing: not
// there, unreadable, or a header the decoder refuses) into a buffer whose payload so far ends at
// `start`: each volume starts where the one before it ends when it carries its MostPayload.
VolumePlaces PlanVolumePlaces(uint64_t start, std::span<const uint64_t> unpacked_sizes);

}  // namespace tlx::package
