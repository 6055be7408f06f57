// WFile: writing logical files through the temporary file, simple-file writing, in-place edits.
#include <cstring>
#include <vector>

#include "messages/zerror.h"
#include "platform/fs.h"
#include "store/wfile.h"

namespace tlx::store {

using messages::RaiseMsg;

namespace internal {
std::string Hex8(uint64_t value);
}

namespace {
// Record addresses are signed 32-bit links: the data must stay below 2 GiB.
constexpr uint64_t kMaxAddress = 0x7FFFFFFF;
constexpr uint32_t kCopyChunk = 64 * 1024;
}  // namespace

// Writes `size` bytes at `address` and leaves `position_` just past them, growing `file_size_`
// only when the write ends beyond it. For example, 12 bytes at 100 leave `position_` at 112. The
// sum is taken in 64 bits, so an address near the 32-bit top does not wrap.
void WFile::WriteAt(uint32_t address, const void* buffer, uint32_t size) {
  // A change may relink records the reader has passed: reading on starts a new walk.
  StartWalk();
  // Anything held ahead of reading is dropped, since the bytes just written may differ from what
  // was read before.
  read_ahead_.clear();
  file_->Seek(address);
  file_->Write(buffer, size);
  position_ = uint64_t{address} + size;
  if (position_ > file_size_) file_size_ = position_;
}

// Encodes `value` as four bytes with PutU32 and writes them at `offset`. It serves for the end
// address at offset 0 and for the size word of a directory entry.
void WFile::WriteHeaderField(uint32_t offset, uint32_t value) {
  uint8_t bytes[4];
  PutU32(bytes, value);
  WriteAt(offset, bytes, sizeof bytes);
}

// `directory_` keeps two words per logical file: the start address at 2n and the size at 2n+1.
// Both are written as the first eight bytes of entry n, which lies kCompoundHeaderSize + n *
// kDirectoryEntrySize bytes into the file.
void WFile::WriteDirectoryOf(uint32_t n) {
  uint8_t bytes[8];
  PutU32(bytes, directory_[n * 2]);
  PutU32(bytes + 4, directory_[n * 2 + 1]);
  WriteAt(kCompoundHeaderSize + n * kDirectoryEntrySize, bytes, sizeof bytes);
}

RecordHead WFile::ReadHead(uint32_t address) {
  uint8_t bytes[kRecordHeadSize];
  ReadExact(address, bytes, kRecordHeadSize);
  return DecodeHead(bytes);
}

// Read-modify-write of a record head. The link is replaced only when one is given, and `type_bits`
// are OR-ed in, so bits already set (such as the deleted bit) are never cleared here.
void WFile::PatchHead(uint32_t address, std::optional<int32_t> link, uint8_t type_bits) {
  uint8_t bytes[kRecordHeadSize];
  ReadExact(address, bytes, kRecordHeadSize);
  RecordHead head = DecodeHead(bytes);
  if (link) head.link = *link;
  head.type |= type_bits;
  EncodeHead(head, bytes);
  // Only the first five bytes of the encoded head go back to the file; the rest of the head is
  // left as read.
  WriteAt(address, bytes, 5);
  file_->Flush();
}

// Starts writing logical file n into a fresh temporary file named after the main file with "$$"
// appended. If another logical file is still being written, it is first ended with commit and
// reported when `report_unclosed_` is set. Both byte counters restart at zero, so the offsets
// returned by the writes count from the start of this chain.
void WFile::BeginLogical(uint32_t n) {
  RequireCompound("Файл " + name_ + " не является составным");
  RequireLogicalNumber(n);
  RequireChangeable();
  if (writing_ >= 0) {
    // The number is taken first because EndLogicalNoReport sets `writing_` back to -1.
    const uint32_t m = static_cast<uint32_t>(writing_);
    EndLogicalNoReport(true);
    if (report_unclosed_) ReportUnclosed(m);
  }
  chain_bytes_ = 0;
  temp_bytes_ = 0;
  temp_.emplace(name_ + "$$", kSFileCreateReplace);
  writing_ = n;
}

// Builds head and data in one buffer and appends it to the chain being written. A compound file
// appends to the temporary file; a simple file appends at `end_address_` in the main file. The
// result is the record's offset within the chain. For example, a first record of 10 data bytes
// returns 0, and the next returns kRecordHeadSize + 10.
uint32_t WFile::WriteChainRecord(uint8_t type, int32_t link, uint16_t length, const void* data) {
  if (length == 0 || length > MaxRecordLength) {
    Raise("Для файла " + name_ + " недопустимая длина записи " + std::to_string(length));
  }
  std::vector<uint8_t> bytes(kRecordHeadSize + length);
  EncodeHead(RecordHead{type, link, length}, bytes.data());
  std::memcpy(bytes.data() + kRecordHeadSize, data, length);
  const uint32_t before = chain_bytes_;
  if (compound_) {
    temp_->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    temp_bytes_ += static_cast<uint32_t>(bytes.size());
  } else {
    // The sum is taken in 64 bits, so a record that would reach past kMaxAddress raises before
    // anything is written.
    if (uint64_t{end_address_} + bytes.size() > kMaxAddress) {
      Raise("Файл " + name_ + " слишком велик для файла записей");
    }
    WriteAt(end_address_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    end_address_ += static_cast<uint32_t>(bytes.size());
  }
  chain_bytes_ += static_cast<uint32_t>(bytes.size());
  return before;
}

namespace {
// The modes in which a simple file accepts new records; in any other mode the writers below raise.
bool WritesSimple(uint8_t mode) { return mode == 2 || mode == 3 || mode == 5; }
}  // namespace

uint32_t WFile::WriteRecord(const WRec& rec) {
  if (compound_ && !temp_) Raise("Невозможна запись в несуществующий файл TMP");
  if (!compound_ && !WritesSimple(mode_)) Raise("Файл " + name_ + " не открыт для записи или дозаписи");
  return WriteChainRecord(rec.type, NoLink, rec.length, rec.data());
}

// Stores text as a type-0 record whose data is a two-byte length followed by the bytes. For
// example, "abc" gives 5 data bytes: the length 3, then a, b and c.
uint32_t WFile::WriteText(std::string_view bytes) {
  if (compound_ && !temp_) Raise("Невозможна запись в несуществующий файл TMP");
  if (!compound_ && !WritesSimple(mode_)) Raise("Файл " + name_ + " не открыт для записи или дозаписи");
  // The limit is checked on the unnarrowed size, so an oversize text raises instead of wrapping in
  // the uint16_t cast below.
  if (bytes.size() + 2 > MaxRecordLength) {
    Raise("Для файла " + name_ + " недопустимая длина записи " + std::to_string(bytes.size() + 2));
  }
  std::vector<uint8_t> data(bytes.size() + 2);
  PutU16(data.data(), static_cast<uint16_t>(bytes.size()));
  std::memcpy(data.data() + 2, bytes.data(), bytes.size());
  return WriteChainRecord(0, NoLink, static_cast<uint16_t>(data.size()), data.data());
}

uint32_t WFile::WriteTypedRecord(uint8_t type, uint16_t length, const void* data) {
  if (compound_ && !temp_) Raise("Невозможна запись в несуществующий файл TMP");
  if (!compound_ && !WritesSimple(mode_)) {
    Raise("Файл " + name_ + " не открыт только для записи или дозаписи");
  }
  return WriteChainRecord(type, NoLink, length, data);
}

// Ends the logical file being written, which must be number n. On a mismatch the open one is still
// ended, with the commit flag as given, before raising, so no temporary chain is left open.
void WFile::EndLogical(uint32_t n, bool commit) {
  RequireCompound("Файл " + name_ + " не является составным");
  if (!temp_) Raise("Закрытие файла невозможно для несуществующего файла TMP$");
  if (writing_ < 0) Raise("Для файла " + name_ + " не выполнено создание файла " + std::to_string(n));
  if (n != static_cast<uint32_t>(writing_)) {
    const uint32_t m = static_cast<uint32_t>(writing_);
    EndLogicalNoReport(commit);
    Raise("Для файла " + name_ + " ошибочно задан номер файла " + std::to_string(n) + " вместо " +
          std::to_string(m));
  }
  EndLogicalNoReport(commit);
}

// Closes the chain with kEndMarker and, on commit, copies the temporary file to the end of the
// main file, then moves the end address and points directory entry n at the copy. Whatever fails,
// the catch deletes the temporary file and resets `writing_` before rethrowing. A failure before
// the header write leaves the old end address and entry in place.
void WFile::EndLogicalNoReport(bool commit) {
  const uint32_t n = static_cast<uint32_t>(writing_);
  const std::string temp_name = temp_->Name();
  try {
    temp_->Write(kEndMarker.data(), static_cast<uint32_t>(kEndMarker.size()));
    chain_bytes_ += static_cast<uint32_t>(kEndMarker.size());
    temp_bytes_ += static_cast<uint32_t>(kEndMarker.size());
    temp_->Close();
    temp_.reset();
    if (commit) {
      // This check comes after the temporary file is closed, so a refusal still passes through the
      // cleanup below.
      if (mode_ != kSFileReadWrite) Raise("Файл " + name_ + " не открыт только для записи");
      RequireChangeable();
      // The whole chain must fit below kMaxAddress before any byte of it is copied.
      if (uint64_t{end_address_} + temp_bytes_ > kMaxAddress) {
        Raise("Файл " + name_ + " слишком велик для файла записей");
      }
      // The chain in the temporary file is complete and contiguous: it is joined as it stands.
      SFile chain(temp_name, kSFileRead);
      std::vector<uint8_t> buffer(kCopyChunk);
      uint32_t copied = 0;
      // Reads until Read returns 0, placing each chunk right after the bytes already copied. A
      // 150000-byte chain goes in three reads: 65536, 65536 and 18928.
      for (;;) {
        const uint32_t got = chain.Read(buffer.data(), kCopyChunk);
        if (got == 0) break;
        WriteAt(end_address_ + copied, buffer.data(), got);
        copied += got;
      }
      // Exactly `temp_bytes_` bytes were written to the temporary file, so any other count means
      // it changed between closing and reopening.
      if (copied != temp_bytes_) {
        Raise("Для файла " + name_ + " временный файл " + temp_name + " изменён во время записи");
      }
      chain.Close();
      const uint32_t old_end = end_address_;
      // Flushed first, so the copied chain is in the file before the header points at it.
      file_->Flush();
      // The end address first: until the entry changes, the old chain stays the valid one.
      WriteHeaderField(0, old_end + copied);
      end_address_ = old_end + copied;
      // For example, an old end of 5000 and a 300-byte chain give an end of 5300 and the entry
      // (5000, 300).
      directory_[n * 2] = old_end;
      directory_[n * 2 + 1] = copied;
      WriteDirectoryOf(n);
      file_->Flush();
    }
  } catch (...) {
    // The temporary file may still be open if its Write or Close failed.
    temp_.reset();
    platform::DeleteFile(temp_name);
    writing_ = -1;
    throw;
  }
  platform::DeleteFile(temp_name);
  writing_ = -1;
}

// Empties logical file n. An entry already empty returns at once, before the changeability check
// and without writing. Otherwise the size word, four bytes into the entry, becomes
// EmptyLogicalSize on disk and in memory. The end marker is written at the old start, so a walk
// from there ends at once.
void WFile::ClearLogical(uint32_t n) {
  RequireCompound("Для файла " + name_ + " невозможна очистка логического файла");
  RequireLogicalNumber(n);
  if (directory_[n * 2 + 1] == EmptyLogicalSize) return;
  RequireChangeable();
  WriteHeaderField(kCompoundHeaderSize + n * kDirectoryEntrySize + 4, EmptyLogicalSize);
  directory_[n * 2 + 1] = EmptyLogicalSize;
  WriteAt(directory_[n * 2], kEndMarker.data(), static_cast<uint32_t>(kEndMarker.size()));
  file_->Flush();
}

// Appends at the current `position_`, not at `end_address_`, so successive calls lay records one
// after another from wherever the last read or write left off. The result is the chain offset, as
// in WriteChainRecord. Only a simple file advances `end_address_` here.
uint32_t WFile::AppendRecord(const WRec& rec) {
  if (mode_ != kSFileReadWrite) Raise("Файл " + name_ + " не открыт только для записи");
  RequireChangeable();
  if (rec.length == 0 || rec.length > MaxRecordLength) {
    Raise("Для файла " + name_ + " недопустимая длина записи " + std::to_string(rec.length));
  }
  if (position_ + kRecordHeadSize + rec.length > kMaxAddress) {
    Raise("Файл " + name_ + " слишком велик для файла записей");
  }
  std::vector<uint8_t> bytes(kRecordHeadSize + rec.length);
  EncodeHead(RecordHead{rec.type, rec.link, rec.length}, bytes.data());
  std::memcpy(bytes.data() + kRecordHeadSize, rec.data(), rec.length);
  WriteAt(static_cast<uint32_t>(position_), bytes.data(), static_cast<uint32_t>(bytes.size()));
  const uint32_t before = chain_bytes_;
  chain_bytes_ += static_cast<uint32_t>(bytes.size());
  if (!compound_) end_address_ += static_cast<uint32_t>(bytes.size());
  return before;
}

// Replaces a record's data in place. Only the data bytes are written, and the head is kept.
// Deleted records are refused, and so is a length different from the stored one. A link in `rec`
// then moves the reader to that record.
void WFile::RewriteRecord(uint32_t address, const WRec& rec) {
  if (mode_ != kSFileReadWrite) Raise("Файл " + name_ + " не открыт только для чтения/записи");
  RequireChangeable();
  const RecordHead head = ReadHead(address);
  if (head.deleted()) RaiseMsg(name_, kMsgDeletedUpdate);
  if (head.length != rec.length) RaiseMsg(name_, kMsgRewriteLength);
  WriteAt(address + kRecordHeadSize, rec.data(), rec.length);
  file_->Flush();
  if (rec.link != NoLink) SeekRecord(rec.link);
}

// Writes a complete record at `at` without moving `end_address_`; callers advance it themselves.
// This lets a batch place records beyond the recorded end before committing them.
uint32_t WFile::AppendAtEnd(uint8_t type, int32_t link, uint16_t length, const void* data, uint32_t at) {
  if (length == 0 || length > MaxRecordLength) {
    Raise("Для файла " + name_ + " недопустимая длина записи " + std::to_string(length));
  }
  if (uint64_t{at} + kRecordHeadSize + length > kMaxAddress) {
    Raise("Файл " + name_ + " слишком велик для файла записей");
  }
  std::vector<uint8_t> bytes(kRecordHeadSize + length);
  EncodeHead(RecordHead{type, link, length}, bytes.data());
  std::memcpy(bytes.data() + kRecordHeadSize, data, length);
  WriteAt(at, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return at;
}

// Edits logical file n inside the main file. New records always go past `end_address_`, and old
// ones are only patched: marked deleted or given a new link. After every edit that changes the
// chain, the end address and entry n are written, with a flush before and after. A batch writes at
// `end_address_` + `batch_size_` and commits only at kEditBatchEnd, so until then the end address
// excludes it.
void WFile::EditRecord(int op, uint32_t n, const WRec& rec, int32_t link, int32_t address) {
  RequireCompound("Файл " + name_ + " не является составным");
  if (mode_ != kSFileReadWrite) Raise("Файл " + name_ + " не открыт только для чтения/записи");
  RequireChangeable();
  RequireLogicalNumber(n);
  if (op < kEditDelete || op > kEditBatchEnd) {
    Raise("Для файла " + name_ + " неверна операция изменения " + std::to_string(op));
  }
  // While a batch is open, only the batch operations are accepted; this relies on them having the
  // highest op values.
  if (batch_size_ > 0 && op < kEditBatchBegin) {
    Raise("Для файла " + name_ + " не завершена группа изменений логического файла " + std::to_string(n));
  }
  uint32_t& start = directory_[n * 2];
  uint32_t& length = directory_[n * 2 + 1];
  const uint32_t new_size = kRecordHeadSize + rec.length;
  // Refuses an address below `data_start_` as a bad link and refuses a deleted record.
  auto live_head = [&](int32_t at) {
    if (at < int32_t(data_start_)) RaiseMsg(name_ + "|" + std::to_string(at), kMsgBadLink);
    const RecordHead head = ReadHead(static_cast<uint32_t>(at));
    if (head.deleted()) RaiseMsg(name_, kMsgDeletedUpdate);
    return head;
  };
  switch (op) {
    // The record is only marked deleted, and its head plus data come off the logical size. A
    // record with 20 data bytes takes kRecordHeadSize + 20. Reading and writing then stand at its
    // address.
    case kEditDelete: {
      const RecordHead head = live_head(address);
      PatchHead(static_cast<uint32_t>(address), std::nullopt, kDeletedBit);
      length -= kRecordHeadSize + head.length;
      read_position_ = static_cast<uint32_t>(address);
      position_ = read_position_;
      break;
    }
    // The same length is rewritten in place. Otherwise the edit becomes kEditReplace, and the new
    // record links to the old one's successor: its link if it has one, else the record right after
    // it. For example, 20 data bytes at 1000 with no link give 1000 + kRecordHeadSize + 20.
    case kEditReplaceAny: {
      const RecordHead head = live_head(address);
      if (head.length == rec.length) {
        RewriteRecord(static_cast<uint32_t>(address), rec);
        return;
      }
      const int32_t successor =
          head.link != NoLink ? head.link : address + int32_t(kRecordHeadSize) + head.length;
      EditRecord(kEditReplace, n, rec, successor, address);
      return;
    }
    // The new copy goes at the end carrying `link`, and the old record is marked deleted and
    // linked to the copy. The size change is computed in unsigned arithmetic. If the new data is
    // 10 bytes shorter, the difference wraps to 2^32 - 10, and adding it still takes 10 off
    // `length`.
    case kEditReplace: {
      const RecordHead head = live_head(address);
      const uint32_t at = AppendAtEnd(rec.type, link, rec.length, rec.data(), end_address_);
      end_address_ += new_size;
      PatchHead(static_cast<uint32_t>(address), static_cast<int32_t>(at), kDeletedBit);
      length += new_size - (kRecordHeadSize + head.length);
      break;
    }
    // With address -1, the new record becomes the chain's start. Otherwise the record at `address`
    // is relinked to it, with no type bits added.
    case kEditInsert: {
      if (address != -1) live_head(address);
      const uint32_t at = AppendAtEnd(rec.type, link, rec.length, rec.data(), end_address_);
      end_address_ += new_size;
      if (address == -1) {
        start = at;
      } else {
        PatchHead(static_cast<uint32_t>(address), static_cast<int32_t>(at), 0);
      }
      length += new_size;
      break;
    }
    case kEditRewrite:
      RewriteRecord(static_cast<uint32_t>(address), rec);
      return;
    // A new batch restarts its size at zero and then writes its first record like any other.
    case kEditBatchBegin:
      batch_size_ = 0;
      [[fallthrough]];
    case kEditBatchNext:
      AppendAtEnd(rec.type, NoLink, rec.length, rec.data(), end_address_ + batch_size_);
      batch_size_ += new_size;
      break;
    // The last record carries `link`. The batch, whose first record sits at the old
    // `end_address_`, is hooked in as the chain's start or after the record at `address`. Only
    // then does the end address grow by the whole batch.
    case kEditBatchEnd: {
      if (address != -1) live_head(address);
      AppendAtEnd(rec.type, link, rec.length, rec.data(), end_address_ + batch_size_);
      batch_size_ += new_size;
      length += batch_size_;
      if (address == -1) {
        start = end_address_;
      } else {
        PatchHead(static_cast<uint32_t>(address), static_cast<int32_t>(end_address_), 0);
      }
      end_address_ += batch_size_;
      batch_size_ = 0;
      break;
    }
  }
  // Flushed first, so the records are in the file before the end address and the entry refer to
  // them.
  file_->Flush();
  WriteHeaderField(0, end_address_);
  WriteDirectoryOf(n);
  file_->Flush();
}

}  // namespace tlx::store
