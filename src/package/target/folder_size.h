// Sizes of installed folders: the total of a tree's plain files, and the measuring mode that keeps
// the largest size an installation folder reached (a distribution carries that as its space need).
#pragma once
#include <cstdint>
#include <string>

namespace tlx::package {

// Total size of the plain files in `folder` and below it (hidden and system files and linked
// folders aside), as the folders list them; 0 for a missing folder. Files another program holds
// open count all the same; `except` (a path as `folder` + names makes it) counts 0.
uint64_t FolderSize(const std::string& folder, const std::string& except = {});

// The measuring state of one run: whether the run measures, and the largest size seen so far.
struct SizeMeasure {
  bool enabled = false;
  uint64_t PeakSize = 0;
};

// In measuring mode, measures `folder` and raises `measure.PeakSize` to its size when larger;
// otherwise does nothing. `growing` (a file being written meanwhile, whose size is a matter of
// timing) counts as `growing_size`, the most it will hold; `growing_size` counts too when there is
// no such file yet.
void MeasureTarget(const std::string& folder, SizeMeasure& measure, const std::string& growing = {},
                   uint64_t growing_size = 0);

}  // namespace tlx::package
