#include "platform/drives.h"

#include "platform/win/wide.h"

namespace tlx::platform {

namespace {

// Keeps the system from asking the user to insert a medium while it lives (this thread only).
class NoCriticalErrorBox {
 public:
  NoCriticalErrorBox() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old_); }
  ~NoCriticalErrorBox() {
    win::KeepLastError keep;
    ::SetThreadErrorMode(old_, nullptr);
  }
  NoCriticalErrorBox(const NoCriticalErrorBox&) = delete;
  NoCriticalErrorBox& operator=(const NoCriticalErrorBox&) = delete;

 private:
  DWORD old_ = 0;
};

bool HasDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

}  // namespace

uint32_t LogicalDrives() { return ::GetLogicalDrives(); }

DriveType GetDriveType(const std::string& root) {
  std::string path = root;
  if (HasDriveLetter(path)) path = path.substr(0, 2) + "\\";
  std::optional<std::wstring> wide = win::Wide(path);
  if (!wide) return DriveType::Unknown;
  return static_cast<DriveType>(::GetDriveTypeW(wide->c_str()));
}

std::optional<uint64_t> FreeBytes(const std::string& path) {
  // The drive's root answers even when the folder below it does not exist yet.
  std::string query = HasDriveLetter(path) ? path.substr(0, 2) + "\\" : path;
  if (!query.empty() && query.back() != '\\' && query.back() != '/') query += '\\';
  std::optional<std::wstring> wide = win::Wide(query);
  if (!wide) return std::nullopt;
  NoCriticalErrorBox no_box;
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExW(wide->c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

bool DriveReady(const std::string& path) {
  if (!HasDriveLetter(path)) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::optional<std::wstring> root = win::Wide(path.substr(0, 2) + "\\");
  if (!root) return false;
  NoCriticalErrorBox no_box;
  // A drive without its medium has no root folder to open (ERROR_NOT_READY). Asked first: the volume
  // information alone is made up by some systems for a removable drive (Wine's floppy drives).
  HANDLE handle = ::CreateFileW(root->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  DWORD flags = 0;
  if (!::GetVolumeInformationW(root->c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
  if ((flags & FILE_READ_ONLY_VOLUME) != 0) {
    ::SetLastError(ERROR_WRITE_PROTECT);
    return false;
  }
  return true;
}

}  // namespace tlx::platform
