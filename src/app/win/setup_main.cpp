// The setup program's entry point: one copy at a time, then either the unattended installer (/SILENT,
// /VERYSILENT; /VERIFY, /UNINSTALL and /HELP too) or the licence agreement as the application's main
// window, with the wizard preset by the other switches. The distribution is the program's own folder.
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/medium_verify.h"
#include "app/run_texts.h"
#include "app/setup_switches.h"
#include "app/wizard_session.h"
#include "app/win/flist_err.h"
#include "app/win/ins_main.h"
#include "app/win/lc_dg.h"
#include "app/win/view_prt.h"
#include "messages/msg_wrappers.h"
#include "messages/uncaught.h"
#include "messages/win/message_dialog.h"
#include "messages/win/win_sink.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win/system_library.h"

namespace {

constexpr char kMutexName[] = "TlxSetup5_320";
constexpr wchar_t kAppTitle[] = L"TlxSetup5_320";

// The arguments after the program's name, UTF-8.
std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(tlx::win::Narrow(argv[i]));
  ::LocalFree(argv);
  return args;
}

// True when an argument is /VERYSILENT or /SUPPRESSMSGBOXES (in any letter case), also beside a
// switch that cannot be parsed: such a run never shows a box.
bool AsksForNoBoxes(const std::vector<std::string>& args) {
  return tlx::app::HasAnySwitch(args, {"/VERYSILENT", "/SUPPRESSMSGBOXES"});
}

void WriteErr(const std::string& text) { tlx::platform::WriteStd(tlx::platform::StdStream::Err, text); }

// A text of several lines in the suite's message dialog, Russian as in the wizard.
void ShowError(const std::string& text) {
  std::string lines = text;
  for (char& c : lines)
    if (c == '\n') c = '#';
  tlx::app::UseRussianMessages();
  tlx::messages::MsgError(lines, tlx::messages::kMsgFinalText);
}

// The outcome of /VERIFY with windows: the problems in the error list, else an information message.
void ShowVerified(const tlx::app::MediumVerifyResult& result) {
  tlx::app::UseRussianMessages();
  if (!result.problems.empty()) {
    tlx::appwin::TFListErr(nullptr, result.problems).ShowModal();
  } else if (result.code == tlx::app::ESetupExit::ese_Done) {
    tlx::messages::MsgInfo(result.summary, tlx::messages::kMsgFinalText);
  } else {
    tlx::messages::MsgError(result.summary, tlx::messages::kMsgFinalText);
  }
}

// Everything but the wizard: /SILENT (the main window with its progress panel, messages in the
// suite's dialog), /VERYSILENT (nothing on the screen), /VERIFY, /UNINSTALL, /HELP and a command line
// that cannot be parsed. What a console should read goes to the standard streams.
int RunWithoutWizard(const std::vector<std::string>& args, const std::optional<tlx::app::SetupSwitches>& switches,
                     bool console) {
  tlx::win::Win32MessageSink sink;
  tlx::app::CommandLineIo io;
  io.out = [](const std::string& text) { tlx::platform::WriteStd(tlx::platform::StdStream::Out, text); };
  io.err = WriteErr;
  io.shown_sink = &sink;
  io.show_verified = ShowVerified;
  io.show_error = ShowError;
  io.distribution = tlx::platform::ProgramFolder();
  if (switches && switches->help) {
    // Started from Explorer, the usage has no console to go to.
    if (!console && !AsksForNoBoxes(args)) tlx::win::PlainMessageBox(nullptr, tlx::app::UsageText(false));
  }
  std::optional<tlx::appwin::TInsMain> window;
  if (switches && switches->ui == tlx::app::EUiLevel::eui_Silent && !switches->verify && !switches->uninstall &&
      !switches->help) {
    window.emplace();
    io.progress_view = &*window;
  }
  return tlx::app::RunCommandLine(args, false, io);
}

// The licence agreement as the main window and the message loop until it closes; the switches
// preset the windows and log the run. The exit code tells how the run ended.
int RunApplication(tlx::app::SetupSwitches switches, const std::vector<std::string>& args) {
  for (std::optional<std::string>* path : {&switches.log, &switches.load_inf, &switches.save_inf}) {
    if (*path) **path = tlx::app::FromStartFolder(**path);
  }
  std::optional<tlx::app::WizardSession> session;
  try {
    session.emplace(switches, tlx::platform::ProgramFolder(), args);
  } catch (...) {
    const std::string text = tlx::app::ExceptionText(std::current_exception());
    WriteErr(text + "\n");
    ShowError(text);
    return static_cast<int>(tlx::app::ESetupExit::ese_CannotStart);
  }
  tlx::appwin::TLcDg agreement(*session);
  agreement.Show();
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(agreement.hwnd(), &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(session->Outcome());
}

// Every outcome ends with its line on the console's standard error.
int Ended(int code) {
  WriteErr(tlx::app::ClosingLine(static_cast<tlx::app::ESetupExit>(code)) + "\n");
  return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything loads a DLL: none from the program's folder (a download folder) or the current
  // one, only from the system folder.
  tlx::platform::win::RestrictDllSearchToSystemFolder();
  // Started from a console (cmd, PowerShell, a deployment agent), its standard streams go there.
  const bool console = tlx::platform::UseParentConsole();
  const std::vector<std::string> args = Arguments();
  // Held until the process ends: a second copy ends with ese_Running; with windows it shows nothing,
  // /SILENT says why in the suite's dialog.
  tlx::platform::NamedMutex single = tlx::platform::NamedMutex::Create(kMutexName);
  if (single.already_exists() && !tlx::app::RunsOnForUninstaller(args)) {
    WriteErr(std::string(tlx::app::kSecondCopyText) + "\n");
    if (tlx::app::RunsWithoutWindows(args) && !AsksForNoBoxes(args)) {
      tlx::win::InstallWin32MessageSink();
      tlx::win::SetApplicationTitle(kAppTitle);
      ShowError(tlx::app::kSecondCopyText);
    }
    return Ended(static_cast<int>(tlx::app::ESetupExit::ese_Running));
  }
  tlx::win::InstallWin32MessageSink();
  tlx::win::UseScreenFormScale();
  tlx::win::SetApplicationTitle(kAppTitle);
  tlx::win::SetProtocolViewer(tlx::appwin::TViewPrt::Open);
  try {
    // Only /SILENT and /VERYSILENT leave the windows out (and /VERIFY, /UNINSTALL, /HELP and a bad
    // switch have their own ways); any other switch presets the wizard.
    std::string error;
    const std::optional<tlx::app::SetupSwitches> switches = tlx::app::ParseSwitches(args, false, &error);
    if (!switches || !tlx::app::RunsTheWizard(*switches)) return Ended(RunWithoutWizard(args, switches, console));
    return Ended(RunApplication(*switches, args));
  } catch (...) {
    WriteErr(tlx::app::ExceptionText(std::current_exception()) + "\n");
    tlx::messages::ShowUncaught(std::current_exception());
  }
  return Ended(static_cast<int>(tlx::app::ESetupExit::ese_CannotStart));
}
