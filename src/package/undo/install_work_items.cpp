/*
 * Carries out and undoes the installation's work items: each DoChange makes one change, and each
 * UndoChange reverses it during rollback, adding a line to report.steps for what it undid and to
 * report.left for what it could not remove. The marker item reads report.left to decide whether
 * the marker stays, so its outcome depends on what the items undone before it have already
 * reported. RegistryKeyName and LinkPointsInto are shared helpers for messages and for the
 * shortcut check.
 */
#include "package/undo/install_work_items.h"

#include "messages/zerror.h"
#include "package/undo/install_marker.h"
#include "package/undo/remove_tree.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace tlx::package {

// Builds the key's name for messages: the scope's root name, a backslash, then the key, for
// example the current user's root followed by \TlxSetup5_320.
std::string RegistryKeyName(platform::Scope scope, const std::string& key) {
  return std::string(platform::RegistryRootName(scope)) + "\\" + key;
}

bool LinkPointsInto(const std::string& link_path, const std::string& install_dir) {
  const std::optional<platform::ShellLink> link = platform::ReadShellLink(link_path);
  // A path that is not a readable shell link is taken as pointing elsewhere, so the caller leaves
  // it alone.
  if (!link) return false;
  // This is an upper-cased prefix test. The trailing backslash keeps c:\tlx5_3201 from matching
  // c:\tlx5_320, and a target equal to the folder itself does not match.
  return platform::UpperUtf8(link->target).rfind(platform::UpperUtf8(install_dir + "\\"), 0) == 0;
}

void CreatedFoldersItem::UndoChange(RollbackReport& report) {
  if (created_.empty()) return;
  // Each judged by the removal rule below the outermost of them.
  const std::string& outermost = created_.front();
  // Works innermost first, so each child goes before its parent. A parent that still holds
  // something fails RemoveFolder and is reported as left.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    const DeletionCheck check = CheckDeletion(outermost, *it);
    // A folder that is already missing needs neither removal nor a report line.
    if (check.verdict == EDeletion::edl_Gone) continue;
    // A refused folder, for example a link or a part that cannot be read, is reported with its
    // reason and never removed.
    if (check.verdict == EDeletion::edl_Refused) {
      report.left.push_back(KeptLine(check.path, check.reason));
    } else if (!platform::RemoveFolder(check.path)) {
      report.left.push_back(LeftLine(check.path));
    } else {
      report.steps.push_back("removed folder " + check.path);
    }
  }
}

void InstallMarkerItem::DoChange() {
  // Writes the marker only when no held lock already stands for it. A lock that was given but is
  // no longer held still leads to a fresh write.
  if (!lock_ || !lock_->held()) WriteInstallMarker(install_dir_);
}

void InstallMarkerItem::UndoChange(RollbackReport& report) {
  // Anything another item could not remove keeps the marker, so the folder stays recognisable as
  // an unfinished installation. Removal is tried only when nothing was left.
  const bool leave = !report.left.empty();
  const bool removed = !leave && RemoveInstallMarker(install_dir_);
  if (lock_) lock_->Release();  // Windows deletes a file once its last handle goes
  // What the undo left in the folder is taken over by the next installation into it, which finds
  // the folder by this marker.
  if (leave) {
    report.steps.push_back("kept the marker of the unfinished installation: the next installation into " +
                           install_dir_ + " takes the folder over");
    report.rerun_finishes = true;
    return;
  }
  if (removed) {
    report.steps.push_back("removed the marker of the unfinished installation");
  } else {
    // Reported as left, with the current system error text.
    report.left.push_back(LeftLine(install_dir_ + "\\" + kInstallMarkerName));
  }
}

void InstallFolderContentItem::UndoChange(RollbackReport& report) {
  // The marker's name is skipped only at the folder's top level, so the marker item decides its
  // fate. Whatever cannot go is appended to report.left, and the counts cover only what was
  // removed.
  const RemovalCount count = RemoveFolderContent(install_dir_, report.left, kInstallMarkerName);
  report.steps.push_back("removed from " + install_dir_ + ": " + std::to_string(count.files) + " files, " +
                         std::to_string(count.folders) + " folders");
}

void ShortcutItem::UndoChange(RollbackReport& report) {
  // There is nothing to undo when Do placed no link or the link is already gone.
  if (!link_path_ || !platform::Attributes(*link_path_)) return;
  const std::string& link_path = *link_path_;
  // A shortcut that was retargeted after it was placed is not the installation's, so it stays
  // without being counted as left.
  if (!LinkPointsInto(link_path, install_dir_)) {
    report.steps.push_back("shortcut " + link_path + " no longer points into " + install_dir_ + ": left");
    return;
  }
  if (DeletePlainFile(link_path)) {
    report.steps.push_back("removed shortcut " + link_path);
  } else {
    report.left.push_back(LeftLine(link_path));
  }
}

void RegistryKeyItem::DoChange() {
  const std::string name = RegistryKeyName(scope_, key_);
  previous_ = platform::ReadRegistryKey(scope_, key_);
  // A missing key is the one expected failure: previous_ stays empty, so rollback deletes the key.
  // Any other read failure raises before anything is written.
  if (!previous_ && platform::LastError() != platform::err::kFileNotFound) messages::RaiseSysError(name);
  // Set before the write, so a write that fails partway is still undone by rollback.
  written_ = true;
  if (!platform::WriteRegistryKey(scope_, key_, values_)) messages::RaiseSysError(name);
}

void RegistryKeyItem::UndoChange(RollbackReport& report) {
  if (!written_) return;
  const std::string name = RegistryKeyName(scope_, key_);
  const bool undone =
      previous_ ? platform::WriteRegistryKey(scope_, key_, *previous_) : platform::DeleteRegistryKey(scope_, key_);
  if (!undone) {
    report.left.push_back(name + " - " + messages::SysErrorText(platform::LastError()));
  } else {
    report.steps.push_back((previous_ ? "restored registry key " : "removed registry key ") + name);
  }
}

}  // namespace tlx::package
