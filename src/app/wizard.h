// The wizard behind "Дальше" of the start panel: variant, installation folder, emptying the folder,
// installation, settings, desktop shortcut, finish window and, in measuring mode, the measured size
// written back into the setup configuration file. The windows are reached through WizardView, the
// installation package through InstallActions, so the same sequence runs in the Win32 windows, in
// the unattended installer and in tests.
#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/ins_dir.h"
#include "app/main_window.h"
#include "app/setup_exit.h"
#include "package/undo/work_item.h"
#include "platform/process.h"
#include "store/settings_window.h"

namespace tlx::app {

// The space a measuring run asks for.
inline constexpr uint64_t kMeasuringRequirement = 700000000;

// The windows of the wizard. Each Show* shows its window modally and returns when it is closed.
class WizardView {
 public:
  virtual ~WizardView() = default;
  virtual void HideStartPanel() {}     // PanComp; a view without windows has none
  virtual void HideProgressPanel() {}  // PanUpdt
  // The variant window TInsVar, opening with the preset variant (TInsMain::Presets) checked: nullopt
  // when it was not accepted, else 0 (two components) or 1.
  virtual std::optional<int32_t> ShowVariant() = 0;
  // The install-directory window: true when it closed with "OK". A window whose model is
  // Terminated() ends at once with "Cancel".
  virtual bool ShowInsDir(TInsDir& window) = 0;
  // The settings window, however the user closes it.
  virtual void ShowSettings(store::TNstr& window) = 0;
  // The finish window TOKEY.
  virtual void ShowFinish() = 0;
  // The screen the settings window opens on.
  virtual platform::Size Screen() const = 0;
  // Closes the main window: its modal loop ends and the program with it.
  virtual void CloseMain() {}
};

// The steps of the installation package the wizard calls.
class InstallActions {
 public:
  virtual ~InstallActions() = default;
  // Empties the installation folder by the removal rule (package/undo/remove_tree.h), leaving the
  // marker of the installation in progress; returns what stayed, each with the reason. Never raises.
  virtual std::vector<std::string> ClearFolder(const std::string& folder) = 0;
  // Verifies, unpacks and extracts the distribution into main.InstallDir for main.InstallVariant;
  // false when volumes were missing or damaged (after listing them). Keeps main.Measure.PeakSize
  // and notes what it writes in main.Record. Raises the file layer's errors.
  virtual bool InstallPackage(TInsMain& main) = 0;
  // Places the suite's shortcut on the desktop of `scope`; the path of the link written, nullopt
  // when none was.
  virtual std::optional<std::string> PlaceDesktopShortcut(const std::string& install_dir, const std::string& name,
                                                          platform::Scope scope) = 0;
  // Copies the uninstaller into the installation, writes main.Record beside it and adds the
  // registry entry to `journal`. Raises the file layer's errors and those of the registry.
  virtual void RegisterUninstaller(TInsMain& main, package::WorkItemList& journal) = 0;
  // The bytes RegisterUninstaller writes (the uninstaller and its record), which the space the
  // distribution states leaves out; the folder step asks for them too.
  virtual uint64_t UninstallerSpace() const { return 0; }
  // Hear of undoing a failed installation: before it starts, with the exception that failed it (null
  // for missing or damaged volumes), and what it did. The logged runs log both, the exception's own
  // text among it (the window shows it in words).
  virtual void RollingBack(std::exception_ptr /*cause*/) {}
  virtual void RolledBack(const package::RollbackReport& /*report*/) {}
};

// How the wizard ended (for logs and exit codes; the windows ignore it).
enum class EWizardEnd : uint8_t {
  ewe_Done = 0,             // installed, settings written, finish window shown
  ewe_VariantCancelled = 1,
  ewe_FolderCancelled = 2,  // "Отказ от инсталляциии", or no fixed disk
  ewe_PackageFailed = 3,    // missing or damaged volumes, listed; what was written is removed
  ewe_InstallFailed = 4,    // an error after the folder step, shown; what was written is removed
  ewe_NoRoom = 5,           // the drive filled during the installation; what was written is removed
  ewe_Interrupted = 6,      // interrupted during the installation (kMsgInterrupted); what was written is removed
};

// The exit code of a wizard that ended with `end` (main.FolderRefusal tells a refused folder step).
// `unattended`: nobody chose to leave the folder step, so its refusal says why (folder exists, no
// room, a bad folder or name); with windows, leaving it is the user's cancel.
ESetupExit WizardExit(EWizardEnd end, const TInsMain& main, bool unattended);

// True when `error` is a write that found the drive full.
bool IsDiskFull(std::exception_ptr error);

// Runs the wizard's steps in order, its windows opening with main.Presets (no desktop shortcut with
// no_shortcut), and closes the main window on every way out except an
// exception before the installation folder is chosen, which leaves at once (see Button1Click).
// From the folder step on, every change is a work item: an installation that fails (bad volumes,
// an exception, a full drive, an interruption) is undone first; then its cause is shown (the
// exception, message 611 with the drive's figures, 613 after the error list, 614) and what the undo
// did (612 all removed, or 610 naming what could not be removed). The marker of the installation in
// progress is written first and removed last.
EWizardEnd RunWizard(TInsMain& main, WizardView& view, InstallActions& actions);

// The start panel's "Дальше": RunWizard, with an exception shown by the standard exception display
// and the main window closed afterwards. Returns the end of the wizard; nullopt after an exception.
std::optional<EWizardEnd> Button1Click(TInsMain& main, WizardView& view, InstallActions& actions);

// Writes `peak` (8 bytes, little-endian) as the setup configuration file of `start_dir`.
void WriteSetupConfig(const std::string& start_dir, uint64_t peak);

}  // namespace tlx::app
