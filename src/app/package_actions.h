// The wizard's install actions carried out by the installation package.
#pragma once
#include <cstdint>
#include <string>

#include "app/wizard.h"
#include "package/install/install_package.h"

namespace tlx::app {

class PackageInstallActions : public InstallActions {
 public:
  // `view` shows the install step's progress and error list; it must outlive this object.
  explicit PackageInstallActions(package::InstallView& view) : view_(view) {}
  std::vector<std::string> ClearFolder(const std::string& folder) override;
  bool InstallPackage(TInsMain& main) override;
  std::optional<std::string> PlaceDesktopShortcut(const std::string& install_dir, const std::string& name,
                                                  platform::Scope scope) override;
  void RegisterUninstaller(TInsMain& main, package::WorkItemList& journal) override;
  // The program copied into the installation as its uninstaller: the running setup program.
  virtual std::string UninstallerProgram() const;
  // The size of UninstallerProgram and the room its record (Uninstall.lst) may take.
  uint64_t UninstallerSpace() const override;

 private:
  package::InstallView& view_;
};

}  // namespace tlx::app
