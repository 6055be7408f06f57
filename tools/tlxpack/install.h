// Installing a distribution without windows, as the setup program does it: the install step (folder
// tree, volumes checked and unpacked group by group, files extracted, reference copies), then the
// settings step with the settings window's own choices (Cfg.tlx rewritten, the user reference-data
// files summed) and the suite's first reading of that configuration: for measuring, for tests and
// for `tlxpack install`. No desktop shortcut, no registration.
#pragma once
#include <string>
#include <vector>

#include "package/target/folder_size.h"

namespace tlx::tlxpack {

// Installs the distribution in `distribution` (the folder holding Setup, absolute) into
// `install_dir` (created when missing) for installation variant `variant`. A native POSIX folder is
// reached through a drive letter mapped onto it for the time of the call, so that names are found
// without regard to letter case as on Windows; the current folder is kept. `measure` (optional)
// gets the peak size, the settings step included. Returns the lines of missing or damaged volumes,
// empty on success; raises the install step's, the settings step's and the suite's reading's ZErrors
// (a user file that is not the compound file the settings step sums, a configuration whose texts
// the settings step cuts).
std::vector<std::string> InstallDistribution(const std::string& distribution, const std::string& install_dir,
                                             int variant, package::SizeMeasure* measure);

}  // namespace tlx::tlxpack
