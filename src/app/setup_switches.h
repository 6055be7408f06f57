// The command line of the setup program and of tlxsetup: switches as "/NAME" or "/NAME=value"
// (names in any letter case, values optionally in double quotes), and for tlxsetup also the drive
// map ("--drive=ITEM" or "--drive ITEM").
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config.h"
#include "platform/scope.h"

namespace tlx::app {

// How much an unattended run shows (stable values).
enum class EUiLevel : uint8_t {
  eui_Windows = 0,     // no switch: the wizard's windows
  eui_Silent = 1,      // no questions, progress shown
  eui_VerySilent = 2,  // nothing shown
};

struct SetupSwitches {
  EUiLevel ui = EUiLevel::eui_Windows;
  std::optional<std::string> dir;
  std::optional<int32_t> variant;
  std::optional<std::string> shortcut;
  bool no_shortcut = false;
  // /ALLUSERS (every user of the machine: the entry below HKEY_LOCAL_MACHINE, the shortcut on the
  // all-users desktop; needs administrator rights) or /CURRENTUSER (the default); nullopt: neither.
  std::optional<platform::Scope> scope;
  std::optional<std::string> load_inf;
  std::optional<std::string> save_inf;
  std::optional<std::string> log;
  bool suppress_msgboxes = false;
  bool help = false;     // /HELP, /? (tlxsetup also --help, -h)
  bool version = false;  // tlxsetup --version
  bool verify = false;  // check the distribution, install nothing
  bool uninstall = false;  // /UNINSTALL: remove the installed suite instead of installing
  // /UNINSTALLFROM=token: this run is the copy an uninstaller started from the temporary folder, and
  // reports to it through the token (platform/child_process.h).
  std::optional<std::string> uninstall_from;
  // Not a switch: the arguments as given, for a copy of the program that runs on with them.
  std::vector<std::string> args;
  std::vector<platform::DriveConfig> drives;  // tlxsetup only
  // Not a switch: the folder holding the distribution (the setup configuration file and Setup).
  // setup.exe gives its own folder; empty (tlxsetup, which is no part of a distribution): the
  // current folder.
  std::string distribution;
};

// Parses the arguments (without the program name). `allow_drives` (tlxsetup) admits --drive,
// --help, -h and --version. nullopt with
// `*error` naming the argument and what is wrong on an unknown switch, a missing or extra value, a
// variant other than 0 or 1, /ALLUSERS beside /CURRENTUSER, or a bad drive item.
std::optional<SetupSwitches> ParseSwitches(const std::vector<std::string>& args, bool allow_drives,
                                           std::string* error);

// A switch of the command line and its line in the usage text.
enum class SwitchKind : uint8_t { Flag, Value };
struct SwitchRow {
  const char* name;  // without "/", upper case
  SwitchKind kind;
  const char* help;  // Russian
};
// Every switch, in the order the usage lists them.
std::span<const SwitchRow> SwitchTable();

// A path of the command line as the folder the program was started in sees it (that folder is
// current when this is called); absolute paths stay where they are, a native one in its drive
// form (platform::DrivePath).
std::string FromStartFolder(const std::string& path);

// The folder of the distribution a run installs from: switches.distribution, else the current
// folder.
std::string DistributionFolder(const SetupSwitches& switches);

// True when the arguments make this run the copy an uninstaller runs on from (/UNINSTALLFROM=...):
// it acts for the program that started it, which holds the single-instance mutex meanwhile.
bool RunsOnForUninstaller(const std::vector<std::string>& args);

// True when an argument is one of the bare switches `names` ("/SILENT"; in any letter case), also
// beside arguments that cannot be parsed.
bool HasAnySwitch(const std::vector<std::string>& args, std::initializer_list<std::string_view> names);

}  // namespace tlx::app
