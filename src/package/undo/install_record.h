// The record an installation leaves for its uninstaller: the file "Uninstall.lst" in the
// installation folder, written at the end of a successful installation. UTF-8 text, lines ended by
// CR LF, ";" starts a comment line:
//
//   [Setup]
//   Format=2
//   Version=3.2.0
//   Dir=c:\tlx5_320                 the installation folder
//   Key=TlxSetup5_320               its registry entry, below ...\CurrentVersion\Uninstall
//   Id=5f0c...                      32 hexadecimal digits, also the entry's value "InstallId"
//   Shortcut=c:\Desktop\ТЛК5_320.LNK  the desktop shortcut placed (empty: none)
//   Scope=machine                   only in an installation for every user of the machine: its entry
//                                   is below HKEY_LOCAL_MACHINE, its shortcut on the all-users
//                                   desktop; a record without the line is the current user's
//   [CreatedParents]                folders above Dir that the installation created, outermost first
//   c:\work
//   [Folders]                       folders below Dir it created, relative, in creation order
//   Exe
//   [Files]                         files it wrote: SHA-256, size in bytes, relative path
//   9f86...08 5 Exe\tlx.exe
//   End=16 3a7b...                  the closing line: how many lines come before it, and the SHA-256
//                                   of every byte before it
//
// The uninstaller program "Uninstall.exe" and the record itself sit beside it and are not listed.
// A record binds itself to its folder (Dir) and its registration (Key and Id); the closing line
// tells a record cut short or changed from the one written.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/scope.h"

namespace tlx::package {

inline constexpr char kUninstallProgramName[] = "Uninstall.exe";
inline constexpr char kInstallRecordName[] = "Uninstall.lst";
// The record format this program writes and reads; records without a format are an earlier
// program's and carry no checksums.
inline constexpr int kInstallRecordFormat = 2;

// One file the installation wrote: its path below the installation folder and, once the record is
// complete, its size and SHA-256 (64 lower-case hexadecimal digits).
struct InstalledFile {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
  bool operator==(const InstalledFile&) const = default;
};

struct InstallRecord {
  std::string version;
  std::string install_dir;
  std::string key;  // the registry entry's key name ("TlxSetup5_320" or "TlxSetup5_320_<suffix>")
  std::string id;   // the installation's identity, shared with its registry entry
  std::string shortcut;
  platform::Scope scope = platform::Scope::kCurrentUser;  // whose entry and desktop
  // The user an installation for the current user belongs to (platform::UserId); empty in a record
  // written before owners were kept, and in an installation for every user.
  std::string owner;
  std::vector<std::string> created_parents;
  std::vector<std::string> folders;
  std::vector<InstalledFile> files;

  // Notes a folder or file the installation made; paths outside install_dir are passed over, a
  // path noted before is not noted again (letter case aside).
  void FolderCreated(const std::string& path);
  void FileWritten(const std::string& path);

  // The upper-cased names of a list, so that noting N paths costs N look-ups rather than N passes;
  // entries added to the list directly are taken in at the next note.
  struct NotedIndex {
    size_t indexed = 0;
    std::unordered_set<std::string> upper;
  };
  NotedIndex noted_folders;
  NotedIndex noted_files;
};

// The record's text, closing line included.
std::string FormatInstallRecord(const InstallRecord& record);

// Reads a record's text. nullopt with `*error` saying what is wrong (naming the line where there is
// one): no closing line (cut short), a closing line that does not match the text before it, a
// record of an earlier program (no Format) or a later one, an unknown section or key, a Scope other
// than "user" or "machine", an Owner that is empty or longer than 256 bytes, a missing
// Dir, Key or Id, a parent that is not above Dir, a relative path that is empty, absolute, holds a
// drive, ".", "..", an empty component or a name the installation never makes, or a file line
// without its size and SHA-256. Every "/" of a path is read as "\".
std::optional<InstallRecord> ParseInstallRecord(std::string_view text, std::string* error);

// Fills in the size and SHA-256 of every file of `record` from the disk, as the installation leaves
// them, on `threads` threads (0: DefaultDecodeThreads, the machine's cores): the files are read
// back once the installation is done, which nothing else overlaps. Raises ZError 0 naming the first
// file in the record's order that cannot be read.
void MeasureInstalledFiles(InstallRecord& record, unsigned threads = 0);

// Writes the record as install_dir + "\Uninstall.lst" (a new file, then renamed into place).
// Raises the file layer's ZError.
void WriteInstallRecord(const InstallRecord& record);

// What reading the record of a folder found.
enum class ERecordRead : uint8_t {
  err_Read,     // `record` holds it
  err_Missing,  // the folder holds no record (no installation there)
  err_Refused,  // there is one, but it cannot be acted on: `problem` says why
};

struct RecordReading {
  ERecordRead status = ERecordRead::err_Missing;
  InstallRecord record;
  std::string problem;  // "Файл <path> - <what is wrong>", for err_Refused and err_Missing
};

// Reads install_dir + "\Uninstall.lst": refused when it cannot be read, is not a record (see
// ParseInstallRecord), or was written for another folder (a record moved, copied or planted).
RecordReading ReadInstallRecord(const std::string& install_dir);

}  // namespace tlx::package
