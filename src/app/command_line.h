// The command line of tlxsetup and of a setup.exe run without the wizard: which operation runs (the
// usage, /VERIFY, /UNINSTALL or the unattended installation), with which drives, and what it says.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/setup_exit.h"
#include "messages/message_sink.h"

namespace tlx::app {

struct MediumVerifyResult;

// The whole command line of tlxsetup (`native_tool`: --drive items and TLX_DRIVES admitted, no
// windows, so a run without /SILENT or /VERYSILENT counts as /SILENT) or of an unattended setup.exe:
// parses the switches, answers /HELP with the usage on `out`, sets up the drives, runs, and writes
// the message of a non-zero code to `err`. Returns the exit code. /VERIFY checks the distribution
// the installation would take instead of installing it; a run with windows hands the outcome to
// `show_verified` instead of writing it. `distribution` becomes SetupSwitches::distribution.
int RunCommandLine(const std::vector<std::string>& args, bool native_tool, messages::MessageSink* shown_sink,
                   const std::function<void(const std::string&)>& out,
                   const std::function<void(const std::string&)>& err,
                   const std::function<void(const MediumVerifyResult&)>& show_verified = {},
                   const std::string& distribution = "");

// True when the command line asks for an installation without windows (/SILENT or /VERYSILENT, in any
// letter case).
bool RunsWithoutWindows(const std::vector<std::string>& args);

// The name of the native installer's mutex: one per drive map, so that two runs on one map (one
// target folder) never both pass the folder check, while runs on other maps do not wait for each other.
std::string NativeMutexName();

}  // namespace tlx::app
