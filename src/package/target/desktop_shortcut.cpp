/*
 * Places the suite's desktop link unless the desktop already has one for this installation.
 * PlaceDesktopShortcut drives the flow. FindDesktopShortcuts collects parallel lists of working
 * folders and link paths for links to tlx.exe. FreeShortcutName picks a name that no collected
 * link uses. CreateDesktopShortcut finds the folder and calls WriteShellLink, which writes the
 * link and notifies the shell.
 */
#include "package/target/desktop_shortcut.h"

#include <algorithm>

#include "package/target/folder_list.h"
#include "package/target/upper_name.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace tlx::package {

namespace {

// The longest desktop folder the registry value may name, in characters (not UTF-8 bytes).
constexpr size_t kMaxDesktopPath = 260;
constexpr int kShowNormal = 5;
// Desktop folders below the Windows folder, tried in this order when the registry has none.
constexpr const char* kDesktopFallbacks[] = {"\\DESKTOP", "\\Рабочий стол"};

// Returns the text after the last backslash, or the whole path when it has none.
std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// UpperName works in place, so the copy taken by value is upper-cased and returned.
std::string Upper(std::string text) {
  UpperName(text);
  return text;
}

}  // namespace

std::optional<std::string> DesktopFolder(platform::Scope scope) {
  auto folder =
      scope == platform::Scope::kAllUsers ? platform::CommonDesktopFolder() : platform::DesktopFolderFromRegistry();
  // The limit counts characters through Utf8Length, not bytes; an empty path counts as no desktop.
  if (!folder || folder->empty() || platform::Utf8Length(*folder) > kMaxDesktopPath) return std::nullopt;
  return folder;
}

bool WriteShellLink(const std::string& target, const std::string& link_path, const std::string& description,
                    const std::string& working_folder) {
  const bool written =
      platform::WriteShellLink(link_path, {target, description, working_folder, kShowNormal});
  // The shell is notified even when the write failed.
  platform::NotifyDesktopChanged();
  return written;
}

std::optional<std::string> CreateDesktopShortcut(const std::string& target, const std::string& link_name,
                                                 const std::string& working_folder, platform::Scope scope) {
  std::optional<std::string> desktop = DesktopFolder(scope);
  // The folders below Windows stand in for a user's desktop only; all users' has no such fallback.
  if (!desktop && scope == platform::Scope::kCurrentUser) {
    // The fallbacks are tried in table order, and the first that exists is used.
    const std::string windows = platform::WindowsFolder();
    for (const char* fallback : kDesktopFallbacks) {
      if (platform::FolderExists(windows + fallback)) {
        desktop = windows + fallback;
        break;
      }
    }
  }
  if (!desktop) return std::nullopt;
  // link_name already ends in the extension, so nothing is appended here.
  const std::string link_path = *desktop + "\\" + link_name;
  if (!WriteShellLink(target, link_path, link_name, working_folder)) return std::nullopt;
  return link_path;
}

void FindDesktopShortcuts(std::vector<std::string>& working_folders, std::vector<std::string>& link_paths,
                          const std::string& program, platform::Scope scope) {
  // Both lists are cleared before any early return, so a missing desktop leaves them empty.
  working_folders.clear();
  link_paths.clear();
  const auto desktop = DesktopFolder(scope);
  if (!desktop) return;
  const std::string folder = WithBackslash(*desktop);
  std::vector<std::string> names;
  // ListFiles leaves out hidden and system links.
  ListFiles(folder, "*.lnk", names);
  const std::string wanted = platform::UpperUtf8(program);
  for (const std::string& name : names) {
    const auto link = platform::ReadShellLink(folder + name);
    // The match is by substring after upper-casing, so a target ending in "MYTLX.EXE" also
    // contains "TLX.EXE" and is collected.
    if (!link || platform::UpperUtf8(link->target).find(wanted) == std::string::npos) continue;
    working_folders.push_back(link->working_folder);
    link_paths.push_back(folder + name);
  }
}

std::string FreeShortcutName(const std::string& name, const std::vector<std::string>& link_paths) {
  std::vector<std::string> taken;
  // Only the file names are compared, upper-cased, so links sitting in different folders with the
  // same name still block each other.
  for (const std::string& path : link_paths) taken.push_back(Upper(FileNamePart(path)));
  // Each taken name blocks at most one k, so the search ends within link_paths.size() + 1 steps.
  for (size_t k = 0;; ++k) {
    const std::string candidate = k == 0 ? name : name + "(" + std::to_string(k) + ")";
    // Example: name "Suite" with "SUITE.LNK" and "SUITE(1).LNK" taken. k=0 and k=1 are blocked, so
    // the result is "Suite(2)".
    if (std::find(taken.begin(), taken.end(), Upper(candidate + kLinkExtension)) == taken.end()) {
      return candidate;
    }
  }
}

std::optional<std::string> PlaceDesktopShortcut(const std::string& install_dir, const std::string& name,
                                                platform::Scope scope) {
  std::vector<std::string> working_folders;
  std::vector<std::string> link_paths;
  FindDesktopShortcuts(working_folders, link_paths, kSuiteProgram, scope);
  // The link's working folder is install_dir followed by "\Exe".
  const std::string exe_folder = install_dir + kSuiteProgramFolder;
  const std::string own = platform::UpperUtf8(exe_folder);
  for (const std::string& folder : working_folders) {
    // The whole path must match apart from letter case, so a working folder that differs only by a
    // trailing backslash counts as a different one.
    if (platform::UpperUtf8(folder) == own) return std::nullopt;
  }
  const std::string link_name = FreeShortcutName(name, link_paths) + kLinkExtension;
  // The link is written to the desktop that CreateDesktopShortcut finds, which for the current
  // user may be a fallback folder that the search above did not look in.
  return CreateDesktopShortcut(exe_folder + "\\" + kSuiteProgram, link_name, exe_folder, scope);
}

}  // namespace tlx::package
