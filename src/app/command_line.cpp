#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/medium_verify.h"
#include "app/run_inputs.h"
#include "app/run_texts.h"
#include "app/setup_log.h"
#include "app/setup_switches.h"
#include "app/unattended.h"
#include "app/uninstaller.h"
#include "package/undo/suite_identity.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace tlx::app {

bool RunsWithoutWindows(const std::vector<std::string>& args) {
  return HasAnySwitch(args, {"/SILENT", "/VERYSILENT"});
}

std::string NativeMutexName() {
  std::vector<std::string> items;
  for (const platform::DriveConfig& drive : platform::CurrentConfig().drives) {
    items.push_back(std::string(1, drive.letter) + "=" + drive.folder + "\n");
  }
  std::sort(items.begin(), items.end());  // the map, whatever order its items were given in
  std::string map;
  for (const std::string& item : items) map += item;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::hash<std::string>{}(map)));
  return std::string(package::kProductCode) + "-" + hex;
}

namespace {

// The /LOG of a command line that could not be parsed: the last argument that names one.
std::optional<std::string> LogOfUnparsed(const std::vector<std::string>& args) {
  std::optional<std::string> log;
  for (const std::string& arg : args) {
    if (arg.size() > 5 && arg[0] == '/' && std::toupper(static_cast<unsigned char>(arg[1])) == 'L' &&
        std::toupper(static_cast<unsigned char>(arg[2])) == 'O' && std::toupper(static_cast<unsigned char>(arg[3])) == 'G' &&
        arg[4] == '=') {
      std::string value = arg.substr(5);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (!value.empty()) log = value;
    }
  }
  return log;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, bool native_tool, messages::MessageSink* shown_sink,
                   const std::function<void(const std::string&)>& out,
                   const std::function<void(const std::string&)>& err) {
  CommandLineIo io;
  io.out = out;
  io.err = err;
  io.shown_sink = shown_sink;
  return RunCommandLine(args, native_tool, io);
}

int RunCommandLine(const std::vector<std::string>& args, bool native_tool, const CommandLineIo& io) {
  const bool may_show = !HasAnySwitch(args, {"/VERYSILENT", "/SUPPRESSMSGBOXES"});
  const auto end = [&](ESetupExit code, const std::string& text, bool shown) {
    if (code != ESetupExit::ese_Done) {
      io.err(text + "\n");
      if (!shown && may_show && io.show_error) io.show_error(text);
    }
    return static_cast<int>(code);
  };
  std::string error;
  std::optional<SetupSwitches> switches = ParseSwitches(args, native_tool, &error);
  if (!switches) error += " (ключи перечисляет /HELP)";
  if (switches && switches->help) {
    io.out(UsageText(native_tool));
    return static_cast<int>(ESetupExit::ese_Done);
  }
  if (switches && switches->version) {
    io.out(std::string("tlxsetup ") + package::kSuiteVersion + ": " + package::kSuiteDisplayName + "\n");
    return static_cast<int>(ESetupExit::ese_Done);
  }
  std::string mutex_name;
  if (native_tool) {
    std::string why;
    if (!platform::ConfigureFromEnvironment(&why)) return end(ESetupExit::ese_CannotStart, why, false);
    if (switches && !switches->drives.empty()) {
      platform::PlatformConfig config = platform::CurrentConfig();
      for (const platform::DriveConfig& drive : switches->drives) {
        std::erase_if(config.drives, [&](const platform::DriveConfig& d) { return d.letter == drive.letter; });
        config.drives.push_back(drive);
      }
      if (!platform::Configure(config)) {
        return end(ESetupExit::ese_CannotStart, "--drive: эта система сама отвечает за свои диски", false);
      }
    }
    // Every path its user reads a drive path, as on Windows: the distribution, the program and the
    // log outside the mapped drives too. The map as given names the program's mutex.
    mutex_name = NativeMutexName();
    platform::MapRootDrive();
  }
  // The log first, so that whatever follows (a bad switch too) is in it; the run appends to it. But
  // not over a file the run reads (nor the answers): that is refused before anything is opened.
  const std::optional<std::string> log_path = switches ? switches->log : LogOfUnparsed(args);
  {
    std::optional<SetupSwitches> placed = switches;
    if (placed) {
      for (std::optional<std::string>* path : {&placed->load_inf, &placed->save_inf}) {
        if (*path) **path = FromStartFolder(**path);
      }
    }
    const std::string distribution = io.distribution.empty() ? platform::CurrentFolder() : io.distribution;
    if (const std::optional<std::string> refusal = OutputsOverInputs(
            log_path ? std::optional<std::string>(FromStartFolder(*log_path)) : std::nullopt,
            placed ? &*placed : nullptr, distribution)) {
      return end(ESetupExit::ese_CannotStart, *refusal, false);
    }
  }
  if (log_path) {
    try {
      SetupLog log(FromStartFolder(*log_path));
      WriteLogHeader(log, args);
      if (!switches) log.Line("error", "exit code 1: " + error);
    } catch (...) {
      return end(ESetupExit::ese_CannotStart, "/LOG=" + ExceptionText(std::current_exception()), false);
    }
  }
  if (!switches) return end(ESetupExit::ese_CannotStart, error, false);
  switches->distribution = io.distribution;
  if (native_tool && switches->ui == EUiLevel::eui_Windows) switches->ui = EUiLevel::eui_Silent;
  for (std::optional<std::string>* path : {&switches->log, &switches->load_inf, &switches->save_inf}) {
    if (*path) **path = FromStartFolder(**path);
  }
  const auto progress = [&](const std::string& line) { io.out(line + "\n"); };
  if (switches->verify) {
    // A signal or Ctrl+C ends the check with its working files removed.
    platform::StopOnInterrupt();
    // The distribution the install step would take (TInsMain::StartDir).
    const MediumVerifyResult verified = RunMediumVerify(*switches, DistributionFolder(*switches), progress);
    if (switches->ui == EUiLevel::eui_Windows && io.show_verified) {
      io.show_verified(verified);
      if (verified.code != ESetupExit::ese_Done) io.err(verified.summary + "\n");
    } else if (verified.code != ESetupExit::ese_Done) {
      std::string text;
      for (const std::string& line : verified.problems) text += line + "\n";
      return end(verified.code, text + verified.summary, false);
    }
    return static_cast<int>(verified.code);
  }
  std::optional<platform::NamedMutex> single;
  if (native_tool) {
    single = platform::NamedMutex::Create(mutex_name);
    // The copy an uninstaller runs on from acts for its starter, which holds the mutex.
    if (single->valid() && single->already_exists() && !switches->uninstall_from) {
      return end(ESetupExit::ese_Running, kSecondCopyText, false);
    }
    platform::UseUserRegistryFile();
  }
  UnattendedResult result;
  if (switches->uninstall) {
    result = RunUninstall(*switches, io.shown_sink, progress);
  } else {
    // A signal or Ctrl+C undoes the installation instead of leaving half of it.
    platform::StopOnInterrupt();
    result = RunUnattended(*switches, io.shown_sink, progress, io.progress_view);
  }
  return end(result.code, result.message, result.shown);
}

}  // namespace tlx::app
