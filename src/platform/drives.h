// Logical drives: which exist, their type, the space available to the user.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tlx::platform {

// GetDriveType values.
enum class DriveType : uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

uint32_t LogicalDrives();                         // bit 0 = A:, bit 2 = C:, ...
DriveType GetDriveType(const std::string& root);  // "c:\" or "c:"
// Bytes available to the calling user on the drive holding `path`; nullopt when unknown
// (no medium, no drive; LastError set).
std::optional<uint64_t> FreeBytes(const std::string& path);
// True when the drive of `path` ("c:\", "c:" or a path on it) is ready to be written: it holds a
// medium and that medium is not write-protected or mounted read-only. False otherwise, with
// LastError 21 (no medium), 19 (write-protected) or 3 (no such drive). The drive's type says
// nothing of this: a removable drive reports its type with or without its medium.
bool DriveReady(const std::string& path);

}  // namespace tlx::platform
