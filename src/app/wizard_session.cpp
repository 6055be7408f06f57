/*
 * Runs the setup wizard inside a session that logs what happens. The constructor checks that /LOG
 * is not a file the run reads, then opens the log and puts a LoggingSink in front of the current
 * message sink. It then lays the command-line switches over the /LOADINF answers and copies the
 * result into the presets. Button1Click wraps the caller's windows, install view and install
 * actions in logging decorators and runs app::Button1Click through them. It then records the exit
 * code and, with /SAVEINF, saves the answers the decorators noted. The destructor writes the
 * closing line from that exit code.
 */
#include "app/wizard_session.h"

#include <exception>

#include "app/package_actions.h"
#include "app/logging_sink.h"
#include "app/run_inputs.h"
#include "app/run_texts.h"
#include "messages/uncaught.h"
#include "messages/zerror.h"
#include "package/undo/uninstall_entry.h"
#include "platform/process.h"

namespace tlx::app {

// Only the windows UI level with none of /VERIFY, /UNINSTALL or /HELP runs the wizard; any other
// ui level leaves the windows out whatever else is given.
bool RunsTheWizard(const SetupSwitches& switches) {
  return switches.ui == EUiLevel::eui_Windows && !switches.verify && !switches.uninstall && !switches.help;
}

namespace {

// Text for the log's "not installed:" line; Button1Click logs ewe_Done on its own line, so that
// case is not used there. The empty return after the switch covers a value outside the listed
// enumerators.
const char* EndText(EWizardEnd end) {
  switch (end) {
    case EWizardEnd::ewe_Done: return "installed";
    case EWizardEnd::ewe_VariantCancelled: return "the variant window was left";
    case EWizardEnd::ewe_FolderCancelled: return "the folder window was left";
    case EWizardEnd::ewe_PackageFailed: return "volumes are missing or damaged; what was written is removed";
    case EWizardEnd::ewe_InstallFailed: return "the installation failed; what was written is removed";
    case EWizardEnd::ewe_NoRoom: return "the drive filled up; what was written is removed";
    case EWizardEnd::ewe_Interrupted: return "interrupted; what was written is removed";
  }
  return "";
}

// The windows, each step logged and its answer noted.
class LoggedView : public WizardView {
 public:
  // Holds references only, so the wrapped view, log and answers must outlive it; Button1Click
  // makes it a local for one wizard run.
  LoggedView(WizardView& windows, SetupLog& log, SetupAnswers& answers)
      : windows_(windows), log_(log), answers_(answers) {}
  void HideStartPanel() override {
    log_.Line("step", "start");
    windows_.HideStartPanel();
  }
  void HideProgressPanel() override { windows_.HideProgressPanel(); }
  // The answer is noted only when the window returned a variant; leaving the window keeps the
  // earlier one from /LOADINF or /VARIANT.
  std::optional<int32_t> ShowVariant() override {
    const std::optional<int32_t> variant = windows_.ShowVariant();
    log_.Line("step", variant ? "variant " + std::to_string(*variant) : std::string("variant window left"));
    if (variant) answers_.variant = *variant;
    return variant;
  }
  // Only an accepted window changes the answers, and folder, shortcut name and no-shortcut flag
  // are taken together. The shortcut name is logged only when a shortcut is wanted, but it is
  // stored either way.
  bool ShowInsDir(TInsDir& window) override {
    const bool accepted = windows_.ShowInsDir(window);
    if (accepted) {
      log_.Line("step", "folder " + window.EdFile + "; " + window.LFree + "; " + window.LReq);
      if (!window.NoShortcut) log_.Line("step", "shortcut name " + window.EdName);
      answers_.dir = window.EdFile;
      answers_.shortcut = window.EdName;
      answers_.no_shortcut = window.NoShortcut;
    } else {
      log_.Line("step", "folder window left");
    }
    return accepted;
  }
  // The settings window has no accept or cancel result, so whatever it leaves in `window` is
  // logged and taken as the answer.
  void ShowSettings(store::TNstr& window) override {
    windows_.ShowSettings(window);
    log_.Line("step", "settings");
    answers_.settings.TakeChoices(window);
  }
  void ShowFinish() override {
    log_.Line("step", "finished");
    windows_.ShowFinish();
  }
  platform::Size Screen() const override { return windows_.Screen(); }
  void CloseMain() override { windows_.CloseMain(); }

 private:
  WizardView& windows_;
  SetupLog& log_;
  SetupAnswers& answers_;
};

// The install step's view, its volumes, files and error list logged.
class LoggedInstallView : public package::InstallView {
 public:
  // Every call is forwarded; only volume names, the progress panel, error lines and written files
  // reach the log, not bar positions.
  LoggedInstallView(package::InstallView& shown, SetupLog& log) : shown_(shown), log_(log) {}
  void ResetVolumeBars(int tens_max) override { shown_.ResetVolumeBars(tens_max); }
  void ShowVolumeBars(const std::string& volume, int tens, int units) override {
    log_.Line("volume", volume);
    shown_.ShowVolumeBars(volume, tens, units);
  }
  void ShowProgressPanel() override {
    log_.Line("step", "installing the files");
    shown_.ShowProgressPanel();
  }
  void ShowFileBar(int position, int max) override { shown_.ShowFileBar(position, max); }
  void ShowErrorList(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) log_.Line("error", line);
    shown_.ShowErrorList(lines);
  }
  void FileWritten(const std::string& path, uint64_t size) override {
    log_.Line("file", path + " (" + std::to_string(size) + " bytes)");
    shown_.FileWritten(path, size);
  }

 private:
  package::InstallView& shown_;
  SetupLog& log_;
};

// The install actions, each logged.
class LoggedActions : public InstallActions {
 public:
  LoggedActions(InstallActions& actions, SetupLog& log) : actions_(actions), log_(log) {}
  // Each line the real action reports as left behind is logged, then the list is returned
  // unchanged.
  std::vector<std::string> ClearFolder(const std::string& folder) override {
    log_.Line("step", "emptying " + folder);
    std::vector<std::string> left = actions_.ClearFolder(folder);
    for (const std::string& line : left) log_.Line("step", "left in the folder: " + line);
    return left;
  }
  // Logged before delegating, so the attempt appears in the log even when the installation throws.
  bool InstallPackage(TInsMain& main) override {
    log_.Line("step", "installing variant " + std::to_string(main.InstallVariant) + " into " + main.InstallDir +
                          " from " + main.StartDir);
    return actions_.InstallPackage(main);
  }
  std::optional<std::string> PlaceDesktopShortcut(const std::string& install_dir, const std::string& name,
                                                  platform::Scope scope) override {
    std::optional<std::string> placed = actions_.PlaceDesktopShortcut(install_dir, name, scope);
    log_.Line("step", placed ? "desktop shortcut " + *placed : "desktop shortcut not written (one exists or no desktop)");
    return placed;
  }
  void RegisterUninstaller(TInsMain& main, package::WorkItemList& journal) override {
    log_.Line("step", "registering the uninstaller " + main.InstallDir + "\\" + package::kUninstallProgramName +
                          (main.Record.scope == platform::Scope::kAllUsers ? " for every user of the machine" : ""));
    actions_.RegisterUninstaller(main, journal);
  }
  // A null cause logs only the undo step; with an exception its text is logged first as an error.
  void RollingBack(std::exception_ptr cause) override {
    if (cause) log_.Line("error", ExceptionText(cause));
    log_.Line("step", "undoing the installation");
    actions_.RollingBack(cause);
  }
  // Steps carried out and items that could not be removed are logged separately, the latter as
  // errors.
  void RolledBack(const package::RollbackReport& report) override {
    for (const std::string& line : report.steps) log_.Line("step", "undo: " + line);
    for (const std::string& line : report.left) log_.Line("error", "not removed: " + line);
    actions_.RolledBack(report);
  }

 private:
  InstallActions& actions_;
  SetupLog& log_;
};

// The /LOG of `switches`, once neither it nor /SAVEINF is a file the run reads: the refusal is
// raised before anything is opened for writing.
std::string LogOutsideInputs(const SetupSwitches& switches, const std::string& distribution) {
  // Called from log_'s member initialiser, so a refusal is raised before SetupLog opens anything
  // for writing.
  if (const std::optional<std::string> refusal = OutputsOverInputs(switches.log, &switches, distribution)) {
    messages::RaiseMsg(*refusal, messages::kMsgFinalText);
  }
  return switches.log.value_or("");
}

}  // namespace

// log_'s initialiser reads distribution_, which works only because distribution_ is declared
// before log_; the parameter itself has already been moved from by then.
WizardSession::WizardSession(const SetupSwitches& switches, std::string distribution,
                             const std::vector<std::string>& args)
    : distribution_(std::move(distribution)), save_inf_(switches.save_inf), log_(LogOutsideInputs(switches, distribution_)) {
  WriteLogHeader(log_, args);
  // The new sink forwards to the sink current now, and the scoped sink makes it current until
  // scope_ is destroyed, so messages shown during the session pass through the log first.
  sink_ = std::make_unique<LoggingSink>(log_, &messages::CurrentMessageSink());
  scope_ = std::make_unique<messages::ScopedMessageSink>(sink_.get());
  log_.Line("step", "installation with windows from " + distribution_);
  // A /LOADINF error is logged, then rethrown unchanged.
  try {
    if (switches.load_inf) LoadAnswers(*switches.load_inf, answers_);
  } catch (...) {
    log_.Line("error", ExceptionText(std::current_exception()));
    throw;
  }
  // Switches are applied after the answer file, so each given switch wins: /LOADINF with one
  // folder and /DIR with another gives the /DIR folder. /NOSHORTCUT can only set the flag, never
  // clear one from the file.
  if (switches.dir) answers_.dir = *switches.dir;
  if (switches.variant) answers_.variant = *switches.variant;
  if (switches.shortcut) answers_.shortcut = *switches.shortcut;
  if (switches.no_shortcut) answers_.no_shortcut = true;
  if (switches.scope) answers_.scope = *switches.scope;
  // Checked after file and switches are merged, so a file asking for all users needs administrator
  // rights just as /ALLUSERS-style scope switches do.
  if (answers_.scope == platform::Scope::kAllUsers && !platform::IsAdministrator()) {
    log_.Line("error", kNeedsAdministratorText);
    messages::RaiseMsg(kNeedsAdministratorText, messages::kMsgFinalText);
  }
  // The presets are a snapshot of the merged answers; later changes to answers_ by the windows do
  // not reach them.
  presets_.variant = answers_.variant;
  presets_.dir = answers_.dir;
  presets_.shortcut = answers_.shortcut;
  presets_.no_shortcut = answers_.no_shortcut;
  presets_.scope = answers_.scope;
  // Settings are preset only from an answer file; without /LOADINF presets_.settings keeps its
  // default.
  if (switches.load_inf) presets_.settings = answers_.settings;
}

// Runs after any Button1Click, so the closing line reflects the last recorded exit code or
// ese_CancelledBefore.
WizardSession::~WizardSession() {
  log_.Line("step", "setup ends: " + ClosingLine(outcome_));
}

void WizardSession::Line(std::string_view kind, std::string_view text) { log_.Line(kind, text); }

// main.Presets is overwritten from the session on every call. The decorators are locals, so they
// cannot outlive this call.
std::optional<EWizardEnd> WizardSession::Button1Click(TInsMain& main, WizardView& view,
                                                      package::InstallView& install_view,
                                                      const InstallActionsMaker& make_actions) {
  main.Presets = presets_;
  LoggedView logged_view(view, log_, answers_);
  LoggedInstallView logged_install(install_view, log_);
  std::unique_ptr<InstallActions> actions =
      make_actions ? make_actions(logged_install) : std::make_unique<PackageInstallActions>(logged_install);
  LoggedActions logged_actions(*actions, log_);
  const std::optional<EWizardEnd> end = app::Button1Click(main, logged_view, logged_actions);
  // No end means the wizard stopped with an error, giving ese_CannotStart; the exit code is set
  // before saving, so a failed save does not change it.
  outcome_ = end ? WizardExit(*end, main, /*unattended=*/false) : ESetupExit::ese_CannotStart;
  if (!end) {
    log_.Line("error", "the wizard ended by an error");
  } else if (*end == EWizardEnd::ewe_Done) {
    log_.Line("step", "installed into " + main.InstallDir);
  } else {
    log_.Line("step", std::string("not installed: ") + EndText(*end));
  }
  // Saving happens after the outcome is final; a failure is logged and shown, not thrown, and
  // `end` is still returned.
  if (save_inf_) {
    try {
      SaveAnswers(*save_inf_, answers_);
      log_.Line("step", "answers saved in " + *save_inf_);
    } catch (...) {
      // Shown and logged; the installation itself stands.
      log_.Line("error", ExceptionText(std::current_exception()));
      messages::ShowUncaught(std::current_exception());
    }
  }
  return end;
}

}  // namespace tlx::app
