// Drives on POSIX come from the configuration: which letters exist, their types, their free space.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/config.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/posix/posix_internal.h"

namespace tlx::platform {

namespace {
// Folds the letter to lower case by OR-ing 0x20, as Configure stores letters, so "C:" and "c:"
// both find drive 'c'. Returns nullptr for a path without the "X:" form or a letter with no
// configured drive.
const DriveConfig* DriveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return nullptr;
  const char letter = static_cast<char>(path[0] | 0x20);
  for (const DriveConfig& drive : CurrentConfig().drives) {
    if (drive.letter == letter) return &drive;
  }
  return nullptr;
}
}  // namespace

uint32_t LogicalDrives() {
  // Bit n stands for the letter 'a' + n: drives c and e give bits 2 and 4, which is 20. Letters
  // outside a to z are left out.
  uint32_t mask = 0;
  for (const DriveConfig& drive : CurrentConfig().drives) {
    if (drive.letter >= 'a' && drive.letter <= 'z') mask |= 1u << (drive.letter - 'a');
  }
  return mask;
}

DriveType GetDriveType(const std::string& root) {
  const DriveConfig* drive = DriveOf(root);
  // A root with no configured drive reports NoRootDir.
  return drive ? drive->type : DriveType::NoRootDir;
}

std::optional<uint64_t> FreeBytes(const std::string& path) {
  std::string native;
  if (path.size() >= 2 && path[1] == ':') {
    const DriveConfig* drive = posix::DriveWithMedium(path[0]);
    if (!drive) return std::nullopt;
    // A configured free_bytes answers before the file system is asked.
    if (drive->free_bytes) return drive->free_bytes;
    native = drive->folder;
  } else {
    auto mapped = posix::MapPath(path);
    if (!mapped) return std::nullopt;
    native = *mapped;
  }
  struct statvfs vfs;
  if (statvfs(native.c_str(), &vfs) != 0) {
    posix::SetErrnoError(errno, native);
    return std::nullopt;
  }
  // Counts only the blocks free to unprivileged users, each of f_frsize bytes.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

bool DriveReady(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') {
    SetLastError(err::kPathNotFound);
    return false;
  }
  const DriveConfig* drive = posix::DriveWithMedium(path[0]);
  if (!drive) return false;
  // The medium is its folder: one that is gone is a medium taken out.
  struct stat st;
  if (stat(drive->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(err::kNotReady);
    return false;
  }
  struct statvfs vfs;
  // A failed statvfs is not an error here: only a read-only mount refuses the drive.
  if (statvfs(drive->folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
    SetLastError(err::kWriteProtect);
    return false;
  }
  return true;
}

}  // namespace tlx::platform
