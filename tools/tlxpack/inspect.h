// `tlxpack verify` and `tlxpack list`: the distribution read as the installer would read it, without
// installing it, through the package's check of a medium (the one setup.exe /VERIFY runs): every
// volume against `kssum` and SHA256SUMS, every volume unpacked and cut into its blocks, each group's
// install buffer opened as a compound file, its manifest checked and every logical file walked.
// Problems are collected with the volume or manifest line they concern.
#pragma once
#include <string>
#include <vector>

#include "package/install/medium_check.h"
#include "tools/tlxpack/signing.h"

namespace tlx::tlxpack {

// Reads the distribution in `distribution` (the folder holding Setup), in a scratch folder of its
// own. Never throws for a fault of the distribution; only a failure of the machine (no temporary
// folder) escapes.
package::MediumReport InspectDistribution(const std::string& distribution);

// A Windows program in the distribution's folder: the setup program (or, with several, one of them).
struct DistributionProgram {
  std::string name;
  std::string version;  // the version resource's file version ("3.2.0.0"); empty without one
};

// The Windows programs (PE images, not DLLs) named ".exe" in the distribution's folder, by name.
std::vector<DistributionProgram> DistributionPrograms(const std::string& distribution);

inline constexpr char kNoSetupProgramWarning[] =
    "no setup program: the distribution's folder holds no Windows program to start the installation with";

// What does not stop an installation from the distribution but needs saying: no setup program.
std::vector<std::string> DistributionWarnings(const std::vector<DistributionProgram>& programs);

// The setup program's line ("setup program: setup.exe, version 3.2.0.0" or "setup program: none"),
// then one line per stored file: group, logical file, folder, name, variant ("all", "0", "1"), size.
std::string ListingText(const package::MediumReport& inspection, const std::vector<DistributionProgram>& programs);

// One line per problem and per warning ("warning: ..."), then a closing line with the counts;
// `signature_problems` (signatures that do not verify) count among the problems, so that the
// closing line and the exit code agree.
std::string VerifyReport(const package::MediumReport& inspection, const std::string& distribution,
                         const std::vector<std::string>& warnings = {}, size_t signature_problems = 0);

// `tlxpack list --json`: one JSON object for scripts, with "distribution", "setup_programs" (name,
// version), "files" (group, logical, folder, name, variant (null: every variant), size), "problems"
// (where, text) and "warnings".
std::string ListingJson(const package::MediumReport& inspection, const std::string& distribution,
                        const std::vector<DistributionProgram>& programs, const std::vector<std::string>& warnings);

// `tlxpack verify --json`: one JSON object with "distribution", "holds" (what the exit code says),
// "volumes", "files", "sha256sums" ("distribution": the list covers the setup program and its
// configuration file too, "volumes": an earlier build's list, "none"), "signatures" (program, state:
// "signed", "unsigned" or "not a program", checked, verifies, detail), "problems" and "warnings".
std::string VerifyJson(const package::MediumReport& inspection, const std::string& distribution,
                       const std::vector<ProgramSignature>& signatures, const std::vector<std::string>& warnings);

}  // namespace tlx::tlxpack
