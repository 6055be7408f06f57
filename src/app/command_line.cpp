#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/medium_verify.h"
#include "app/run_texts.h"
#include "app/setup_switches.h"
#include "app/unattended.h"
#include "app/uninstaller.h"
#include "package/undo/suite_identity.h"
#include "platform/config.h"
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

int RunCommandLine(const std::vector<std::string>& args, bool native_tool, messages::MessageSink* shown_sink,
                   const std::function<void(const std::string&)>& out,
                   const std::function<void(const std::string&)>& err,
                   const std::function<void(const MediumVerifyResult&)>& show_verified,
                   const std::string& distribution) {
  const auto fail = [&](const std::string& text) {
    err(text + "\n");
    return static_cast<int>(ESetupExit::ese_CannotStart);
  };
  std::string error;
  std::optional<SetupSwitches> switches = ParseSwitches(args, native_tool, &error);
  if (!switches) return fail(error + " (/HELP lists the switches)");
  switches->distribution = distribution;
  if (switches->help) {
    out(UsageText(native_tool));
    return static_cast<int>(ESetupExit::ese_Done);
  }
  if (native_tool) {
    if (!platform::ConfigureFromEnvironment(&error)) return fail(error);
    if (!switches->drives.empty()) {
      platform::PlatformConfig config = platform::CurrentConfig();
      for (const platform::DriveConfig& drive : switches->drives) {
        std::erase_if(config.drives, [&](const platform::DriveConfig& d) { return d.letter == drive.letter; });
        config.drives.push_back(drive);
      }
      if (!platform::Configure(config)) return fail("--drive: this system answers for its own drives");
    }
    if (switches->ui == EUiLevel::eui_Windows) switches->ui = EUiLevel::eui_Silent;
  }
  for (std::optional<std::string>* path : {&switches->log, &switches->load_inf, &switches->save_inf}) {
    if (*path) **path = FromStartFolder(**path);
  }
  if (switches->verify) {
    // The distribution the install step would take (TInsMain::StartDir).
    const std::string start_dir = DistributionFolder(*switches);
    const MediumVerifyResult verified =
        RunMediumVerify(*switches, start_dir, [&](const std::string& line) { out(line + "\n"); });
    if (switches->ui == EUiLevel::eui_Windows && show_verified) {
      show_verified(verified);
    } else if (verified.code != ESetupExit::ese_Done) {
      std::string text;
      for (const std::string& line : verified.problems) text += line + "\n";
      err(text + verified.summary + "\n");
    }
    return static_cast<int>(verified.code);
  }
  std::optional<platform::NamedMutex> single;
  if (native_tool) {
    single = platform::NamedMutex::Create(NativeMutexName());
    if (single->valid() && single->already_exists()) return fail(kSecondCopyText);
    platform::UseUserRegistryFile();
  }
  const auto progress = [&](const std::string& line) { out(line + "\n"); };
  const UnattendedResult result = switches->uninstall ? RunUninstall(*switches, shown_sink, progress)
                                                      : RunUnattended(*switches, shown_sink, progress);
  if (result.code != ESetupExit::ese_Done && !result.shown) err(result.message + "\n");
  return static_cast<int>(result.code);
}

}  // namespace tlx::app
