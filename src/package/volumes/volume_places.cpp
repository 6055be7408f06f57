/*
 * Plans where each decoded volume starts in the install buffer, as a running sum of each volume's
 * largest possible payload.
 */
#include "package/volumes/volume_places.h"

#include "package/volumes/volume_blocks.h"

namespace tlx::package {

uint64_t MostPayload(uint64_t unpacked_size) {
  const uint64_t whole = unpacked_size / kVolumeBlockSize;
  const uint64_t last = unpacked_size % kVolumeBlockSize;
  // Example: 40000 bytes is 2 whole blocks plus 7232, giving 2*16382 + 7230 = 39994.
  return whole * kMaxBlockPayload + (last > 2 ? last - 2 : 0);
}

VolumePlaces PlanVolumePlaces(uint64_t start, std::span<const uint64_t> unpacked_sizes) {
  VolumePlaces places;
  places.start.reserve(unpacked_sizes.size());
  places.end = start;
  for (const uint64_t size : unpacked_sizes) {
    places.start.push_back(places.end);
    places.end += MostPayload(size);
  }
  return places;
}

}  // namespace tlx::package
