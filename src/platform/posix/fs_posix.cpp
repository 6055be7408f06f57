// Files and folders by name on POSIX, answering as Windows does: attributes from the mode bits, the
// read-only attribute binding every user, Windows wildcards, DOS times of the local time.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/error.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/posix/posix_internal.h"
#include "platform/text.h"

namespace tlx::platform {

namespace {

constexpr uint32_t kErrorDirectory = 267;  // ERROR_DIRECTORY: the name is not a folder

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailErrno(int errno_value, const std::string& native = {}) {
  posix::SetErrnoError(errno_value, native);
  return false;
}

uint32_t AttributesOf(const std::string& native, const struct stat& link_stat) {
  uint32_t attributes = 0;
  struct stat st = link_stat;
  if (S_ISLNK(link_stat.st_mode)) {
    attributes |= attr::kReparsePoint;
    if (stat(native.c_str(), &st) != 0) st = link_stat;
  }
  attributes |= S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kArchive;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) attributes |= attr::kDevice;
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) attributes |= attr::kReadOnly;
  return attributes ? attributes : attr::kNormal;
}

std::optional<uint32_t> DosTime(time_t seconds) {
  struct tm local;
  if (!localtime_r(&seconds, &local) || local.tm_year < 80 || local.tm_year > 207) {
    SetLastError(err::kInvalidParameter);
    return std::nullopt;
  }
  const uint32_t date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

// A name's characters upper-cased, one unit each, for wildcard matching and listing order.
std::u16string FoldedUnits(const std::string& name) {
  const std::string upper = UpperUtf8(name);
  if (auto units = Utf8ToUtf16(upper)) return *units;
  return std::u16string(upper.begin(), upper.end());  // not UTF-8: byte by byte
}

bool Glob(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Windows' wildcard rules: "*" and "?" case-blind; a pattern ending in ".*" also matches the name
// without any extension ("*.*" matches everything), one ending in "." matches names without a dot.
bool MatchesPattern(const std::u16string& pattern, const std::string& name) {
  const std::u16string folded = FoldedUnits(name);
  if (Glob(pattern, folded)) return true;
  if (pattern.ends_with(u".*") && Glob(std::u16string_view(pattern).substr(0, pattern.size() - 2), folded)) {
    return true;
  }
  return pattern.ends_with(u'.') && folded.find(u'.') == std::u16string::npos &&
         Glob(std::u16string_view(pattern).substr(0, pattern.size() - 1), folded);
}

// Copies the bytes, permission bits and times of `source` into the new file `target` (which must
// not exist: a file or link of that name fails the copy rather than carry its bytes elsewhere).
bool CopyContents(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return FailErrno(errno, source);
  struct stat st;
  if (fstat(in, &st) != 0) {
    const int e = errno;
    close(in);
    return FailErrno(e);
  }
  if (!S_ISREG(st.st_mode)) {
    close(in);
    return Fail(S_ISDIR(st.st_mode) ? err::kAccessDenied : err::kCantAccessFile);
  }
  fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
  if (InjectFault(FaultOp::kCreate)) {
    close(in);
    return false;
  }
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    const int e = errno;
    close(in);
    return FailErrno(e, target);
  }
  std::vector<char> buffer(1 << 16);
  int error = 0;
  uint32_t injected = 0;
  if (InjectFault(FaultOp::kRead) || InjectFault(FaultOp::kWrite)) injected = LastError();
  for (; injected == 0;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
    if (error) break;
  }
  if (error == 0 && injected == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    fchmod(out, st.st_mode & 07777);
  }
  close(in);
  if (close(out) != 0 && error == 0) error = errno;
  if (error != 0 || injected != 0) {
    unlink(target.c_str());  // no half-copied file stays behind
    if (injected != 0) return Fail(injected);
    return FailErrno(error);
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  const size_t cut = trimmed.find_last_of("\\/");
  if (cut == std::string::npos) return {};
  return trimmed.substr(0, cut);
}

bool IsRoot(const std::string& path) {
  return path.empty() || path == "/" || path == "\\" ||
         (path.size() <= 3 && path.size() >= 2 && path[1] == ':' &&
          (path.size() == 2 || path[2] == '\\' || path[2] == '/'));
}

}  // namespace

FileKind KindOf(const std::string& path) {
  const auto native = posix::MapPath(path);
  if (!native) return FileKind::kMissing;
  struct stat st;
  if (stat(native->c_str(), &st) != 0) {
    FailErrno(errno, *native);
    return FileKind::kMissing;
  }
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  return S_ISDIR(st.st_mode) ? FileKind::kFolder : FileKind::kSpecial;
}

bool FileExists(const std::string& path) {
  auto attributes = Attributes(path);
  return attributes && !(*attributes & attr::kDirectory);
}

bool FolderExists(const std::string& path) {
  auto attributes = Attributes(path);
  return attributes && (*attributes & attr::kDirectory);
}

std::optional<uint32_t> Attributes(const std::string& path) {
  const auto mapped = posix::MapPathWithStat(path);
  if (!mapped) return std::nullopt;
  if (mapped->known == posix::MappedPath::kMissing) {
    Fail(err::kFileNotFound);
    return std::nullopt;
  }
  struct stat st = mapped->link_stat;
  if (mapped->known != posix::MappedPath::kExists && lstat(mapped->native.c_str(), &st) != 0) {
    FailErrno(errno, mapped->native);
    return std::nullopt;
  }
  return AttributesOf(mapped->native, st);
}

bool SetAttributes(const std::string& path, uint32_t attributes) {
  const auto native = posix::MapPath(path);
  if (!native) return false;
  struct stat st;
  if (stat(native->c_str(), &st) != 0) return FailErrno(errno, *native);
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & attr::kReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (chmod(native->c_str(), mode) != 0) return FailErrno(errno, *native);
  return true;
}

bool DeleteFile(const std::string& path) {
  const auto mapped = posix::MapPathWithStat(path);
  if (!mapped) return false;
  const std::string* const native = &mapped->native;
  struct stat st = mapped->link_stat;
  if (mapped->known != posix::MappedPath::kExists && lstat(native->c_str(), &st) != 0) {
    return FailErrno(errno, *native);
  }
  if (S_ISDIR(st.st_mode)) return Fail(err::kAccessDenied);
  if (!S_ISLNK(st.st_mode)) {
    if (!(st.st_mode & S_IWUSR)) return Fail(err::kAccessDenied);
    if (!posix::OpenersAllow(st.st_dev, st.st_ino, kShareDelete)) return Fail(err::kSharingViolation);
  }
  if (InjectFault(FaultOp::kDelete)) return false;
  if (unlink(native->c_str()) != 0) return FailErrno(errno, *native);
  return true;
}

bool MoveFile(const std::string& from, const std::string& to, bool replace) {
  const auto source = posix::MapPath(from);
  if (!source) return false;
  struct stat src;
  if (lstat(source->c_str(), &src) != 0) return FailErrno(errno, *source);
  if (!S_ISLNK(src.st_mode) && !S_ISDIR(src.st_mode) && !posix::OpenersAllow(src.st_dev, src.st_ino, kShareDelete)) {
    return Fail(err::kSharingViolation);
  }
  auto target = posix::MapPath(to);
  if (!target) return false;
  struct stat dst;
  if (lstat(target->c_str(), &dst) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
      // The same entry under another letter case: rename it to the case given.
      target = posix::MapPathKeepLast(to);
      if (!target) return false;
      if (*target == *source) return true;
    } else {
      if (!replace) return Fail(err::kAlreadyExists);
      if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode)) return Fail(err::kAccessDenied);
      if (!S_ISLNK(dst.st_mode) &&
          (!(dst.st_mode & S_IWUSR) || !posix::OpenersAllow(dst.st_dev, dst.st_ino, kShareDelete))) {
        return Fail(err::kAccessDenied);
      }
    }
  }
  if (InjectFault(FaultOp::kRename)) return false;
  // Without `replace` the name must still be free at the rename itself: a file made there after the
  // look above is not replaced (a file system that cannot promise it gets the plain rename).
  int renamed = renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), replace ? 0 : RENAME_NOREPLACE);
  if (renamed != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) renamed = rename(source->c_str(), target->c_str());
  if (renamed == 0) return true;
  if (errno == EEXIST) return Fail(err::kAlreadyExists);
  if (errno != EXDEV) return FailErrno(errno, *target);
  if (!S_ISREG(src.st_mode)) return Fail(17);  // ERROR_NOT_SAME_DEVICE
  if (!CopyContents(*source, *target)) return false;
  if (unlink(source->c_str()) != 0) return FailErrno(errno, *source);
  return true;
}

bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) {
  const auto source = posix::MapPath(from);
  if (!source) return false;
  struct stat src;
  if (stat(source->c_str(), &src) != 0) return FailErrno(errno, *source);
  if (S_ISDIR(src.st_mode)) return Fail(err::kAccessDenied);
  if (!S_ISREG(src.st_mode)) return Fail(err::kCantAccessFile);  // opening a FIFO would wait for a writer
  if (!posix::OpenersAllow(src.st_dev, src.st_ino, kShareRead)) return Fail(err::kSharingViolation);
  const auto target = posix::MapPath(to);
  if (!target) return false;
  // An existing target is replaced by a new file: deleted first (a link as a link, so that a link,
  // hard or symbolic, never carries the copy anywhere), then created. A name that leads to a FIFO,
  // a device or a socket is refused, as every open refuses it.
  struct stat dst;
  if (lstat(target->c_str(), &dst) == 0) {
    if (fail_if_exists) return Fail(err::kFileExists);
    if (S_ISDIR(dst.st_mode)) return Fail(err::kAccessDenied);
    struct stat led;
    if (stat(target->c_str(), &led) == 0 && !S_ISREG(led.st_mode) && !S_ISDIR(led.st_mode)) {
      return Fail(err::kCantAccessFile);
    }
    if (!S_ISLNK(dst.st_mode)) {
      if (!(dst.st_mode & S_IWUSR)) return Fail(err::kAccessDenied);
      if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Fail(err::kSharingViolation);
      if (!posix::OpenersAllow(dst.st_dev, dst.st_ino, kShareDelete)) return Fail(err::kSharingViolation);
    }
    if (unlink(target->c_str()) != 0) return FailErrno(errno, *target);
  }
  return CopyContents(*source, *target);
}

bool CreateFolder(const std::string& path) {
  const auto native = posix::MapPath(path);
  if (!native) return false;
  if (InjectFault(FaultOp::kCreate)) return false;
  // Two programs making one folder in different letter case at the same moment would make two here
  // (Windows makes one): under the parent's lock, which every folder made here takes, the name is
  // looked for without regard to case and made only when it is not there.
  const size_t slash = native->find_last_of('/');
  const std::string parent = slash == 0 || slash == std::string::npos ? "/" : native->substr(0, slash);
  const int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd >= 0 && flock(parent_fd, LOCK_EX) == 0 && slash != std::string::npos &&
      posix::FindCaseBlind(parent, native->substr(slash + 1))) {
    close(parent_fd);
    return Fail(err::kAlreadyExists);
  }
  const int made = mkdir(native->c_str(), 0777);
  const int e = errno;
  if (parent_fd >= 0) close(parent_fd);  // and with it the lock
  if (made != 0) {
    if (e == EEXIST) return Fail(err::kAlreadyExists);
    if (e == ENOENT || e == ENOTDIR) return Fail(err::kPathNotFound);
    return FailErrno(e, *native);
  }
  return true;
}

bool CreateFolderTree(const std::string& path) {
  if (FolderExists(path)) return true;
  if (IsRoot(path)) return false;  // a root that does not exist: the drive's error is set
  const std::string parent = ParentOf(path);
  if (!IsRoot(parent) && !FolderExists(parent) && !CreateFolderTree(parent)) return false;
  if (CreateFolder(path)) return true;
  return LastError() == err::kAlreadyExists && FolderExists(path);
}

namespace {

// Empties the folder open as `fd` (closed here), entries reached relative to it; the first failure's
// errno goes to `*failure`.
void ClearTreeAt(int fd, int* failure) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    if (*failure == 0) *failure = errno;
    close(fd);
    return;
  }
  // Every name first: the folder is not changed while it is read.
  std::vector<std::pair<std::string, bool>> entries;  // name, a folder (not a link to one)
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      folder = fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    entries.emplace_back(name, folder);
  }
  for (const auto& [name, folder] : entries) {
    if (folder) {
      const int sub = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) ClearTreeAt(sub, failure);
    }
    if (unlinkat(dirfd(dir), name.c_str(), folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT && *failure == 0) {
      *failure = errno;
    }
  }
  closedir(dir);
}

}  // namespace

bool RemoveTree(const std::string& folder) {
  const auto native = posix::MapPath(folder);
  if (!native) return false;
  struct stat st;
  if (lstat(native->c_str(), &st) != 0) return errno == ENOENT ? true : FailErrno(errno, *native);
  if (InjectFault(FaultOp::kDelete)) return false;
  if (!S_ISDIR(st.st_mode)) return unlink(native->c_str()) == 0 || FailErrno(errno, *native);
  int failure = 0;
  const int fd = open(native->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return FailErrno(errno, *native);
  ClearTreeAt(fd, &failure);
  if (rmdir(native->c_str()) != 0 && failure == 0) failure = errno;
  return failure == 0 || FailErrno(failure, *native);
}

bool RemoveFolder(const std::string& path) {
  const auto native = posix::MapPath(path);
  if (!native) return false;
  struct stat st;
  if (lstat(native->c_str(), &st) != 0) return FailErrno(errno, *native);
  if (InjectFault(FaultOp::kDelete)) return false;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(native->c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return Fail(kErrorDirectory);
    if (unlink(native->c_str()) != 0) return FailErrno(errno, *native);
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return Fail(kErrorDirectory);
  if (rmdir(native->c_str()) != 0) {
    const int e = errno;
    if (e == ENOTEMPTY || e == EEXIST) return Fail(err::kDirNotEmpty);
    return FailErrno(e, *native);
  }
  return true;
}

namespace {

// A listed entry with its place in NTFS's order: "." and ".." first, then the upper-cased names.
struct Listed {
  std::u16string key;
  FolderEntry item;
  bool gone = false;  // vanished between the listing and its look
};

// Looks at the entries [begin, end) of `listed` through the open folder `dir` (no walk down the path
// for each entry) and fills in what the listing gives.
void LookAtEntries(int dir, const std::string& native, bool ntfs_order, Listed* begin, Listed* end) {
  time_t dos_time_of = -1;  // entries made in one second share their DOS time: worked out once
  uint32_t dos_time = 0;
  for (Listed* entry = begin; entry != end; ++entry) {
    const std::string& name = entry->item.name;
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      entry->gone = true;
      continue;
    }
    // Only a link needs its path: what it leads to decides the rest of its attributes.
    entry->item.attributes =
        AttributesOf(S_ISLNK(st.st_mode) ? (native == "/" ? std::string() : native) + "/" + name : std::string(), st);
    entry->item.size = (S_ISREG(st.st_mode)) ? static_cast<uint64_t>(st.st_size) : 0;
    if (st.st_mtime != dos_time_of) {
      dos_time_of = st.st_mtime;
      dos_time = DosTime(st.st_mtime).value_or(0);
    }
    entry->item.dos_time = dos_time;
    if (ntfs_order) {
      entry->key = (name == ".") ? u"" : (name == "..") ? std::u16string(1, u'\0') : u"\1" + FoldedUnits(name);
    }
  }
}

// A folder of this many entries or more is looked at by several threads: each look is a call
// into the system, and a folder of thousands of files would keep one core busy for a long while.
constexpr size_t kEntriesPerLookThread = 2048;
constexpr unsigned kMaxLookThreads = 4;

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, const std::string& pattern,
                                                   ListOrder order) {
  const auto native = posix::MapPath(folder);
  if (!native) return std::nullopt;
  DIR* dir = opendir(native->c_str());
  if (!dir) {
    const int e = errno;
    SetLastError((e == ENOENT || e == ENOTDIR) ? err::kPathNotFound : posix::WinError(e));
    return std::nullopt;
  }
  const std::u16string folded_pattern = FoldedUnits(pattern);
  const bool everything = pattern == "*" || pattern == "*.*";
  const bool ntfs_order = order == ListOrder::kNtfs;
  std::vector<Listed> found;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!everything && !MatchesPattern(folded_pattern, name)) continue;
    found.emplace_back().item.name = std::move(name);
  }
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(
      {found.size() / kEntriesPerLookThread, std::max(1u, std::thread::hardware_concurrency()), kMaxLookThreads}));
  if (threads <= 1) {
    LookAtEntries(dirfd(dir), *native, ntfs_order, found.data(), found.data() + found.size());
  } else {
    std::vector<std::thread> lookers;
    const size_t share = (found.size() + threads - 1) / threads;
    for (size_t first = 0; first < found.size(); first += share) {
      Listed* const begin = found.data() + first;
      Listed* const end = found.data() + std::min(found.size(), first + share);
      try {
        lookers.emplace_back([&, begin, end] { LookAtEntries(dirfd(dir), *native, ntfs_order, begin, end); });
      } catch (const std::system_error&) {  // no thread to be had: this one looks
        LookAtEntries(dirfd(dir), *native, ntfs_order, begin, end);
      }
    }
    for (std::thread& looker : lookers) looker.join();
  }
  closedir(dir);
  std::vector<uint32_t> places;  // sorted in place of the entries: a swap then moves no strings
  places.reserve(found.size());
  for (uint32_t i = 0; i < found.size(); ++i) {
    if (!found[i].gone) places.push_back(i);  // vanished meanwhile
  }
  if (ntfs_order) {
    std::sort(places.begin(), places.end(), [&](uint32_t a, uint32_t b) {
      const int by_key = found[a].key.compare(found[b].key);
      return by_key != 0 ? by_key < 0 : found[a].item.name < found[b].item.name;
    });
  }
  std::vector<FolderEntry> entries;
  entries.reserve(places.size());
  for (uint32_t i : places) entries.push_back(std::move(found[i].item));
  return entries;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const std::optional<std::string> native = posix::MapPath(path);
  if (!native) return std::nullopt;
  struct stat st;
  if (stat(native->c_str(), &st) != 0) {
    FailErrno(errno, *native);
    return std::nullopt;
  }
  FileIdentity identity;
  identity.volume = static_cast<uint64_t>(st.st_dev);
  identity.index = static_cast<uint64_t>(st.st_ino);
  return identity;
}

std::optional<uint32_t> FileDosTime(const std::string& path) {
  const auto native = posix::MapPath(path);
  if (!native) return std::nullopt;
  struct stat st;
  if (stat(native->c_str(), &st) != 0) {
    FailErrno(errno, *native);
    return std::nullopt;
  }
  return DosTime(st.st_mtime);
}

std::optional<uint64_t> FileCreationTime(const std::string& path) {
  const auto native = posix::MapPath(path);
  if (!native) return std::nullopt;
  constexpr int64_t kEpochDifference = 11644473600;  // seconds from 1601-01-01 to 1970-01-01
  int64_t seconds;
  int64_t nanoseconds;
  struct statx sx;
  if (statx(AT_FDCWD, native->c_str(), 0, STATX_BTIME | STATX_CTIME, &sx) == 0) {
    const bool birth = sx.stx_mask & STATX_BTIME;
    seconds = birth ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    nanoseconds = birth ? sx.stx_btime.tv_nsec : sx.stx_ctime.tv_nsec;
  } else {
    struct stat st;
    if (stat(native->c_str(), &st) != 0) {
      FailErrno(errno, *native);
      return std::nullopt;
    }
    seconds = st.st_ctim.tv_sec;
    nanoseconds = st.st_ctim.tv_nsec;
  }
  return static_cast<uint64_t>((seconds + kEpochDifference) * 10000000 + nanoseconds / 100);
}

std::string ProgramPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return posix::WindowsForm(std::string(buffer, static_cast<size_t>(n)));
}

std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string exe(buffer, static_cast<size_t>(n));
  const size_t slash = exe.find_last_of('/');
  exe.resize(slash == 0 ? 1 : slash);
  return posix::WindowsForm(exe);
}

std::string WindowsFolder() { return CurrentConfig().windows_folder; }

std::string TempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return posix::WindowsForm(folder);
}

}  // namespace tlx::platform
