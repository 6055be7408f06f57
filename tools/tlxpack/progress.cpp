/*
 * Turns counters that builder threads advance into progress text for a sink: redrawn in place on a
 * terminal, or written as separate log lines, limited by the time the last line was shown.
 * SetStage chooses which counter and total the line measures and restarts the stage's clock and
 * rate base. Show decides whether it is time to draw, Text builds the line, and Finish prints the
 * closing summary.
 */
#include "tools/tlxpack/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/console.h"

namespace tlx::tlxpack {

namespace {

constexpr int kBarWidth = 24;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string DurationText(double seconds) {
  // Rounds to whole seconds: 125.4 gives 2:05, 3725 gives 1:02:05.
  const long long s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string ByteText(uint64_t bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at GB, so 2 TB prints as 2048.0 GB; 1536 gives 1.5 KB, and 1023 gives 1023 B.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

// clock_ is declared before start_ and stage_start_, so the default clock already exists when they
// are read from it.
BuildProgress::BuildProgress(EProgressMode mode, Sink sink, Clock clock)
    : mode_(mode),
      sink_(sink ? std::move(sink) : [](const std::string& text) { platform::WriteStd(platform::StdStream::Out, text); }),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }),
      start_(clock_()),
      stage_start_(start_) {}

void BuildProgress::SetTotals(uint64_t files, uint64_t volumes, uint64_t bytes) {
  files_total_ = files;
  volumes_total_ = volumes;
  bytes_total_ = bytes;
}

void BuildProgress::Emit(const std::string& text) const { sink_(text); }

std::string BuildProgress::Text(bool bar) const {
  // What the stage counts: the packing its bytes read into the coder, the buffers the payload's.
  const bool packing = stage_ == "packing";
  const bool counting = packing || stage_ == "buffers";
  std::string text = stage_;
  if (!counting) return text;
  const uint64_t total = packing ? pack_total_ : bytes_total_;
  // done is clamped to total so the bar never overflows, and an empty total counts as complete.
  const uint64_t done = std::min<uint64_t>(packing ? pack_done_.load() : bytes_done_.load(), total);
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  if (bar) {
    // At half done, 12 of the 24 cells are filled.
    const int filled = static_cast<int>(fraction * kBarWidth);
    text += " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
  }
  text += std::string(" ") + percent;
  if (packing) {
    text += "  volumes " + std::to_string(volumes_done_.load()) + "/" + std::to_string(volumes_total_);
  } else {
    text += "  files " + std::to_string(files_done_.load()) + "/" + std::to_string(files_total_);
  }
  text += "  " + ByteText(done) + " of " + ByteText(total);
  // The time left at the stage's own rate so far.
  const double elapsed = Seconds(clock_() - stage_start_);
  const uint64_t stage_done = done > stage_base_ ? done - stage_base_ : 0;
  // The rate counts only the bytes since the stage began and waits one second for a steady figure:
  // 30 MB in 10 s is 3.0 MB/s, and 60 MB still to go shows 0:20 left.
  if (elapsed >= 1 && stage_done > 0 && done < total) {
    const double rate = static_cast<double>(stage_done) / elapsed;
    text += "  " + ByteText(static_cast<uint64_t>(rate)) + "/s  " + DurationText(static_cast<double>(total - done) / rate) + " left";
  }
  return text;
}

void BuildProgress::SetStage(std::string stage) {
  stage_ = std::move(stage);
  stage_start_ = clock_();
  stage_base_ = stage_ == "packing" ? pack_done_.load() : bytes_done_.load();
  // Clearing last_shown_ makes Show treat its next call as the first, so the new stage is drawn
  // regardless of the interval.
  last_shown_ = {};
  Show();
}

void BuildProgress::Show() {
  if (mode_ == EProgressMode::kSilent) return;
  const auto now = clock_();
  const bool first = last_shown_ == std::chrono::steady_clock::time_point{};
  if (mode_ == EProgressMode::kTerminal) {
    if (!first && now - last_shown_ < kRedrawInterval) return;
    last_shown_ = now;
    // The carriage return rewrites the line from its start, and the escape erases whatever a
    // longer previous line left behind.
    Emit("\r" + Text(true) + "\x1b[K");
    return;
  }
  if (!first && now - last_shown_ < kLineInterval) return;
  last_shown_ = now;
  Emit("tlxpack: " + Text(false) + "\n");
}

void BuildProgress::Finish(const std::string& destination) {
  if (mode_ == EProgressMode::kSilent) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", Seconds(clock_() - start_));
  // On a terminal the progress line is erased first, so the summary takes its place.
  Emit(std::string(mode_ == EProgressMode::kTerminal ? "\r\x1b[K" : "tlxpack: ") + destination + ": " +
       std::to_string(files_done_.load()) + " files, " + std::to_string(volumes_done_.load()) + " volumes, " +
       ByteText(bytes_done_) + " packed into " + ByteText(packed_bytes_) + " in " + seconds + "\n");
}

}  // namespace tlx::tlxpack
