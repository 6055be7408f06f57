// The names of native folders, for finding a name without regard to letter case: each folder's
// entries are read once and then kept up to date by the kernel's inotify events, so that a lookup
// costs a stat and a look into a table instead of a pass over the folder (which made writing N new
// files into one folder cost N passes of up to N names).
//
// What it relies on: the kernel queues an inotify event for every entry made, removed or renamed in a
// watched folder before the call that did it returns, whoever made it, so that the events read
// before answering bring the names up to the moment of the lookup. That holds for changes made on
// this machine on a local file system; on network and user-space file systems, whose changes made
// elsewhere raise no events, the folder is read for every lookup as before. A lost event (the
// queue's overflow) drops every kept folder. A folder is known by its device and inode, so two paths
// onto one folder share its names, and a folder removed (its inode may then be used again) is
// dropped when its removal's event is read, which comes before any reuse of its inode.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/posix/posix_internal.h"
#include "platform/text.h"

namespace tlx::platform::posix {

namespace {

// Folders kept at once: an installation tree has some sixty; each costs a watch of the user's
// (by default at least 8192) and its names.
constexpr size_t kMaxKeptFolders = 256;
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// File systems whose changes all pass through this machine's kernel and so raise inotify events.
bool LocalFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  constexpr unsigned long kZfs = 0x2FC12FC1;
  constexpr unsigned long kBcachefs = 0xCA451A4E;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case kZfs:
    case kBcachefs:
      return true;
    default:
      return false;
  }
}

struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
  size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(id.ino * 31 + id.dev); }
};

// One kept folder: its names by their upper-cased form (Linux lets "a" and "A" live side by side).
struct KeptFolder {
  int watch = -1;
  uint64_t last_use = 0;
  std::unordered_map<std::string, std::vector<std::string>> names;

  void Add(const std::string& name) {
    std::vector<std::string>& same = names[UpperUtf8(name)];
    if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
  }
  void Remove(const std::string& name) {
    const auto it = names.find(UpperUtf8(name));
    if (it == names.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) names.erase(it);
  }
};

class FolderNameCache {
 public:
  std::optional<std::string> Find(const std::string& folder, const struct stat& st, const std::string& name) {
    std::lock_guard lock(mutex_);
    const std::string native = folder.empty() ? "/" : folder;
    // The folder's identity first, then the events: a folder removed before its stat (whose inode a
    // new one may now have) has its removal among them.
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    const FolderId id{st.st_dev, st.st_ino};
    ReadEvents();
    auto it = kept_.find(id);
    if (it == kept_.end()) it = Keep(native, id);
    if (it == kept_.end()) return Scan(native, name);
    it->second.last_use = ++clock_;
    const auto found = it->second.names.find(UpperUtf8(name));
    if (found == it->second.names.end()) return std::nullopt;
    return found->second.front();
  }

  uint64_t reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  using Kept = std::unordered_map<FolderId, KeptFolder, FolderIdHash>;

  // A pass over a folder that is not kept.
  std::optional<std::string> Scan(const std::string& native, const std::string& name) {
    ++reads_;
    DIR* dir = opendir(native.c_str());
    if (!dir) return std::nullopt;
    const std::string wanted = UpperUtf8(name);
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
      if (UpperUtf8(entry->d_name) == wanted) {
        found = entry->d_name;
        break;
      }
    }
    closedir(dir);
    return found;
  }

  // Watches the folder, then reads its names; end() when it cannot be kept.
  Kept::iterator Keep(const std::string& native, const FolderId& id) {
    if (inotify_ == kUnopened) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return kept_.end();
    const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return kept_.end();
    struct stat st;
    // The watch goes on the folder opened, not on whatever the path names by then.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    int watch = -1;
    if (fstat(fd, &st) != 0 || FolderId{st.st_dev, st.st_ino} != id || !LocalFileSystem(fd) ||
        (watch = inotify_add_watch(inotify_, opened.c_str(), kWatchMask)) < 0) {
      close(fd);
      return kept_.end();
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      inotify_rm_watch(inotify_, watch);
      return kept_.end();
    }
    if (kept_.size() >= kMaxKeptFolders) Forget(std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
                                                  return a.second.last_use < b.second.last_use;
                                                }));
    ++reads_;
    KeptFolder folder;
    folder.watch = watch;
    while (dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") folder.Add(entry->d_name);
    }
    closedir(dir);
    watched_[watch] = id;
    return kept_.insert_or_assign(id, std::move(folder)).first;
  }

  void Forget(Kept::iterator it) {
    inotify_rm_watch(inotify_, it->second.watch);
    watched_.erase(it->second.watch);
    kept_.erase(it);
  }

  // Brings every kept folder up to date with the events queued so far.
  void ReadEvents() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
      const ssize_t n = read(inotify_, buffer, sizeof buffer);
      if (n <= 0) return;  // EAGAIN: nothing more
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) return DropAll();
        const auto watched = watched_.find(event->wd);
        if (watched == watched_.end()) continue;
        const auto it = kept_.find(watched->second);
        if (event->mask & (IN_DELETE_SELF | IN_IGNORED)) {
          watched_.erase(watched);
          if (it != kept_.end()) kept_.erase(it);
          continue;
        }
        if (it == kept_.end() || event->len == 0) continue;
        const std::string name = event->name;
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) it->second.Add(name);
        if (event->mask & (IN_DELETE | IN_MOVED_FROM)) it->second.Remove(name);
      }
      // A read takes every event that fits: room left for the longest one means the queue is empty.
      if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
  }

  // Events were lost: nothing kept can be trusted. Closing the instance removes every watch.
  void DropAll() {
    close(inotify_);
    inotify_ = kUnopened;
    kept_.clear();
    watched_.clear();
  }

  static constexpr int kUnopened = -2;
  std::mutex mutex_;
  int inotify_ = kUnopened;
  Kept kept_;
  std::unordered_map<int, FolderId> watched_;
  uint64_t clock_ = 0;
  uint64_t reads_ = 0;
};

FolderNameCache& Cache() {
  static FolderNameCache* cache = new FolderNameCache;  // never destroyed: lookups may run during exit
  return *cache;
}

}  // namespace

std::optional<std::string> FindCaseBlind(const std::string& folder, const std::string& name) {
  struct stat st;
  if (stat(folder.empty() ? "/" : folder.c_str(), &st) != 0) return std::nullopt;
  return Cache().Find(folder, st, name);
}

std::optional<std::string> FindCaseBlind(const std::string& folder, const struct stat& folder_stat,
                                         const std::string& name) {
  return Cache().Find(folder, folder_stat, name);
}

uint64_t FolderReads() { return Cache().reads(); }

}  // namespace tlx::platform::posix
