// Small sources of an install buffer read ahead, side by side, while the buffer is written: a
// payload of many small files costs a few system calls per file, and several cores make them in a
// fraction of the time one does. A source of at most kPrefetchedSize bytes is read whole on a reader
// thread, in the order the buffer stores the sources, and waits in memory only until it is stored;
// at most kPrefetchBudget bytes and kPrefetchAhead files wait at once, and a reader takes a run of
// up to kPrefetchRun files at a time. A larger source is not read ahead: its place reads it piece by
// piece.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tlx::package {

struct StoredFile;

inline constexpr uint64_t kPrefetchedSize = 64 * 1024;
inline constexpr uint64_t kPrefetchBudget = 8 * 1024 * 1024;
inline constexpr size_t kPrefetchAhead = 4096;
inline constexpr size_t kPrefetchRun = 32;  // files a reader takes at a time

// Raises ZError 0 saying that `source` is no longer the size the payload gave it.
[[noreturn]] void RaiseSourceChanged(const std::string& source);

// The bytes of the source of `file`, which must still be `file.size` bytes long. Raises the file
// layer's ZError, and ZError 0 naming the source when its size is another.
std::string ReadStoredSource(const StoredFile& file);

class SourcePrefetch {
 public:
  // Starts `readers` threads (none when there is nothing to read ahead) on the sources of `order`,
  // the files in the order the buffer stores them.
  SourcePrefetch(std::vector<const StoredFile*> order, unsigned readers);
  // Stops the readers; what they read and nobody took is dropped.
  ~SourcePrefetch();
  SourcePrefetch(const SourcePrefetch&) = delete;
  SourcePrefetch& operator=(const SourcePrefetch&) = delete;

  // The bytes of order[k], waited for; k goes up by one from 0 with every call, whether or not the
  // file was read ahead. nullopt when it is not (bytes in memory, or a large source). Raises what
  // ReadStoredSource raised for it.
  std::optional<std::string> Take(size_t k);

 private:
  struct Slot {
    std::string bytes;
    std::exception_ptr error;
    bool ready = false;
  };
  bool ReadAhead(size_t k) const;
  void Reader();

  std::vector<const StoredFile*> order_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;        // the first file no reader has taken
  size_t taken_ = 0;       // files handed out by Take
  uint64_t waiting_ = 0;   // bytes read ahead or being read, not yet taken
  bool stop_ = false;
  std::vector<std::thread> readers_;
};

}  // namespace tlx::package
