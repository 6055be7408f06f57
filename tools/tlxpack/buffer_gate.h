// How far each group's install buffer is written while its volumes are packed from it: the buffer
// is written front to back and what is written is final, so a packer reads up to where the writer
// has come and waits there; when the writing fails, nobody waits any longer.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "package/volumes/volume_set.h"

namespace tlx::tlxpack {

class BufferGate {
 public:
  // `group`'s buffer holds `final_bytes` final bytes from its start.
  void Advance(int group, uint64_t final_bytes) {
    {
      std::lock_guard lock(mutex_);
      written_[group] = final_bytes;
    }
    changed_.notify_all();
  }
  // The writing stopped short.
  void Fail() {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
  }
  // Waits until `group`'s buffer holds more than `position` final bytes and returns how many it
  // holds; at most `position` when the writing failed first.
  uint64_t WaitPast(int group, uint64_t position) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || written_[group] > position; });
    return written_[group];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<uint64_t, package::kVolumeGroups> written_{};
  bool failed_ = false;
};

}  // namespace tlx::tlxpack
