/*
 * Provides Windows shell services: the current user's desktop folder from Explorer's Shell Folders
 * registry value, the all-users desktop from SHGetFolderPathW, reading and writing .lnk shortcuts
 * through the ShellLink COM object, and a refresh signal for the desktop. Each shortcut call first
 * sets up COM for the thread with a ComScope. It then gets the link and its IPersistFile from
 * CreateLinkObject. Because those locals are destroyed in reverse order, both interfaces are
 * released before COM is uninitialised. Failures return false or nullopt and leave a Win32 code in
 * the thread's last error, with HRESULTs mapped by SetComError.
 */
#include "platform/shell.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <utility>

#include "platform/win/wide.h"

namespace tlx::platform {

namespace {

// Holds the per-user "Desktop" value that DesktopFolderFromRegistry reads.
constexpr wchar_t kShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr DWORD kPathChars = 1024;

// An owned COM interface pointer. Move-only; released on destruction (last error kept).
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  // The source is left empty, so only one of the two objects ever calls Release.
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    // Without this check a self-move would release the pointer and then take back the pointer it
    // had just released.
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The slot a creating call fills; the pointer held before is released first.
  void** put() {
    reset();
    // Cast because CoCreateInstance and QueryInterface fill a void**.
    return reinterpret_cast<void**>(&p_);
  }
  void reset() {
    if (p_ != nullptr) {
      // Keeps the code SetComError stored, since these pointers are released while a failing call
      // returns.
      win::KeepLastError keep;
      p_->Release();
      p_ = nullptr;
    }
  }

 private:
  T* p_ = nullptr;
};

// The component system initialised for this thread while the object lives. When the thread has
// it already in another mode, that initialisation is used and nothing is undone.
class ComScope {
 public:
  // S_FALSE, returned when the thread already has this mode, also counts as SUCCEEDED, so every
  // such call is balanced by one CoUninitialize.
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // RPC_E_CHANGED_MODE means the thread already runs in another mode; work continues in it and
  // nothing is undone.
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// A new shell link object with its persist-file interface; both empty on failure.
struct LinkObject {
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
};

// Both failures return an empty object, and the local `object` is destroyed on return so an
// already created link is released. Callers therefore only need to test `link`.
LinkObject CreateLinkObject() {
  LinkObject object;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                object.link.put()))) {
    return {};
  }
  if (FAILED(object.link->QueryInterface(IID_IPersistFile, object.file.put()))) return {};
  return object;
}

// An HRESULT that wraps a Win32 code gives that code back, e.g. 0x80070005 → 5. Any other facility
// becomes ERROR_INVALID_FUNCTION.
void SetComError(HRESULT result) {
  ::SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                            : ERROR_INVALID_FUNCTION);
}

}  // namespace

std::optional<std::string> DesktopFolderFromRegistry() {
  HKEY key = nullptr;
  LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(status));
    return std::nullopt;
  }
  // Room for MAX_PATH characters plus a terminator; a longer value fails with ERROR_MORE_DATA and
  // gives nullopt.
  wchar_t buffer[MAX_PATH + 1];
  DWORD type = 0;
  DWORD bytes = sizeof buffer;
  status = ::RegQueryValueExW(key, L"Desktop", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                              &bytes);
  ::RegCloseKey(key);
  // REG_EXPAND_SZ is rejected here too and reported as ERROR_INVALID_DATA.
  if (status != ERROR_SUCCESS || type != REG_SZ) {
    ::SetLastError(status != ERROR_SUCCESS ? static_cast<DWORD>(status) : ERROR_INVALID_DATA);
    return std::nullopt;
  }
  // The stored value may or may not carry its terminator.
  std::wstring_view value(buffer, bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.remove_suffix(1);
  if (value.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return win::Narrow(value);
}

std::optional<std::string> CommonDesktopFolder() {
  // Zeroed so that the empty-path test below reads a defined first character.
  wchar_t buffer[MAX_PATH] = {};
  const HRESULT result = ::SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, buffer);
  if (FAILED(result)) {
    SetComError(result);
    return std::nullopt;
  }
  // A call that succeeds but yields an empty path is reported as not found.
  if (buffer[0] == L'\0') {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return win::Narrow(buffer);
}

bool WriteShellLink(const std::string& lnk_path, const ShellLink& link) {
  std::optional<std::wstring> path = win::Wide(lnk_path);
  std::optional<std::wstring> target = win::Wide(link.target);
  std::optional<std::wstring> description = win::Wide(link.description);
  std::optional<std::wstring> folder = win::Wide(link.working_folder);
  // All four strings are converted before COM is started, so a bad text fails without touching the
  // shell.
  if (!path || !target || !description || !folder) return false;

  ComScope com;
  if (!com.usable()) return false;
  LinkObject object = CreateLinkObject();
  if (!object.link) return false;
  // The setters' HRESULTs are not checked; only Save's result decides success.
  object.link->SetPath(target->c_str());
  object.link->SetDescription(description->c_str());
  object.link->SetShowCmd(link.show_command);
  object.link->SetWorkingDirectory(folder->c_str());
  HRESULT saved = object.file->Save(path->c_str(), TRUE);
  if (FAILED(saved)) {
    SetComError(saved);
    return false;
  }
  object.file->SaveCompleted(path->c_str());
  ::SetLastError(ERROR_SUCCESS);
  return true;
}

// The link is loaded read-only. Each field whose getter fails keeps its default, so only a failed
// setup or load gives nullopt.
std::optional<ShellLink> ReadShellLink(const std::string& lnk_path) {
  std::optional<std::wstring> path = win::Wide(lnk_path);
  if (!path) return std::nullopt;
  ComScope com;
  if (!com.usable()) return std::nullopt;
  LinkObject object = CreateLinkObject();
  if (!object.link) return std::nullopt;
  HRESULT loaded = object.file->Load(path->c_str(), STGM_READ);
  if (FAILED(loaded)) {
    SetComError(loaded);
    return std::nullopt;
  }
  ShellLink link;
  wchar_t buffer[kPathChars] = {};
  // Only S_OK is taken; S_FALSE, the result for a link with no file path, leaves target empty.
  if (object.link->GetPath(buffer, kPathChars, nullptr, SLGP_UNCPRIORITY) == S_OK) {
    link.target = win::Narrow(buffer);
  }
  buffer[0] = 0;
  if (SUCCEEDED(object.link->GetWorkingDirectory(buffer, kPathChars))) {
    link.working_folder = win::Narrow(buffer);
  }
  buffer[0] = 0;
  if (SUCCEEDED(object.link->GetDescription(buffer, kPathChars))) {
    link.description = win::Narrow(buffer);
  }
  int show = 0;
  if (SUCCEEDED(object.link->GetShowCmd(&show))) link.show_command = show;
  return link;
}

// The caller's last error is restored on return. Without a readable desktop folder only the
// repaint happens.
void NotifyDesktopChanged() {
  win::KeepLastError keep;
  std::optional<std::string> desktop = DesktopFolderFromRegistry();
  std::optional<std::wstring> wide = desktop ? win::Wide(*desktop) : std::nullopt;
  if (wide) {
    ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, wide->c_str(), nullptr);
  }
  ::InvalidateRect(nullptr, nullptr, TRUE);  // the desktop window repaints
}

}  // namespace tlx::platform
