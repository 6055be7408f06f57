/*
 * Writes a ZIP archive of stored entries in one forward pass, with a single in-place patch per
 * file. Each file's local header goes out with its final size and a zero CRC. The data is then
 * copied in 1 MiB pieces while its CRC-32 accumulates, and the header is rewritten at its recorded
 * offset with the finished CRC. The Written list kept from that pass feeds the central directory.
 * After it come ZIP64 end records, when counts, offsets or sizes overflow the 32-bit fields, and
 * then the plain end record. Output tracks the position itself, so offsets are known without
 * querying the file.
 */
#include "tools/tlxpack/zip_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/error.h"
#include "platform/file.h"
#include "tools/tlxpack/civil_time.h"

namespace tlx::tlxpack {
namespace {

constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kEndOfCentral = 0x06054B50;
constexpr uint32_t kZip64EndOfCentral = 0x06064B50;
constexpr uint32_t kZip64Locator = 0x07064B50;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint16_t kVersion20 = 20;  // what a stored entry needs
constexpr uint16_t kVersion45 = 45;  // ZIP64
constexpr uint16_t kUtf8Names = 1u << 11;
constexpr uint32_t kMsDosFolder = 0x10;
// This value is also the marker that 32-bit fields hold when the real value lives in a ZIP64 extra
// field. That is why sizes and offsets equal to it already take the ZIP64 path.
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kPiece = size_t{1} << 20;

// Builds, at compile time, the table for the reflected CRC-32 with polynomial 0xEDB88320, one
// entry per byte value.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Little-endian, low byte first, as every ZIP field is stored; for example, Put16 of 0x0201
// appends 01 then 02.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// The MS-DOS date and time of `unix_time` (UTC), no earlier than 1980-01-01.
std::pair<uint16_t, uint16_t> DosDateTime(int64_t unix_time) {
  // Dates before 1980 are clamped to 1980, and years after 2107 are capped, since the year field
  // counts 7 bits up from 1980. For 315532800 (1980-01-01 00:00:00), date is (0<<9)|(1<<5)|1 = 33
  // and time is 0. Seconds are halved, so 59 is stored as 29.
  constexpr int64_t k1980 = 315532800;
  if (unix_time < k1980) unix_time = k1980;
  const CivilTime t = CivilFromUnix(unix_time);
  const int64_t y = t.year > 2107 ? 2107 : t.year;
  const unsigned m = t.month, d = t.day;
  const uint16_t date = static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
  const uint16_t time = static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return {date, time};
}

// Any byte at 0x80 or above means the name is not plain ASCII, so bit 11 is set to mark the name
// as UTF-8.
bool NeedsUtf8Flag(const std::string& name) {
  for (unsigned char c : name) {
    if (c >= 0x80) return true;
  }
  return false;
}

// The archive being written, its position known at every step.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path) {
    platform::OpenOptions options;
    options.access = platform::Access::ReadWrite;
    options.disposition = platform::Disposition::CreateAlways;
    file_ = platform::File::Open(path, options);
    if (!file_.valid()) Fail();
  }
  void Write(const void* bytes, size_t size) {
    // position_ advances by the requested size only after a complete write, so it always matches
    // the end of the file. An empty write skips the file call. The size is cast to 32 bits, which
    // fits the headers and the 1 MiB pieces passed here.
    uint32_t done = 0;
    if (size != 0 && (!file_.Write(bytes, static_cast<uint32_t>(size), &done) || done != size)) Fail();
    position_ += size;
  }
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Writes `bytes` at `offset`, then goes back to the end.
  void Patch(uint64_t offset, const std::string& bytes) {
    // Seeking back to position_ afterwards lets the next Write append at the end, as though the
    // patch never happened.
    uint32_t done = 0;
    if (!file_.Seek(static_cast<int64_t>(offset), platform::Origin::Begin) ||
        !file_.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done) || done != bytes.size() ||
        !file_.Seek(static_cast<int64_t>(position_), platform::Origin::Begin)) {
      Fail();
    }
  }
  void Close() {
    if (!file_.Close()) Fail();
  }
  uint64_t position() const { return position_; }

 private:
  [[noreturn]] void Fail() {
    throw std::runtime_error(path_ + ": cannot be written (" + platform::SystemMessage(platform::LastError()) + ")");
  }

  std::string path_;
  platform::File file_;
  uint64_t position_ = 0;
};

// Holds what the central directory needs about one entry once its data is out: its name, folder
// flag, finished CRC, size, and the offset of its local header.
struct Written {
  std::string name;
  bool folder = false;
  uint32_t crc = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
};

// A local header; its sizes and CRC are patched once the data is written. ZIP64 extra fields are
// given to every file entry, so the header's length never depends on what the data turns out to be.
std::string LocalHeader(const Written& entry, std::pair<uint16_t, uint16_t> date_time, bool zip64) {
  // The header is 30 bytes plus the name, plus 20 more when zip64 (tag, length 16, and two 8-byte
  // sizes). Both the name and the zip64 flag are fixed before the data is written, so the patched
  // header is exactly as long as the first one and overwrites it in place.
  std::string out;
  Put32(out, kLocalHeader);
  Put16(out, zip64 ? kVersion45 : kVersion20);
  Put16(out, NeedsUtf8Flag(entry.name) ? kUtf8Names : 0);
  Put16(out, 0);  // stored
  Put16(out, date_time.second);
  Put16(out, date_time.first);
  Put32(out, entry.crc);
  Put32(out, zip64 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(entry.size));
  Put32(out, zip64 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(entry.size));
  Put16(out, static_cast<uint32_t>(entry.name.size()));
  Put16(out, zip64 ? 20 : 0);
  out += entry.name;
  if (zip64) {
    Put16(out, kZip64Extra);
    Put16(out, 16);
    Put64(out, entry.size);
    Put64(out, entry.size);
  }
  return out;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Inverting on entry and on exit lets calls chain: Crc32(Crc32(0, a), b) equals the CRC of a
  // followed by b, which WriteZip relies on piece by piece. The check value for "123456789" is
  // 0xCBF43926.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, int64_t unix_time) {
  const auto date_time = DosDateTime(unix_time);
  Output out(path);
  std::vector<Written> written;
  std::vector<char> piece(kPiece);
  for (const ZipEntry& entry : entries) {
    Written w;
    w.name = entry.name;
    // A trailing "/" marks a folder. A folder has no source file, and it keeps size 0 and CRC 0
    // and is never patched.
    w.folder = !entry.name.empty() && entry.name.back() == '/';
    w.offset = out.position();
    platform::File source;
    int64_t size = 0;
    if (!w.folder) {
      source = platform::File::Open(entry.source, {});
      // Size -1 stands for a file that could not be opened, so both failures share one error.
      size = source.valid() ? source.Size() : -1;
      if (size < 0) throw std::runtime_error(entry.source + ": cannot be read");
    }
    // Files of 4 GiB or more need ZIP64 sizes; such a file is decided by its size before it is read.
    const bool zip64 = static_cast<uint64_t>(size) >= kMax32;
    w.size = static_cast<uint64_t>(size);
    out.Write(LocalHeader(w, date_time, zip64));
    uint64_t left = w.size;
    while (left > 0) {
      uint32_t done = 0;
      // Reads at most one piece at a time. A short read counts as a failure, because the header
      // has already promised the full size.
      const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, piece.size()));
      if (!source.Read(piece.data(), want, &done) || done != want) throw std::runtime_error(entry.source + ": cannot be read");
      w.crc = Crc32(w.crc, piece.data(), done);
      out.Write(piece.data(), done);
      left -= done;
    }
    if (!w.folder) out.Patch(w.offset, LocalHeader(w, date_time, zip64));
    written.push_back(std::move(w));
  }
  const uint64_t central_start = out.position();
  for (const Written& w : written) {
    // Each central entry decides ZIP64 on its own, since the offset can pass 4 GiB even for a
    // small file late in the archive. The extra field holds the two sizes and then the offset,
    // only for the values that overflow. Its data is therefore 8, 16 or 24 bytes, after the 4-byte
    // tag and length.
    const bool zip64_size = w.size >= kMax32;
    const bool zip64_offset = w.offset >= kMax32;
    std::string extra;
    if (zip64_size || zip64_offset) {
      std::string fields;
      if (zip64_size) {
        Put64(fields, w.size);
        Put64(fields, w.size);
      }
      if (zip64_offset) Put64(fields, w.offset);
      Put16(extra, kZip64Extra);
      Put16(extra, static_cast<uint32_t>(fields.size()));
      extra += fields;
    }
    std::string header;
    Put32(header, kCentralHeader);
    Put16(header, kVersion45);  // made by: MS-DOS attributes, ZIP 4.5
    Put16(header, zip64_size || zip64_offset ? kVersion45 : kVersion20);
    Put16(header, NeedsUtf8Flag(w.name) ? kUtf8Names : 0);
    Put16(header, 0);
    Put16(header, date_time.second);
    Put16(header, date_time.first);
    Put32(header, w.crc);
    Put32(header, zip64_size ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(w.size));
    Put32(header, zip64_size ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(w.size));
    Put16(header, static_cast<uint32_t>(w.name.size()));
    Put16(header, static_cast<uint32_t>(extra.size()));
    Put16(header, 0);  // comment
    Put16(header, 0);  // disk
    Put16(header, 0);  // internal attributes
    Put32(header, w.folder ? kMsDosFolder : 0);
    Put32(header, zip64_offset ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(w.offset));
    header += w.name;
    header += extra;
    out.Write(header);
  }
  const uint64_t central_size = out.position() - central_start;
  // The end record's 16-bit count and 32-bit size and offset overflow at these bounds. When any
  // one does, all of them are set to their marker values, and the ZIP64 record carries the real
  // ones.
  const bool zip64 = written.size() >= 0xFFFF || central_start >= kMax32 || central_size >= kMax32;
  if (zip64) {
    // The ZIP64 end record is 56 bytes, and its size field counts the 44 bytes after the first 12.
    // The locator that follows gives this record's offset and a total of one disk.
    const uint64_t record = out.position();
    std::string end64;
    Put32(end64, kZip64EndOfCentral);
    Put64(end64, 44);
    Put16(end64, kVersion45);
    Put16(end64, kVersion45);
    Put32(end64, 0);
    Put32(end64, 0);
    Put64(end64, written.size());
    Put64(end64, written.size());
    Put64(end64, central_size);
    Put64(end64, central_start);
    Put32(end64, kZip64Locator);
    Put32(end64, 0);
    Put64(end64, record);
    Put32(end64, 1);
    out.Write(end64);
  }
  std::string end;
  Put32(end, kEndOfCentral);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, zip64 ? 0xFFFF : static_cast<uint32_t>(written.size()));
  Put16(end, zip64 ? 0xFFFF : static_cast<uint32_t>(written.size()));
  Put32(end, zip64 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(central_size));
  Put32(end, zip64 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(central_start));
  Put16(end, 0);
  out.Write(end);
  // The close is checked too, so a failing close raises the same path-naming error as a failing
  // write.
  out.Close();
}

}  // namespace tlx::tlxpack
