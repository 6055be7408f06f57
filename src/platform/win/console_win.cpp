// Standard streams on Windows: a console gets UTF-16 through WriteConsoleW, anything else the bytes.
#include "platform/console.h"
#include "platform/win/wide.h"

#include <shellapi.h>

namespace tlx::platform {

namespace {
// Any stream other than Out gets the error handle.
HANDLE Handle(StdStream stream) {
  return ::GetStdHandle(stream == StdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}
// GetConsoleMode succeeds only on a console, so a stream redirected to a file or pipe reads as no
// terminal.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}
}  // namespace

// argc and argv go unused: the system splits the UTF-16 command line, and each argument is
// narrowed to UTF-8 from index 1, which skips the program name; a failed split gives no arguments.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void IgnoreBrokenPipe() {}

bool UseParentConsole() {
  const auto valid = [](HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; };
  if (valid(::GetStdHandle(STD_ERROR_HANDLE)) && valid(::GetStdHandle(STD_OUTPUT_HANDLE))) return true;
  // Reached only when a handle is missing; a parent without a console makes attaching fail.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  // A redirected stream keeps its handle; a stream without one writes to the console.
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (valid(::GetStdHandle(which))) continue;
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (valid(console)) ::SetStdHandle(which, console);
  }
  return true;
}

bool IsTerminal(StdStream stream) { return IsConsole(Handle(stream)); }

void WriteStd(StdStream stream, std::string_view utf8) {
  const HANDLE handle = Handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  if (IsConsole(handle)) {
    std::optional<std::wstring> wide = win::Wide(utf8);
    if (wide) {
      DWORD written = 0;
      ::WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
      return;
    }
  }
  // Text that cannot be converted falls back to raw bytes. WriteFile may take only part of the
  // buffer, so the loop moves past what was written and stops on an error or a zero-byte write,
  // which would otherwise spin forever.
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) || written == 0) {
      return;
    }
    utf8.remove_prefix(written);
  }
}

}  // namespace tlx::platform
