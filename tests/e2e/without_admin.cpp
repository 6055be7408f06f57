// Runs a program as its user without administrator rights: a token of its own whose Administrators
// group only denies (as a filtered token of a user who has not elevated). For the setup program's
// refusal of /ALLUSERS under Wine, whose user is otherwise an administrator.
//   without_admin.exe PROGRAM [ARGS...]   the program's exit code; 125 when it could not be started
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument as the program's command line parser reads it back (no argument here holds a quote).
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t") == std::wstring::npos) return arg;
  return L"\"" + arg + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 125;
  HANDLE token = nullptr;
  HANDLE filtered = nullptr;
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &token) ||
      !::AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators)) {
    std::fprintf(stderr, "without_admin: no token (%lu)\n", ::GetLastError());
    return 125;
  }
  SID_AND_ATTRIBUTES deny_only = {administrators, 0};
  if (!::CreateRestrictedToken(token, 0, 1, &deny_only, 0, nullptr, 0, nullptr, &filtered)) {
    std::fprintf(stderr, "without_admin: CreateRestrictedToken failed (%lu)\n", ::GetLastError());
    return 125;
  }
  std::wstring command;
  for (int i = 1; i < argc; ++i) command += (i > 1 ? L" " : L"") + Quoted(argv[i]);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessAsUserW(filtered, nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &process)) {
    std::fprintf(stderr, "without_admin: cannot start the program (%lu)\n", ::GetLastError());
    return 125;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 125;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(filtered);
  ::CloseHandle(token);
  ::FreeSid(administrators);
  return static_cast<int>(code);
}
