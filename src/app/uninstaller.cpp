#include "app/uninstaller.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "app/logging_sink.h"
#include "app/main_window.h"
#include "app/run_texts.h"
#include "app/setup_log.h"
#include "config/config_record.h"
#include "messages/file_msg.h"
#include "messages/lang_box.h"
#include "messages/msg_text.h"
#include "messages/msg_wrappers.h"
#include "package/undo/install_record.h"
#include "package/undo/install_work_items.h"
#include "package/undo/suite_identity.h"
#include "package/undo/uninstall.h"
#include "package/undo/uninstall_entry.h"
#include "platform/child_process.h"
#include "platform/config.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"

namespace tlx::app {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "#") + line;
  return text;
}

}  // namespace

InstallationFound InstallationToRemove(const SetupSwitches& switches) {
  if (switches.dir) return {*switches.dir, {}};
  const std::string own = platform::ProgramFolder();
  if (!own.empty() && platform::FileExists(own + "\\" + package::kInstallRecordName)) return {own, {}};
  for (const platform::Scope scope : {platform::Scope::kCurrentUser, platform::Scope::kAllUsers}) {
    if (const std::optional<package::Registration> entry = package::ReadRegistration(package::kProductCode, scope)) {
      return {entry->install_dir, package::kProductCode, scope};
    }
  }
  return {};
}

namespace {

constexpr char kRunOnSwitch[] = "/UNINSTALLFROM=";
// How long the copy waits for the uninstaller that started it to end before it removes its file.
constexpr uint32_t kStarterEndWait = 60000;

bool SameFile(const std::string& a, const std::string& b) {
  std::string x = platform::UpperUtf8(a), y = platform::UpperUtf8(b);
  std::replace(x.begin(), x.end(), '/', '\\');
  std::replace(y.begin(), y.end(), '/', '\\');
  return x == y;
}

// The uninstaller of `dir` runs a copy of itself from the temporary folder, which removes the
// installation, the uninstaller's file included, once this process has ended; this process ends
// with the copy's exit code. nullopt when the copy cannot be made or started: the caller goes on
// itself (and leaves its own file).
std::optional<UnattendedResult> RunOnFromCopy(const SetupSwitches& switches, const std::string& dir) {
  const std::string copy = platform::TempFolder() + "\\TlxUninstall-" + package::NewInstallationId().substr(0, 8) + ".exe";
  if (!platform::CopyFile(platform::ProgramPath(), copy, false)) return std::nullopt;
  std::vector<std::string> args = {platform::NativePath(copy).value_or(copy)};
  for (const std::string& arg : switches.args) {
    if (!platform::UpperUtf8(arg).starts_with("/DIR=")) args.push_back(arg);
  }
  args.push_back("/DIR=" + dir);
  const std::optional<int> code = platform::RunAndAwaitReport(args, kRunOnSwitch);
  if (!code) {
    platform::DeleteFile(copy);
    return std::nullopt;
  }
  // The copy has shown, printed and logged everything.
  return UnattendedResult{static_cast<ESetupExit>(*code), {}, true};
}

}  // namespace

UnattendedResult RunUninstall(const SetupSwitches& switches, messages::MessageSink* shown_sink,
                              const std::function<void(const std::string&)>& progress) {
  const InstallationFound found = InstallationToRemove(switches);
  const std::string& dir = found.dir;
  // Its own file cannot go while it runs (Windows refuses): a copy elsewhere does the work.
  const bool from_copy = switches.uninstall_from.has_value();
  if (!from_copy && !dir.empty() && SameFile(platform::ProgramPath(), dir + "\\" + package::kUninstallProgramName)) {
    if (std::optional<UnattendedResult> result = RunOnFromCopy(switches, dir)) return *result;
  }

  std::optional<SetupLog> log;
  try {
    log.emplace(switches.log.value_or(""));
  } catch (...) {
    const UnattendedResult result{ESetupExit::ese_CannotStart, ExceptionText(std::current_exception())};
    if (from_copy) platform::ReportToStarter(*switches.uninstall_from, static_cast<int>(result.code));
    return result;
  }
  if (switches.ui == EUiLevel::eui_Silent && progress) log->SetEcho(progress);
  const bool asks = switches.ui == EUiLevel::eui_Windows && !switches.suppress_msgboxes;
  const bool may_show = !switches.suppress_msgboxes && switches.ui != EUiLevel::eui_VerySilent;
  LoggingSink sink(*log, may_show ? shown_sink : nullptr);
  messages::ScopedMessageSink scope(&sink);
  // Russian throughout, as the setup program's main window sets it.
  messages::SetInterfaceLang(messages::elg_Rus);
  messages::SetFileMsgLang(config::kLangRussian);
  UseRussianMessages();

  UnattendedResult result;
  package::RecordReading reading;
  package::UninstallReport report;
  const auto finish = [&](ESetupExit code, std::string message) {
    result = {code, std::move(message), may_show && shown_sink != nullptr};
    if (code == ESetupExit::ese_Done) {
      log->Line("step", "uninstalled");
    } else {
      log->Line("error", "exit code " + std::to_string(static_cast<int>(code)) + ": " + result.message);
    }
    const bool had_failed = result.code != ESetupExit::ese_Done;
    NoteLogFailure(*log, result.code, result.message);
    if (!had_failed && result.code != ESetupExit::ese_Done) result.shown = false;  // nobody has seen this yet
    if (!from_copy) return result;
    // The starter ends with this code; once it has, its file (the uninstaller) goes.
    if (!result.shown && result.code != ESetupExit::ese_Done) platform::WriteStd(platform::StdStream::Err, result.message + "\n");
    result.shown = true;
    platform::ReportToStarter(*switches.uninstall_from, static_cast<int>(result.code));
    if (report.program_pending) {
      if (!platform::AwaitStarterEnd(*switches.uninstall_from, kStarterEndWait)) {
        log->Line("error", "the uninstaller that started this copy has not ended");
      }
      const size_t steps = report.steps.size(), left = report.left.size();
      package::FinishUninstall(reading.record, report);
      for (size_t i = steps; i < report.steps.size(); ++i) log->Line("step", report.steps[i]);
      for (size_t i = left; i < report.left.size(); ++i) log->Line("error", "not removed: " + report.left[i]);
    }
    platform::RemoveOwnProgramFile();
    return result;
  };

  log->Line("step", "uninstalling " + (dir.empty() ? std::string("(no installation registered)") : dir) +
                        (found.via_key.empty() ? ""
                                               : " (registry entry " +
                                                     package::RegistryKeyName(found.via_scope,
                                                                              package::UninstallKeyPath(found.via_key)) +
                                                     ")") +
                        (from_copy ? " from a copy of its uninstaller, " + platform::ProgramPath() : ""));
  // Nothing is asked or touched before the record is known to be there and to be this folder's.
  if (!dir.empty()) reading = package::ReadInstallRecord(dir);
  if (reading.status == package::ERecordRead::err_Missing) {
    if (!reading.problem.empty()) log->Line("error", reading.problem);
    messages::MsgError(dir, kMsgNotInstalled);
    return finish(ESetupExit::ese_CannotStart, sink.last());
  }
  std::string refusal = reading.problem;
  if (reading.status == package::ERecordRead::err_Read && !found.via_key.empty()) {
    refusal = package::RegistrationProblem(reading.record, found.via_key, found.via_scope).value_or("");
  }
  // Its entry and shortcut are the machine's: only an administrator may remove them, and a removal
  // that could not finish is not begun.
  if (refusal.empty() && reading.status == package::ERecordRead::err_Read &&
      reading.record.scope == platform::Scope::kAllUsers && !platform::IsAdministrator()) {
    refusal = "установка сделана для всех пользователей компьютера; удалить её может только администратор "
              "(запустите удаление от имени администратора)";
  }
  // One user's installation is that user's to remove: another user (an administrator too) would
  // leave its owner an entry to a folder that is gone.
  if (refusal.empty() && reading.status == package::ERecordRead::err_Read &&
      reading.record.scope == platform::Scope::kCurrentUser && !reading.record.owner.empty() &&
      reading.record.owner != platform::UserId()) {
    refusal = "установка сделана для другого пользователя (" + reading.record.owner +
              "); удалить её может только он, своим удалением";
  }
  if (!refusal.empty()) {
    messages::MsgError(dir + "|" + refusal, kMsgUninstallRefused);
    return finish(ESetupExit::ese_Refused, sink.last());
  }
  if (asks && !messages::MsgQuery(dir, kMsgUninstallQuery)) {
    return finish(ESetupExit::ese_CancelledBefore, "not confirmed");
  }

  // The copy's starter runs the uninstaller's file until this copy has reported.
  report = package::Uninstall(reading.record, from_copy);
  for (const std::string& line : report.steps) log->Line("step", line);
  for (const std::string& line : report.left) log->Line("error", "not removed: " + line);
  if (!report.left.empty()) {
    messages::MsgError(Lines(report.left), kMsgCannotRemove);
    return finish(ESetupExit::ese_Failed, sink.last());
  }
  if (!report.kept_folders.empty()) {
    std::vector<std::string> lines = report.kept_folders;
    lines.insert(lines.end(), report.kept.begin(), report.kept.end());
    messages::MsgInfo(dir + "|" + Lines(lines), kMsgUninstalledKept);
  } else if (!report.kept.empty()) {
    messages::MsgInfo(Lines(report.kept), kMsgUninstalledOthersKept);
  } else {
    messages::MsgInfo("", kMsgUninstalled);
  }
  return finish(ESetupExit::ese_Done, "");
}

}  // namespace tlx::app
