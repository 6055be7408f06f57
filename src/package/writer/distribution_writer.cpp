/*
 * Builds the files of a distribution: install buffers, packed volumes and the `kssum` table. An
 * install buffer is a compound file whose logical file 0 holds the manifest lines; each data
 * logical file holds a first record naming its files, then each file's data records and a one-byte
 * end record. ManifestLines converts and checks the lines, then StoreFiles lays out the records.
 * Planning runs the same layout from sizes alone, so its size and head match a later write.
 * DistributionWriter packs images one at a time through a work file and keeps each packed volume's
 * checksum; Finish writes the table from these checksums.
 */
#include "package/writer/distribution_writer.h"

#include <algorithm>
#include <thread>

#include "messages/zerror.h"
#include "package/codec/lzma_volume.h"
#include "package/volumes/volume_checksum.h"
#include "package/volumes/volume_set.h"
#include "package/writer/source_prefetch.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "store/compound_builder.h"
#include "store/record_format.h"
#include "store/scramble.h"
#include "store/sfile.h"

namespace tlx::package {

namespace {

// Record types inside a logical file: 1 is the record naming its files, 2 carries data, 0 ends one
// stored file.
constexpr uint8_t kFirstRecord = 1;
constexpr uint8_t kFileData = 2;
constexpr uint8_t kEndOfStoredFile = 0;
constexpr char kEndOfStoredFileData[] = {'\0'};

[[noreturn]] void Raise(const std::string& text) { messages::RaiseMsg(text, messages::kMsgFinalText); }

std::string Cp1251(const std::string& utf8, const std::string& what) {
  auto bytes = platform::Utf8ToCp1251(utf8);
  if (!bytes) Raise("Файл " + what + " не может быть установлен: имя без формы в кодировке 1251");
  return *bytes;
}

// The length of the next data record of a file with `left` bytes still to store: at most one
// record, and never a one-byte record after a longer file's first, since a live one-byte record "@"
// reads as the end marker.
size_t RecordCut(uint64_t left) {
  // Example: with left = MaxRecordLength + 1, take first equals MaxRecordLength, leaving 1, so it
  // drops to MaxRecordLength - 1 and the next record is 2 bytes. A one-byte file is still stored
  // as one byte, which is why IsEndMarkerAlone exists.
  size_t take = static_cast<size_t>(std::min<uint64_t>(left, store::MaxRecordLength));
  if (left - take == 1) --take;
  return take;
}

void AddData(store::CompoundFileBuilder& builder, std::string_view data) {
  while (!data.empty()) {
    const size_t take = RecordCut(data.size());
    builder.AddRecord(kFileData, data.substr(0, take));
    data.remove_prefix(take);
  }
}

// The bytes of `file.source` in data records as AddData cuts them, read one record at a time.
void AddSourceData(store::CompoundFileBuilder& builder, const StoredFile& file) {
  store::SFile in(file.source, store::kSFileRead);
  std::string record(store::MaxRecordLength, '\0');
  const auto changed = [&] { RaiseSourceChanged(file.source); };
  // Each record is filled by as many reads as needed. A zero-length read before `take` bytes means
  // the source shrank, and a byte still readable after `size` bytes means it grew; both raise.
  for (uint64_t left = file.size; left > 0;) {
    const size_t take = RecordCut(left);
    size_t got = 0;
    while (got < take) {
      const uint32_t now = in.Read(record.data() + got, static_cast<uint32_t>(take - got));
      if (now == 0) changed();
      got += now;
    }
    builder.AddRecord(kFileData, std::string_view(record.data(), take));
    left -= take;
  }
  char extra = 0;
  if (in.Read(&extra, 1) != 0) changed();
}

bool IsEndMarkerAlone(const StoredFile& file) {
  const std::string marker(1, static_cast<char>(store::kEndMarkerByte));
  // Bytes held in memory are compared directly; a source is opened only when its given size is 1.
  if (file.source.empty()) return file.data == marker;
  if (file.size != 1) return false;
  store::SFile in(file.source, store::kSFileRead);
  char byte = 0;
  return in.Read(&byte, 1) == 1 && byte == marker[0];
}

void Put32(std::string& out, uint32_t value) {
  // Little-endian: 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  store::SFile file(path, store::kSFileRead);
  const int64_t size = file.Size();
  // Whole files are the small ones (volumes, lists, descriptions): one larger than a compound file
  // can address is refused before memory is taken for it.
  if (size > 0x7FFFFFFF) Raise("Файл " + path + " слишком велик: " + std::to_string(size) + " байт");
  // A negative size gives an empty buffer; a short read stops the loop and the result is cut to
  // what arrived.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const uint32_t now = file.Read(bytes.data() + got, static_cast<uint32_t>(bytes.size() - got));
    if (now == 0) break;
    got += now;
  }
  bytes.resize(got);
  return bytes;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  store::SFile file(path, store::kSFileCreateReplace);
  // The whole buffer goes out in one Write, its length cast to 32 bits, which ReadWholeFile's size
  // limit keeps in range for volumes.
  file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  file.Close();
}

namespace {

// The manifest lines of `files` (code page 1251) and the highest logical file; with `check_sources`,
// a source of one byte is read for the "@" the records cannot store.
std::vector<std::string> ManifestLines(int group, const std::vector<StoredFile>& files, bool check_sources,
                                       uint32_t* highest) {
  *highest = 0;
  // Planning passes check_sources false, so no source is opened.
  std::vector<std::string> lines;
  for (const StoredFile& file : files) {
    lines.push_back(Cp1251(FormatManifestLine(file.line, group), file.line.name));
    if (check_sources && IsEndMarkerAlone(file)) {
      Raise("Файл " + file.line.name + " не может быть установлен: его единственный байт - \"@\"");
    }
    *highest = std::max(*highest, file.line.logical);
  }
  return lines;
}

// The records of the buffer of `files` into `builder`; a planning builder gets each source's records
// by its size alone, nothing read.
void StoreFiles(store::CompoundFileBuilder& builder, const std::vector<StoredFile>& files,
                const std::vector<std::string>& lines, uint32_t highest, bool planning,
                const std::function<void(const StoredFile&)>& on_stored) {
  // The manifest goes first, as logical file 0, one record per line in the order of `files`.
  builder.BeginLogical(0);
  for (const std::string& line : lines) builder.AddRecord(0, line);
  builder.EndLogical();
  // The files of each data logical file, in the order given; sources are read ahead in that order.
  std::vector<std::vector<size_t>> by_logical(highest + 1);
  // Files are grouped by logical number, keeping their given order. `order` lists them exactly as
  // the loop below stores them, so the prefetch index `stored` matches position k in `order`.
  for (size_t i = 0; i < files.size(); ++i) by_logical[files[i].line.logical].push_back(i);
  std::vector<const StoredFile*> order;
  for (uint32_t logical = 1; logical <= highest; ++logical) {
    for (const size_t i : by_logical[logical]) order.push_back(&files[i]);
  }
  SourcePrefetch prefetch(planning ? std::vector<const StoredFile*>{} : order,
                          std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  const std::string unread(store::MaxRecordLength, '\0');  // a planning builder looks at lengths only
  size_t stored = 0;
  for (uint32_t logical = 1; logical <= highest; ++logical) {
    std::string names;
    // Each name is its manifest line without its first four characters, and names are joined by
    // "|".
    for (const size_t i : by_logical[logical]) names += (names.empty() ? "" : "|") + lines[i].substr(4);
    // A logical number no file uses gets no BeginLogical at all.
    if (names.empty()) continue;  // stays empty
    if (names == std::string(1, static_cast<char>(store::kEndMarkerByte))) {
      Raise("Файл " + names + " не может быть установлен: его имя читается как конец логического файла");
    }
    builder.BeginLogical(logical);
    // The name list is cut to one record's length.
    builder.AddRecord(kFirstRecord, names.substr(0, store::MaxRecordLength));
    for (const size_t i : by_logical[logical]) {
      const StoredFile& file = files[i];
      if (file.source.empty()) {
        // In-memory files still call Take, which returns nullopt for them, so `stored` keeps step
        // with the prefetch order.
        if (!planning) prefetch.Take(stored++);
        AddData(builder, file.data);
      } else if (planning) {
        // Planning stores zero-filled records cut exactly as a real write would cut them, so the
        // lengths, and hence the size and head, agree.
        for (uint64_t left = file.size; left > 0;) {
          const size_t take = RecordCut(left);
          builder.AddRecord(kFileData, std::string_view(unread.data(), take));
          left -= take;
        }
      } else if (const std::optional<std::string> bytes = prefetch.Take(stored++)) {
        AddData(builder, *bytes);
      } else {
        AddSourceData(builder, file);
      }
      builder.AddRecord(kEndOfStoredFile, std::string_view(kEndOfStoredFileData, 1));
      if (on_stored) on_stored(file);
    }
    builder.EndLogical();
  }
  builder.Finish();
}

}  // namespace

InstallBufferPlan PlanInstallBuffer(int group, const std::vector<StoredFile>& files) {
  uint32_t highest = 0;
  const std::vector<std::string> lines = ManifestLines(group, files, false, &highest);
  // A builder without a path only measures. The same group-based scramble value and logical-file
  // count are used as in WriteInstallBuffer, so the head comes out the same.
  store::CompoundFileBuilder builder(highest + 1, static_cast<uint32_t>(group) + store::ScrambleOffset);
  StoreFiles(builder, files, lines, highest, true, {});
  return {builder.Size(), builder.Head()};
}

void WriteInstallBuffer(const std::string& path, int group, const std::vector<StoredFile>& files,
                        const std::function<void(const StoredFile&)>& on_stored, const InstallBufferPlan* plan,
                        std::function<void(uint64_t)> on_written) {
  uint32_t highest = 0;
  const std::vector<std::string> lines = ManifestLines(group, files, true, &highest);
  store::CompoundFileBuilder builder(path, highest + 1, static_cast<uint32_t>(group) + store::ScrambleOffset);
  // The planned head is written before any record, and `on_written` is moved into the builder.
  if (plan != nullptr) builder.WriteHeadFirst(plan->head, std::move(on_written));
  StoreFiles(builder, files, lines, highest, false, on_stored);
}

DistributionWriter::DistributionWriter(std::string setup_folder, std::string work_file)
    : setup_folder_(std::move(setup_folder)), work_file_(std::move(work_file)) {}

int32_t DistributionWriter::AddGroup(int group, int32_t first, const std::vector<std::string>& images) {
  // Groups may be skipped but not revisited: after group 1, group 0 or 1 raises.
  if (group < next_group_ || group > 2) Raise("Группа томов " + std::to_string(group) + " не по порядку");
  // Example: first = 5 with three images gives last = 7, and the call returns 8.
  const int32_t last = first + static_cast<int32_t>(images.size()) - 1;
  // An empty group skips the number checks and keeps its default empty range {0, -1}.
  if (!images.empty() && (first < next_number_ || last > kLastVolumeNumber)) {
    Raise("Номера томов " + std::to_string(first) + ".." + std::to_string(last) + " недопустимы");
  }
  next_group_ = group + 1;
  if (images.empty()) return first;
  ranges_[group] = {first, last};
  int32_t number = first;
  for (const std::string& image : images) {
    // Each image passes through the work file, which is deleted before a packing failure is
    // raised.
    WriteWholeFile(work_file_, image);
    const std::string volume = setup_folder_ + "\\" + VolumeName(number);
    const bool packed = PackFile(volume, work_file_, nullptr, 0) != 0;
    platform::DeleteFile(work_file_);
    if (!packed) Raise("Файл " + volume + " не упакован");
    // The checksum is taken over the packed volume as read back from disk.
    const std::string bytes = ReadWholeFile(volume);
    uint32_t lo = 0, hi = 0;
    VolumeChecksum(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &lo, &hi);
    // Checksums accumulate across groups in volume order, matching the order in which the
    // installer reads the table.
    checksums_.push_back({lo, hi});
    ++number;
  }
  next_number_ = number;
  return number;
}

std::string ChecksumTableBytes(const std::array<VolumeRange, kVolumeGroups>& ranges,
                               const std::vector<VolumeSum>& sums) {
  std::string table;
  for (const VolumeRange& range : ranges) {
    // An empty range {0, -1} is written with last as 0xFFFFFFFF.
    Put32(table, static_cast<uint32_t>(range.first));
    Put32(table, static_cast<uint32_t>(range.last));
  }
  for (const VolumeSum& sum : sums) {
    Put32(table, sum.lo);
    Put32(table, sum.hi);
  }
  return table;
}

void DistributionWriter::Finish() {
  // The table holds every group added so far; groups never added keep empty ranges.
  WriteWholeFile(setup_folder_ + "\\" + kChecksumTableName, ChecksumTableBytes(ranges_, checksums_));
}

}  // namespace tlx::package
