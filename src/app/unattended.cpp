/*
 * Runs the installation wizard with nobody answering it. The answers come from /LOADINF and the
 * switches, UnattendedView answers each window of the wizard, UnattendedActions logs each install
 * action, and LoggedInstallView passes the install step's progress to the log and to an optional
 * view that shows it. RunUnattended first makes the checks that can refuse before anything is
 * written: the answer file's place, the log, and administrator rights for /ALLUSERS. It then runs
 * the wizard inside AgreementAccepted and maps the wizard's end to an exit code and a message.
 * Last, it saves the answers and folds a failed log into the result. Messages raised meanwhile go
 * to a LoggingSink installed for the call's duration.
 */
#include "app/unattended.h"

#include <exception>
#include <functional>
#include <optional>

#include "app/answer_file.h"
#include "app/logging_sink.h"
#include "app/main_window.h"
#include "app/package_actions.h"
#include "app/run_texts.h"
#include "app/setup_log.h"
#include "app/wizard.h"
#include "messages/msg_text.h"
#include "messages/zerror.h"
#include "package/undo/install_work_items.h"
#include "package/undo/suite_identity.h"
#include "package/undo/uninstall_entry.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace tlx::app {
namespace {

constexpr char kErrorListTitle[] = "Перечень ошибок при проверке инсталляционных файлов";

// A request from outside to end the process (a signal, Ctrl+C) stops the installation as a failure
// would, at the next step, volume or file: what it wrote is undone and the run ends with
// ese_CancelledDuring.
void StopIfRequested() {
  // Raising a message is how a stop request reaches the rollback: it leaves the install step in
  // the same way an error does.
  if (platform::StopRequested()) messages::RaiseMsg("", kMsgInterrupted);
}

// The install step's progress and error list, written to the log and shown in `shown` (the main
// window's progress panel of a /SILENT setup.exe; nothing when it is the base view).
class LoggedInstallView : public package::InstallView {
 public:
  LoggedInstallView(SetupLog& log, package::InstallView& shown, bool show_errors)
      : log_(log), shown_(shown), show_errors_(show_errors) {}
  // Resetting the bars is not logged, and no stop is checked here.
  void ResetVolumeBars(int tens_max) override { shown_.ResetVolumeBars(tens_max); }
  void ShowVolumeBars(const std::string& volume, int tens, int units) override {
    log_.Line("volume", volume);
    shown_.ShowVolumeBars(volume, tens, units);
    // The stop check comes after the volume is logged and shown, so the log names the volume that
    // was reached.
    StopIfRequested();
  }
  void ShowProgressPanel() override {
    log_.Line("step", "installing the files");
    shown_.ShowProgressPanel();
  }
  void ShowFileBar(int position, int max) override {
    shown_.ShowFileBar(position, max);
    StopIfRequested();
  }
  void FileWritten(const std::string& path, uint64_t size) override {
    log_.Line("file", path + " (" + std::to_string(size) + " bytes)");
    StopIfRequested();
  }
  void ShowErrorList(const std::vector<std::string>& lines) override {
    // Rebuilt on each call: the title, then each line indented on a line of its own. RunUnattended
    // uses this text as the message when the package fails.
    errors = kErrorListTitle;
    for (const std::string& line : lines) {
      log_.Line("error", line);
      errors += "\n  " + line;
    }
    // Every error is logged, but the list is shown only when messages may be shown.
    if (show_errors_) shown_.ShowErrorList(lines);
  }
  std::string errors;

 private:
  SetupLog& log_;
  package::InstallView& shown_;
  bool show_errors_;
};

class UnattendedActions : public PackageInstallActions {
 public:
  UnattendedActions(package::InstallView& view, SetupLog& log, bool no_shortcut)
      : PackageInstallActions(view), log_(log), no_shortcut_(no_shortcut) {}
  // A pending stop is honoured before anything in the folder is removed.
  std::vector<std::string> ClearFolder(const std::string& folder) override {
    StopIfRequested();
    log_.Line("step", "emptying " + folder);
    std::vector<std::string> left = PackageInstallActions::ClearFolder(folder);
    // Each entry the emptying left behind is logged.
    for (const std::string& line : left) log_.Line("step", "left in the folder: " + line);
    return left;
  }
  bool InstallPackage(TInsMain& main) override {
    log_.Line("step", "installing variant " + std::to_string(main.InstallVariant) + " into " + main.InstallDir);
    return PackageInstallActions::InstallPackage(main);
  }
  std::optional<std::string> PlaceDesktopShortcut(const std::string& install_dir, const std::string& name,
                                                  platform::Scope scope) override {
    // With no_shortcut the base class is never called, and the result is the same nullopt as a
    // shortcut that was not written.
    if (no_shortcut_) {
      log_.Line("step", "no desktop shortcut");
      return std::nullopt;
    }
    std::optional<std::string> placed = PackageInstallActions::PlaceDesktopShortcut(install_dir, name, scope);
    log_.Line("step", placed ? "desktop shortcut " + *placed : "desktop shortcut not written (one exists or no desktop)");
    return placed;
  }
  void RegisterUninstaller(TInsMain& main, package::WorkItemList& journal) override {
    StopIfRequested();
    // The uninstall key's name is computed from the installation folder and the scope only for
    // this log line; registering is left to the base class.
    log_.Line("step", "registering the uninstaller " + main.InstallDir + "\\" + package::kUninstallProgramName + " as " +
                          package::RegistryKeyName(main.Record.scope,
                                                   package::UninstallKeyPath(package::ChooseUninstallKey(
                                                       main.InstallDir, main.Record.scope))));
    PackageInstallActions::RegisterUninstaller(main, journal);
  }
  // The cause may be null; then only the undo step is logged.
  void RollingBack(std::exception_ptr cause) override {
    if (cause) log_.Line("error", ExceptionText(cause));
    log_.Line("step", "undoing the installation");
  }
  void RolledBack(const package::RollbackReport& report) override {
    for (const std::string& line : report.steps) log_.Line("step", "undo: " + line);
    for (const std::string& line : report.left) log_.Line("error", "not removed: " + line);
  }

 private:
  SetupLog& log_;
  bool no_shortcut_;
};

// Answers every window of the wizard from the answers.
class UnattendedView : public WizardView {
 public:
  UnattendedView(const SetupAnswers& answers, SetupLog& log, const LoggingSink* sink)
      : answers_(answers), log_(log), sink_(sink) {}
  void HideStartPanel() override { log_.Line("step", "start"); }
  std::optional<int32_t> ShowVariant() override {
    log_.Line("step", "variant " + std::to_string(answers_.variant));
    return answers_.variant;
  }
  bool ShowInsDir(TInsDir& window) override {
    // A window that was already terminated is marked and refused without being filled in.
    if (window.Terminated()) {
      terminated = true;
      return false;
    }
    // The fields are filled before FormShow, and LFree and LReq are read after it for the log
    // line.
    window.SetFolderText(answers_.dir);
    window.EdName = answers_.shortcut;
    window.FormShow();
    log_.Line("step", "folder " + answers_.dir + "; " + window.LFree + "; " + window.LReq);
    // Set before the click, so an exception raised from here on ends the run as ese_Failed instead
    // of ese_CannotStart.
    folder_reached = true;
    // Only eidc_CloseOk counts as accepting the folder; any other click refuses it.
    const bool accepted = window.KNextClick() == EInsDirClick::eidc_CloseOk;
    if (accepted && window.TookOverUnfinished) {
      log_.Line("step", "folder " + answers_.dir + " holds only an unfinished installation of " +
                            package::kSuiteVersion + ": it is emptied and installed anew");
    }
    // Later failures report only the messages raised after this point, so messages from earlier
    // windows stay out of a failed installation's message.
    messages_before_install = sink_ ? sink_->texts().size() : 0;
    return accepted;
  }
  void ShowSettings(store::TNstr& window) override {
    // The settings window is replaced whole by the answers.
    window = answers_.settings;
    log_.Line("step", "settings");
  }
  void ShowFinish() override { log_.Line("step", "finished"); }
  // The screen only decides how the settings window looks, and an unattended run shows it to
  // nobody (its answers replace the window whole); asking would start Wine's desktop process.
  platform::Size Screen() const override { return {}; }

  bool terminated = false;
  bool folder_reached = false;
  size_t messages_before_install = 0;  // messages shown before the installation began

 private:
  const SetupAnswers& answers_;
  SetupLog& log_;
  const LoggingSink* sink_;
};

// Why answers cannot be saved at `path`, found before anything is written; empty when they can.
std::string AnswerFileUnwritable(const std::string& path) {
  // An existing plain file is accepted; a folder or a special file is refused.
  switch (platform::KindOf(path)) {
    case platform::FileKind::kRegular:
      return {};
    case platform::FileKind::kFolder:
      return path + ": this is a folder; the answers need a file";
    case platform::FileKind::kSpecial:
      return path + ": not a plain file";
    case platform::FileKind::kMissing:
      break;
  }
  const size_t slash = path.find_last_of("\\/");
  // A name with no separator lies in the current folder and is accepted as it is.
  if (slash == std::string::npos) return {};
  // A root keeps its separator: "C:\a.inf" checks "C:\", "\a.inf" checks "\", and "C:\dir\a.inf"
  // checks "C:\dir".
  const bool root = slash == 0 || (slash == 2 && path[1] == ':');
  const std::string folder = path.substr(0, root ? slash + 1 : slash);
  return platform::FolderExists(folder) ? std::string() : path + ": the folder " + folder + " does not exist";
}

}  // namespace

UnattendedResult RunUnattended(const SetupSwitches& switches, messages::MessageSink* shown_sink,
                               const std::function<void(const std::string&)>& progress,
                               package::InstallView* progress_view) {
  UnattendedResult result;
  // Checked before the log is opened, so this refusal is not logged.
  if (switches.save_inf) {
    if (const std::string why = AnswerFileUnwritable(*switches.save_inf); !why.empty()) {
      return {ESetupExit::ese_CannotStart, "/SAVEINF=" + why};
    }
  }
  std::optional<SetupLog> log;
  try {
    // An empty path opens no file. A log that cannot be opened raises an error, and the run ends
    // as ese_CannotStart.
    log.emplace(switches.log.value_or(""));
  } catch (...) {
    return {ESetupExit::ese_CannotStart, ExceptionText(std::current_exception())};
  }
  // The lines are echoed only for /SILENT, and only when a progress callback was given.
  if (switches.ui == EUiLevel::eui_Silent && progress) log->SetEcho(progress);
  log->Line("step", "unattended installation");

  SetupAnswers answers;
  try {
    // An answer file that cannot be read ends the run before the wizard starts, and the failure is
    // logged.
    if (switches.load_inf) LoadAnswers(*switches.load_inf, answers);
  } catch (...) {
    result = {ESetupExit::ese_CannotStart, ExceptionText(std::current_exception())};
    log->Line("error", result.message);
    return result;
  }
  // Each switch that was given overrides the same answer from the answer file.
  if (switches.dir) answers.dir = *switches.dir;
  if (switches.variant) answers.variant = *switches.variant;
  if (switches.shortcut) answers.shortcut = *switches.shortcut;
  if (switches.no_shortcut) answers.no_shortcut = true;
  if (switches.scope) answers.scope = *switches.scope;
  // Refused before anything is written: the installation would fail at its registry entry.
  if (answers.scope == platform::Scope::kAllUsers && !platform::IsAdministrator()) {
    result = {ESetupExit::ese_CannotStart, kNeedsAdministratorText};
    log->Line("error", result.message);
    return result;
  }

  // Messages may be shown unless /SUPPRESSMSGBOXES or /VERYSILENT is given; otherwise the sink is
  // given nothing to show them in.
  const bool may_show = !switches.suppress_msgboxes && switches.ui != EUiLevel::eui_VerySilent;
  LoggingSink sink(*log, may_show ? shown_sink : nullptr);
  // The sink stays installed until RunUnattended returns, so the messages of every step below
  // reach it.
  messages::ScopedMessageSink scope(&sink);
  package::InstallView nobody_watches;
  // Without a progress view, the base InstallView takes the shown part.
  LoggedInstallView install_view(*log, progress_view != nullptr ? *progress_view : nobody_watches,
                                 may_show && shown_sink != nullptr);
  UnattendedActions actions(install_view, *log, answers.no_shortcut);
  UnattendedView view(answers, *log, &sink);
  if (answers.scope == platform::Scope::kAllUsers) log->Line("step", "installation for every user of the machine");
  // The messages of a failed installation: the error and what undoing it could not remove.
  const auto install_messages = [&](std::string text) {
    // Each message after messages_before_install is appended on a line of its own, after the given
    // text.
    for (size_t i = view.messages_before_install; i < sink.texts().size(); ++i) {
      text += (text.empty() ? "" : "\n") + sink.texts()[i];
    }
    return text;
  };

  try {
    const bool supported = AgreementAccepted([&] {
      TInsMain main;
      // The screen only places panels of a window; a run with no window never asks it (under Wine
      // asking starts the desktop process).
      const platform::Size screen = progress_view != nullptr ? platform::ScreenSize() : platform::Size{};
      // When the main window cannot start (for example with no setup configuration file), the last
      // message becomes the reason and nothing of the wizard runs.
      if (!main.FormShow(screen, DistributionFolder(switches))) {
        result = {ESetupExit::ese_CannotStart, sink.last(), may_show && shown_sink != nullptr};
        return;
      }
      // The installation's scope is preset from the answers before the wizard runs.
      main.Presets.scope = answers.scope;
      const EWizardEnd end = RunWizard(main, view, actions);
      // WizardExit maps the wizard's end to the exit code; the switch below only picks the
      // message.
      result.code = WizardExit(end, main, /*unattended=*/true);
      switch (end) {
        case EWizardEnd::ewe_Done:
          break;
        case EWizardEnd::ewe_VariantCancelled:
          result.message = "cancelled";
          break;
        case EWizardEnd::ewe_FolderCancelled:
          result.message = sink.last();
          break;
        case EWizardEnd::ewe_PackageFailed:
          result.message = install_messages(install_view.errors);
          break;
        case EWizardEnd::ewe_InstallFailed:
        case EWizardEnd::ewe_NoRoom:
        case EWizardEnd::ewe_Interrupted:
          result.message = install_messages("");
          break;
      }
      // What the messages said was seen in the suite's dialog.
      result.shown = end != EWizardEnd::ewe_Done && end != EWizardEnd::ewe_VariantCancelled && may_show &&
                     shown_sink != nullptr;
    });
    // A false result replaces whatever the wizard set with ese_CannotStart and the last message.
    if (!supported) result = {ESetupExit::ese_CannotStart, sink.last(), may_show && shown_sink != nullptr};
  } catch (...) {
    // An exception before the folder window was answered means the run could not start; after it,
    // the installation failed. Either way, shown stays false.
    result = {view.folder_reached ? ESetupExit::ese_Failed : ESetupExit::ese_CannotStart,
              ExceptionText(std::current_exception())};
  }

  // The answers are saved whatever the outcome, after a failed run too.
  if (switches.save_inf) {
    try {
      SaveAnswers(*switches.save_inf, answers);
    } catch (...) {
      // Answers asked for and not saved are a failure of the run, never a silent success.
      const std::string text = ExceptionText(std::current_exception());
      log->Line("error", text);
      // Only a successful result is replaced; a failed run keeps its own code and message.
      if (result.code == ESetupExit::ese_Done) result = {ESetupExit::ese_CannotStart, "the answers were not saved: " + text};
    }
  }
  if (result.code == ESetupExit::ese_Done) {
    log->Line("step", "installed into " + answers.dir);
  } else {
    log->Line("error", "exit code " + std::to_string(static_cast<int>(result.code)) + ": " + result.message);
  }
  // This comes after the final log lines, so a failure to write them is counted too.
  NoteLogFailure(*log, result.code, result.message);
  return result;
}

}  // namespace tlx::app
