// The plan of volume places: the most payload of every volume size, the running sum, and the rule the
// parallel decoding rests on: a volume's blocks never carry more than its most payload, and the
// builder's volumes carry exactly that, so their planned places are their true places.
#include "package/volumes/volume_places.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "package/volumes/volume_blocks.h"

namespace tlx::package {
namespace {

TEST(VolumePlaces, MostPayloadOfEachSize) {
  const struct {
    uint64_t size;
    uint64_t most;
  } cases[] = {
      {0, 0},
      {1, 0},  // cut inside its length field
      {2, 0},  // a length field alone
      {3, 1},
      {kVolumeBlockSize, kMaxBlockPayload},
      {kVolumeBlockSize + 1, kMaxBlockPayload},
      {kVolumeBlockSize + 2, kMaxBlockPayload},
      {kVolumeBlockSize + 3, kMaxBlockPayload + 1},
      {3 * kVolumeBlockSize + 100, 3 * kMaxBlockPayload + 98},
      {0xFFFFFFFFull, 262143ull * kMaxBlockPayload + 16381},
  };
  for (const auto& c : cases) EXPECT_EQ(MostPayload(c.size), c.most) << c.size;
}

TEST(VolumePlaces, EachVolumeStartsWhereTheOneBeforeEndsAtItsMost) {
  const uint64_t sizes[] = {2 * kVolumeBlockSize, 0, 40000, 5};
  const VolumePlaces places = PlanVolumePlaces(100, sizes);
  const uint64_t first = 100 + 2 * kMaxBlockPayload;
  EXPECT_EQ(places.start, (std::vector<uint64_t>{100, first, first, first + 40000 - 3 * 2}));
  EXPECT_EQ(places.end, first + 40000 - 3 * 2 + 3);
  const VolumePlaces none = PlanVolumePlaces(7, {});
  EXPECT_TRUE(none.start.empty());
  EXPECT_EQ(none.end, 7u);
}

// The payload a volume image carries, as the install buffer gets it.
uint64_t PayloadOf(const std::string& image) {
  uint64_t payload = 0;
  for (size_t block = 0; block < image.size(); block += kVolumeBlockSize) {
    const size_t length = std::min<size_t>(kVolumeBlockSize, image.size() - block);
    if (length < 2) break;
    const uint64_t announced = static_cast<uint8_t>(image[block]) | static_cast<uint8_t>(image[block + 1]) << 8;
    payload += std::min<uint64_t>(announced, length - 2);
  }
  return payload;
}

TEST(VolumePlaces, NoVolumeCarriesMoreThanItsMostAndTheBuildersCarryExactlyThat) {
  std::mt19937 random(7);
  for (size_t size : {0, 1, 16381, 16382, 16383, 50000, 200000}) {
    const std::string payload(size, 'x');
    for (size_t blocks : {1, 3, 16}) {
      for (const std::string& image : VolumeImages(payload, blocks)) {
        EXPECT_EQ(PayloadOf(image), MostPayload(image.size())) << size << " " << blocks;
      }
    }
  }
  // Blocks with any length field, whatever the next one says.
  for (int trial = 0; trial < 200; ++trial) {
    std::string image(random() % (4 * kVolumeBlockSize), '\0');
    for (size_t block = 0; block < image.size(); block += kVolumeBlockSize) {
      const uint16_t length = static_cast<uint16_t>(random() % (kVolumeBlockSize + 10));
      image[block] = static_cast<char>(length & 0xFF);
      if (block + 1 < image.size()) image[block + 1] = static_cast<char>(length >> 8);
    }
    EXPECT_LE(PayloadOf(image), MostPayload(image.size())) << image.size();
  }
}

}  // namespace
}  // namespace tlx::package
