// The files an installation reads and copies after the extraction, checked before anyone installs:
// the reference copies' sources (each language's LBN databases and user reference-data file, the
// common configuration files), the user reference-data files the settings step sums as compound
// files, and the suite configuration Cfg.tlx, of which the settings step keeps the first 1407 bytes.
// The builder checks a payload's files with these functions, the check of a medium the files its
// install buffers hold.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tlx::package {

// One file the installation needs after the extraction, as a place in the installed tree.
struct ReferenceSource {
  int group = 0;           // the volume group whose folders hold it: 0 common, 1 Ukr, 2 Rus
  uint32_t folder = 0;     // 1-based number in the group's folder table
  std::string name;        // as the tables spell it ("userukr.nsi"); found without regard to letter case
  enum class Use { kCopied, kUserFile, kSuiteConfig } use = Use::kCopied;
};

// Every reference source: the copied files, among them the user files (kUserFile) and cfg.tlx
// (kSuiteConfig), which the settings step reads besides.
const std::vector<ReferenceSource>& ReferenceSources();

// Why the settings step cannot sum `path` as a user reference-data file (a compound file of at
// least 255 logical files, every chain whole), in the installer's words; empty when it can. Never
// raises.
std::string UserFileProblem(const std::string& path);

// Why `path` cannot be the shipped suite configuration, in the installer's words: the suite's own
// reading refuses it, it is shorter than the configuration record, or the 1407 bytes the settings
// step keeps cut one of its texts (the suite would then refuse the installed file, or lose a text).
// The kept bytes are read back from a file written in `work_folder` (an existing folder, no
// trailing separator), removed afterwards. Empty when it holds. The process-wide configuration
// record is left as it was. Never raises.
std::string SuiteConfigProblem(const std::string& path, const std::string& work_folder);

// The problem `use` gives for `path` (UserFileProblem or SuiteConfigProblem; copied files: none).
std::string ReferenceSourceProblem(ReferenceSource::Use use, const std::string& path, const std::string& work_folder);

}  // namespace tlx::package
