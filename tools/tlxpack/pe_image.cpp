/*
 * Reads a Windows PE file's headers without loading it: the DOS header points to the PE signature,
 * the file header and the optional header, and the data directories there locate the certificate
 * table and the resource table. The section table maps relative virtual addresses to file offsets,
 * which the resource walk needs to reach the version resource, and VersionParser then decodes that
 * resource's nested blocks into VersionInfo. Every read goes through Reader::At, so a short or
 * damaged file gives nullopt or an empty field instead of a read past its end.
 */
#include "tools/tlxpack/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

namespace tlx::tlxpack {
namespace {

constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceTable = 2;     // index among the optional header's data directories
constexpr uint32_t kCertificateTable = 4;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint32_t kVersionResource = 16;  // RT_VERSION
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
// A version resource is a few kilobytes; anything far larger is not read.
constexpr uint32_t kMaxVersionResource = 1u << 20;
constexpr uint16_t kMaxSections = 96;

// Little-endian reads, the byte order of every PE and version resource field.
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The file read through one bounds-checked primitive.
class Reader {
 public:
  explicit Reader(const std::string& path) : file_(platform::File::Open(path, {})) {
    // A file that cannot be opened gets size -1, which valid() and At() both treat as unreadable.
    size_ = file_.valid() ? file_.Size() : -1;
  }
  bool valid() const { return size_ >= 0; }
  int64_t size() const { return size_; }
  // `count` bytes at `offset`; false when the file ends first.
  bool At(uint64_t offset, void* bytes, uint32_t count) {
    // Offset is checked against the size first, then count against what remains, so no sum can
    // wrap: in a 100-byte file, offset 90 with count 16 fails because 16 > 10.
    if (size_ < 0 || offset > static_cast<uint64_t>(size_) || count > static_cast<uint64_t>(size_) - offset) return false;
    uint32_t done = 0;
    return file_.Seek(static_cast<int64_t>(offset), platform::Origin::Begin) && file_.Read(bytes, count, &done) &&
           done == count;
  }

 private:
  platform::File file_;
  int64_t size_ = -1;
};

struct Section {
  uint32_t address = 0;
  uint32_t extent = 0;
  uint32_t raw_offset = 0;
  uint32_t raw_size = 0;
};

// The file offset of `count` bytes at the relative virtual address `rva`; nullopt outside every
// section's raw data.
std::optional<uint64_t> FileOffset(const std::vector<Section>& sections, uint32_t rva, uint32_t count) {
  for (const Section& s : sections) {
    // The first section whose virtual range holds rva decides, and the bytes must also lie in its
    // raw data, so a range reaching past raw_size gives nullopt. Example: address 0x1000,
    // raw_offset 0x400, rva 0x1010 maps to file offset 0x410.
    if (rva < s.address || uint64_t{rva} - s.address >= s.extent) continue;
    const uint64_t inside = uint64_t{rva} - s.address;
    if (inside + count > s.raw_size) return std::nullopt;
    return uint64_t{s.raw_offset} + inside;
  }
  return std::nullopt;
}

// The version resource's blocks: length, value length, type, key (UTF-16, zero-ended), the value
// and the children, each aligned to 4 bytes from the resource's start.
class VersionParser {
 public:
  explicit VersionParser(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  std::optional<VersionInfo> Parse() {
    Block root;
    // 52 bytes is the size of VS_FIXEDFILEINFO, and ReadBlock has already kept the value inside
    // the block, so the reads at fixed up to offset 24 stay within bytes_.
    if (!ReadBlock(0, bytes_.size(), &root) || root.key != "VS_VERSION_INFO" || root.value_length < 52) {
      return std::nullopt;
    }
    const uint8_t* fixed = bytes_.data() + root.value;
    if (U32(fixed) != kFixedInfoSignature) return std::nullopt;
    VersionInfo info;
    // Each version is two 32-bit halves, most significant first: ms 0x00030002 with ls 0 gives
    // 3.2.0.0.
    const auto split = [](uint32_t ms, uint32_t ls) {
      return std::array<uint16_t, 4>{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms),
                                     static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls)};
    };
    info.file_version = split(U32(fixed + 8), U32(fixed + 12));
    info.product_version = split(U32(fixed + 16), U32(fixed + 20));
    // Children with any other key are skipped, and a malformed child ends the walk while the
    // versions already read are kept.
    for (size_t child = root.children; child < root.end;) {
      Block string_info;
      if (!ReadBlock(child, root.end, &string_info)) break;
      if (string_info.key == "StringFileInfo") ReadStrings(string_info, info);
      child = Align(string_info.end);
    }
    return info;
  }

 private:
  struct Block {
    size_t end = 0;           // past the block
    uint16_t value_length = 0;
    uint16_t type = 0;        // 1: text
    std::string key;
    size_t value = 0;         // offset of the value
    size_t children = 0;      // offset of the first child
  };

  // Rounds up to a multiple of 4, since every block and value starts on a 4-byte boundary from the
  // resource's start: 13 becomes 16, 16 stays 16.
  static size_t Align(size_t at) { return (at + 3) & ~size_t{3}; }

  // The text of `count` UTF-16 units at `at` (bounds checked by the caller), up to a zero unit.
  std::string Text(size_t at, size_t count) const {
    std::u16string units;
    for (size_t i = 0; i < count; ++i) {
      const char16_t unit = static_cast<char16_t>(U16(bytes_.data() + at + 2 * i));
      if (unit == 0) break;
      units += unit;
    }
    return platform::Utf16ToUtf8(units).value_or("");
  }

  bool ReadBlock(size_t at, size_t limit, Block* block) const {
    // The length must stay within `limit`, the parent's end, so a child can never reach past its
    // parent.
    if (at + 6 > limit) return false;
    const uint16_t length = U16(bytes_.data() + at);
    if (length < 6 || at + length > limit) return false;
    block->end = at + length;
    block->value_length = U16(bytes_.data() + at + 2);
    block->type = U16(bytes_.data() + at + 4);
    size_t key_end = at + 6;
    while (key_end + 2 <= block->end && U16(bytes_.data() + key_end) != 0) key_end += 2;
    if (key_end + 2 > block->end) return false;
    block->key = Text(at + 6, (key_end - at - 6) / 2);
    block->value = Align(key_end + 2);
    // For a text block (type 1) value_length counts UTF-16 units, otherwise bytes: "1.0" with its
    // terminator is 4 units, 8 bytes.
    const size_t value_bytes = block->type == 1 ? size_t{block->value_length} * 2 : block->value_length;
    if (block->value + value_bytes > block->end) {
      // A value that would overrun the block is tolerated only when empty, and it is then placed
      // at the block's end.
      if (value_bytes != 0) return false;
      block->value = block->end;
    }
    block->children = Align(block->value + value_bytes);
    return true;
  }

  void ReadStrings(const Block& string_info, VersionInfo& info) const {
    Block table;
    // Only the first StringTable is read, so with several languages the texts come from whichever
    // is stored first.
    if (!ReadBlock(string_info.children, string_info.end, &table)) return;  // the first language's table
    for (size_t at = table.children; at < table.end;) {
      Block text;
      if (!ReadBlock(at, table.end, &text)) return;
      // Binary values are skipped; emplace keeps the first of two equal keys.
      if (text.type == 1) info.strings.emplace(text.key, Text(text.value, text.value_length));
      at = Align(text.end);
    }
  }

  const std::vector<uint8_t>& bytes_;
};

// The version resource's bytes: the first RT_VERSION entry, its first name, its first language.
std::optional<std::vector<uint8_t>> VersionResource(Reader& file, const std::vector<Section>& sections,
                                                    uint32_t resource_rva) {
  // A directory's entry for `id` (0: the first entry), or its first entry; its offset from the
  // resource table's start, with the "subdirectory" bit.
  auto entry = [&](uint32_t directory, std::optional<uint32_t> id) -> std::optional<uint32_t> {
    uint8_t header[16];
    std::optional<uint64_t> at = FileOffset(sections, resource_rva + directory, sizeof header);
    if (!at || !file.At(*at, header, sizeof header)) return std::nullopt;
    // A directory header is 16 bytes, with the counts of named and numbered entries in its last
    // four; the 8-byte entries follow it, and at most 4096 are looked at.
    const uint32_t count = uint32_t{U16(header + 12)} + U16(header + 14);
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
      uint8_t item[8];
      std::optional<uint64_t> item_at = FileOffset(sections, resource_rva + directory + 16 + 8 * i, sizeof item);
      if (!item_at || !file.At(*item_at, item, sizeof item)) return std::nullopt;
      // A named entry's first field has its top bit set, so it never equals a numeric id such as
      // kVersionResource; with no id, the first entry of any kind is taken.
      if (!id || U32(item) == *id) return U32(item + 4);
    }
    return std::nullopt;
  };
  constexpr uint32_t kSubdirectory = 0x80000000u;
  std::optional<uint32_t> level = entry(0, kVersionResource);
  // Type, name and language levels: after the type entry, at most two descents, so the last lookup
  // must land on a data entry without the subdirectory bit, or nothing is returned.
  for (int depth = 0; depth < 2 && level && (*level & kSubdirectory); ++depth) level = entry(*level & ~kSubdirectory, std::nullopt);
  if (!level || (*level & kSubdirectory)) return std::nullopt;
  uint8_t data_entry[16];
  std::optional<uint64_t> at = FileOffset(sections, resource_rva + *level, sizeof data_entry);
  if (!at || !file.At(*at, data_entry, sizeof data_entry)) return std::nullopt;
  // A data entry holds the data's relative virtual address and then its size; that address is
  // mapped through the sections directly, not from the resource table's start.
  const uint32_t size = U32(data_entry + 4);
  if (size == 0 || size > kMaxVersionResource) return std::nullopt;
  std::optional<uint64_t> data_at = FileOffset(sections, U32(data_entry), size);
  std::vector<uint8_t> bytes(size);
  if (!data_at || !file.At(*data_at, bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<PeImage> ReadPeImage(const std::string& path) {
  Reader file(path);
  uint8_t dos[64];
  if (!file.valid() || !file.At(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  // e_lfanew at 0x3C gives the file offset of the PE signature.
  const uint64_t pe = U32(dos + 0x3C);
  uint8_t headers[4 + kFileHeaderSize + 2];
  // One read takes the signature, the 20-byte file header and the optional header's 2-byte magic,
  // which decides whether the directory count sits 92 or 108 bytes in.
  if (!file.At(pe, headers, sizeof headers) || U32(headers) != kPeSignature) return std::nullopt;
  PeImage image;
  image.machine = U16(headers + 4);
  const uint16_t section_count = U16(headers + 6);
  const uint16_t optional_size = U16(headers + 20);
  image.characteristics = U16(headers + 22);
  const uint64_t optional_header = pe + 4 + kFileHeaderSize;
  const uint16_t magic = U16(headers + 4 + kFileHeaderSize);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return std::nullopt;
  image.pe32_plus = magic == kPe32PlusMagic;
  uint8_t subsystem[2];
  if (!file.At(optional_header + 68, subsystem, 2)) return std::nullopt;
  image.subsystem = U16(subsystem);
  // The count of data directories, then the directories (8 bytes each).
  const uint64_t count_at = optional_header + (image.pe32_plus ? 108 : 92);
  uint8_t count_bytes[4];
  if (!file.At(count_at, count_bytes, 4)) return std::nullopt;
  const uint32_t directories = U32(count_bytes);
  // An image declaring fewer directories than `index` reports no such table.
  auto directory = [&](uint32_t index, uint32_t* address, uint32_t* size) {
    uint8_t entry[8];
    if (index >= directories || !file.At(count_at + 4 + 8 * uint64_t{index}, entry, 8)) return false;
    *address = U32(entry);
    *size = U32(entry + 4);
    return true;
  };
  uint32_t offset = 0, length = 0;
  if (directory(kCertificateTable, &offset, &length) && length != 0) {
    // The certificate table's address is a file offset, not a relative virtual address, so it is
    // checked against the file size; a table reaching past the end leaves signed_ false and offset
    // and size zero.
    image.signed_ = uint64_t{offset} + length <= static_cast<uint64_t>(file.size());
    if (image.signed_) {
      image.certificate_offset = offset;
      image.certificate_size = length;
    }
  }
  std::vector<Section> sections;
  const uint64_t section_table = optional_header + optional_size;
  for (uint16_t i = 0; i < section_count && i < kMaxSections; ++i) {
    uint8_t header[kSectionHeaderSize];
    // A section header that cannot be read ends the table; sections read before it are kept.
    if (!file.At(section_table + kSectionHeaderSize * i, header, sizeof header)) break;
    Section s;
    s.address = U32(header + 12);
    s.raw_size = U32(header + 16);
    s.raw_offset = U32(header + 20);
    // The larger of virtual and raw size, so a section whose virtual size field is zero still maps
    // its raw bytes.
    s.extent = std::max(U32(header + 8), s.raw_size);
    sections.push_back(s);
  }
  uint32_t resources = 0, resources_size = 0;
  if (directory(kResourceTable, &resources, &resources_size) && resources != 0) {
    if (std::optional<std::vector<uint8_t>> bytes = VersionResource(file, sections, resources)) {
      image.version = VersionParser(*bytes).Parse();
    }
  }
  return image;
}

std::string SetupProgramProblem(const std::string& path) {
  const std::optional<PeImage> image = ReadPeImage(path);
  // The checks run in this order, so a DLL is reported as a DLL before its machine or subsystem is
  // looked at.
  if (!image) return "not a Windows program (no PE image headers)";
  if (image->dll()) return "a DLL, not a program";
  if (!image->executable()) return "not an executable image (an object file or a damaged program)";
  if (image->machine != kMachineI386 && image->machine != kMachineAmd64) {
    char text[96];
    std::snprintf(text, sizeof text, "a program for machine 0x%04X, not for x86 or x64 Windows", image->machine);
    return text;
  }
  if (image->subsystem != kSubsystemWindowsGui && image->subsystem != kSubsystemWindowsConsole) {
    return "neither a Windows GUI nor a console program (subsystem " + std::to_string(image->subsystem) + ")";
  }
  return {};
}

std::string VersionText(const std::array<uint16_t, 4>& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
         std::to_string(version[3]);
}

}  // namespace tlx::tlxpack
