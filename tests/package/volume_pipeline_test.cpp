// The volume pipeline: whatever the threads, the caller sees every volume in order with the verdict
// and the error one thread gives, and the install buffer holds the same bytes: the good volumes'
// payloads in order, nothing of a damaged one, a misplaced one moved to its true place. A caller that
// stops, a buffer that cannot be written and a drive without room end cleanly.
#include "package/volumes/volume_pipeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "messages/msg_text.h"
#include "messages/zerror.h"
#include "package/volumes/volume_blocks.h"
#include "package/volumes/volume_checksum.h"
#include "packed_container.h"
#include "platform/config.h"
#include "platform/error.h"
#include "platform/fault_injection.h"
#include "sample_data.h"
#include "store/sfile.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::package {
namespace {

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const messages::ZError& e) {
    return messages::MsgText(e.Params(), e.Number());
  }
}

// What the caller saw, and what the buffer holds at the end.
struct Decoded {
  std::vector<std::string> lines;  // per volume: name, state, and the error of an unreadable or failed one
  std::string buffer;
  bool operator==(const Decoded&) const = default;
};

// Short blocks, as another builder may make them: `per_block` payload bytes in every full block.
std::vector<std::string> ShortBlockImages(const std::string& payload, size_t per_block, size_t blocks_per_volume) {
  std::vector<std::string> images;
  for (size_t at = 0; at < payload.size();) {
    std::string image;
    for (size_t block = 0; block < blocks_per_volume && at < payload.size(); ++block, at += per_block) {
      const std::string part = payload.substr(at, per_block);
      std::string bytes(kVolumeBlockSize, '\0');
      bytes[0] = static_cast<char>(part.size() & 0xFF);
      bytes[1] = static_cast<char>(part.size() >> 8);
      bytes.replace(2, part.size(), part);
      image += bytes;
    }
    images.push_back(image);
  }
  return images;
}

class VolumePipelineTest : public ::testing::Test {
 protected:
  VolumePipelineTest() : saved_(platform::CurrentConfig()) {}
  ~VolumePipelineTest() override {
    platform::DisarmFaults();
    platform::Configure(saved_);
  }

  // A volume file holding `packed`, with the table record its bytes give.
  void Add(const std::string& name, const test::Bytes& packed, bool write = true, bool has_record = true) {
    VolumeToCheck volume;
    volume.name = name;
    volume.path = drive_.Path(name);
    volume.has_record = has_record;
    VolumeChecksum(packed.size(), packed.data(), &volume.lo, &volume.hi);
    if (write) test::WriteNativeFile(drive_.NativePath(name), test::AsString(packed));
    volumes_.push_back(volume);
  }
  // Volumes holding `images` (unpacked), each packed on its own.
  void AddImages(const std::vector<std::string>& images, VolumeFilter filter = VolumeFilter::kNone) {
    for (const std::string& image : images) {
      Add("v" + std::to_string(volumes_.size()), test::PackContainer(test::AsBytes(image), filter));
    }
  }

  // Decodes every volume into a new buffer on `threads` threads, as the verifying caller does: a
  // failed volume is noted and the run goes on. `stop_at`: the caller raises at that volume.
  Decoded DecodeAll(unsigned threads, std::optional<size_t> stop_at = {}) {
    Decoded out;
    const std::string path = drive_.Path("InsBf");
    {
      store::SFile buffer(path, store::kSFileCreateReplace);
      DecodeGroupInto(
          GroupBuffer{buffer, [](const VolumeToCheck& volume) { return volume.name; }}, volumes_,
          [&](const VolumeOutcome& outcome) {
            if (stop_at && out.lines.size() == *stop_at) messages::RaiseMsg("stop", 0);
            std::string line = outcome.volume->name;
            if (outcome.unreadable) {
              line += " unreadable: " + ErrorText(outcome.unreadable);
            } else {
              line += " " + std::to_string(static_cast<int>(outcome.state));
              if (outcome.failed) line += " failed: " + ErrorText(outcome.failed);
            }
            out.lines.push_back(line);
          },
          threads);
      buffer.Close();
    }
    out.buffer = test::ReadNativeFile(drive_.NativePath("InsBf"));
    return out;
  }

  void SetFree(uint64_t bytes) {
    platform::PlatformConfig config = platform::CurrentConfig();
    for (auto& drive : config.drives) {
      if (drive.letter == 'c') drive.free_bytes = bytes;
    }
    platform::Configure(config);
  }

  test::TempDrive drive_;
  std::vector<VolumeToCheck> volumes_;
  platform::PlatformConfig saved_;
};

// Every kind of volume in one group: the buffer holds exactly the good volumes' payloads, in order,
// on one thread and on several; each bad volume gets the verdict or the error one thread gives.
TEST_F(VolumePipelineTest, EveryThreadCountGivesWhatOneThreadGives) {
  const std::string text = test::AsString(test::TextSample(700000, 1));
  const std::string noise = test::AsString(test::NoiseSample(300000, 2));
  const std::string branches = test::AsString(test::BranchSample(200000, 3));
  std::string expected;
  const auto good = [&](const std::string& payload, size_t blocks, VolumeFilter filter = VolumeFilter::kNone) {
    AddImages(VolumeImages(payload, blocks), filter);
    expected += payload;
  };
  const auto bad = [&](const std::string& payload, const std::function<void(test::Bytes&)>& spoil, bool record = true,
                       bool write = true) {
    test::Bytes packed = test::PackContainer(test::AsBytes(VolumeImages(payload, 64).front()));
    spoil(packed);
    Add("v" + std::to_string(volumes_.size()), packed, write, record);
  };
  const auto flip = [](test::Bytes& packed) { packed[packed.size() / 2] ^= 0x55; };
  good(text.substr(0, 300000), 8);                               // v0, v1, v2
  bad(text.substr(1000, 5000), [](test::Bytes&) {}, true, false);  // v3 missing
  // v4 damaged after its checksum was taken
  Add("v4", test::PackContainer(test::AsBytes(VolumeImages(text.substr(0, 9000), 1).front())));
  {
    test::Bytes packed = test::PackContainer(test::AsBytes(VolumeImages(text.substr(0, 9000), 1).front()));
    flip(packed);
    test::WriteNativeFile(drive_.NativePath("v4"), test::AsString(packed));
  }
  good(noise, 64);                                              // v5: slow to decode
  bad(text.substr(0, 4000), [](test::Bytes&) {}, false);        // v6 no record in the table
  good(branches, 64, VolumeFilter::kX86);                       // v7
  bad(text.substr(0, 40000), flip);                             // v8 its checksum holds, its stream does not
  bad(text.substr(0, 4000), [](test::Bytes& p) { p[0] = 0x7F; });  // v9 its header names no stream
  for (const std::string& image : ShortBlockImages(text.substr(300000), 16000, 16)) {  // v10.. misplaced
    Add("v" + std::to_string(volumes_.size()), test::PackContainer(test::AsBytes(image)));
  }
  expected += text.substr(300000);
  std::vector<std::string> block_errors = VolumeImages(text.substr(0, 100000), 3);
  block_errors[1][kVolumeBlockSize] = static_cast<char>(0xFF);  // its second block longer than a block
  block_errors[1][kVolumeBlockSize + 1] = static_cast<char>(0xFF);
  block_errors[2].resize(block_errors[2].size() - 100);  // its last block shorter than its length
  const size_t first_of_errors = volumes_.size();
  AddImages(block_errors);
  expected += text.substr(0, 3 * kMaxBlockPayload);  // the first of them is whole
  good(text.substr(0, 20000), 64);

  const Decoded one = DecodeAll(1);
  EXPECT_TRUE(one.buffer == expected) << one.buffer.size() << " " << expected.size();
  std::string all;
  for (const std::string& line : one.lines) all += line + "\n";
  const auto state = [&](size_t i) { return one.lines[i].substr(one.lines[i].find(' ') + 1); };
  ASSERT_EQ(one.lines.size(), volumes_.size()) << all;
  EXPECT_EQ(state(3), "1") << all;  // missing
  EXPECT_EQ(state(4), "3") << all;  // damaged
  EXPECT_EQ(state(6), "2") << all;  // no checksum
  EXPECT_EQ(state(8), "0 failed: Файл v8 - Ошибки при распаковке") << all;
  EXPECT_EQ(state(9), "0 failed: Файл v9 - Ошибки при распаковке") << all;
  EXPECT_EQ(state(first_of_errors + 1), "0 failed: Файл v" + std::to_string(first_of_errors + 1) +
                                            " - блок 1 короче своей длины 65535")
      << all;
  EXPECT_NE(state(first_of_errors + 2).find(" - блок 0 короче своей длины"), std::string::npos) << all;
  for (unsigned threads : {2u, 4u}) EXPECT_EQ(DecodeAll(threads), one) << threads << " threads";
}

TEST_F(VolumePipelineTest, ACallerThatStopsEndsTheRunAtOnce) {
  AddImages(VolumeImages(test::AsString(test::TextSample(600000, 4)), 6));
  ASSERT_GE(volumes_.size(), 6u);
  for (unsigned threads : {1u, 3u}) EXPECT_THROW(DecodeAll(threads, 2), messages::ZError) << threads << " threads";
}

#ifndef _WIN32
// One write into the buffer fails (the POSIX layer's fault seam): that volume fails naming the
// buffer; the others are whole and in order around it.
TEST_F(VolumePipelineTest, ABufferWriteThatFailsFailsItsVolumeOnly) {
  const std::string text = test::AsString(test::TextSample(600000, 4));
  AddImages(VolumeImages(text, 6));
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    platform::ScopedFaults faults({platform::FaultBit(platform::FaultOp::kWrite), 5, platform::err::kDiskFull, false});
    const Decoded decoded = DecodeAll(threads);
    ASSERT_EQ(platform::FaultsInjected(), 1u);
    std::string expected;
    size_t failed = 0;
    for (size_t i = 0; i < decoded.lines.size(); ++i) {
      if (decoded.lines[i].find("failed") != std::string::npos) {
        ++failed;
        EXPECT_NE(decoded.lines[i].find(drive_.Path("InsBf")), std::string::npos) << decoded.lines[i];
      } else {
        EXPECT_EQ(decoded.lines[i], "v" + std::to_string(i) + " 0");
        expected += text.substr(i * 6 * kMaxBlockPayload, 6 * kMaxBlockPayload);
      }
    }
    EXPECT_EQ(failed, 1u);
    EXPECT_TRUE(decoded.buffer == expected);
  }
}

// A volume that cannot be read on a decoding thread, once (a bad sector) or for good (a medium gone):
// the caller gets it at that volume's turn as the error naming the volume, with no verdict and none
// of its bytes; the volumes read well are whole and in order around it.
TEST_F(VolumePipelineTest, AReadFailureOnADecodingThreadReachesTheCallerNamingTheVolume) {
  const std::string text = test::AsString(test::TextSample(600000, 5));
  AddImages(VolumeImages(text, 6));
  for (unsigned threads : {1u, 3u}) {
    for (bool lasting : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + (lasting ? "lasting" : "once"));
      // The plan reads each volume's header first, on the calling thread: the read after those and
      // the next one is a decoding thread's (on one thread: the first volume's stream).
      platform::ScopedFaults faults(
          {platform::FaultBit(platform::FaultOp::kRead), volumes_.size() + 2, platform::err::kNotReady, lasting});
      const Decoded decoded = DecodeAll(threads);
      ASSERT_GE(platform::FaultsInjected(), 1u);
      ASSERT_EQ(decoded.lines.size(), volumes_.size());
      std::string expected;
      size_t unreadable = 0;
      for (size_t i = 0; i < decoded.lines.size(); ++i) {
        const std::string& line = decoded.lines[i];
        if (line.find("unreadable") != std::string::npos) {
          ++unreadable;
          EXPECT_NE(line.find(drive_.Path("v" + std::to_string(i))), std::string::npos) << line;
          EXPECT_NE(line.find(platform::SystemMessage(platform::err::kNotReady)), std::string::npos) << line;
        } else {
          EXPECT_EQ(line, "v" + std::to_string(i) + " 0");
          expected += text.substr(i * 6 * kMaxBlockPayload, 6 * kMaxBlockPayload);
        }
      }
      if (lasting) {
        EXPECT_GE(unreadable, 1u);
      } else {
        EXPECT_EQ(unreadable, 1u);
      }
      EXPECT_TRUE(decoded.buffer == expected);
    }
  }
}

// A drive without room for the volumes up to one keeps the workers from writing it ahead: at its
// turn the caller's own check of the room decides, as on one thread.
TEST_F(VolumePipelineTest, ADriveWithoutRoomWaitsForTheCallersTurn) {
  const std::string text = test::AsString(test::TextSample(1200000, 3));
  AddImages(VolumeImages(text, 16));
  SetFree(text.size() * 3 / 4);
  const Decoded tight = DecodeAll(2);
  EXPECT_EQ(tight, DecodeAll(1));
  EXPECT_TRUE(tight.buffer == text);  // the promises fit one by one: only the room for all at once is missing
  SetFree(100000);
  const Decoded full = DecodeAll(2);
  EXPECT_EQ(full, DecodeAll(1));
  ASSERT_FALSE(full.lines.empty());
  EXPECT_NE(full.lines[0].find(drive_.Path("v0")), std::string::npos) << full.lines[0];
  EXPECT_NE(full.lines[0].find(platform::SystemMessage(platform::err::kDiskFull)), std::string::npos) << full.lines[0];
}
#endif

}  // namespace
}  // namespace tlx::package
