#include "tools/tlxpack/inspect.h"

#include <cstdio>

#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/scratch_folder.h"

namespace tlx::tlxpack {

package::MediumReport InspectDistribution(const std::string& distribution) {
  ScratchFolder scratch;
  package::VolumeProgress no_bars;
  return package::CheckMedium(AbsolutePath(distribution), scratch.path(), no_bars);
}

std::string ListingText(const package::MediumReport& inspection) {
  std::string text = "group logical folder          name                             variant       size\n";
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

std::string VerifyReport(const package::MediumReport& inspection, const std::string& distribution) {
  std::string text;
  for (const package::MediumProblem& problem : inspection.problems) text += problem.text + "\n";
  text += distribution + ": " + std::to_string(inspection.volumes) + " volumes" +
          (inspection.digests ? " (kssum and SHA256SUMS)" : " (kssum; no SHA256SUMS)") + ", " +
          std::to_string(inspection.files.size()) + " files, " +
          (inspection.problems.empty() ? std::string("no problems")
                                       : std::to_string(inspection.problems.size()) + " problems") +
          "\n";
  return text;
}

}  // namespace tlx::tlxpack
