// Running another program to its end and collecting what it prints: the distribution builder
// signs and checks signatures with a separate signing tool this way. And a program that must remove
// its own file (an uninstaller in the folder it removes) running on from a copy of itself: the
// starter starts the copy and waits for its report; the copy reports its exit code as soon as it
// knows it, waits for the starter to end, and then removes the starter's file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tlx::platform {

// What a finished program left.
struct ProgramResult {
  int exit_code = 0;
  std::string output;  // standard output and standard error together, cut at kMaxProgramOutput
};

inline constexpr size_t kMaxProgramOutput = 1u << 20;

// Runs `args[0]` (looked up on the search path) with the other arguments passed as they are, no
// standard input, and waits for it. nullopt (LastError set) when it cannot be started; a program
// ended by a signal counts as exit code 128 + the signal.
std::optional<ProgramResult> RunProgram(const std::vector<std::string>& args);

// Starts `args` (args[0] the program's path) with one argument more, `token_prefix` followed by the
// token of a channel back to this process, the standard streams and the current folder shared, and
// waits until the program reports a code (ReportToStarter) or ends. Returns the code reported, else
// the program's exit code; nullopt (LastError set) when it cannot be started.
std::optional<int> RunAndAwaitReport(const std::vector<std::string>& args, const std::string& token_prefix);

// In the program started so: reports `code` to the starter of `token` and closes the channel. False
// when `token` names no channel (LastError set).
bool ReportToStarter(const std::string& token, int code);

// In the program started so, after reporting: waits until the starter of `token` has ended, at most
// `timeout_ms`; true when it has.
bool AwaitStarterEnd(const std::string& token, uint32_t timeout_ms);

}  // namespace tlx::platform
