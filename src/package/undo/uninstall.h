// Removing an installed suite by the record its installation left (install_record.h): what the
// installation wrote and nobody changed since goes, through no link (remove_tree.h); what the user
// made or changed afterwards (estimates, archives, autosaves, edited reference data, settings)
// stays with the folders that hold it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "package/undo/install_record.h"

namespace tlx::package {

struct UninstallReport {
  std::vector<std::string> steps;         // one line per step, for the log
  std::vector<std::string> left;          // what of the installation could not be removed, with the reason
  std::vector<std::string> kept;          // what was passed over on purpose (changed files, links), with the reason
  std::vector<std::string> kept_folders;  // folders left because they hold what was made or changed after installing
  bool program_pending = false;           // the uninstaller's own file waits for FinishUninstall
};

// The text a file changed since the installation is kept with.
inline constexpr char kChangedKept[] = "изменён после установки — оставлен";

// Why the installation of `record` must not be removed when it was found through the registry
// entry `key_name` below the root of `scope` (the entry names its folder and identity, the record
// must name the entry, its root and the same identity); nullopt when it may. A record found in its
// own folder needs no entry.
std::optional<std::string> RegistrationProblem(const InstallRecord& record, const std::string& key_name,
                                               platform::Scope scope = platform::Scope::kCurrentUser);

// Removes the installation of `record` (read by ReadInstallRecord), in this order: every recorded
// file still there and unchanged (size and SHA-256 as recorded), the desktop shortcut while it is
// the link this installation placed (its name, and its target and working folder in this
// installation, on the desktop of record.scope), the recorded folders that are then empty
// (innermost first); when nothing of that stayed, the registry entry below the root of record.scope
// while it names this folder and identity; then the uninstaller and its
// record (left for FinishUninstall when `program_held`: the process that started this one runs the
// uninstaller), and the installation folder and the parent folders the installation created when
// empty. Whatever stays in the way (a file in use, access denied) is named in `left` and ends the
// removal there, so that what stays keeps the uninstaller, its record and, before the uninstaller's
// own files, the entry for another run. The files are removed on `threads` threads (0:
// DefaultDecodeThreads(); a short record takes one); the report is the same. Never raises.
UninstallReport Uninstall(const InstallRecord& record, bool program_held = false, unsigned threads = 0);

// Ends a removal whose report has program_pending, once the program's file is free: the
// uninstaller, its record, the installation folder and the parent folders that are empty now.
// Never raises.
void FinishUninstall(const InstallRecord& record, UninstallReport& report);

}  // namespace tlx::package
