// Drive-letter paths onto native folders: "c:\tlx5_320\Cfg" -> "<drive c folder>/tlx5_320/Cfg",
// existing components found without regard to letter case as Windows finds them. The current
// folder is kept in drive form when it was set through a drive path.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/config.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/posix/posix_internal.h"
#include "platform/text.h"

namespace tlx::platform {

namespace {

// cwd_mutex guards cwd_windows and cwd_native as a pair, so CurrentFolder never sees one of them
// updated without the other.
std::mutex cwd_mutex;
std::string cwd_windows;  // drive form given to SetCurrentFolder, empty when set natively
std::string cwd_native;   // getcwd() right after that change, to notice a change made behind our back

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
// Only ASCII letters are lowered, by setting bit 0x20 ('C' -> 'c'); any other byte, including
// UTF-8, passes unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }
bool HasDriveLetter(const std::string& path) {
  // An empty path is read as '\0' so that path[0] is never indexed; path[1] is reached only after
  // the size test. "C:" and "c:x" qualify, "1:" does not.
  const char c = Lower(path.empty() ? '\0' : path[0]);
  return path.size() >= 2 && c >= 'a' && c <= 'z' && path[1] == ':';
}

std::string NativeSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// Returns an empty string when getcwd fails, for example on a folder deeper than PATH_MAX.
std::string GetCwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

const DriveConfig* FindDrive(char letter) {
  for (const DriveConfig& drive : CurrentConfig().drives) {
    // The letter is lowered before the compare, so "C:" and "c:" find the same entry only when
    // configured letters are stored in lower case.
    if (drive.letter == Lower(letter)) return &drive;
  }
  return nullptr;
}

// The drive form of the current folder, when it has one.
std::optional<std::string> CurrentDriveFolder() {
  // CurrentFolder takes cwd_mutex, so this must not be called while that lock is held.
  const std::string folder = CurrentFolder();
  if (HasDriveLetter(folder)) return folder;
  return std::nullopt;
}

// Splits on both kinds of slash, drops empty and "." names and lets ".." remove the name before
// it. For example "\a\.\b\..\c" gives {"a","c"}. The test start <= size keeps a last name with no
// slash after it.
std::vector<std::string> SplitComponents(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the root, as Windows
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  return parts;
}

// The absolute, normalised drive form of `path` ("c:\a\b", root "c:\"); nullopt for native paths.
std::optional<std::string> AbsoluteDrivePath(const std::string& path) {
  std::string full;
  if (HasDriveLetter(path)) {
    const std::string rest = path.substr(2);
    // With current folder "c:\work", "c:x" gives "c:\work\x". When the current folder is on
    // another drive, "c:x" gives "c:\x", because only one current folder is kept.
    if (!rest.empty() && !IsSeparator(rest[0])) {  // "c:x": relative to the current folder of c:
      auto cwd = CurrentDriveFolder();
      full = (cwd && Lower((*cwd)[0]) == Lower(path[0])) ? *cwd + "\\" + rest : path.substr(0, 2) + "\\" + rest;
    } else {
      // "c:" alone has an empty rest and becomes the root "c:\" below.
      full = path;
    }
  } else {
    // Native absolute paths, UNC paths and empty paths are not drive paths.
    if (path.empty() || path[0] == '/' || path.starts_with("\\\\")) return std::nullopt;
    auto cwd = CurrentDriveFolder();
    // A relative path while the current folder lies outside every drive is left to be treated as
    // native.
    if (!cwd) return std::nullopt;
    // With current folder "c:\work", "\x" gives "c:\x" and "x" gives "c:\work\x".
    full = path[0] == '\\' ? cwd->substr(0, 2) + path : *cwd + "\\" + path;
  }
  // The drive letter keeps its given case, and ".." cannot climb above the root: "c:\a\..\.."
  // gives "c:\".
  std::string out = full.substr(0, 2) + "\\";
  const std::vector<std::string> parts = SplitComponents(full.substr(2));
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

bool Exists(const std::string& native) {
  struct stat st;
  // lstat does not follow a link, so a dangling link counts as existing.
  return lstat(native.c_str(), &st) == 0;
}

std::optional<posix::MappedPath> MapDrivePath(const std::string& absolute, bool keep_last) {
  // absolute comes from AbsoluteDrivePath, so absolute[0] is the drive letter. DriveWithMedium has
  // already set LastError when it returns nullptr.
  const DriveConfig* drive = posix::DriveWithMedium(absolute[0]);
  if (!drive) return std::nullopt;
  const std::vector<std::string> parts = SplitComponents(absolute.substr(2));
  // A drive folder of "/" becomes an empty root, so the joins below give "/a" and not "//a".
  const std::string root = drive->folder == "/" ? std::string() : drive->folder;
  posix::MappedPath mapped;
  if (parts.empty()) {
    mapped.native = root.empty() ? std::string("/") : root;
    return mapped;
  }
  // Most paths exist as given, or all but their last name does (a file about to be made): one look
  // at the whole path, or at its folder, settles every component above.
  std::string parent = root;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parent += "/" + parts[i];
  mapped.native = parent + "/" + parts.back();
  // On this fast path link_stat is filled for MapPathWithStat, and every name is taken as given.
  if (lstat(mapped.native.c_str(), &mapped.link_stat) == 0) {
    mapped.known = posix::MappedPath::kExists;
    return mapped;
  }
  // Saved before stat below overwrites errno.
  const int missing_errno = errno;
  struct stat folder;
  if (stat(parent.empty() ? "/" : parent.c_str(), &folder) == 0) {
    // The parent exists as given, and the last name is wanted as given.
    if (keep_last) return mapped;
    if (const std::optional<std::string> name = posix::FindCaseBlind(parent, folder, parts.back())) {
      mapped.native = parent + "/" + *name;
    } else if (missing_errno == ENOENT && S_ISDIR(folder.st_mode)) {
      mapped.known = posix::MappedPath::kMissing;
    }
    return mapped;
  }
  std::string native = root;
  bool missing = false;  // below a missing component every name stays as given
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string given = native + "/" + parts[i];
    // Take root "/d/c", parts {"TLX5_320","Cfg"} and the stored folder "/d/c/tlx5_320/cfg".
    // "/d/c/TLX5_320" is absent, so FindCaseBlind gives "tlx5_320", and "Cfg" then becomes "cfg".
    if (missing || (keep_last && i + 1 == parts.size()) || Exists(given)) {
      native = given;
      continue;
    }
    if (auto name = posix::FindCaseBlind(native, parts[i])) {
      native += "/" + *name;
    } else {
      native = given;
      // Nothing can exist below a missing name, so no further lookups are made.
      missing = true;
    }
  }
  mapped.native = native;
  return mapped;
}

std::optional<posix::MappedPath> Map(const std::string& path, bool keep_last) {
  // Paths that are not drive paths get only backslashes turned into slashes, with no case-blind
  // lookup, and known stays kNothing.
  if (auto absolute = AbsoluteDrivePath(path)) return MapDrivePath(*absolute, keep_last);
  if (path.empty()) {
    SetLastError(err::kPathNotFound);
    return std::nullopt;
  }
  posix::MappedPath mapped;
  mapped.native = NativeSlashes(path);
  return mapped;
}

std::optional<std::string> NativeOf(std::optional<posix::MappedPath> mapped) {
  if (!mapped) return std::nullopt;
  return std::move(mapped->native);
}

}  // namespace

namespace posix {

const DriveConfig* DriveWithMedium(char letter) {
  const DriveConfig* drive = FindDrive(letter);
  if (!drive) {
    // drive is nullptr here and is returned as such.
    SetLastError(err::kPathNotFound);
  } else if (!drive->has_medium || drive->folder.empty()) {
    SetLastError(err::kNotReady);
    return nullptr;
  }
  return drive;
}

std::optional<std::string> MapPath(const std::string& path) { return NativeOf(Map(path, false)); }
std::optional<std::string> MapPathKeepLast(const std::string& path) { return NativeOf(Map(path, true)); }
std::optional<MappedPath> MapPathWithStat(const std::string& path) { return Map(path, false); }

// The longest matching root wins; on equal lengths the later drive wins because of the >= test. A
// root of "/" matches every absolute path.
std::string WindowsForm(const std::string& native) {
  const DriveConfig* best = nullptr;
  size_t best_length = 0;
  for (const DriveConfig& drive : CurrentConfig().drives) {
    if (!drive.has_medium || drive.folder.empty()) continue;
    std::vector<std::string> roots{drive.folder};
    // The resolved folder is tried too, because getcwd reports a resolved path that may not begin
    // with the configured spelling.
    if (char* real = realpath(drive.folder.c_str(), nullptr)) {
      roots.emplace_back(real);
      free(real);
    }
    for (const std::string& root : roots) {
      // The '/' test keeps root "/d/c" from matching "/d/cc". native[root.size()] is in range here
      // because native starts with root and is not equal to it.
      const bool inside = native == root || (native.starts_with(root) && (root == "/" || native[root.size()] == '/'));
      if (inside && root.size() >= best_length) {
        best = &drive;
        best_length = root.size();
      }
    }
  }
  if (!best) return native;
  std::string out = std::string(1, best->letter) + ":\\";
  std::string rest = native.substr(best_length);
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  // With root "/d/c", native "/d/c/tlx5_320/cfg" gives "c:\tlx5_320\cfg", where the letter is
  // written as configured.
  for (char c : rest) out += (c == '/') ? '\\' : c;
  return out;
}

}  // namespace posix

std::string CurrentFolder() {
  const std::string native = GetCwd();
  {
    std::lock_guard lock(cwd_mutex);
    // The stored drive form is used only while getcwd still matches what was recorded; after a
    // chdir made elsewhere, the form is derived again.
    if (!cwd_windows.empty() && native == cwd_native) return cwd_windows;
  }
  return posix::WindowsForm(native);
}

bool SetCurrentFolder(const std::string& path) {
  // Must run before chdir, because a relative path resolves against the current folder.
  const std::optional<std::string> absolute = AbsoluteDrivePath(path);
  const std::optional<std::string> native = posix::MapPath(path);
  if (!native) return false;
  if (chdir(native->c_str()) != 0) {
    const int e = errno;
    // A name in the path that is not a folder gets its own code instead of the errno translation.
    if (e == ENOTDIR) {
      SetLastError(267);  // ERROR_DIRECTORY
    } else {
      posix::SetErrnoError(e, *native);
    }
    return false;
  }
  std::lock_guard lock(cwd_mutex);
  // Recorded after chdir in getcwd's own resolved form, so the compare in CurrentFolder matches
  // like with like.
  cwd_native = GetCwd();
  // A native target leaves cwd_windows empty, so CurrentFolder falls back to WindowsForm.
  cwd_windows = absolute ? *absolute : std::string();
  return true;
}

}  // namespace tlx::platform
