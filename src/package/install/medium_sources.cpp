/*
 * Checks the parts of a medium that lie outside volume decoding. CheckDistributionFolder holds the
 * setup configuration file, and the files SHA256SUMS names in the distribution folder itself,
 * against their digests. CheckReferenceSources looks up each reference source of a group among the
 * manifest lines for each variant. Sources the settings step reads are extracted with the
 * installer's ExtractBufferFile into a TransientFolder and passed to ReferenceSourceProblem.
 * WithoutFolder strips the transient path from each message, so every problem names the installed
 * path.
 */
#include "package/install/medium_sources.h"

#include <array>
#include <exception>

#include "messages/uncaught.h"
#include "messages/zerror.h"
#include "package/buffer/buffer_extract.h"
#include "package/install/reference_sources.h"
#include "package/install/setup_config.h"
#include "package/target/clear_folder.h"
#include "package/target/folder_tables.h"
#include "package/target/folder_tree.h"
#include "package/volumes/sha256_sums.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace tlx::package {
namespace {

// `text` with every spelling of the folder `dir` taken out, so that a path below it reads as the
// installed path ("\Ukr\UserNsi\userukr.nsi").
std::string WithoutFolder(std::string text, const std::string& dir) {
  std::vector<std::string> spellings{dir};
  if (std::optional<std::string> native = platform::NativePath(dir)) spellings.push_back(*native);
  for (const std::string& spelling : spellings) {
    // The empty check stops an empty spelling from matching at the same spot forever; searching
    // again from `at` after each erase also catches occurrences that follow.
    for (size_t at = text.find(spelling); !spelling.empty() && at != std::string::npos; at = text.find(spelling, at)) {
      text.erase(at, spelling.size());
    }
  }
  // Slashes are unified after the removal, so a message written with forward slashes also reads in
  // backslash form.
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// Empties and removes a folder on every path out.
class TransientFolder {
 public:
  explicit TransientFolder(std::string path) : path_(std::move(path)) {}
  ~TransientFolder() {
    // A raise from ClearFolder is swallowed so the destructor never throws, and the folder removal
    // is still attempted.
    try {
      ClearFolder(path_);
    } catch (...) {
    }
    platform::RemoveFolder(path_);
  }
  TransientFolder(const TransientFolder&) = delete;
  TransientFolder& operator=(const TransientFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Extracts the file of `line` for `variant` from `buffer` as the install step would, into a folder
// tree of its own below `work_folder`, and reads it as the settings step does.
std::string ExtractedSourceProblem(store::WFile& buffer, int group, int variant, const NumberedLine& line,
                                   const std::vector<NumberedLine>& lines, const ReferenceSource& source,
                                   const std::string& installed, const std::string& work_folder, store::WRec& record) {
  // Built outside the try, so the folder is emptied and removed only after the problem text is
  // made, on every return.
  const TransientFolder tree(work_folder + "\\sources");
  const std::string label =
      "Файл " + installed + (line.line.variant ? " (вариант " + std::to_string(variant) + ")" : std::string());
  try {
    if (!platform::CreateFolder(tree.path())) messages::RaiseSysError(tree.path());
    CreateFolderTree(tree.path(), variant);
    // Every line of the logical file, in manifest order: each takes its own run of records.
    std::vector<const NumberedLine*> same_logical;
    for (const NumberedLine& other : lines) {
      if (other.line.logical == line.line.logical) same_logical.push_back(&other);
    }
    // Extracted into a tree created for this `variant`, with the group's folder layout, as the
    // install step would lay it out.
    ExtractBufferFile(buffer, line.line.logical, ExtractTarget{tree.path(), group, variant}, same_logical, record);
    const GroupFolders folders = FoldersOfGroup(group);
    const std::string path = tree.path() + std::string(folders.language) +
                             std::string(folders.folders[line.line.folder - 1]) + "\\" + line.line.name;
    const std::string problem = ReferenceSourceProblem(source.use, path, work_folder);
    // An empty result means the settings step can read the file; any other text gets the file's
    // label as a prefix.
    return problem.empty() ? std::string() : label + ": " + WithoutFolder(problem, tree.path());
  } catch (...) {
    // Any failure in creating, extracting or reading becomes this file's problem text instead of a
    // raise.
    return label + ": " + WithoutFolder(messages::OneLineText(std::current_exception()), tree.path());
  }
}

}  // namespace

std::vector<MediumSourceProblem> CheckDistributionFolder(const std::string& start_dir, unsigned* listed) {
  std::vector<MediumSourceProblem> problems;
  // Zeroed first, so every early return leaves 0.
  if (listed != nullptr) *listed = 0;
  if (std::string problem = SetupConfigProblem(start_dir); !problem.empty()) {
    problems.push_back({kSetupConfigFile, problem});
  }
  std::optional<std::vector<Sha256Entry>> entries;
  try {
    entries = LoadSha256Sums(start_dir + "\\Setup\\");
  } catch (...) {
    return problems;  // the volume set reports a list it cannot read
  }
  // With no list, or a list that does not cover the distribution folder, only the configuration
  // problem is returned.
  if (!entries || !ListsFromDistributionFolder(*entries)) return problems;
  for (const Sha256Entry& entry : *entries) {
    if (entry.name.find_first_of("/\\") != std::string::npos) continue;  // the Setup folder's: the volume set's
    if (listed != nullptr) ++*listed;
    const std::string path = start_dir + "\\" + entry.name;
    // The configuration file's problem can only be the first element, since it is pushed before
    // the loop; an entry naming that file (compared case-insensitively) is then not reported
    // twice.
    const bool told = !problems.empty() && problems.front().where == kSetupConfigFile &&
                      platform::UpperUtf8(entry.name) == platform::UpperUtf8(kSetupConfigFile);
    if (told) continue;  // its problem is said already, in the setup program's words
    try {
      if (!platform::FileExists(path)) {
        problems.push_back({entry.name, "Файл " + entry.name + " - отсутствует"});
      } else if (FileSha256(path) != entry.digest) {
        problems.push_back({entry.name, "Файл " + entry.name + " - Ошибки при чтении (SHA-256 не совпадает)"});
      }
    } catch (...) {
      problems.push_back({entry.name, messages::OneLineText(std::current_exception())});
    }
  }
  return problems;
}

std::vector<std::string> CheckReferenceSources(store::WFile* buffer, int group, const std::vector<NumberedLine>& lines,
                                               const std::string& work_folder, store::WRec& record) {
  std::vector<std::string> problems;
  const GroupFolders folders = FoldersOfGroup(group);
  for (const ReferenceSource& source : ReferenceSources()) {
    if (source.group != group) continue;
    const std::string installed =
        std::string(folders.language) + std::string(folders.folders[source.folder - 1]) + "\\" + source.name;
    const std::string wanted = platform::UpperUtf8(source.name);
    // Slot 0 and slot 1 keep the first matching line for each variant; a line without a variant
    // fills every slot still empty, and a later line never replaces an earlier one.
    std::array<const NumberedLine*, 2> line_of{};
    for (const NumberedLine& numbered : lines) {
      if (numbered.line.folder != source.folder || platform::UpperUtf8(numbered.line.name) != wanted) continue;
      for (int variant = 0; variant < 2; ++variant) {
        if (line_of[variant] == nullptr && (!numbered.line.variant || *numbered.line.variant == variant)) {
          line_of[variant] = &numbered;
        }
      }
    }
    // Example: one line L without a variant gives {L, L}, so variant 0 is extracted and checked
    // and variant 1 is skipped as the same file, while separate lines for variants 0 and 1 give
    // two extractions. Copied sources, and every source when no buffer is given, are only required
    // to be present.
    for (int variant = 0; variant < 2; ++variant) {
      if (line_of[variant] == nullptr) {
        problems.push_back("Файл " + installed + " (вариант " + std::to_string(variant) +
                           ") - отсутствует в дистрибутиве: с него делается эталонная копия");
      } else if (buffer != nullptr && source.use != ReferenceSource::Use::kCopied &&
                 (variant == 0 || line_of[1] != line_of[0])) {
        std::string problem = ExtractedSourceProblem(*buffer, group, variant, *line_of[variant], lines, source,
                                                     installed, work_folder, record);
        if (!problem.empty()) problems.push_back(std::move(problem));
      }
    }
  }
  return problems;
}

}  // namespace tlx::package
