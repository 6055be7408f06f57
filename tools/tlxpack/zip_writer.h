// A ZIP archive of files as they are (method "stored": the volumes are LZMA streams already), the way
// a download site or winget takes a distribution in one file. Names are UTF-8 (the language flag
// set for names outside ASCII), "/" between parts; every entry carries one given date, so the same
// files always give the same bytes. Entries or an archive past 4 GiB get ZIP64 records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tlx::tlxpack {

struct ZipEntry {
  std::string name;    // in the archive; a name ending in "/" is a folder
  std::string source;  // the file holding the bytes (empty for a folder)
};

// Writes `entries`, in the order given, to `path` (replaced), each file read in pieces while it is
// written. `unix_time` (seconds since 1970, UTC) is every entry's date, to the two seconds an MS-DOS
// date holds (from 1980 on). Throws std::runtime_error naming the file that cannot be read or written.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, int64_t unix_time);

// The CRC-32 (ISO-HDLC, as ZIP and gzip use it) of `size` bytes continuing `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const void* bytes, size_t size);

}  // namespace tlx::tlxpack
