// Folders held open without FILE_SHARE_DELETE, so that nobody renames or removes them (nor puts a
// junction in their place) while their entries are opened by name; every entry is opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so a link is looked at and never followed, and deleted through its
// own handle, so what was read is what goes.
#include "platform/folder.h"

#include "platform/error.h"
#include "platform/win/wide.h"

namespace tlx::platform {

namespace {

HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

// What `wide` itself is (a link not followed), 0 when nothing is there; the last error stays.
uint32_t AttributesAt(const std::wstring& wide) {
  win::KeepLastError keep;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
}

// Opens `path` with `access` and `share`, a link at its last name not followed; `*info` and
// `*attributes` describe what it is (the attributes as Folder::Open gives them). The handle is returned only when `wanted` says its attributes fit.
template <typename Wanted>
HANDLE OpenNotFollowed(const std::string& path, DWORD access, DWORD share, DWORD flags,
                       BY_HANDLE_FILE_INFORMATION* info, uint32_t* attributes, Wanted wanted) {
  *attributes = 0;
  const std::optional<std::wstring> wide = win::Wide(path);
  if (!wide) return INVALID_HANDLE_VALUE;
  win::Handle handle(::CreateFileW(wide->c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
  if (!handle.valid()) {
    *attributes = AttributesAt(*wide);
    return INVALID_HANDLE_VALUE;
  }
  if (!::GetFileInformationByHandle(handle.get(), info)) return INVALID_HANDLE_VALUE;
  *attributes = info->dwFileAttributes;
  if (const DWORD refusal = wanted(info->dwFileAttributes); refusal != ERROR_SUCCESS) {
    handle.reset();
    ::SetLastError(refusal);
    return INVALID_HANDLE_VALUE;
  }
  return handle.release();
}

}  // namespace

Folder::~Folder() {
  if (valid()) {
    win::KeepLastError keep;
    ::CloseHandle(H(handle_));
  }
}

Folder::Folder(Folder&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), native_(std::move(other.native_)), identity_(other.identity_) {
  other.handle_ = kInvalid;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (valid()) {
      win::KeepLastError keep;
      ::CloseHandle(H(handle_));
    }
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    native_ = std::move(other.native_);
    identity_ = other.identity_;
    other.handle_ = kInvalid;
  }
  return *this;
}

Folder Folder::Open(const std::string& path, uint32_t* attributes) {
  // No FILE_SHARE_DELETE: while this handle is open the folder keeps its name and place.
  BY_HANDLE_FILE_INFORMATION info{};
  const HANDLE handle = OpenNotFollowed(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, 0, &info, attributes, [](DWORD found) -> DWORD {
                                          if (found & FILE_ATTRIBUTE_REPARSE_POINT) return ERROR_ACCESS_DENIED;
                                          if (!(found & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
                                          return ERROR_SUCCESS;
                                        });
  Folder folder;
  if (handle == INVALID_HANDLE_VALUE) return folder;
  folder.handle_ = reinterpret_cast<intptr_t>(handle);
  folder.path_ = path;
  return folder;
}

Folder Folder::OpenFolder(const std::string& name, uint32_t* attributes) const {
  *attributes = 0;
  if (!valid()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return Folder();
  }
  if (!PlainName(name)) return Folder();
  return Open(path_ + "\\" + name, attributes);
}

File Folder::CreateNewFile(const std::string& name) const {
  if (!valid()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return File();
  }
  if (!PlainName(name)) return File();
  const std::optional<std::wstring> wide = win::Wide(path_ + "\\" + name);
  if (!wide) return File();
  // CREATE_NEW fails on any name taken, a link's too: nothing is followed.
  const HANDLE handle = ::CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return File();
  return File::Adopt(reinterpret_cast<intptr_t>(handle));
}

Folder::OpenedFile Folder::OpenEntry(const std::string& name) const {
  OpenedFile opened;
  if (!valid()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return opened;
  }
  if (!PlainName(name)) return opened;
  // Delete access now, so that a file another program holds without sharing its deletion is named
  // before it is read; the attributes, so that a read-only file can be made deletable.
  BY_HANDLE_FILE_INFORMATION info{};
  const HANDLE handle = OpenNotFollowed(path_ + "\\" + name, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_SEQUENTIAL_SCAN,
                                        &info, &opened.attributes, [](DWORD found) -> DWORD {
                                          return found & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)
                                                     ? ERROR_ACCESS_DENIED
                                                     : ERROR_SUCCESS;
                                        });
  if (handle == INVALID_HANDLE_VALUE) return opened;
  opened.file = File::Adopt(reinterpret_cast<intptr_t>(handle));
  opened.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  opened.identity.volume = info.dwVolumeSerialNumber;
  opened.identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return opened;
}

bool Folder::DeleteOpened(const std::string& name, OpenedFile& opened) const {
  if (!valid() || !opened.file.valid()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  bool deleted = false;
  if (PlainName(name)) {
    const HANDLE handle = H(opened.file.native());
    FILE_BASIC_INFO basic{};
    deleted = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != FALSE;
    if (deleted && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
      FILE_BASIC_INFO cleared{};  // times of 0: unchanged
      cleared.FileAttributes = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
      if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      deleted = ::SetFileInformationByHandle(handle, FileBasicInfo, &cleared, sizeof cleared) != FALSE;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};  // its one member, DeleteFile, a name windows.h may take
    deleted = deleted && ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  // The file goes when its handle is closed.
  win::KeepLastError keep;
  opened.file.Close();
  if (deleted) keep.set(ERROR_SUCCESS);
  return deleted;
}

}  // namespace tlx::platform
