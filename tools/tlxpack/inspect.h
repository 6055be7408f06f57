// `tlxpack verify` and `tlxpack list`: the distribution read as the installer would read it, without
// installing it, through the package's check of a medium (the one setup.exe /VERIFY runs): every
// volume against `kssum` and SHA256SUMS, every volume unpacked and cut into its blocks, each group's
// install buffer opened as a compound file, its manifest checked and every logical file walked.
// Problems are collected with the volume or manifest line they concern.
#pragma once
#include <string>

#include "package/install/medium_check.h"

namespace tlx::tlxpack {

// Reads the distribution in `distribution` (the folder holding Setup), in a scratch folder of its
// own. Never throws for a fault of the distribution; only a failure of the machine (no temporary
// folder) escapes.
package::MediumReport InspectDistribution(const std::string& distribution);

// One line per stored file: group, logical file, folder, name, variant ("all", "0", "1"), size.
std::string ListingText(const package::MediumReport& inspection);

// One line per problem, then a closing line with the counts.
std::string VerifyReport(const package::MediumReport& inspection, const std::string& distribution);

}  // namespace tlx::tlxpack
