// An open folder whose entries are reached by their names relative to it, a link never followed at
// the last name. While it is open, its path cannot be made to lead anywhere else: on POSIX the
// descriptor holds the folder whatever is renamed above it; on Windows it is opened without
// FILE_SHARE_DELETE, so it cannot be renamed or removed, nor a junction put in its place. What is
// checked through it is what is then read and deleted through it, and each folder is looked at
// once however many files it holds.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/fs.h"

namespace tlx::platform {

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder `path` (UTF-8, drive-letter form allowed). `*attributes` gets what its last
  // name is when something is there (kReparsePoint for a link of any kind, kDirectory for a
  // folder), 0 when nothing is (LastError 2 or 3). The Folder is valid only for a plain folder; a
  // link or a file leaves it invalid with LastError 5 or 267.
  static Folder Open(const std::string& path, uint32_t* attributes);

  bool valid() const { return handle_ != kInvalid; }
  // The path it was opened by, with its entries' names appended by the calls below.
  const std::string& path() const { return path_; }

  // The entry `name` (one name, no separators; found without regard to letter case) as a folder,
  // with `*attributes` as Open gives them.
  Folder OpenFolder(const std::string& name, uint32_t* attributes) const;

  // Creates the new file `name` for writing, sharing reading and writing with others. Fails with
  // LastError 80 when anything (a link too) has that name, letter case aside; nothing there is
  // followed or changed.
  File CreateNewFile(const std::string& name) const;

  // A plain file opened by OpenEntry, with what it was when opened.
  struct OpenedFile {
    File file;
    uint32_t attributes = 0;  // as Open gives them; also when the File is invalid
    uint64_t size = 0;
    FileIdentity identity;
  };
  // Opens the entry `name` for reading and for DeleteOpened, sharing every access with others. The
  // File is valid only for a plain file: a link, a folder or a device leaves it invalid (LastError 5
  // or 1920), and so does a file another program holds open without sharing its deletion (32).
  OpenedFile OpenEntry(const std::string& name) const;

  // Deletes the entry `name` while it is still the file `opened` (from OpenEntry) holds, its
  // read-only attribute cleared first. `opened.file` is closed either way. False with LastError set
  // when it cannot be deleted, or when `name` now leads to another file (5): that one stays.
  bool DeleteOpened(const std::string& name, OpenedFile& opened) const;

 private:
  static constexpr intptr_t kInvalid = -1;
  // POSIX: the Folder of `handle`, a folder just opened by `path` (`native` on this system), with
  // `*attributes` from its fstat(); closes it and returns an invalid Folder when that fails.
  static Folder Held(intptr_t handle, std::string path, std::string native, uint32_t* attributes);
  intptr_t handle_ = kInvalid;
  std::string path_;
  std::string native_;      // POSIX: the native path, where a name is looked up without regard to case
  FileIdentity identity_;   // POSIX: the folder's device and inode, which the kept names go by
};

}  // namespace tlx::platform
