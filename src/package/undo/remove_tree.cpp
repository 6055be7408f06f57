/*
 * Decides whether a path below an installation folder may be deleted, and deletes it. The path
 * must lie textually below the root, every part below the root must pass InstallNameProblem, and
 * no part from the root down may be a link. CheckDeletion applies this rule through path strings
 * and attributes. CheckedFolders applies it through opened folder handles: it opens the root once
 * and keeps open the chain of folders shared with the previous path. RemoveBelow empties a tree
 * recursively, keeping links, foreign names and any folder that still holds them. Failures are
 * collected as text lines carrying either a kept reason or the last system error.
 */
#include "package/undo/remove_tree.h"

#include <optional>

#include "messages/zerror.h"
#include "package/buffer/manifest_line.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace tlx::package {

namespace {

constexpr char kThroughLink[] = "путь проходит через ссылку ";

bool IsLink(uint32_t attributes) { return (attributes & platform::attr::kReparsePoint) != 0; }
bool IsFolder(uint32_t attributes) { return (attributes & platform::attr::kDirectory) != 0; }

// Either not-found error means the path is already gone, not that an operation failed.
bool NotThere(uint32_t error) { return error == platform::err::kFileNotFound || error == platform::err::kPathNotFound; }

// The parts of a path, "\" and "/" alike; empty parts (doubled or trailing separators) dropped.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> Upper(std::vector<std::string> parts) {
  for (std::string& part : parts) part = platform::UpperUtf8(part);
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  // Joins only the first count parts, so any prefix of a path can be rebuilt.
  for (size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + parts[i];
  return path;
}

// Why one entry below the installation folder is not the installation's to delete: a name it never
// makes, or a link. Nothing when it may be.
std::optional<std::string> EntryRefusal(const std::string& name, uint32_t attributes) {
  // The name rule is checked first, so a link with a foreign name is refused for its name.
  if (std::optional<std::string> problem = InstallNameProblem(name)) return *problem;
  if (IsLink(attributes)) return std::string(kLinkKept);
  return std::nullopt;
}

// Deletes a plain file whose attributes are known.
bool DeleteKnownFile(const std::string& path, uint32_t attributes) {
  // A read-only file is made writable first, so the deletion does not fail on that attribute.
  if ((attributes & platform::attr::kReadOnly) != 0) {
    platform::SetAttributes(path, attributes & ~platform::attr::kReadOnly);
  }
  return platform::DeleteFile(path);
}

void RemoveBelow(const std::string& folder, std::vector<std::string>& left, const std::string& keep_upper,
                 RemovalCount& count) {
  const auto entries = platform::ListFolder(folder, "*");
  // A folder that cannot be listed is reported as left, with the system error of the listing.
  if (!entries) {
    left.push_back(LeftLine(folder));
    return;
  }
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.name == "." || entry.name == "..") continue;
    // keep_upper applies only at this level. The recursive calls pass it empty, so an entry with
    // the same name deeper down is removed.
    if (!keep_upper.empty() && platform::UpperUtf8(entry.name) == keep_upper) continue;
    const std::string path = folder + "\\" + entry.name;
    // The folder was checked before its listing, so the entry's own name and kind decide.
    if (const std::optional<std::string> refusal = EntryRefusal(entry.name, entry.attributes)) {
      left.push_back(KeptLine(path, *refusal));
    } else if (IsFolder(entry.attributes)) {
      // Comparing the number of left lines before and after the recursion tells whether anything
      // in the subtree stayed.
      const size_t before = left.size();
      RemoveBelow(path, left, {}, count);
      if (left.size() != before) continue;  // what stays inside keeps the folder too
      // A read-only folder is made writable before removal, as files are in DeleteKnownFile.
      if ((entry.attributes & platform::attr::kReadOnly) != 0) {
        platform::SetAttributes(path, entry.attributes & ~platform::attr::kReadOnly);
      }
      if (platform::RemoveFolder(path)) {
        ++count.folders;
      } else {
        left.push_back(LeftLine(path));
      }
    } else if (DeleteKnownFile(path, entry.attributes)) {
      ++count.files;
    } else {
      left.push_back(LeftLine(path));
    }
  }
}

// The textual half of the rule: `path` (absolute, or relative to `root`) with "/" read as "\" in
// `check->path`, and its parts below `root` in `*below`. False with `check->reason` set when it
// lies outside the folder or names a part the installation never makes.
// `root_upper` holds the parts of `root` upper-cased.
bool PlainPathBelow(const std::vector<std::string>& root_parts, const std::vector<std::string>& root_upper,
                    const std::string& path, DeletionCheck* check, std::vector<std::string>* below) {
  std::vector<std::string> parts = Parts(path);
  // A path that begins with a drive such as c: is absolute, and one that begins with a separator
  // is kept as given. Anything else is taken as relative to the root.
  const bool absolute = !parts.empty() && parts[0].size() == 2 && parts[0][1] == ':';
  const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');  // "\\server\share", "\x"
  if (!absolute && !rooted) parts.insert(parts.begin(), root_parts.begin(), root_parts.end());
  // The joined path is set before any check, so every refusal names the path in its normalised
  // form.
  check->path = Joined(parts, parts.size());
  // A root of fewer than two parts, a drive alone, contains nothing. For example, root c:\tlx and
  // path Exe\a.dll give c:, tlx, Exe, a.dll, which counts as inside.
  bool inside = root_parts.size() >= 2 && parts.size() >= root_parts.size();
  for (size_t i = 0; inside && i < root_parts.size(); ++i) {
    // Each part is compared exactly first and upper-cased only when that fails.
    inside = parts[i] == root_parts[i] || platform::UpperUtf8(parts[i]) == root_upper[i];
  }
  if (!inside) {
    check->reason = "вне папки " + Joined(root_parts, root_parts.size());
    return false;
  }
  // Only the parts below the root must be names the installation makes; the root's own parts are
  // not checked.
  for (size_t i = root_parts.size(); i < parts.size(); ++i) {
    if (std::optional<std::string> problem = InstallNameProblem(parts[i])) {
      check->reason = "\"" + parts[i] + "\": " + *problem;
      return false;
    }
  }
  below->assign(parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()), parts.end());
  return true;
}

}  // namespace

DeletionCheck CheckDeletion(const std::string& root, const std::string& path) {
  DeletionCheck check;
  const std::vector<std::string> root_parts = Parts(root);
  std::vector<std::string> below;
  // Returns at once when the text alone already rules the path out; no disk access happens.
  if (!PlainPathBelow(root_parts, Upper(root_parts), path, &check, &below)) return check;
  std::vector<std::string> parts = root_parts;
  parts.insert(parts.end(), below.begin(), below.end());
  // The folder itself and every part below it, outermost first: a link anywhere refuses the path.
  for (size_t count = root_parts.size(); count <= parts.size(); ++count) {
    const std::string part = Joined(parts, count);
    const std::optional<uint32_t> attributes = platform::Attributes(part);
    if (!attributes) {
      // Any missing part means the path is gone. Any other error refuses the path with that
      // error's text.
      if (NotThere(platform::LastError())) {
        check.verdict = EDeletion::edl_Gone;
      } else {
        check.reason = messages::SysErrorText(platform::LastError());
      }
      return check;
    }
    if (IsLink(*attributes)) {
      // A link at the path itself gets the kept reason; a link above it is named as the part the
      // path passes through.
      check.reason = count == parts.size() ? std::string(kLinkKept) : kThroughLink + part;
      return check;
    }
    if (count < parts.size() && !IsFolder(*attributes)) {
      check.verdict = EDeletion::edl_Gone;  // a file where a folder of the path should be
      return check;
    }
    // Ends holding the attributes of the last part, which callers use to tell files from folders.
    check.attributes = *attributes;
  }
  check.verdict = EDeletion::edl_May;
  return check;
}

// root_parts_ and root_upper_ are derived from root_ once, for every later Find; these
// initialisers rely on the members being declared in this order.
CheckedFolders::CheckedFolders(std::string root)
    : root_(std::move(root)), root_parts_(Parts(root_)), root_upper_(Upper(root_parts_)) {}

bool CheckedFolders::OpenRoot(DeletionCheck* check) {
  // The root is tried only once. The outcome, good or bad, is cached in root_check_ and replayed
  // to every later Find.
  if (!root_tried_) {
    root_tried_ = true;
    root_check_.path = Joined(root_parts_, root_parts_.size());
    root_check_.verdict = EDeletion::edl_Refused;
    uint32_t attributes = 0;
    if (root_parts_.size() < 2) {
      root_check_.reason = "вне папки " + root_check_.path;  // a drive's root is no installation's
    } else if ((root_folder_ = platform::Folder::Open(root_check_.path, &attributes)).valid()) {
      root_check_.verdict = EDeletion::edl_May;
    } else if (attributes == 0 && NotThere(platform::LastError())) {
      root_check_.verdict = EDeletion::edl_Gone;
    } else if (IsLink(attributes)) {
      root_check_.reason = kThroughLink + root_check_.path;
    } else if (attributes != 0 && !IsFolder(attributes)) {
      root_check_.verdict = EDeletion::edl_Gone;  // a file where the folder should be
    } else {
      root_check_.reason = messages::SysErrorText(platform::LastError());
    }
  }
  if (root_check_.verdict == EDeletion::edl_May) return true;
  check->verdict = root_check_.verdict;
  check->reason = root_check_.reason;
  return false;
}

CheckedFolders::Place CheckedFolders::Find(const std::string& path) {
  Place place;
  DeletionCheck& check = place.check;
  std::vector<std::string> below;
  if (!PlainPathBelow(root_parts_, root_upper_, path, &check, &below)) return place;
  // The root itself is never a deletable entry.
  if (below.empty()) {
    check.reason = kNotAFile;  // the installation folder itself
    return place;
  }
  if (!OpenRoot(&check)) return place;
  // The folders this path shares with the last one stay open; the rest are opened one by one.
  const size_t folders = below.size() - 1;
  size_t shared = 0;
  while (shared < folders && shared < open_.size() && open_[shared].first == platform::UpperUtf8(below[shared])) ++shared;
  // Closes the handles that do not continue this path before opening the rest.
  open_.resize(shared);
  for (size_t i = shared; i < folders; ++i) {
    // Each folder is opened relative to its parent's open handle, starting from the root's handle.
    const platform::Folder& parent = i == 0 ? root_folder_ : open_[i - 1].second;
    uint32_t attributes = 0;
    platform::Folder folder = parent.OpenFolder(below[i], &attributes);
    if (!folder.valid()) {
      if ((attributes == 0 && NotThere(platform::LastError())) || (attributes != 0 && !IsLink(attributes) && !IsFolder(attributes))) {
        check.verdict = EDeletion::edl_Gone;  // not there, or a file where a folder of the path should be
      } else if (IsLink(attributes)) {
        check.reason = kThroughLink + Joined(root_parts_, root_parts_.size()) + "\\" + Joined(below, i + 1);
      } else {
        check.reason = messages::SysErrorText(platform::LastError());
      }
      return place;
    }
    open_.emplace_back(platform::UpperUtf8(below[i]), std::move(folder));
  }
  check.verdict = EDeletion::edl_May;
  // The pointer refers into root_folder_ or open_, so it must not outlive the next Find, which
  // shrinks and grows open_.
  place.folder = folders == 0 ? &root_folder_ : &open_.back().second;
  place.name = below.back();
  return place;
}

std::string KeptLine(const std::string& path, const std::string& reason) { return path + " - " + reason; }

// Reads the last system error, so it belongs right after the operation that failed.
std::string LeftLine(const std::string& path) {
  return path + " - " + messages::SysErrorText(platform::LastError());
}

bool DeleteInstalledFile(const std::string& root, const std::string& path, std::string* why) {
  const DeletionCheck check = CheckDeletion(root, path);
  // A path that is already gone counts as deleted.
  if (check.verdict == EDeletion::edl_Gone) return true;
  if (check.verdict == EDeletion::edl_Refused) {
    *why = KeptLine(check.path, check.reason);
    return false;
  }
  // The rule allows folders, but this function deletes files only.
  if (IsFolder(check.attributes)) {
    *why = KeptLine(check.path, kNotAFile);
    return false;
  }
  if (DeleteKnownFile(check.path, check.attributes)) return true;
  *why = LeftLine(check.path);
  return false;
}

bool RemoveInstalledFolder(const std::string& root, const std::string& path) {
  const DeletionCheck check = CheckDeletion(root, path);
  if (check.verdict == EDeletion::edl_Gone) return true;
  // A refused path or a non-folder is left untouched and gives false. A folder that is already
  // gone counts as removed.
  if (check.verdict == EDeletion::edl_Refused || !IsFolder(check.attributes)) return false;
  return platform::RemoveFolder(check.path);
}

bool DeletePlainFile(const std::string& path) {
  const auto attributes = platform::Attributes(path);
  if (!attributes) return false;
  // Links and folders are refused with access denied set, so a following LeftLine reports that
  // error.
  if (IsLink(*attributes) || IsFolder(*attributes)) {
    platform::SetLastError(platform::err::kAccessDenied);
    return false;
  }
  return DeleteKnownFile(path, *attributes);
}

RemovalCount RemoveFolderContent(const std::string& folder, std::vector<std::string>& left, const std::string& keep) {
  RemovalCount count;
  // Checking the folder against itself tests only the folder: it must exist, have at least two
  // parts and not be a link.
  const DeletionCheck check = CheckDeletion(folder, folder);
  if (check.verdict == EDeletion::edl_Gone) return count;
  if (check.verdict == EDeletion::edl_Refused) {
    left.push_back(KeptLine(check.path, check.reason));
    return count;
  }
  // check.path is the normalised folder, and the kept name is upper-cased here once for the
  // comparisons in RemoveBelow.
  RemoveBelow(check.path, left, platform::UpperUtf8(keep), count);
  return count;
}

}  // namespace tlx::package
