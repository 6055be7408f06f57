#include "tools/tlxpack/payload.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "package/writer/distribution_writer.h"
#include "package/target/folder_tables.h"
#include "package/buffer/manifest_line.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "store/record_format.h"
#include "tools/tlxpack/description.h"
#include "tools/tlxpack/paths.h"

namespace tlx::tlxpack {

namespace {

// A file of the payload tree.
struct Entry {
  std::string display;  // payload-relative path as found, "/" between parts
  int group = 0;
  uint32_t folder = 0;
  std::string name;     // UTF-8
  std::string path;     // to open
  uint64_t size = 0;
  char last_byte = 0;   // of a one-byte file (a lone "@" cannot be stored)
  bool source_only = false;  // a variant alternative's source, not installed by its own name
  std::optional<uint32_t> variant;
};

// A place in the installed tree: group, folder number and name.
struct Target {
  int group = 0;
  uint32_t folder = 0;
  std::string name;
  std::string Key() const { return std::to_string(group) + "/" + std::to_string(folder) + "/" + platform::UpperUtf8(name); }
};

bool SameName(std::string_view a, std::string_view b) { return platform::UpperUtf8(a) == platform::UpperUtf8(b); }

// 1-based number of `name` in `table` (names stored with a leading backslash), 0 when absent.
uint32_t FindFolder(const std::string_view* table, size_t count, std::string_view name) {
  for (size_t i = 0; i < count; ++i) {
    if (SameName(table[i].substr(1), name)) return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

int FindLanguage(std::string_view name) {
  const uint32_t n = FindFolder(package::kLanguageFolders.data(), package::kLanguageFolders.size(), name);
  return n == 0 ? 0 : static_cast<int>(n);  // language index + 1 is the group
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + "/") {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

// The target a description path names; nullopt when its folders are not in the tables.
std::optional<Target> ParseTarget(const std::string& path) {
  const std::vector<std::string> parts = SplitPath(path);
  if (parts.size() == 2) {
    const uint32_t folder = FindFolder(package::kCommonFolders.data(), package::kCommonFolders.size(), parts[0]);
    if (folder != 0) return Target{0, folder, parts[1]};
  } else if (parts.size() == 3) {
    const int group = FindLanguage(parts[0]);
    const uint32_t folder =
        FindFolder(package::kLanguageSubfolders.data(), package::kLanguageSubfolders.size(), parts[1]);
    if (group != 0 && folder != 0) return Target{group, folder, parts[2]};
  }
  return std::nullopt;
}

bool IsVariantOneFolder(int group, uint32_t folder) {
  return group != 0 && folder == package::kVariantOneOnlyFolder;
}

// The payload is packed as it lies: a link would pack whatever it leads to (a device reads as an
// empty file, a file elsewhere changes under the builder) and a device, FIFO or socket holds no
// bytes of its own. Why the entry is refused, or empty. The listing's own look at the entry tells
// it: no second look per file.
std::string PlainEntryProblem(const platform::FolderEntry& entry) {
  if ((entry.attributes & platform::attr::kReparsePoint) != 0) {
    return "a symbolic link (or junction); the payload takes regular files and folders only";
  }
  if ((entry.attributes & platform::attr::kDevice) != 0) {
    return "not a regular file (a device, FIFO or socket); the payload takes regular files and folders only";
  }
  return {};
}

// The description is a short text read whole.
constexpr uint64_t kMaxDescriptionSize = 1u << 20;

bool IsFolder(const platform::FolderEntry& entry) { return (entry.attributes & platform::attr::kDirectory) != 0; }

// The last byte of a file of `size` bytes; nullopt when it cannot be read.
std::optional<char> LastByte(const std::string& path, uint64_t size) {
  if (size == 0) return char{0};
  platform::File file = platform::File::Open(path, {});
  char byte = 0;
  uint32_t done = 0;
  if (!file.valid() || !file.Seek(static_cast<int64_t>(size - 1), platform::Origin::Begin) ||
      !file.Read(&byte, 1, &done) || done != 1) {
    return std::nullopt;
  }
  return byte;
}

class PayloadReader {
 public:
  explicit PayloadReader(const std::string& root) : root_(root) {}

  PayloadPlan Read() {
    Description description;
    for (const platform::FolderEntry& entry : List(root_)) {
      const std::string path = JoinPath(root_, entry.name);
      if (!IsFolder(entry)) {
        if (!SameName(entry.name, kDescriptionName)) {
          Problem(path, "a file outside the product folders (only " + std::string(kDescriptionName) + " may lie here)");
        } else if (entry.size > kMaxDescriptionSize) {
          Problem(path, "too large for a description (at most 1 MiB)");
        } else {
          try {
            description = ParseDescription(package::ReadWholeFile(path), path);
          } catch (const std::runtime_error& error) {
            problems_.push_back(error.what());
          }
        }
        continue;
      }
      if (uint32_t folder = FindFolder(package::kCommonFolders.data(), package::kCommonFolders.size(), entry.name)) {
        ReadWorkingFolder(path, entry.name, 0, folder);
      } else if (int group = FindLanguage(entry.name)) {
        ReadLanguageFolder(path, entry.name, group);
      } else {
        Problem(path, "not a folder of the product tree (Base, Cfg, Doc, Exe, Ukr, Rus)");
      }
    }
    ApplyDescription(description);
    PayloadPlan plan = Plan(description);
    plan.problems = std::move(problems_);
    return plan;
  }

 private:
  void Problem(const std::string& where, const std::string& what) { problems_.push_back(where + ": " + what); }

  // The entries of `folder` that can be packed; the others are problems.
  std::vector<platform::FolderEntry> List(const std::string& folder) {
    auto entries = platform::ListFolder(folder, "*");
    if (!entries) {
      Problem(folder, "cannot be listed");
      return {};
    }
    std::erase_if(*entries, [](const platform::FolderEntry& e) { return e.name == "." || e.name == ".."; });
    std::erase_if(*entries, [&](const platform::FolderEntry& entry) {
      const std::string path = JoinPath(folder, entry.name);
      const std::string problem = PlainEntryProblem(entry);
      if (!problem.empty()) Problem(path, problem);
      return !problem.empty();
    });
    return *entries;
  }

  // False (a problem) when another folder of the payload already stands for the same product folder.
  bool Claim(const std::string& key, const std::string& path) {
    auto [it, fresh] = folders_seen_.emplace(key, path);
    if (!fresh) Problem(path, "the same product folder as " + it->second);
    return fresh;
  }

  void ReadLanguageFolder(const std::string& path, const std::string& shown, int group) {
    if (!Claim("L" + std::to_string(group), path)) return;
    for (const platform::FolderEntry& entry : List(path)) {
      const std::string sub = JoinPath(path, entry.name);
      const uint32_t folder =
          FindFolder(package::kLanguageSubfolders.data(), package::kLanguageSubfolders.size(), entry.name);
      if (!IsFolder(entry)) {
        Problem(sub, "a file outside the working folders of " + shown);
      } else if (folder == 0) {
        Problem(sub, "not a working folder of the product tree");
      } else {
        ReadWorkingFolder(sub, shown + "/" + entry.name, group, folder);
      }
    }
  }

  void ReadWorkingFolder(const std::string& path, const std::string& shown, int group, uint32_t folder) {
    if (!Claim(std::to_string(group) + "/" + std::to_string(folder), path)) return;
    for (const platform::FolderEntry& entry : List(path)) {
      const std::string file = JoinPath(path, entry.name);
      if (IsFolder(entry)) {
        Problem(file, "a subfolder of a working folder cannot be installed");
        continue;
      }
      Entry e;
      e.display = shown + "/" + entry.name;
      e.group = group;
      e.folder = folder;
      e.name = entry.name;
      e.path = file;
      e.size = entry.size;
      if (e.size == 1) {
        const std::optional<char> last = LastByte(file, e.size);
        if (!last) {
          Problem(file, "cannot be read");
          continue;
        }
        e.last_byte = *last;
      }
      if (IsVariantOneFolder(group, folder)) e.variant = 1;
      const std::string key = Target{group, folder, entry.name}.Key();
      if (auto [it, fresh] = by_key_.emplace(key, entries_.size()); !fresh) {
        Problem(file, "differs from " + entries_[it->second].path + " only in letter case");
        continue;
      }
      entries_.push_back(std::move(e));
    }
  }

  Entry* Find(const std::string& path) {
    std::optional<Target> target = ParseTarget(path);
    if (!target) return nullptr;
    auto it = by_key_.find(target->Key());
    return it == by_key_.end() ? nullptr : &entries_[it->second];
  }

  // The entry `path` names; nullptr (a problem) when there is none.
  Entry* Require(const std::string& path, const std::string& role) {
    Entry* entry = Find(path);
    if (entry == nullptr) Problem(description_path_ + ": " + role + " \"" + path + "\"", "no such file in the payload");
    return entry;
  }

  void ApplyDescription(const Description& description) {
    description_path_ = JoinPath(root_, kDescriptionName);
    for (const VariantFile& file : description.variant_files) {
      Entry* entry = Require(file.path, "file");
      if (entry == nullptr) continue;
      if (entry->variant && *entry->variant != file.variant) {
        Problem(entry->path,
                "lies in LPD, which only variant 1 has; it cannot be given variant " + std::to_string(file.variant));
        continue;
      }
      entry->variant = file.variant;
    }
    for (const Alternative& alternative : description.alternatives) {
      const std::string where = description_path_ + ": alternative \"" + alternative.path + "\"";
      std::optional<Target> target = ParseTarget(alternative.path);
      if (!target) {
        Problem(where, "not a path of the product tree");
        continue;
      }
      if (IsVariantOneFolder(target->group, target->folder)) {
        Problem(where, "LPD exists only in variant 1");
        continue;
      }
      bool sources = true;
      for (const std::string& source : alternative.sources) {
        Entry* entry = Require(source, "alternative source");
        if (entry != nullptr) {
          entry->source_only = true;
        } else {
          sources = false;
        }
      }
      if (!sources) continue;
      if (!alternatives_.emplace(target->Key(), &alternative).second) Problem(where, "named twice");
    }
    for (const auto& [key, alternative] : alternatives_) {
      auto it = by_key_.find(key);
      if (it != by_key_.end() && !entries_[it->second].source_only) {
        Problem(entries_[it->second].path,
                "is installed by the alternative \"" + alternative->path + "\"; it must not be a payload file of its own");
      }
    }
  }

  // The stored file of `source` at `target`; nullopt (a problem) when it cannot be stored.
  std::optional<PayloadFile> Stored(const Target& target, const Entry& source, std::optional<uint32_t> variant,
                                    const std::string& where) {
    if (std::string problem = PayloadNameProblem(target.name); !problem.empty()) {
      Problem(where, problem);
      return std::nullopt;
    }
    if (source.size == 1 && source.last_byte == static_cast<char>(store::kEndMarkerByte)) {
      Problem(source.path, "a file holding only the byte \"@\" cannot be stored: it reads as the end marker");
      return std::nullopt;
    }
    PayloadFile file;
    file.folder = target.folder;
    file.name = target.name;
    if (variant) file.variant = static_cast<int32_t>(*variant);
    file.source = source.path;
    file.size = source.size;
    return file;
  }

  // The installer copies these files into the Etalon folders after extraction and fails without
  // them, so a payload must install each of them in both variants.
  template <typename Pending>
  void RequireReferenceSources(const std::map<std::string, Pending>& pending) {
    auto require = [&](int group, uint32_t folder, std::string_view name) {
      const Target target{group, folder, std::string(name.substr(1))};
      auto it = pending.find(target.Key());
      const bool everywhere = it != pending.end() && (it->second.unit.files.size() > 1 || !it->second.unit.files[0].variant);
      if (!everywhere) {
        const package::GroupFolders folders = package::FoldersOfGroup(group);
        std::string relative;
        if (!folders.language.empty()) relative = std::string(folders.language.substr(1)) + "/";
        relative += std::string(folders.folders[folder - 1].substr(1)) + "/" + std::string(name.substr(1));
        Problem(JoinPath(root_, relative), "missing for the reference copies (needed in every variant)");
      }
    };
    for (size_t lang = 0; lang < package::kReferenceCopies.size(); ++lang) {
      const int group = static_cast<int>(lang) + 1;
      for (std::string_view database : package::kReferenceCopies[lang].databases) require(group, package::kDatabaseFolder, database);
      require(group, package::kUserFileFolder, package::kReferenceCopies[lang].user_file);
    }
    for (std::string_view config : package::kReferenceConfigFiles) require(0, package::kConfigFolder, config);
  }

  PayloadPlan Plan(const Description& description) {
    // Every installed target with its unit, keyed for the description's order.
    struct Pending {
      Target target;
      InstallUnit unit;
    };
    std::map<std::string, Pending> pending;
    for (const Entry& entry : entries_) {
      if (entry.source_only) continue;
      Target target{entry.group, entry.folder, entry.name};
      if (std::optional<PayloadFile> file = Stored(target, entry, entry.variant, entry.path)) {
        pending[target.Key()] = {target, {{std::move(*file)}}};
      }
    }
    for (const auto& [key, alternative] : alternatives_) {
      Target target = *ParseTarget(alternative->path);
      InstallUnit unit;
      for (uint32_t v = 0; v < alternative->sources.size(); ++v) {
        std::optional<PayloadFile> file = Stored(target, *Find(alternative->sources[v]), v,
                                                 description_path_ + ": alternative \"" + alternative->path + "\"");
        if (file) unit.files.push_back(std::move(*file));
      }
      if (unit.files.size() == alternative->sources.size()) pending[key] = {target, std::move(unit)};
    }
    RequireReferenceSources(pending);
    std::map<std::string, size_t> rank;
    for (const std::string& path : description.order) {
      std::optional<Target> target = ParseTarget(path);
      if (!target || !pending.contains(target->Key())) {
        Problem(description_path_ + ": order \"" + path + "\"", "no such installed file");
        continue;
      }
      rank.emplace(target->Key(), rank.size());
    }
    // Each target's place in the order first, then the sort (a key per comparison would cost an
    // upper-casing each).
    std::vector<std::pair<size_t, Pending*>> sorted;
    for (auto& [key, item] : pending) {
      const auto ranked = rank.find(key);
      sorted.emplace_back(ranked == rank.end() ? rank.size() : ranked->second, &item);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      if (a.second->target.folder != b.second->target.folder) return a.second->target.folder < b.second->target.folder;
      return a.second->unit.files[0].name < b.second->unit.files[0].name;  // UTF-8 bytes: a fixed order
    });
    PayloadPlan plan;
    for (auto& [place, item] : sorted) {
      for (const PayloadFile& file : item->unit.files) {
        plan.file_count += 1;
        plan.byte_count += file.size;
      }
      plan.groups[item->target.group].push_back(std::move(item->unit));
    }
    return plan;
  }

  std::string root_;
  std::string description_path_;
  std::vector<Entry> entries_;
  std::map<std::string, size_t> by_key_;
  std::map<std::string, std::string> folders_seen_;
  std::map<std::string, const Alternative*> alternatives_;
  std::vector<std::string> problems_;
};

}  // namespace

std::string PayloadNameProblem(const std::string& name) {
  // A file alone in its logical file has its name as the first record, and a one-byte record "@" is
  // the record files' end marker: the installer would see an empty logical file.
  if (name == std::string(1, static_cast<char>(store::kEndMarkerByte)))
    return "the name \"@\" cannot be stored: its record would read as the end marker";
  if (std::optional<std::string> problem = package::InstallNameProblem(name)) return *problem;
  if (name.find(' ') != std::string::npos) return "the name holds a blank, which a manifest line cannot carry";
  if (!platform::Utf8ToCp1251(name)) return "the name cannot be written in code page 1251";
  return {};
}

PayloadPlan ReadPayload(const std::string& root) { return PayloadReader(AbsolutePath(root)).Read(); }

}  // namespace tlx::tlxpack
