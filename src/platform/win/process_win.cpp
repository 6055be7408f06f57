/*
 * Queries the running system about itself and acts on the process as a whole. Console control
 * events take one of two routes, both on a thread the system supplies. OnInterrupt's handler runs
 * a stored cleanup once and lets the process end. StopOnInterrupt's handler turns the first event
 * into a flag that StopRequested polls.
 */
#include "platform/process.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/wide.h"

#include <sddl.h>

namespace tlx::platform {

// The record reports dwOSVersionInfoSize as its own size, so both types must have the same size.
static_assert(sizeof(OSVERSIONINFOEXA) == sizeof(OSVersionRecord));

NamedMutex::~NamedMutex() {
  if (handle_ != 0) {
    win::KeepLastError keep;
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  }
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      already_exists_(std::exchange(other.already_exists_, false)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    // The old handle moves into a local that closes it when the block ends, after the fields have
    // been taken from other.
    NamedMutex old(std::move(*this));
    handle_ = std::exchange(other.handle_, 0);
    already_exists_ = std::exchange(other.already_exists_, false);
  }
  return *this;
}

NamedMutex NamedMutex::Create(const std::string& name) {
  NamedMutex m;
  std::optional<std::wstring> wide = win::Wide(name);
  if (!wide) return m;
  ::SetLastError(ERROR_SUCCESS);  // a fresh mutex need not clear it
  HANDLE h = ::CreateMutexW(nullptr, FALSE, wide->c_str());
  if (h == nullptr) return m;
  // A second Create of the same name gets a handle to the existing mutex with already_exists_
  // true; with FALSE as initial owner, no caller owns it on creation.
  m.already_exists_ = ::GetLastError() == ERROR_ALREADY_EXISTS;
  m.handle_ = reinterpret_cast<intptr_t>(h);
  return m;
}

std::optional<OSVersionRecord> QueryOSVersion() {
  OSVERSIONINFOEXA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return std::nullopt;
  OSVersionRecord record;
  record.size = info.dwOSVersionInfoSize;
  record.major = info.dwMajorVersion;
  record.minor = info.dwMinorVersion;
  record.build = info.dwBuildNumber;
  record.platform_id = info.dwPlatformId;
  std::memcpy(record.service_pack_text, info.szCSDVersion, sizeof record.service_pack_text);
  record.service_pack_major = info.wServicePackMajor;
  record.service_pack_minor = info.wServicePackMinor;
  record.suite_mask = info.wSuiteMask;
  record.product_type = info.wProductType;
  record.reserved = info.wReserved;
  return record;
}

uint16_t ProcessorArchitecture() {
  SYSTEM_INFO info;
  ::GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture;
}

int ServerR2Metric() { return ::GetSystemMetrics(SM_SERVERR2); }

Size ScreenSize() { return Size{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

Rect DesktopRect() {
  RECT r;
  // Without a work area the whole screen is used. The rect holds right and bottom edges, so a
  // 1920x1080 screen gives 0, 0, 1920, 1080.
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) {
    Size screen = ScreenSize();
    return Rect{0, 0, screen.width, screen.height};
  }
  return Rect{r.left, r.top, r.right, r.bottom};
}

bool RemoveOwnProgramFile() {
  wchar_t self[MAX_PATH + 1];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  // A name that fills all MAX_PATH+1 characters may be cut and is refused; a running program's
  // file cannot be deleted, so it is removed at the next reboot.
  if (length == 0 || length > MAX_PATH) return false;
  return ::DeleteFileW(self) || ::MoveFileExW(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

namespace {
std::function<void()>& InterruptCleanup() {
  static std::function<void()> cleanup;
  return cleanup;
}

// The system calls console handlers on a thread of its own; FALSE lets the default handler end the
// process afterwards.
BOOL WINAPI OnConsoleEvent(DWORD) {
  // call_once runs the cleanup for the first event only; a second event meanwhile waits until the
  // cleanup has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    if (InterruptCleanup()) InterruptCleanup()();
  });
  return FALSE;
}
}  // namespace

void OnInterrupt(std::function<void()> cleanup) {
  InterruptCleanup() = std::move(cleanup);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

namespace {
// exchange returns the earlier value. On the first event it is false, so TRUE marks the event
// handled and the process goes on; later it is true, so FALSE hands the event to the default
// handler.
std::atomic<bool> g_stop_requested{false};

// The first event only asks the work to stop; later ones end the process as by default.
BOOL WINAPI OnStopEvent(DWORD) { return g_stop_requested.exchange(true) ? FALSE : TRUE; }
}  // namespace

std::string UserName() {
  // 257 is UNLEN plus the terminator; a longer name fails and gives an empty string.
  wchar_t name[257];
  DWORD size = 257;
  return ::GetUserNameW(name, &size) ? win::Narrow(name) : std::string();
}

std::string UserId() {
  win::KeepLastError keep;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::string id;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> buffer(size);
  LPWSTR text = nullptr;
  if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    id = win::Narrow(text);
    ::LocalFree(text);
  }
  ::CloseHandle(token);
  return id;
}

bool IsAdministrator() {
  win::KeepLastError keep;
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators)) {
    return false;
  }
  // The process's own token: a group that is only for denying (a filtered token) does not count.
  BOOL member = FALSE;
  if (!::CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  ::FreeSid(administrators);
  return member != FALSE;
}

void StopOnInterrupt() { ::SetConsoleCtrlHandler(OnStopEvent, TRUE); }

bool StopRequested() { return g_stop_requested.load(); }

}  // namespace tlx::platform
