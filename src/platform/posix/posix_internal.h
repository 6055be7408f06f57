// Shared by the POSIX platform sources: errno translation, drive-path mapping, the sharing table.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/config.h"

namespace tlx::platform::posix {

// The Windows error code for an errno value.
uint32_t WinError(int errno_value);
// Sets LastError from errno (ENOENT refined to 2 or 3 by whether the parent folder of `native` exists).
void SetErrnoError(int errno_value, const std::string& native = {});

// Maps a path (drive-letter form, relative to the current folder, or native) onto a native path.
// Existing components below a drive root are found without regard to letter case; missing ones
// keep the case given. nullopt with LastError 3 (drive not configured) or 21 (no medium).
std::optional<std::string> MapPath(const std::string& path);
// The same, but the last component is taken as given (its parent is still found case-blind): a
// rename that changes only the letter case of a name needs it.
std::optional<std::string> MapPathKeepLast(const std::string& path);
// A mapped path with what the mapping learned of its last name on the way: that it exists (with its
// lstat()), or that it is missing from a folder that exists (ERROR_FILE_NOT_FOUND), or nothing.
struct MappedPath {
  enum Known : uint8_t { kNothing, kExists, kMissing };
  std::string native;
  Known known = kNothing;
  struct stat link_stat {};
};
std::optional<MappedPath> MapPathWithStat(const std::string& path);
// The configured drive of `letter` when it has a medium; nullptr with LastError 3 (no such drive)
// or 21 (no medium).
const DriveConfig* DriveWithMedium(char letter);
// The entry of the native folder `folder` ("" for the root) named `name` without regard to letter
// case, as stored; nullopt when there is none or the folder cannot be read. A folder's names are read
// once and kept up to date while it is in use (folder_names.cpp says what that relies on).
std::optional<std::string> FindCaseBlind(const std::string& folder, const std::string& name);
// The same with the folder's stat() taken just before (its identity tells the kept names apart).
std::optional<std::string> FindCaseBlind(const std::string& folder, const struct stat& folder_stat,
                                         const std::string& name);
// How many passes over a folder's entries FindCaseBlind made in this process.
uint64_t FolderReads();
// The drive-letter form ("c:\x\y") of an absolute native path inside a configured drive, else the
// native path unchanged.
// The root drive (MapRootDrive) takes every absolute path no other drive holds.
std::string WindowsForm(const std::string& native);

// Sharing emulation: true when every open of (dev, ino) in this process granted all the `share`
// bits (kShareDelete before a delete or rename, kShareRead before a copy reads it).
// Always true once EndSharing() was called.
bool OpenersAllow(dev_t dev, ino_t ino, uint8_t share);
// Registers the open file `fd` of (st_dev, st_ino) with its access and sharing (Access and Share
// bits); false when an earlier open of the file forbids this one or this one's sharing forbids an
// earlier open (Windows' rule, both ways). File::Close forgets it.
bool RegisterOpener(intptr_t fd, const struct stat& st, uint8_t access, uint8_t share);
// Registers `fd`, a file this process has just made (O_CREAT | O_EXCL), which no earlier open can
// hold: its device and inode are looked up only once another open or a delete needs them.
void RegisterNewFile(intptr_t fd, uint8_t access, uint8_t share);
// The process is ending on an interrupt: its own open files no longer keep its cleanup from
// deleting them (on Windows the system holds the sharing; here only this emulation does).
void EndSharing();

}  // namespace tlx::platform::posix
