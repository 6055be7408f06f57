#include "package/undo/uninstall.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "messages/zerror.h"
#include "package/target/desktop_shortcut.h"
#include "package/undo/install_work_items.h"
#include "package/undo/remove_tree.h"
#include "package/undo/uninstall_entry.h"
#include "package/volumes/volume_pipeline.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/lnk_format.h"
#include "platform/registry.h"
#include "platform/sha256.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace tlx::package {

namespace {

constexpr uint32_t kHashBlock = 1u << 20;

std::string Upper(std::string_view text) { return platform::UpperUtf8(text); }

size_t Depth(const std::string& relative) { return static_cast<size_t>(std::count(relative.begin(), relative.end(), '\\')); }

enum class EContent : uint8_t { ect_Same, ect_Changed, ect_Unreadable };

// Whether the open file `opened` still holds what the installation wrote.
EContent CompareContent(platform::Folder::OpenedFile& opened, const InstalledFile& file) {
  if (opened.size != file.size) return EContent::ect_Changed;
  platform::Sha256 hash;
  // No larger than the file: most installed files are small, and a block of 1 MiB made and cleared
  // for each was most of a removal's time. Its size was just read, so no read past it is asked for.
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(kHashBlock, file.size)));
  for (uint64_t left = file.size; left > 0;) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(block.size(), left));
    uint32_t done = 0;
    if (!opened.file.Read(block.data(), want, &done)) return EContent::ect_Unreadable;
    if (done == 0) return EContent::ect_Changed;  // cut short since
    hash.Update({block.data(), done});
    left -= done;
  }
  const std::optional<platform::Sha256Digest> digest = hash.Finish();
  if (!digest) return EContent::ect_Unreadable;
  return platform::DigestHex(*digest) == file.sha256 ? EContent::ect_Same : EContent::ect_Changed;
}

// The bytes of a file of at most 1 MiB (a link); nullopt with LastError set when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  constexpr uint32_t kLargest = 1u << 20;
  platform::File file = platform::File::Open(path, platform::OpenOptions{});
  if (!file.valid()) return std::nullopt;
  std::string bytes(kLargest, '\0');
  uint32_t size = 0;
  for (uint32_t got = 1; got != 0 && size < kLargest; size += got) {
    if (!file.Read(bytes.data() + size, kLargest - size, &got)) return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

// The folders a desktop shortcut of `scope` may lie in: this user's desktop or its fallbacks below
// the Windows folder; the all-users desktop alone for an installation for every user.
bool IsDesktopFolder(const std::string& folder, platform::Scope scope) {
  std::vector<std::string> desktops;
  if (const std::optional<std::string> desktop = DesktopFolder(scope)) desktops.push_back(*desktop);
  if (scope == platform::Scope::kCurrentUser) {
    for (const char* fallback : {"\\DESKTOP", "\\Рабочий стол"}) desktops.push_back(platform::WindowsFolder() + fallback);
  }
  for (const std::string& desktop : desktops) {
    std::string trimmed = desktop;
    while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
    if (Upper(trimmed) == Upper(folder)) return true;
  }
  return false;
}

// What became of one recorded file.
struct FileOutcome {
  enum Kind : uint8_t { kRemoved, kGone, kKept, kLeft };
  Kind kind = kGone;
  std::string path;  // as the rule reads it
  std::string line;  // kKept: the reason; kLeft: the whole line, with the system's text
};

// Removes one recorded file, through its folder held open by `folders`: the rule's look at the
// path, the comparison and the deletion all reach the same file.
FileOutcome RemoveRecordedFile(CheckedFolders& folders, const InstalledFile& file) {
  FileOutcome outcome;
  CheckedFolders::Place place = folders.Find(file.path);
  outcome.path = std::move(place.check.path);
  const auto kept = [&](std::string reason) {
    outcome.kind = FileOutcome::kKept;
    outcome.line = std::move(reason);
    return outcome;
  };
  const auto left = [&] {
    outcome.kind = FileOutcome::kLeft;
    outcome.line = LeftLine(outcome.path);
    return outcome;
  };
  if (place.check.verdict == EDeletion::edl_Gone) return outcome;  // removed already
  if (place.check.verdict == EDeletion::edl_Refused) return kept(std::move(place.check.reason));
  platform::Folder::OpenedFile opened = place.folder->OpenEntry(place.name);
  if (!opened.file.valid()) {
    const uint32_t error = platform::LastError();
    if (opened.attributes == 0 && (error == platform::err::kFileNotFound || error == platform::err::kPathNotFound)) {
      return outcome;  // removed already
    }
    if ((opened.attributes & platform::attr::kReparsePoint) != 0) return kept(kLinkKept);
    if ((opened.attributes & platform::attr::kDirectory) != 0) return kept(kNotAFile);
    return left();
  }
  switch (CompareContent(opened, file)) {
    case EContent::ect_Changed:
      return kept(kChangedKept);
    case EContent::ect_Unreadable:
      return left();
    case EContent::ect_Same:
      break;
  }
  if (!place.folder->DeleteOpened(place.name, opened)) return left();
  outcome.kind = FileOutcome::kRemoved;
  return outcome;
}

// A thread for every this many files, up to the machine's cores: a shorter record goes on one
// thread, where starting another would cost more than it saves.
constexpr size_t kFilesPerThread = 1024;

class Remover {
 public:
  Remover(const InstallRecord& record, UninstallReport& report, unsigned threads)
      : record_(record), dir_(record.install_dir), report_(report), threads_(threads == 0 ? DefaultDecodeThreads() : threads) {}

  void Run(bool program_held) {
    const DeletionCheck folder = CheckDeletion(dir_, dir_);
    if (folder.verdict != EDeletion::edl_May) {
      report_.left.push_back(KeptLine(dir_, folder.verdict == EDeletion::edl_Gone ? "папка не найдена" : folder.reason));
      return;
    }
    RemoveFiles();
    RemoveShortcut();
    RemoveFolders();
    // The entry once nothing of the installation but its uninstaller stays: until then it names the
    // uninstaller that removes the rest.
    if (report_.left.empty()) RemoveEntry();
    if (!report_.left.empty()) return;
    if (program_held) {
      report_.program_pending = true;
      report_.steps.push_back(std::string("the running ") + kUninstallProgramName + " and the record go when it has ended");
      NameIfKept(dir_, "");  // for the closing message, which comes before
      return;
    }
    RemoveOwnFiles();
    RemoveInstallFolder();
  }

  // After Run with the program held: the uninstaller, its record, the installation folder.
  void Finish() {
    report_.program_pending = false;
    RemoveOwnFiles();
    RemoveInstallFolder();
  }

 private:
  // The recorded files on `threads_` threads, each taking runs of files in the record's order with
  // folders of its own held open; what became of each is then reported in the record's order.
  void RemoveFiles() {
    const std::vector<InstalledFile>& files = record_.files;
    std::vector<FileOutcome> outcomes(files.size());
    constexpr size_t kRun = 256;
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&] {
      try {
        CheckedFolders folders(dir_);
        for (size_t start = next.fetch_add(kRun); start < files.size(); start = next.fetch_add(kRun)) {
          for (size_t i = start; i < std::min(start + kRun, files.size()); ++i) {
            outcomes[i] = RemoveRecordedFile(folders, files[i]);
          }
        }
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = files.size();
      }
    };
    {
      const size_t wanted = std::min<size_t>(threads_, files.size() / kFilesPerThread);
      std::vector<std::jthread> helpers;
      for (size_t t = 1; t < wanted; ++t) {
        try {
          helpers.emplace_back(work);
        } catch (const std::system_error&) {
          break;  // no more threads: the ones there do the work
        }
      }
      work();
    }
    if (failure) std::rethrow_exception(failure);
    size_t removed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      FileOutcome& outcome = outcomes[i];
      switch (outcome.kind) {
        case FileOutcome::kRemoved:
          ++removed;
          break;
        case FileOutcome::kGone:
          break;
        case FileOutcome::kKept:
          Keep(files[i].path, outcome.path, outcome.line);
          break;
        case FileOutcome::kLeft:
          report_.left.push_back(std::move(outcome.line));
          break;
      }
    }
    report_.steps.push_back("removed " + std::to_string(removed) + " of " + std::to_string(files.size()) +
                            " installed files from " + dir_);
  }

  void Keep(const std::string& relative, const std::string& path, const std::string& reason) {
    kept_.insert(Upper(relative));
    report_.kept.push_back(KeptLine(path, reason));
    report_.steps.push_back("passed over " + KeptLine(path, reason));
  }

  // The shortcut line is honoured only for the link this installation placed: on the desktop,
  // under the recorded name, a plain file whose target and working folder are this installation's.
  void RemoveShortcut() {
    const std::string& link = record_.shortcut;
    if (link.empty()) return;
    const std::optional<uint32_t> attributes = platform::Attributes(link);
    if (!attributes) return;  // the user removed it
    const size_t cut = link.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? std::string() : link.substr(0, cut);
    const std::string exe_folder = dir_ + kSuiteProgramFolder;
    // Read here and decoded by the portable reader: a link that cannot be read now is not taken
    // for someone else's.
    const bool plain = (*attributes & (platform::attr::kReparsePoint | platform::attr::kDirectory)) == 0;
    const std::optional<std::string> bytes = plain ? ReadSmallFile(link) : std::nullopt;
    if (plain && !bytes) {
      report_.left.push_back(LeftLine(link));
      return;
    }
    const std::optional<platform::ShellLink> read = bytes ? platform::lnk::DecodeShellLink(*bytes) : std::nullopt;
    const bool ours = read && Upper(link).ends_with(Upper(kLinkExtension)) && IsDesktopFolder(folder, record_.scope) &&
                      Upper(read->target) == Upper(exe_folder + "\\" + kSuiteProgram) &&
                      Upper(read->working_folder) == Upper(exe_folder);
    if (!ours) {
      report_.kept.push_back(KeptLine(link, "не тот ярлык, что поставила установка — оставлен"));
      report_.steps.push_back("shortcut " + link + " is not the one the installation placed: left");
    } else if (DeletePlainFile(link)) {
      report_.steps.push_back("removed shortcut " + link);
      platform::NotifyDesktopChanged();
    } else {
      report_.left.push_back(LeftLine(link));
    }
  }

  // The entry below the root the record names: an installation for every user never touches the
  // current user's keys, nor one for the user the machine's.
  void RemoveEntry() {
    const platform::Scope scope = record_.scope;
    const std::string key = UninstallKeyPath(record_.key);
    const std::string name = RegistryKeyName(scope, key);
    const std::optional<Registration> registration = ReadRegistration(record_.key, scope);
    if (!registration && platform::LastError() != platform::err::kFileNotFound) {
      report_.left.push_back(name + " - " + messages::SysErrorText(platform::LastError()));
    } else if (!registration) {
      report_.steps.push_back("registry entry " + name + " is not there");
    } else if (Upper(registration->install_dir) != Upper(dir_) || registration->id != record_.id) {
      report_.steps.push_back("registry entry " + name + " names another installation: left");
    } else if (platform::DeleteRegistryKey(scope, key)) {
      report_.steps.push_back("removed registry entry " + name);
    } else {
      report_.left.push_back(name + " - " + messages::SysErrorText(platform::LastError()));
    }
  }

  void RemoveOwn(const char* name) {
    std::string why;
    if (!DeleteInstalledFile(dir_, name, &why)) report_.left.push_back(why);
  }

  // The recorded folders, innermost first, each when empty.
  void RemoveFolders() {
    std::vector<std::string> folders = record_.folders;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
    size_t removed = 0;
    for (const std::string& relative : folders) {
      if (RemoveIfEmpty(dir_ + "\\" + relative, relative)) ++removed;
    }
    report_.steps.push_back("removed " + std::to_string(removed) + " of " + std::to_string(folders.size()) +
                            " installed folders");
  }

  // The uninstaller, then its record: while the uninstaller stays, so does what it reads.
  void RemoveOwnFiles() {
    RemoveOwn(kUninstallProgramName);
    if (report_.left.empty()) RemoveOwn(kInstallRecordName);
  }

  // The installation folder and the parent folders the installation created, when empty.
  void RemoveInstallFolder() {
    if (!report_.left.empty()) return;
    if (RemoveIfEmpty(dir_, "")) {
      report_.steps.push_back("removed folder " + dir_);
      RemoveParents();
    } else if (!report_.left.empty()) {
      // The empty folder is in use (a window or a program has it as its current folder): the record
      // goes back in, so that another run (setup.exe /UNINSTALL /DIR=...) finishes.
      try {
        WriteInstallRecord(record_);
        report_.steps.push_back("wrote the record back into " + dir_ + " for another run");
      } catch (...) {
      }
    }
  }

  // Removes `path` when empty. Otherwise names it among the kept folders when it directly holds
  // something the installation did not make, or a file of it that changed; a folder that holds
  // nothing and still cannot go is named in `left`.
  bool RemoveIfEmpty(const std::string& path, const std::string& relative) {
    const DeletionCheck check = CheckDeletion(dir_, path);
    if (check.verdict != EDeletion::edl_May) return check.verdict == EDeletion::edl_Gone;
    if (platform::RemoveFolder(check.path)) return true;
    const uint32_t error = platform::LastError();
    const auto entries = platform::ListFolder(check.path, "*");
    if (!entries) {
      report_.left.push_back(LeftLine(check.path));
      return false;
    }
    if (!NameIfKept(check.path, relative, &*entries)) {
      platform::SetLastError(error);
      report_.left.push_back(LeftLine(check.path));
    }
    return false;
  }

  // Names `path` among the kept folders (once) when it directly holds something the installation
  // did not make, or a file of it that changed. False when it holds nothing at all.
  bool NameIfKept(const std::string& path, const std::string& relative,
                  const std::vector<platform::FolderEntry>* listed = nullptr) {
    std::optional<std::vector<platform::FolderEntry>> entries;
    if (listed == nullptr) {
      entries = platform::ListFolder(path, "*");
      if (!entries) return true;
      listed = &*entries;
    }
    bool empty = true;
    for (const platform::FolderEntry& entry : *listed) {
      if (entry.name == "." || entry.name == "..") continue;
      empty = false;
      const std::string child = Upper(relative.empty() ? entry.name : relative + "\\" + entry.name);
      const bool link = (entry.attributes & platform::attr::kReparsePoint) != 0;
      const bool our_folder = (entry.attributes & platform::attr::kDirectory) && !link && Ours().contains(child);
      const bool our_file = !link && Installed().contains(child) && !kept_.contains(child);
      if (!our_folder && !our_file) {
        if (std::find(report_.kept_folders.begin(), report_.kept_folders.end(), path) == report_.kept_folders.end()) {
          report_.kept_folders.push_back(path);
          report_.steps.push_back("left folder " + path + ": it holds files made or changed after installing");
        }
        break;
      }
    }
    return !empty;
  }

  // The parent folders the installation created, innermost first, while empty; each judged by the
  // rule below the outermost of them.
  void RemoveParents() {
    if (record_.created_parents.empty()) return;
    const std::string& outermost = record_.created_parents.front();
    for (auto it = record_.created_parents.rbegin(); it != record_.created_parents.rend(); ++it) {
      const DeletionCheck check = CheckDeletion(outermost, *it);
      if (check.verdict != EDeletion::edl_May) continue;
      if (platform::RemoveFolder(check.path)) report_.steps.push_back("removed folder " + check.path);
    }
  }

  // The installation's files (the uninstaller's own among them) and folders, relative and
  // upper-cased: made when a folder that stays is looked into, which most removals never do.
  const std::set<std::string>& Installed() {
    if (installed_.empty()) {
      for (const InstalledFile& file : record_.files) installed_.insert(Upper(file.path));
      installed_.insert(Upper(kInstallRecordName));
      installed_.insert(Upper(kUninstallProgramName));
    }
    return installed_;
  }
  const std::set<std::string>& Ours() {
    if (ours_.empty()) {
      for (const std::string& folder : record_.folders) ours_.insert(Upper(folder));
    }
    return ours_;
  }

  const InstallRecord& record_;
  const std::string& dir_;
  UninstallReport& report_;
  const unsigned threads_;
  std::set<std::string> installed_;
  std::set<std::string> ours_;
  std::set<std::string> kept_;       // upper-cased relative files passed over on purpose
};

}  // namespace

std::optional<std::string> RegistrationProblem(const InstallRecord& record, const std::string& key_name,
                                               platform::Scope scope) {
  const std::optional<Registration> registration = ReadRegistration(key_name, scope);
  const std::string key = RegistryKeyName(scope, UninstallKeyPath(key_name));
  if (!registration) return "запись " + key + " в реестре не найдена";
  if (Upper(registration->install_dir) != Upper(record.install_dir)) {
    return "запись " + key + " называет папку " + registration->install_dir + ", а не " + record.install_dir;
  }
  if (record.key != key_name || record.scope != scope || registration->id != record.id) {
    return "в папке " + record.install_dir + " записана другая установка, чем в " + key + " (её запись: " +
           RegistryKeyName(record.scope, UninstallKeyPath(record.key)) + ")";
  }
  return std::nullopt;
}

UninstallReport Uninstall(const InstallRecord& record, bool program_held, unsigned threads) {
  UninstallReport report;
  Remover(record, report, threads).Run(program_held);
  return report;
}

void FinishUninstall(const InstallRecord& record, UninstallReport& report) {
  if (report.program_pending) Remover(record, report, 1).Finish();
}

}  // namespace tlx::package
