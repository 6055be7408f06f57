// Writes a compound file front to back, plain (p = 0) or scrambled with parameter p, for tools such
// as the distribution builder (install buffers). The setup program reads such files with WFile.
// Chains are contiguous: every record has link -1 and the next one follows it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/sfile.h"

namespace tlx::store {

class CompoundFileBuilder {
 public:
  // Creates `name` (replacing it) for `count` logical files. Raises the errors of SFile.
  CompoundFileBuilder(std::string_view name, uint32_t count, uint32_t p);
  // A builder that writes nothing: the same calls give the size and the head (header and directory)
  // the file would have, before anything is read for it. Record bytes are not looked at.
  CompoundFileBuilder(uint32_t count, uint32_t p);
  CompoundFileBuilder(const CompoundFileBuilder&) = delete;
  CompoundFileBuilder& operator=(const CompoundFileBuilder&) = delete;

  // Starts logical file n (each at most once, any order). Ends a logical file still open.
  void BeginLogical(uint32_t n);
  // Appends a live record (type 0..127, 1..20000 bytes) to the open logical file; returns its
  // address.
  uint32_t AddRecord(uint8_t type, std::string_view data);
  // Appends a deleted record, which readers skip by its length; its data is stored unscrambled.
  uint32_t AddDeletedRecord(uint8_t type, std::string_view data);
  // Appends the end marker of the open logical file.
  void EndLogical();
  // Gives every logical file never begun an empty chain, writes the header and the directory and
  // closes the file. Without Finish the file is incomplete.
  void Finish();

  // Writes `head` now, at the start: what a planning builder's Head() gave for the same calls. The
  // file is then written front to back, and `on_written` hears how many bytes from its start are
  // final each time more are; Finish checks that the calls made that head (Raises if not). Only
  // before the first record.
  void WriteHeadFirst(const std::vector<uint8_t>& head, std::function<void(uint64_t)> on_written);

  // After Finish: the file's size and its head.
  uint64_t Size() const { return address_; }
  const std::vector<uint8_t>& Head() const { return head_; }

 private:
  uint32_t Append(uint8_t type, std::string_view data, bool deleted);
  void Flush();
  std::string Name() const { return file_ ? file_->Name() : std::string(); }

  std::optional<SFile> file_;  // none: planning
  uint32_t p_;
  uint32_t count_;
  std::vector<uint32_t> directory_;  // start, length; start 0 = not written
  int64_t open_ = -1;
  uint64_t address_ = 0;
  std::vector<uint8_t> buffer_;
  bool finished_ = false;
  bool head_first_ = false;
  std::vector<uint8_t> head_;
  std::function<void(uint64_t)> on_written_;

  static constexpr size_t kWriteSize = size_t{1} << 20;
  static constexpr size_t kFollowedWriteSize = size_t{64} << 10;
};

}  // namespace tlx::store
