/*
 * Connects the wizard's installation step to the package layer. Each action forwards either the
 * main window's values (folder, variant, start folder, record, measure) or its own arguments to
 * the matching package call. The uninstaller is the running program itself, so its registration
 * and its space estimate both use the program's path.
 */
#include "app/package_actions.h"

#include "package/target/desktop_shortcut.h"
#include "package/undo/install_marker.h"
#include "package/undo/remove_tree.h"
#include "package/undo/uninstall_entry.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace tlx::app {

std::vector<std::string> PackageInstallActions::ClearFolder(const std::string& folder) {
  std::vector<std::string> left;
  package::RemoveFolderContent(folder, left, package::kInstallMarkerName);
  return left;
}

bool PackageInstallActions::InstallPackage(TInsMain& main) {
  package::InstallSettings settings;
  settings.InstallDir = main.InstallDir;
  settings.InstallVariant = main.InstallVariant;
  settings.StartDir = main.StartDir;
  // The package step fills the main window's record through this pointer while it installs, so
  // `main` must outlive the call.
  settings.record = &main.Record;
  return package::InstallPackage(settings, view_, main.Measure);
}

std::optional<std::string> PackageInstallActions::PlaceDesktopShortcut(const std::string& install_dir,
                                                                       const std::string& name, platform::Scope scope) {
  return package::PlaceDesktopShortcut(install_dir, name, scope);
}

void PackageInstallActions::RegisterUninstaller(TInsMain& main, package::WorkItemList& journal) {
  package::RegisterUninstaller(main.Record, UninstallerProgram(), journal);
}

std::string PackageInstallActions::UninstallerProgram() const { return platform::ProgramPath(); }

uint64_t PackageInstallActions::UninstallerSpace() const {
  // The record names every folder created and file written, one line each: the suite's few thousand
  // paths of up to a hundred characters stay well below this.
  constexpr uint64_t kRecordRoom = 512 * 1024;
  platform::OpenOptions options;
  options.share = platform::kShareRead;
  platform::File program = platform::File::Open(UninstallerProgram(), options);
  // A missing or unreadable program counts as size 0, so the result is never below kRecordRoom; a
  // 300 000-byte program gives 300 000 + 524 288 = 824 288.
  const int64_t size = program.valid() ? program.Size() : -1;
  return (size > 0 ? static_cast<uint64_t>(size) : 0) + kRecordRoom;
}

}  // namespace tlx::app
