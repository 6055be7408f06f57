/*
 * Checks a volume while it is being decoded. The reader opens the file once and feeds every byte
 * it hands to the decoder into the additive checksum and, when a digest is listed, into the
 * SHA-256. Finish drains the rest of the file and compares both against the record. A read error
 * is kept, repeated on every later Read, and raised by Finish.
 */
#include "package/volumes/checked_volume.h"

#include <algorithm>

#include "messages/zerror.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "store/sfile.h"

namespace tlx::package {
namespace {

// Bytes read at once: volumes are checked and decoded in pieces, never held whole.
constexpr uint32_t kReadPiece = 1u << 20;

}  // namespace

VolumeState VolumeStateBeforeReading(const VolumeToCheck& volume) {
  if (!platform::FileExists(volume.path)) return VolumeState::kMissing;
  if (!volume.has_record) return VolumeState::kNoChecksum;
  return VolumeState::kGood;
}

CheckedVolumeReader::CheckedVolumeReader(const VolumeToCheck& volume) : volume_(volume) {
  if (volume.digest && !digest_.valid()) {
    messages::RaiseMsg("SHA-256 недоступен в этой системе", messages::kMsgFinalText);
  }
  file_ = platform::File::Open(volume.path, {platform::Access::Read, platform::kShareRead,
                                             platform::Disposition::OpenExisting, true});
  if (!file_.valid()) {
    const uint32_t error = platform::LastError();
    // Not-found errors become the file-missing message; any other open failure is raised as a
    // system error naming the path.
    if (error == platform::err::kFileNotFound || error == platform::err::kPathNotFound) {
      messages::RaiseMsg(volume.path, store::kMsgFileMissing);
    }
    messages::RaiseSysError(volume.path);
  }
}

bool CheckedVolumeReader::Read(uint8_t* data, size_t size, size_t* done) {
  *done = 0;
  if (read_error_ != 0) {
    platform::SetLastError(read_error_);
    return false;
  }
  uint32_t got = 0;
  // One read never exceeds kReadPiece, which also keeps the cast to 32 bits exact. A failure
  // reported with LastError 0 is stored as invalid-handle, so read_error_ stays non-zero.
  if (!file_.Read(data, static_cast<uint32_t>(std::min<size_t>(size, kReadPiece)), &got)) {
    read_error_ = platform::LastError();
    if (read_error_ == 0) read_error_ = platform::err::kInvalidHandle;
    return false;
  }
  checksum_.Update(data, got);
  if (volume_.digest) digest_.Update({data, got});
  *done = got;
  return true;
}

VolumeState CheckedVolumeReader::Finish() {
  // What follows the stream is a few bytes in a good volume: a small block, not a piece of the heap.
  uint8_t rest[16 * 1024];
  size_t done = 0;
  do {
    if (!Read(rest, sizeof rest, &done)) {
      platform::SetLastError(read_error_);
      messages::RaiseSysError(volume_.path);
    }
  } while (done != 0);
  uint32_t lo = 0;
  uint32_t hi = 0;
  checksum_.AddTo(&lo, &hi);
  // The verdict is good only when both checksum halves match and, if a digest is listed, the
  // finished SHA-256 equals it; a digest that cannot be finished counts as a mismatch.
  const bool digest_holds = !volume_.digest || digest_.Finish() == *volume_.digest;
  return lo == volume_.lo && hi == volume_.hi && digest_holds ? VolumeState::kGood : VolumeState::kDamaged;
}

}  // namespace tlx::package
