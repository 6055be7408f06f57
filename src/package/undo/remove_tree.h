// The one rule for deleting what an installation made, used by the uninstaller, the undo of a
// failed installation and the takeover of an unfinished one: a path is deleted only when it lies
// inside the installation folder (every "/" read as "\"), each of its parts below that folder is a
// name the installation could have made, and neither the folder nor any part below it is a
// symbolic link, junction or mount point. A link is never something the installation makes, so it
// stays where it is and what it points to is not touched. Anything else is passed over and named.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/folder.h"

namespace tlx::package {

// Why a path stays: a link, or a folder where the record names a file.
inline constexpr char kLinkKept[] = "ссылка; установка ссылок не создаёт, она оставлена";
inline constexpr char kNotAFile[] = "папка, а не файл";

// What the rule says about one path.
enum class EDeletion : uint8_t {
  edl_May,      // inside the folder, through no link: it may be deleted
  edl_Gone,     // it is not there (nor is a part of it): nothing to delete
  edl_Refused,  // outside the folder, a name the installation never makes, or through a link
};

struct DeletionCheck {
  EDeletion verdict = EDeletion::edl_Refused;
  std::string path;         // the path with "/" read as "\" (root + "\" + the parts below it)
  uint32_t attributes = 0;  // the path's own attributes when it may be deleted
  std::string reason;       // why it is refused, for the log and the closing message
};

// Applies the rule to `path` (absolute, or relative to `root`) below the installation folder
// `root` (`path` may be `root` itself). Reads attributes only; changes nothing.
DeletionCheck CheckDeletion(const std::string& root, const std::string& path);

// The rule applied through open folders, for deleting many files: the installation folder and each
// folder below it is opened once, without following a link, relative to the one above it, so that
// what the rule allowed is what is then read and deleted (platform/folder.h). The folders of the
// last path found stay open, so that the files of one folder cost one look at it.
class CheckedFolders {
 public:
  explicit CheckedFolders(std::string root);

  // Where the file `path` (absolute, or relative to the root) lies, by the rule: with edl_May the
  // folder holding it, open, and its name there; the file itself is looked at when it is opened
  // (Folder::OpenEntry), which never follows a link either. `check.attributes` is not used.
  struct Place {
    DeletionCheck check;
    const platform::Folder* folder = nullptr;
    std::string name;
  };
  Place Find(const std::string& path);

 private:
  // Opens the root once; false with `*check` refused or gone when it is not a plain folder.
  bool OpenRoot(DeletionCheck* check);

  std::string root_;
  std::vector<std::string> root_parts_;
  std::vector<std::string> root_upper_;
  bool root_tried_ = false;
  platform::Folder root_folder_;
  DeletionCheck root_check_;
  // The open folders below the root, outermost first, each with its upper-cased name.
  std::vector<std::pair<std::string, platform::Folder>> open_;
};

// `path` + " - " + `reason`: a line naming what stays and why.
std::string KeptLine(const std::string& path, const std::string& reason);

// "<path> - <the system's text of the last error>": a line naming what could not be removed.
std::string LeftLine(const std::string& path);

// Deletes the file `path` below `root` when the rule allows it, clearing its read-only attribute
// first. True when it is gone (also when it was not there). False with `*why` set to a KeptLine
// (the rule refused it, or it is a folder) or a LeftLine (the system refused it).
bool DeleteInstalledFile(const std::string& root, const std::string& path, std::string* why);

// Removes the empty folder `path` below `root` (or `root` itself) when the rule allows it. True
// when it is gone (also when it was not there); false when it stays (not empty, refused, or the
// system refused: LastError set).
bool RemoveInstalledFolder(const std::string& root, const std::string& path);

// What a removal took away.
struct RemovalCount {
  size_t files = 0;
  size_t folders = 0;
};

// Removes every plain file and plain folder below `folder`, read-only files included; `folder`
// stays, and so does a top-level entry named `keep` (letter case aside; empty: none). A link or
// junction is left with the folders that hold it; each entry that stays is named in `left`.
// A `folder` that is itself a link is left whole.
RemovalCount RemoveFolderContent(const std::string& folder, std::vector<std::string>& left,
                                 const std::string& keep = {});

// Deletes the plain file `path`, clearing its read-only attribute first. False (LastError set)
// when it cannot, when `path` is a folder, or when it is a link (LastError 5, the link stays).
// For files outside any installation folder (a desktop shortcut); inside one, DeleteInstalledFile.
bool DeletePlainFile(const std::string& path);

}  // namespace tlx::package
