// A group's volumes decoded into its install buffer on several threads, and handed back to the
// caller strictly in volume order on the calling thread: whatever the caller does with each volume
// (the bars, the error list, the log) happens exactly as when one thread does everything in turn.
// Each volume is an independent stream, so on several cores the installation does not wait for one
// decoder.
//
// The plan, then the work:
//   1. Plan: every volume's header is read and its place in the buffer planned as a running sum of
//      the most payload each volume can carry (volume_places.h).
//   2. Decode: workers take the volumes in order; each reads its volume once from one open handle,
//      checksums exactly the bytes it decodes (checked_volume.h) and writes the blocks' payloads
//      straight into the buffer at the planned place, through a handle of its own.
//   3. Hand over: at each volume's turn the caller gets its verdict and keeps its bytes only when it
//      is good: a volume whose place was planned after its true place (blocks shorter than full, as
//      another builder may make them) has its bytes moved down to the true place.
//
// Why writers never meet: the caller's bytes end at a volume's true place, which is at or before its
// planned place; a worker writes only from its volume's planned place up to the next volume's; and a
// move lands between the true place and the end of that volume's own planned range. What a volume
// writes before its verdict is never kept unless the verdict is good: a damaged one's bytes are
// written over by the next volume or cut off at the end.
//
// Memory is one decoder (its dictionary, at most the volume's size and kMaxDecodeDictionary) and
// two 1 MiB pieces per thread: nothing decoded waits in memory. The disk holds what the workers have
// written ahead of the caller; a worker starts a volume only when the drive has room for it and for
// every volume between the caller and it, else it waits until that volume's turn.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/volumes/volume_set.h"

namespace tlx::store {
class SFile;
}

namespace tlx::package {

inline constexpr unsigned kMaxDecodeThreads = 4;

// The decoding threads of this machine: its cores, at most kMaxDecodeThreads, at least 1. The
// environment variable TLX_DECODE_THREADS (1..kMaxDecodeThreads) overrides it.
unsigned DefaultDecodeThreads();

// The install buffer a group's volumes are decoded into.
struct GroupBuffer {
  store::SFile& file;  // the caller's, open for writing at the end of what it holds; its Name() is its path
  // How block errors and a stream that does not decode name a volume.
  std::function<std::string(const VolumeToCheck&)> label = [](const VolumeToCheck& volume) { return volume.path; };
  // Room the workers leave free on the drive for other writing meanwhile (the files of the group
  // before, extracted while this one decodes); the caller's own turn needs none.
  uint64_t keep_free = 0;
};

// The most `volumes` can add to an install buffer, from their headers as GroupDecoder plans them:
// the size a group's buffer reaches at most. Reads each volume's header.
uint64_t PlannedPayload(const std::vector<VolumeToCheck>& volumes);

// What became of one volume, handed to the caller at its turn.
struct VolumeOutcome {
  const VolumeToCheck* volume = nullptr;
  // The checksum's (and digest's) verdict over every byte of the volume; kMissing and kNoChecksum
  // before anything is read. Not set when `unreadable` is.
  VolumeState state = VolumeState::kDamaged;
  // The volume is there but could not be read (the file layer's ZError naming it): no verdict.
  std::exception_ptr unreadable;
  // A good volume whose payload is not in the buffer: ZError 0 "Файл <label> - Ошибки при
  // распаковке" for a header or stream that does not decode, the block errors of BlockSink, the
  // disk-full error naming the volume when its header promises more than the drive has, and the
  // file layer's errors naming the buffer. Null for a good volume: its payload is in the buffer.
  std::exception_ptr failed;
};

struct PipelineState;

// One group's decoding: started when constructed, handed over by TakeAll.
class GroupDecoder {
 public:
  // Plans `volumes` (which must outlive the decoder) into `buffer` and starts `threads` workers
  // (1 or 0: none; every volume is then decoded on the calling thread at its turn).
  GroupDecoder(const GroupBuffer& buffer, const std::vector<VolumeToCheck>& volumes, unsigned threads);
  // Stops the workers (a volume being decoded stops at its next piece) and waits for them.
  ~GroupDecoder();
  GroupDecoder(const GroupDecoder&) = delete;
  GroupDecoder& operator=(const GroupDecoder&) = delete;

  // Calls `on_volume` for each volume, in order, on the calling thread, once its verdict is known
  // and, for a good one, its payload is in the buffer at the buffer's position. At the end the
  // buffer is positioned and cut after the last good volume's payload. An exception from
  // `on_volume` ends the run at once (the workers stop; the buffer is left as it is). Only once.
  void TakeAll(const std::function<void(const VolumeOutcome&)>& on_volume);

  // The most the volumes can add to the buffer: their planned places' end less the start.
  uint64_t PlannedSize() const;

 private:
  std::unique_ptr<PipelineState> state_;
};

// The one entry point of the install step and the check of a medium: decodes `volumes` into
// `buffer` on `threads` threads and calls `on_volume` for each, in order (GroupDecoder::TakeAll).
void DecodeGroupInto(const GroupBuffer& buffer, const std::vector<VolumeToCheck>& volumes,
                     const std::function<void(const VolumeOutcome&)>& on_volume, unsigned threads);

}  // namespace tlx::package
