#include "package/target/folder_size.h"

#include <algorithm>

#include "package/target/folder_list.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace tlx::package {

namespace {

namespace attr = platform::attr;

// Adds the plain files of `folder` (ending in a backslash) and of the folders below it, one listing
// per folder: the listing carries each file's size, so no file is opened.
uint64_t SizeBelow(const std::string& folder, const std::string& except) {
  uint64_t total = 0;
  const auto entries = platform::ListFolder(folder, "*.*", platform::ListOrder::kAsStored);
  if (!entries) return 0;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.attributes & (attr::kHidden | attr::kSystem)) continue;
    if (!(entry.attributes & attr::kDirectory)) {
      if (except.empty() || folder + entry.name != except) total += entry.size;
    } else if (!(entry.attributes & attr::kReparsePoint) && entry.name != "." && entry.name != "..") {
      total += SizeBelow(folder + entry.name + "\\", except);  // a link may lead anywhere, even back up
    }
  }
  return total;
}

}  // namespace

uint64_t FolderSize(const std::string& folder, const std::string& except) {
  if (!platform::FolderExists(folder)) return 0;
  return SizeBelow(WithBackslash(folder), except);
}

void MeasureTarget(const std::string& folder, SizeMeasure& measure, const std::string& growing,
                   uint64_t growing_size) {
  if (!measure.enabled) return;
  const uint64_t size = FolderSize(folder, growing) + growing_size;
  if (size > measure.PeakSize) measure.PeakSize = size;
}

void SettleMeasure(const std::string& folder, SizeMeasure& measure) {
  if (!measure.enabled) return;
  const uint64_t size = FolderSize(folder);
  const uint64_t unseen = size > measure.counted ? size - measure.counted : 0;
  measure.PeakSize = std::max({measure.PeakSize, size, measure.run_peak + unseen});
}

void FolderTally::Begin(const std::string& folder) {
  start_ = FolderSize(folder);
  written_ = 0;
  files_.clear();
}

void FolderTally::FileWritten(const std::string& path, uint64_t size) {
  uint64_t& counted = files_[platform::UpperUtf8(path)];
  written_ = written_ - counted + size;
  counted = size;
}

}  // namespace tlx::package
