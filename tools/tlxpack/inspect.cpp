#include "tools/tlxpack/inspect.h"

#include <algorithm>
#include <cstdio>

#include "platform/fs.h"
#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/pe_image.h"
#include "tools/tlxpack/signing.h"
#include "tools/tlxpack/scratch_folder.h"

namespace tlx::tlxpack {

package::MediumReport InspectDistribution(const std::string& distribution) {
  ScratchFolder scratch;
  package::VolumeProgress no_bars;
  return package::CheckMedium(AbsolutePath(distribution), scratch.path(), no_bars);
}

std::vector<DistributionProgram> DistributionPrograms(const std::string& distribution) {
  std::vector<DistributionProgram> programs;
  if (const auto entries = platform::ListFolder(distribution, "*")) {
    for (const platform::FolderEntry& entry : *entries) {
      if ((entry.attributes & platform::attr::kDirectory) != 0 || !IsProgramFileName(entry.name)) continue;
      const std::optional<PeImage> image = ReadPeImage(JoinPath(distribution, entry.name));
      if (!image || image->dll()) continue;
      programs.push_back({entry.name, image->version ? VersionText(image->version->file_version) : ""});
    }
  }
  std::sort(programs.begin(), programs.end(),
            [](const DistributionProgram& a, const DistributionProgram& b) { return a.name < b.name; });
  return programs;
}

std::vector<std::string> DistributionWarnings(const std::vector<DistributionProgram>& programs) {
  if (programs.empty()) return {kNoSetupProgramWarning};
  return {};
}

std::string ListingText(const package::MediumReport& inspection, const std::vector<DistributionProgram>& programs) {
  std::string text = "setup program: ";
  if (programs.empty()) text += "none";
  for (size_t i = 0; i < programs.size(); ++i) {
    text += (i == 0 ? "" : "; ") + programs[i].name +
            (programs[i].version.empty() ? std::string(", no version resource") : ", version " + programs[i].version);
  }
  text += "\ngroup logical folder          name                             variant       size\n";
  for (const package::MediumFile& file : inspection.files) {
    char line[512];
    std::snprintf(line, sizeof line, "%5d %7u %-15s %-32s %7s %10llu\n", file.group, file.logical,
                  file.folder_path.c_str(), file.name.c_str(),
                  file.variant ? std::to_string(*file.variant).c_str() : "all",
                  static_cast<unsigned long long>(file.size));
    text += line;
  }
  return text;
}

std::string VerifyReport(const package::MediumReport& inspection, const std::string& distribution,
                         const std::vector<std::string>& warnings, size_t signature_problems) {
  std::string text;
  for (const package::MediumProblem& problem : inspection.problems) text += problem.text + "\n";
  for (const std::string& warning : warnings) text += "warning: " + warning + "\n";
  const size_t problems = inspection.problems.size() + signature_problems;
  std::string digests = " (kssum; no SHA256SUMS)";
  if (inspection.digests) {
    digests = inspection.digested_files != 0
                  ? " (kssum and SHA256SUMS, which covers " + std::to_string(inspection.digested_files) +
                        " files beside Setup)"
                  : " (kssum and SHA256SUMS of the volumes only)";
  }
  text += distribution + ": " + std::to_string(inspection.volumes) + " volumes" + digests + ", " +
          std::to_string(inspection.files.size()) + " files, " +
          (problems == 0 ? std::string("no problems")
                         : std::to_string(problems) + (problems == 1 ? " problem" : " problems"));
  if (!warnings.empty()) text += ", " + std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings");
  return text + "\n";
}

}  // namespace tlx::tlxpack
