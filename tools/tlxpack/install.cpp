#include "tools/tlxpack/install.h"

#include <algorithm>
#include <stdexcept>

#include "config/config_record.h"
#include "package/install/install_package.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "store/config_file.h"
#include "store/settings.h"
#include "store/settings_window.h"

namespace tlx::tlxpack {

namespace {

// The screen the settings window is laid out for when nobody sees it (the unattended installer's
// answers start from the same).
constexpr struct {
  int width;
  int height;
} kSettingsScreen{1024, 768};

// The install step's view when nobody watches: every bar and list goes nowhere.
class SilentView : public package::InstallView {
 public:
  void ShowErrorList(const std::vector<std::string>& lines) override { errors = lines; }

  std::vector<std::string> errors;
};

// Restores the current folder, which the install step moves to the distribution's Setup folder.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() : folder_(platform::CurrentFolder()) {}
  ~KeepCurrentFolder() { platform::SetCurrentFolder(folder_); }
  KeepCurrentFolder(const KeepCurrentFolder&) = delete;
  KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

 private:
  std::string folder_;
};

// The installation folder as the installer sees it. The installer names files without regard to
// letter case (it copies "\Cfg\cfg.tlx" that the payload calls Cfg.tlx); native POSIX paths are
// taken literally, so there the working folder is reached through a drive letter mapped onto it for
// the time of the measurement. On Windows the configuration cannot change and the folder stays.
class InstallRoot {
 public:
  explicit InstallRoot(const std::string& folder) : saved_(platform::CurrentConfig()), path_(folder) {
    if (folder.size() >= 2 && folder[1] == ':') return;  // a drive path already
    platform::PlatformConfig config = saved_;
    for (char letter = 'z'; letter >= 'd'; --letter) {
      const bool taken = std::any_of(config.drives.begin(), config.drives.end(),
                                     [&](const platform::DriveConfig& d) { return d.letter == letter; });
      if (taken) continue;
      platform::DriveConfig drive;
      drive.letter = letter;
      drive.folder = folder;
      config.drives.push_back(drive);
      if (platform::Configure(config)) {
        mapped_ = true;
        path_ = std::string(1, letter) + ":";
      }
      return;
    }
  }
  ~InstallRoot() {
    if (mapped_) platform::Configure(saved_);
  }
  InstallRoot(const InstallRoot&) = delete;
  InstallRoot& operator=(const InstallRoot&) = delete;

  // The folder, without a trailing separator.
  const std::string& path() const { return path_; }

 private:
  platform::PlatformConfig saved_;
  std::string path_;
  bool mapped_ = false;
};

}  // namespace

std::vector<std::string> InstallDistribution(const std::string& distribution, const std::string& install_dir,
                                             int variant, package::SizeMeasure* measure) {
  KeepCurrentFolder keep;
  if (!platform::CreateFolderTree(install_dir)) throw std::runtime_error(install_dir + ": cannot be created");
  const InstallRoot root(install_dir);
  package::InstallSettings settings;
  settings.InstallDir = root.path();
  settings.InstallVariant = variant;
  settings.StartDir = distribution;
  SilentView view;
  package::SizeMeasure none;
  package::SizeMeasure& measured = measure != nullptr ? *measure : none;
  measured.settled_by_caller = true;  // once the settings step has written too
  if (!package::InstallPackage(settings, view, measured)) {
    return view.errors.empty() ? std::vector<std::string>{"the install step failed"} : view.errors;
  }
  // The settings step with the settings window's own choices, and the suite's first reading of the
  // configuration it wrote; the process-wide record is the builder's again afterwards.
  const config::ConfigRecord saved = config::Config();
  struct Restore {
    const config::ConfigRecord& saved;
    ~Restore() { config::Config() = saved; }
  } restore{saved};
  config::Config().Clear();  // as in the setup program, which starts with the record zero-filled
  store::ApplySettings(root.path(), variant, store::TNstr(kSettingsScreen.width, kSettingsScreen.height),
                       store::LocalNowDays());
  store::LoadConfig(root.path() + "\\Cfg\\");
  package::SettleMeasure(root.path(), measured);
  return {};
}

}  // namespace tlx::tlxpack
