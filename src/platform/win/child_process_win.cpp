// Running a program on Windows: CreateProcessW with a command line quoted by the C runtime's rules,
// one inherited pipe for both output streams, read until the program closes it.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/child_process.h"
#include "platform/win/wide.h"

namespace tlx::platform {
namespace {

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring Quote(const std::wstring& arg) {
  // Arguments that are non-empty and free of spaces, tabs and quotes pass unchanged; others are
  // quoted, e.g. say "hi" becomes "say \"hi\"", and an empty argument becomes "" so it still
  // counts as one.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are doubled plus one only right before a quote; elsewhere they stay as written.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

std::optional<ProgramResult> RunProgram(const std::vector<std::string>& args) {
  if (args.empty()) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::wstring command;
  for (const std::string& arg : args) {
    std::optional<std::wstring> wide = win::Wide(arg);
    if (!wide) return std::nullopt;
    command += (command.empty() ? L"" : L" ") + Quote(*wide);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  if (!::CreatePipe(&read_raw, &write_raw, &inherit, 0)) return std::nullopt;
  win::Handle read_end(read_raw);
  win::Handle write_end(write_raw);
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
    return std::nullopt;
  }
  win::Handle process_handle(process.hProcess);
  win::Handle thread_handle(process.hThread);
  // The parent's copy of the write end is closed so ReadFile reports the end of the pipe once the
  // child's copies are closed; kept open, the loop would never end.
  write_end.reset();
  ProgramResult result;
  char block[4096];
  DWORD got = 0;
  while (::ReadFile(read_end.get(), block, sizeof block, &got, nullptr) && got > 0) {
    // Output beyond kMaxProgramOutput is still read, so the child does not stall on a full pipe,
    // but it is dropped.
    const size_t room = kMaxProgramOutput - result.output.size();
    result.output.append(block, std::min<size_t>(room, got));
  }
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process_handle.get(), &code);
  result.exit_code = static_cast<int>(code);
  return result;
}

namespace {

// "<channel handle>:<starter's process handle>", both in hexadecimal, both inherited.
bool ParseToken(const std::string& token, HANDLE* channel, HANDLE* starter) {
  unsigned long long channel_value = 0;
  unsigned long long starter_value = 0;
  char tail = 0;
  // sscanf returns 3 when anything follows the second number, so demanding 2 rejects trailing
  // text; e.g. "1a4:2b0" gives 0x1a4 and 0x2b0.
  if (std::sscanf(token.c_str(), "%llx:%llx%c", &channel_value, &starter_value, &tail) != 2 || channel_value == 0 ||
      starter_value == 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *channel = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(channel_value));
  *starter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(starter_value));
  return true;
}

// Lower-case hexadecimal without a prefix, the form ParseToken reads back.
std::string Hex(HANDLE handle) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

}  // namespace

std::optional<int> RunAndAwaitReport(const std::vector<std::string>& args, const std::string& token_prefix) {
  if (args.empty()) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  if (!::CreatePipe(&read_raw, &write_raw, &inherit, 0)) return std::nullopt;
  win::Handle read_end(read_raw);
  win::Handle write_end(write_raw);
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  // The copy waits on this handle for the end of this process.
  HANDLE self_raw = nullptr;
  // GetCurrentProcess gives a pseudo handle with no meaning in another process, so a real,
  // inheritable handle with only wait rights is made for the child.
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self_raw, SYNCHRONIZE,
                         TRUE, 0)) {
    return std::nullopt;
  }
  win::Handle self(self_raw);
  std::wstring command;
  std::vector<std::string> full = args;
  // The child finds the token as its last argument; the handle values in it hold there because
  // both handles are inheritable and the process is created with inheritance on.
  full.push_back(token_prefix + Hex(write_end.get()) + ":" + Hex(self.get()));
  for (const std::string& arg : full) {
    std::optional<std::wstring> wide = win::Wide(arg);
    if (!wide) return std::nullopt;
    command += (command.empty() ? L"" : L" ") + Quote(*wide);
  }
  const std::optional<std::wstring> program = win::Wide(args[0]);
  if (!program) return std::nullopt;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program->c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return std::nullopt;
  }
  win::Handle process_handle(process.hProcess);
  win::Handle thread_handle(process.hThread);
  // Closing both copies leaves the child as their only holder, so a child that ends without
  // reporting makes ReadFile fail or come up short.
  write_end.reset();
  self.reset();
  int32_t code = 0;
  DWORD got = 0;
  // A report returns at once, while the child may still be running; otherwise the result is the
  // child's exit code after it ends.
  if (::ReadFile(read_end.get(), &code, sizeof code, &got, nullptr) && got == sizeof code) return code;
  ::WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD exit_code = 0;
  ::GetExitCodeProcess(process_handle.get(), &exit_code);
  return static_cast<int>(exit_code);
}

bool ReportToStarter(const std::string& token, int code) {
  HANDLE channel = nullptr;
  HANDLE starter = nullptr;
  if (!ParseToken(token, &channel, &starter)) return false;
  const int32_t value = code;
  DWORD done = 0;
  // The channel is closed whether or not the write worked; the result says only whether all four
  // bytes went out.
  const bool written = ::WriteFile(channel, &value, sizeof value, &done, nullptr) && done == sizeof value;
  win::KeepLastError keep;
  ::CloseHandle(channel);
  return written;
}

bool AwaitStarterEnd(const std::string& token, uint32_t timeout_ms) {
  HANDLE channel = nullptr;
  HANDLE starter = nullptr;
  if (!ParseToken(token, &channel, &starter)) return false;
  // True only when the starter process ended within timeout_ms; a timeout or a failed wait gives
  // false.
  const bool ended = ::WaitForSingleObject(starter, timeout_ms) == WAIT_OBJECT_0;
  ::CloseHandle(starter);
  return ended;
}

}  // namespace tlx::platform
