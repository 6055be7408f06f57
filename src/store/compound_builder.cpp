/*
 * Builds a compound record file: a header, a directory with one entry per logical file holding its
 * start address and live byte count, then the records of each logical file in turn. Without a name
 * the builder only plans: Append moves address_ and fills the directory without encoding anything,
 * so later addresses are known in advance. With a file, records are encoded into buffer_,
 * scrambled when p is nonzero and written in chunks by Flush; the header is written at Finish, or
 * written early by WriteHeadFirst and compared at Finish. The call order is BeginLogical, records,
 * EndLogical for each logical file, then Finish.
 */
#include "store/compound_builder.h"

#include "messages/zerror.h"
#include "store/record_format.h"
#include "store/scramble.h"

namespace tlx::store {

namespace {
[[noreturn]] void Raise(const std::string& text) { messages::RaiseMsg(text, messages::kMsgFinalText); }
// Addresses must fit in 31 bits.
constexpr uint64_t kMaxAddress = 0x7FFFFFFF;
}  // namespace

CompoundFileBuilder::CompoundFileBuilder(std::string_view name, uint32_t count, uint32_t p)
    : CompoundFileBuilder(count, p) {
  file_.emplace(name, kSFileCreateReplace);
  // Writing starts after the header and directory, whose bytes Finish fills.
  file_->Seek(static_cast<int64_t>(address_));
}

CompoundFileBuilder::CompoundFileBuilder(uint32_t count, uint32_t p) : p_(p), count_(count) {
  const uint64_t data_start = kCompoundHeaderSize + uint64_t{kDirectoryEntrySize} * count;
  // Even if every logical file stays empty it needs EmptyLogicalSize bytes, so that total must
  // stay within kMaxAddress.
  if (data_start + uint64_t{EmptyLogicalSize} * count > kMaxAddress) {
    Raise("Недопустимое число логических файлов " + std::to_string(count));
  }
  // Two words per logical file: start address, then live byte count.
  directory_.assign(std::size_t{count} * 2, 0);
  address_ = data_start;
}

void CompoundFileBuilder::WriteHeadFirst(const std::vector<uint8_t>& head, std::function<void(uint64_t)> on_written) {
  const uint64_t data_start = kCompoundHeaderSize + uint64_t{kDirectoryEntrySize} * count_;
  // Allowed only with a file, only once, only before any record, and only with a head of exactly
  // header plus directory size.
  if (!file_ || head_first_ || address_ != data_start || head.size() != data_start) {
    Raise("Для файла " + Name() + " заголовок не может быть записан вперёд");
  }
  file_->Seek(0);
  file_->Write(head.data(), static_cast<uint32_t>(head.size()));
  head_ = head;
  head_first_ = true;
  on_written_ = std::move(on_written);
  // The follower learns at once that bytes up to the data start are on disk, and Flush reports
  // each later end address.
  if (on_written_) on_written_(data_start);
}

void CompoundFileBuilder::BeginLogical(uint32_t n) {
  if (open_ >= 0) EndLogical();
  if (n >= count_) Raise("Для файла " + Name() + " неверен номер лог. файла " + std::to_string(n));
  // A start of 0 marks a logical file not yet begun; real starts are at least data_start.
  if (directory_[n * 2] != 0) {
    Raise("Для файла " + Name() + " логический файл " + std::to_string(n) + " уже записан");
  }
  open_ = n;
  directory_[n * 2] = static_cast<uint32_t>(address_);
}

uint32_t CompoundFileBuilder::Append(uint8_t type, std::string_view data, bool deleted) {
  if (open_ < 0) Raise("Для файла " + Name() + " не начат логический файл");
  // Empty records and records longer than MaxRecordLength are rejected.
  if (data.empty() || data.size() > MaxRecordLength) {
    Raise("Для файла " + Name() + " недопустимая длина записи " + std::to_string(data.size()));
  }
  const uint32_t size = kRecordHeadSize + static_cast<uint32_t>(data.size());
  if (address_ + size > kMaxAddress) Raise("Файл " + Name() + " слишком велик для файла записей");
  const uint32_t address = static_cast<uint32_t>(address_);
  if (!file_) {  // planning: the addresses and the directory only
    address_ += size;
    // Deleted records take space but are not counted in the logical file's live size.
    directory_[open_ * 2 + 1] += deleted ? 0 : size;
    return address;
  }
  const std::size_t at = buffer_.size();
  buffer_.resize(at + size);
  uint8_t* record = buffer_.data() + at;
  EncodeHead(RecordHead{static_cast<uint8_t>(deleted ? (type | kDeletedBit) : type), NoLink,
                        static_cast<uint16_t>(data.size())},
             record);
  std::copy(data.begin(), data.end(), record + kRecordHeadSize);
  if (p_ != 0) {
    // The key depends on the record's address, so a record's bytes are tied to its position. A
    // deleted record keeps its data unscrambled; only its head is scrambled.
    const uint16_t key = RecordKey(address, p_);
    XorScramble(record, kRecordHeadSize, key);
    if (!deleted) XorScramble(record + kRecordHeadSize, data.size(), key);
  }
  address_ += size;
  directory_[open_ * 2 + 1] += deleted ? 0 : size;
  // Someone following the writer (WriteHeadFirst) gets the bytes in smaller steps, so that it can
  // start on them early; alone, the file goes out a MiB at a time.
  if (buffer_.size() >= (on_written_ ? kFollowedWriteSize : kWriteSize)) Flush();
  return address;
}

uint32_t CompoundFileBuilder::AddRecord(uint8_t type, std::string_view data) {
  // The top bit is cleared so a live record's type never carries it.
  return Append(type & 0x7F, data, false);
}

uint32_t CompoundFileBuilder::AddDeletedRecord(uint8_t type, std::string_view data) {
  return Append(type, data, true);
}

void CompoundFileBuilder::EndLogical() {
  if (open_ < 0) return;
  // Every logical file ends with a one-byte "@" record of type 0, counted as live.
  Append(0, std::string_view("@", 1), false);
  open_ = -1;
}

void CompoundFileBuilder::Flush() {
  if (buffer_.empty()) return;
  file_->Write(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  buffer_.clear();
  // The follower is told the address up to which the file is now written.
  if (on_written_) on_written_(address_);
}

void CompoundFileBuilder::Finish() {
  if (finished_) return;
  EndLogical();
  // Logical files never begun get an entry holding only the closing record, so no directory start
  // stays 0.
  for (uint32_t n = 0; n < count_; ++n) {
    if (directory_[n * 2] == 0) {
      BeginLogical(n);
      EndLogical();
    }
  }
  Flush();
  std::vector<uint8_t> head(kCompoundHeaderSize + std::size_t{kDirectoryEntrySize} * count_);
  // The header starts with the end address and the count of logical files.
  PutU32(head.data(), static_cast<uint32_t>(address_));
  PutU32(head.data() + 4, count_);
  for (uint32_t n = 0; n < count_; ++n) {
    PutU32(&head[kCompoundHeaderSize + n * kDirectoryEntrySize], directory_[n * 2]);
    PutU32(&head[kCompoundHeaderSize + n * kDirectoryEntrySize + 4], directory_[n * 2 + 1]);
  }
  if (p_ != 0) {
    XorScramble(head.data(), kCompoundHeaderSize, HeaderKey(p_));
    XorScramble(head.data() + kCompoundHeaderSize, head.size() - kCompoundHeaderSize, DirectoryKey(p_));
  }
  if (head_first_) {
    // A head written ahead must equal the final computed one byte for byte, scrambling included.
    if (head != head_) Raise("Для файла " + Name() + " заголовок разошёлся с записанным вперёд");
  } else if (file_) {
    file_->Seek(0);
    file_->Write(head.data(), static_cast<uint32_t>(head.size()));
  }
  head_ = std::move(head);
  // Without a file, the planned head stays in head_ and nothing is written.
  if (file_) file_->Close();
  finished_ = true;
}

}  // namespace tlx::store
