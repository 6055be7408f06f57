// The command line of tlxsetup and of a setup.exe run without the wizard: which operation runs (the
// usage, /VERIFY, /UNINSTALL or the unattended installation), with which drives, and what it says.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/setup_exit.h"
#include "messages/message_sink.h"
#include "package/install/install_package.h"

namespace tlx::app {

struct MediumVerifyResult;

// Where a command line's run puts what it says and shows.
struct CommandLineIo {
  std::function<void(const std::string&)> out;  // the usage, the version, the log lines of /SILENT
  std::function<void(const std::string&)> err;  // the message of every non-zero code, and /VERIFY's problems
  messages::MessageSink* shown_sink = nullptr;  // shows messages (setup.exe); nullptr: answered by default
  // The install step's window of a /SILENT setup.exe (its progress panel and error list); nullptr: none.
  package::InstallView* progress_view = nullptr;
  // /VERIFY of a run with windows: its outcome in a window instead of on `err`.
  std::function<void(const MediumVerifyResult&)> show_verified;
  // A non-zero outcome that no window has shown yet, in a run that may show messages (neither
  // /VERYSILENT nor /SUPPRESSMSGBOXES).
  std::function<void(const std::string&)> show_error;
  std::string distribution;  // becomes SetupSwitches::distribution
};

// The whole command line of tlxsetup (`native_tool`: --drive items and TLX_DRIVES admitted, no
// windows, so a run without /SILENT or /VERYSILENT counts as /SILENT; a request to end from outside
// undoes the installation, which ends with ese_CancelledDuring) or of setup.exe without the wizard:
// opens /LOG first and writes its header (so a bad switch is logged too), parses the switches,
// answers /HELP with the usage, sets up the drives, runs /VERIFY, /UNINSTALL or the installation, and
// writes the message of a non-zero code to `io.err`. Returns the exit code (ESetupExit).
int RunCommandLine(const std::vector<std::string>& args, bool native_tool, const CommandLineIo& io);

// The same with a sink, `out` and `err` only (tests, tlxsetup).
int RunCommandLine(const std::vector<std::string>& args, bool native_tool, messages::MessageSink* shown_sink,
                   const std::function<void(const std::string&)>& out,
                   const std::function<void(const std::string&)>& err);

// True when the command line asks for an installation without windows (/SILENT or /VERYSILENT, in any
// letter case).
bool RunsWithoutWindows(const std::vector<std::string>& args);

// The name of the native installer's mutex: one per drive map, so that two runs on one map (one
// target folder) never both pass the folder check, while runs on other maps do not wait for each other.
// Taken from the map as given (TLX_DRIVES and --drive), before tlxsetup adds its root drive.
std::string NativeMutexName();

}  // namespace tlx::app
