// Files and folders by name: existence, delete, move, copy, attributes, times, listing, folders.
// Paths are UTF-8; on POSIX, drive-letter paths are mapped through the configured drives (config.h)
// and existing components are found without regard to letter case, as on Windows.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tlx::platform {

// Windows file attribute bits.
namespace attr {
inline constexpr uint32_t kReadOnly = 0x1;
inline constexpr uint32_t kHidden = 0x2;
inline constexpr uint32_t kSystem = 0x4;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
// Something that holds no data of its own (a FIFO, a device, a socket), links followed. Only POSIX
// folders hold such entries; a Windows listing never shows one.
inline constexpr uint32_t kDevice = 0x40;
inline constexpr uint32_t kNormal = 0x80;
inline constexpr uint32_t kReparsePoint = 0x400;
}  // namespace attr

// What a name leads to, links followed: nothing (missing, or a link to nothing; LastError set), a
// regular file, a folder, or something that holds no data of its own (a FIFO, a device, a socket).
// The file layer opens regular files only; this lets a caller say so before opening.
enum class FileKind : uint8_t { kMissing, kRegular, kFolder, kSpecial };
FileKind KindOf(const std::string& path);

// What tells a file from every other one on the system, whatever name reaches it (a hard link,
// another drive letter onto its folder, other letter case): the device and inode on POSIX, the
// volume serial number and file index (GetFileInformationByHandle) on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of what `path` names, links followed, without reading or waiting on it (a FIFO
// too); nullopt when nothing is there or it cannot be reached (LastError set).
std::optional<FileIdentity> IdentityOf(const std::string& path);

bool FileExists(const std::string& path);    // an existing file (not a folder)
bool FolderExists(const std::string& path);  // an existing folder
std::optional<uint32_t> Attributes(const std::string& path);  // nullopt: missing (LastError set)
bool SetAttributes(const std::string& path, uint32_t attributes);

bool DeleteFile(const std::string& path);
bool MoveFile(const std::string& from, const std::string& to, bool replace);
// Copies a file. Unless `fail_if_exists`, an existing target is deleted first (a link as a link)
// and the copy is a new file: never written into the old one, which may be a hard link.
bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists);

bool CreateFolder(const std::string& path);        // one level; fails when it exists
bool CreateFolderTree(const std::string& path);    // with parents; true when it exists already
bool RemoveFolder(const std::string& path);        // an empty folder, or a link to a folder as a link
// Removes `folder` and everything below it as `rm -r` does, for the program's own working folders:
// each folder is read once and its entries deleted by their names in it, links as links (never
// followed), read-only files too; a link given as `folder` goes as a link. True when nothing is left
// (nothing there at all included); false with LastError of the first failure, the rest still tried.
bool RemoveTree(const std::string& folder);

// One entry of a listing. Names are as stored on disk.
struct FolderEntry {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint32_t dos_time = 0;  // packed DOS date (high word) and time (low word), local time
};

// The order of a listing: NTFS's (names compared upper-cased, "." and ".." first), or whatever order
// the folder keeps, for a caller that only adds up or looks up (cheaper where the system's order
// is not NTFS's).
enum class ListOrder : uint8_t { kNtfs, kAsStored };

// Entries of `folder` matching `pattern` ("*.*", "*", "*.lnk", "name.ext"; case-insensitive,
// "*" and "?" as on Windows), including "." and ".." when the pattern matches them, like
// FindFirstFile. nullopt when the folder cannot be read (LastError set).
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, const std::string& pattern,
                                                   ListOrder order = ListOrder::kNtfs);

// The packed DOS date-time of a file's last write (FileTimeToDosDateTime of the local time).
std::optional<uint32_t> FileDosTime(const std::string& path);
// A file's creation time as a Windows FILETIME (100 ns units since 1601-01-01 UTC).
std::optional<uint64_t> FileCreationTime(const std::string& path);

std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);
std::string ProgramFolder();   // folder of the running executable, no trailing separator
std::string ProgramPath();     // the running executable itself
std::string WindowsFolder();   // "C:\Windows" or the configured one
std::string TempFolder();      // the user's folder for temporary files, no trailing separator

}  // namespace tlx::platform
