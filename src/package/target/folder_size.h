// Sizes of installed folders: the total of a tree's plain files, and the measuring mode that keeps
// the largest size an installation folder reached (a distribution carries that as its space need).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tlx::package {

// Total size of the plain files in `folder` and below it (hidden and system files and linked
// folders aside), as the folders list them; 0 for a missing folder. Files another program holds
// open count all the same; `except` (a path as `folder` + names makes it) counts 0.
uint64_t FolderSize(const std::string& folder, const std::string& except = {});

// The measuring state of one run: whether the run measures, and the largest size seen so far.
struct SizeMeasure {
  bool enabled = false;
  uint64_t PeakSize = 0;
  // The install step's closing look at the folder is left to a caller that has more to write into
  // it first (the settings step): the step leaves its own count of the folder's size and the largest
  // size it reached here, and the caller settles with SettleMeasure once it is done.
  bool settled_by_caller = false;
  uint64_t counted = 0;
  uint64_t run_peak = 0;
};

// The closing look of a measuring run at `folder`: its size now, and whatever came in unseen by the
// run's own count (it stays to the end) counted at the run's peak too, so that the figure may err on
// the side of more space, never of less.
void SettleMeasure(const std::string& folder, SizeMeasure& measure);

// In measuring mode, measures `folder` and raises `measure.PeakSize` to its size when larger;
// otherwise does nothing. `growing` (a file being written meanwhile, whose size is a matter of
// timing) counts as `growing_size`, the most it will hold; `growing_size` counts too when there is
// no such file yet.
void MeasureTarget(const std::string& folder, SizeMeasure& measure, const std::string& growing = {},
                   uint64_t growing_size = 0);

// An installation folder's size followed as the installation writes into it, so that a measuring
// run lists the tree once at its start instead of at every measuring point: the size it had then,
// plus every file written since (a file written again counts once, at its latest size; names are
// told apart as the file system does, blind to letter case). A file already there before and
// written over counts twice: the figure errs on the side of more space.
class FolderTally {
 public:
  void Begin(const std::string& folder);
  void FileWritten(const std::string& path, uint64_t size);
  uint64_t Size() const { return start_ + written_; }

 private:
  uint64_t start_ = 0;
  uint64_t written_ = 0;
  std::unordered_map<std::string, uint64_t> files_;  // upper-cased path -> size written
};

}  // namespace tlx::package
