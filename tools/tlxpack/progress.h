// The builder's progress and its closing summary. On a terminal one line redrawn in place: the stage,
// a bar of the bytes done (packed, while the volumes are packed), the volumes written and the time
// left. Elsewhere (a CI log, a pipe) a plain line when a stage begins and every few seconds while it
// lasts, never a carriage return. Counters may be advanced from any thread; only the thread that
// created the object draws.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tlx::tlxpack {

enum class EProgressMode : uint8_t {
  kSilent,    // counts only
  kTerminal,  // the line redrawn in place, then the summary
  kLines,     // a line at each stage and every kLineInterval, then the summary
};

// How often a log gets a line while a stage lasts.
inline constexpr std::chrono::seconds kLineInterval{5};
// How often the terminal's line is redrawn at most.
inline constexpr std::chrono::milliseconds kRedrawInterval{200};

class BuildProgress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(const std::string&)>;

  // `sink` gets the text (default: standard output), `clock` the time (default: the steady clock).
  explicit BuildProgress(EProgressMode mode, Sink sink = {}, Clock clock = {});

  // The stored files and their bytes (the buffers stage) and the volumes and their unpacked bytes
  // (the packing stage).
  void SetTotals(uint64_t files, uint64_t volumes, uint64_t bytes);
  void SetPackTotal(uint64_t bytes) { pack_total_ = bytes; }
  void FileDone(uint64_t bytes) {
    files_done_ += 1;
    bytes_done_ += bytes;
  }
  // Bytes of the install buffers read into the coder, as they go.
  void Packed(uint64_t bytes) { pack_done_ += bytes; }
  void VolumeDone(uint64_t packed) {
    volumes_done_ += 1;
    packed_bytes_ += packed;
  }
  // A new stage ("buffers", "packing", "measuring", ...): shown at once.
  void SetStage(std::string stage);

  // Shows the progress when it is time: the terminal's line at most every kRedrawInterval, a log's
  // line every kLineInterval.
  void Show();
  // Ends the line and prints the summary: files, volumes, payload and packed bytes, time.
  void Finish(const std::string& destination);

  uint64_t PackedBytes() const { return packed_bytes_; }

  // The text of the progress now, as a log line shows it (for tests and the terminal's line).
  std::string Text(bool bar) const;

 private:
  void Emit(const std::string& text) const;

  EProgressMode mode_;
  Sink sink_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point stage_start_;
  std::chrono::steady_clock::time_point last_shown_{};
  std::string stage_;
  uint64_t files_total_ = 0;
  uint64_t volumes_total_ = 0;
  uint64_t bytes_total_ = 0;
  uint64_t pack_total_ = 0;
  uint64_t stage_base_ = 0;  // bytes done when the stage began (the rate counts the stage's own)
  std::atomic<uint64_t> files_done_{0};
  std::atomic<uint64_t> volumes_done_{0};
  std::atomic<uint64_t> bytes_done_{0};
  std::atomic<uint64_t> pack_done_{0};
  std::atomic<uint64_t> packed_bytes_{0};
};

// "12.3 MB" style size text for the progress line.
std::string ByteText(uint64_t bytes);

}  // namespace tlx::tlxpack
