// The parts of the check of a medium beyond the volumes and the install buffers' records: the files
// of the distribution's folder (the setup configuration file, and the setup program and that file
// against SHA256SUMS when the list names them), and the reference sources each group's install
// buffer must hold for every variant, read out with the installer's extraction and checked as the
// settings step reads them.
#pragma once
#include <string>
#include <vector>

#include "package/buffer/manifest_check.h"

namespace tlx::store {
class WFile;
class WRec;
}  // namespace tlx::store

namespace tlx::package {

// A problem of the medium: what it concerns, and its line in the installer's words.
struct MediumSourceProblem {
  std::string where;
  std::string text;
};

// The distribution's own folder `start_dir` (no trailing separator): the setup configuration file
// as the installer reads it (SetupConfigProblem), and each file SHA256SUMS lists outside the Setup
// folder against its digest. `*listed` (optional) gets the number of such files the list names
// (0 for a list of the Setup folder alone, or none). Never raises.
std::vector<MediumSourceProblem> CheckDistributionFolder(const std::string& start_dir, unsigned* listed = nullptr);

// The reference sources of `group` (ReferenceSources) against its checked manifest `lines`: each
// must be installed in both variants; each user file and cfg.tlx is extracted from `buffer` with
// the installer's own extraction into a folder below `work_folder` (removed afterwards) and read as
// the settings step reads it. One problem text per fault, naming the file as installed.
// `record` is the caller's record buffer. Raises only for a failure of the working folder.
std::vector<std::string> CheckReferenceSources(store::WFile* buffer, int group, const std::vector<NumberedLine>& lines,
                                               const std::string& work_folder, store::WRec& record);

}  // namespace tlx::package
