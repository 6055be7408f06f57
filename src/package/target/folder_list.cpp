/*
 * Wraps platform::ListFolder with attribute filtering. ListFiles and ListSubfolders build on
 * ListFolder. ListFilesDeep first gathers the folder tree with ListSubfolders, then lists the
 * matching plain files in each folder.
 */
#include "package/target/folder_list.h"

#include "platform/fs.h"

namespace tlx::package {

namespace {

namespace attr = platform::attr;

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

std::string WithBackslash(std::string folder) {
  // An empty string becomes a single backslash.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

size_t ListFolder(const std::string& folder, const std::string& mask, uint32_t selection,
                  std::vector<SSDir>& list) {
  list.clear();
  // Keeps only the hidden, system and folder bits that the selection leaves out. With kSelectFiles
  // all three are excluded; with kSelectFolders only hidden and system are.
  const uint32_t excluded = ~selection & (attr::kHidden | attr::kSystem | attr::kDirectory);
  const auto entries = platform::ListFolder(folder, mask);
  // An unreadable folder gives an empty list and a count of 0.
  if (!entries) return 0;
  for (const platform::FolderEntry& entry : *entries) {
    if ((entry.attributes & excluded) == 0) list.push_back({entry.attributes, entry.name});
  }
  return list.size();
}

size_t ListFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& names) {
  names.clear();
  std::vector<SSDir> entries;
  ListFolder(folder, mask, kSelectFiles, entries);
  for (SSDir& entry : entries) names.push_back(std::move(entry.name));
  return names.size();
}

void ListSubfolders(const std::string& folder, std::vector<std::string>& folders) {
  // The folder is appended before its children, which makes the order depth first with each parent
  // ahead of its subfolders.
  folders.push_back(folder);
  std::vector<SSDir> entries;
  ListFolder(folder, "*.*", kSelectFolders, entries);
  for (const SSDir& entry : entries) {
    // The kSelectFolders listing also holds plain files, so entries that are not folders are
    // skipped here.
    if (!(entry.attributes & attr::kDirectory) || IsDotEntry(entry.name)) continue;
    if (entry.attributes & attr::kReparsePoint) continue;  // a link may lead anywhere, even back up
    ListSubfolders(folder + entry.name + "\\", folders);
  }
}

size_t ListFilesDeep(const std::string& folder, const std::string& mask, std::vector<std::string>& paths,
                     bool append) {
  if (!append) paths.clear();
  std::vector<std::string> folders;
  ListSubfolders(folder, folders);
  size_t count = 0;
  std::vector<std::string> names;
  for (const std::string& sub : folders) {
    ListFiles(sub, mask, names);
    for (const std::string& name : names) paths.push_back(sub + name);
    // Counts only what this call added, which differs from paths.size() when appending.
    count += names.size();
  }
  return count;
}

}  // namespace tlx::package
