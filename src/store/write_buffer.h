// Small writes to a file gathered into large ones. Every write of the file layer is a system call
// (on Windows a trip through the I/O manager as well), so a file written in thousands of pieces of
// 16 or 20 KB costs more in calls than in copying; gathered, it is written in pieces of
// `capacity` bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tlx::store {

class SFile;

inline constexpr size_t kWriteBufferSize = 256 * 1024;

class WriteBuffer {
 public:
  explicit WriteBuffer(size_t capacity = kWriteBufferSize) : capacity_(capacity) {}

  // Adds `bytes` for `file`, writing out what is gathered once it would overflow; a piece as large
  // as the buffer goes straight through. Raises what SFile::Write raises. Every call of a buffer
  // until Flush or Discard is for the same file.
  void Write(SFile& file, std::span<const uint8_t> bytes);
  // Writes out what is gathered.
  void Flush(SFile& file);
  // Forgets what is gathered (the file is abandoned).
  void Discard() { pending_.clear(); }

 private:
  size_t capacity_;
  std::vector<uint8_t> pending_;
};

}  // namespace tlx::store
