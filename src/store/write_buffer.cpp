#include "store/write_buffer.h"

#include "store/sfile.h"

namespace tlx::store {

void WriteBuffer::Write(SFile& file, std::span<const uint8_t> bytes) {
  if (pending_.size() + bytes.size() > capacity_) Flush(file);
  if (bytes.size() >= capacity_) {
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return;
  }
  if (pending_.capacity() < capacity_) pending_.reserve(capacity_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void WriteBuffer::Flush(SFile& file) {
  if (pending_.empty()) return;
  // Emptied however the write ends, so that a failed write is not written again by a later flush.
  struct Emptied {
    std::vector<uint8_t>& bytes;
    ~Emptied() { bytes.clear(); }
  } emptied{pending_};
  file.Write(pending_.data(), static_cast<uint32_t>(pending_.size()));
}

}  // namespace tlx::store
