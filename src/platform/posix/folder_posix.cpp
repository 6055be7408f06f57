// Folders held open by descriptor: every entry is reached with openat/fstatat/unlinkat and
// O_NOFOLLOW relative to it, so a link put in place of a name is never followed and a folder
// renamed above it changes nothing of what it reaches.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/fault_injection.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "platform/posix/posix_internal.h"

namespace tlx::platform {

namespace {

constexpr uint32_t kErrorDirectory = 267;  // ERROR_DIRECTORY: the name is not a folder

// Attributes of what a name itself is, a link not followed.
uint32_t AttributesOfEntry(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return attr::kReparsePoint;
  if (S_ISDIR(st.st_mode)) return attr::kDirectory | (st.st_mode & S_IWUSR ? 0 : attr::kReadOnly);
  return attr::kArchive | (st.st_mode & S_IWUSR ? 0 : attr::kReadOnly);
}

// One name below a folder, never a way out of it or a path of several names.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
    SetLastError(err::kInvalidName);
    return false;
  }
  return true;
}

// openat() of `name` below `dir`, the name found without regard to letter case when it is not
// there as given; `*stored` gets the name as it is on disk. -1 with errno set when it fails.
int OpenAt(int dir, const std::string& native, const std::string& name, int flags, std::string* stored) {
  *stored = name;
  int fd = openat(dir, name.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  struct stat folder;
  if (fstat(dir, &folder) != 0) return -1;
  const std::optional<std::string> found = posix::FindCaseBlind(native, folder, name);
  if (!found || *found == name) {
    errno = ENOENT;
    return -1;
  }
  *stored = *found;
  return openat(dir, found->c_str(), flags);
}

// After a failed openat of `stored` (its errno `e`): what the name is, and the error Windows gives
// for opening it that way.
void DescribeFailure(int dir, const std::string& stored, int e, uint32_t* attributes) {
  *attributes = 0;
  struct stat st;
  if (e == ENOENT || fstatat(dir, stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    SetLastError(e == ENOENT ? err::kFileNotFound : posix::WinError(e));
    return;
  }
  *attributes = AttributesOfEntry(st);
  SetLastError(S_ISLNK(st.st_mode) ? err::kAccessDenied : e == ENOTDIR ? kErrorDirectory : posix::WinError(e));
}

// Deletes `name` below `dir` (the folder `native`) while it is the file `opened`.
bool DeleteHeld(int dir, const std::string& native, const std::string& name, const Folder::OpenedFile& opened) {
  // The name as stored: found again, as the open found it.
  std::string stored = name;
  struct stat named;
  if (fstatat(dir, stored.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    const int e = errno;
    struct stat folder;
    const std::optional<std::string> found =
        e == ENOENT && fstat(dir, &folder) == 0 ? posix::FindCaseBlind(native, folder, name) : std::nullopt;
    if (!found || fstatat(dir, found->c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      SetLastError(e == ENOENT ? err::kFileNotFound : posix::WinError(e));
      return false;
    }
    stored = *found;
  }
  if (static_cast<uint64_t>(named.st_dev) != opened.identity.volume ||
      static_cast<uint64_t>(named.st_ino) != opened.identity.index) {
    SetLastError(err::kAccessDenied);  // another file under that name since: not the one checked
    return false;
  }
  if (!posix::OpenersAllow(named.st_dev, named.st_ino, kShareDelete)) {
    SetLastError(err::kSharingViolation);
    return false;
  }
  if (InjectFault(FaultOp::kDelete)) return false;
  // The read-only attribute binds every user, as on Windows: cleared first, as a deletion asks.
  if ((named.st_mode & S_IWUSR) == 0 && fchmod(static_cast<int>(opened.file.native()), named.st_mode | S_IWUSR) != 0) {
    posix::SetErrnoError(errno);
    return false;
  }
  if (unlinkat(dir, stored.c_str(), 0) != 0) {
    posix::SetErrnoError(errno);
    return false;
  }
  return true;
}

}  // namespace

Folder::~Folder() {
  if (valid()) close(static_cast<int>(handle_));
}

Folder::Folder(Folder&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), native_(std::move(other.native_)), identity_(other.identity_) {
  other.handle_ = kInvalid;
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (valid()) close(static_cast<int>(handle_));
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    native_ = std::move(other.native_);
    identity_ = other.identity_;
    other.handle_ = kInvalid;
  }
  return *this;
}

Folder Folder::Held(intptr_t handle, std::string path, std::string native, uint32_t* attributes) {
  const int fd = static_cast<int>(handle);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    posix::SetErrnoError(e);
    return Folder();
  }
  *attributes = AttributesOfEntry(st);
  Folder folder;
  folder.handle_ = fd;
  folder.path_ = std::move(path);
  folder.native_ = std::move(native);
  folder.identity_ = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return folder;
}

Folder Folder::Open(const std::string& path, uint32_t* attributes) {
  *attributes = 0;
  const std::optional<posix::MappedPath> mapped = posix::MapPathWithStat(path);
  if (!mapped) return Folder();
  const int fd = open(mapped->native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    if (e != ENOENT && lstat(mapped->native.c_str(), &st) == 0) {
      *attributes = AttributesOfEntry(st);
      SetLastError(S_ISLNK(st.st_mode) ? err::kAccessDenied : e == ENOTDIR ? kErrorDirectory : posix::WinError(e));
    } else {
      posix::SetErrnoError(e, mapped->native);
    }
    return Folder();
  }
  return Held(fd, path, mapped->native, attributes);
}

Folder Folder::OpenFolder(const std::string& name, uint32_t* attributes) const {
  *attributes = 0;
  if (!valid()) {
    SetLastError(err::kInvalidHandle);
    return Folder();
  }
  if (!PlainName(name)) return Folder();
  std::string stored;
  const int dir = static_cast<int>(handle_);
  const int fd = OpenAt(dir, native_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, &stored);
  if (fd < 0) {
    DescribeFailure(dir, stored, errno, attributes);
    return Folder();
  }
  return Held(fd, path_ + "\\" + name, native_ + "/" + stored, attributes);
}

File Folder::CreateNewFile(const std::string& name) const {
  if (!valid()) {
    SetLastError(err::kInvalidHandle);
    return File();
  }
  if (!PlainName(name)) return File();
  // Another letter case of the name is the same name, as on Windows. The folder is known by the
  // identity it was opened with, so the look costs no call on it.
  struct stat folder {};
  folder.st_dev = static_cast<dev_t>(identity_.volume);
  folder.st_ino = static_cast<ino_t>(identity_.index);
  folder.st_mode = S_IFDIR;
  if (posix::FindCaseBlind(native_, folder, name)) {
    SetLastError(err::kFileExists);
    return File();
  }
  if (InjectFault(FaultOp::kCreate)) return File();
  const int fd = openat(static_cast<int>(handle_), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetLastError(errno == EEXIST ? err::kFileExists : posix::WinError(errno));
    return File();
  }
  posix::RegisterNewFile(fd, static_cast<uint8_t>(Access::Write), kShareRead | kShareWrite);
  SetLastError(err::kSuccess);
  return File::Adopt(fd);
}

Folder::OpenedFile Folder::OpenEntry(const std::string& name) const {
  OpenedFile opened;
  if (!valid()) {
    SetLastError(err::kInvalidHandle);
    return opened;
  }
  if (!PlainName(name)) return opened;
  std::string stored;
  const int dir = static_cast<int>(handle_);
  // Non-blocking, so that a FIFO put in the file's place does not hold the open; reads of a regular
  // file never wait on that flag, so it stays.
  const int fd = OpenAt(dir, native_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, &stored);
  if (fd < 0) {
    DescribeFailure(dir, stored, errno, &opened.attributes);
    return opened;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    posix::SetErrnoError(e);
    return opened;
  }
  opened.attributes = AttributesOfEntry(st);
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(S_ISDIR(st.st_mode) ? err::kAccessDenied : err::kCantAccessFile);
    return opened;
  }
  if (!posix::RegisterOpener(fd, st, static_cast<uint8_t>(Access::Read), kShareRead | kShareWrite | kShareDelete)) {
    close(fd);
    SetLastError(err::kSharingViolation);
    return opened;
  }
  opened.size = static_cast<uint64_t>(st.st_size);
  opened.identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  opened.file = File::Adopt(fd);
  NotifyOpenedForReading(path_ + "\\" + name);
  SetLastError(err::kSuccess);
  return opened;
}

bool Folder::DeleteOpened(const std::string& name, OpenedFile& opened) const {
  if (!valid() || !opened.file.valid()) {
    SetLastError(err::kInvalidHandle);
    return false;
  }
  const bool deleted = PlainName(name) && DeleteHeld(static_cast<int>(handle_), native_, name, opened);
  const uint32_t error = deleted ? err::kSuccess : LastError();
  opened.file.Close();
  SetLastError(error);
  return deleted;
}

}  // namespace tlx::platform
