#include "package/target/folder_size.h"

#include "package/target/folder_list.h"
#include "platform/fs.h"

namespace tlx::package {

namespace {

namespace attr = platform::attr;

// Adds the plain files of `folder` (ending in a backslash) and of the folders below it, one listing
// per folder: the listing carries each file's size, so no file is opened.
uint64_t SizeBelow(const std::string& folder) {
  uint64_t total = 0;
  const auto entries = platform::ListFolder(folder, "*.*", platform::ListOrder::kAsStored);
  if (!entries) return 0;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.attributes & (attr::kHidden | attr::kSystem)) continue;
    if (!(entry.attributes & attr::kDirectory)) {
      total += entry.size;
    } else if (!(entry.attributes & attr::kReparsePoint) && entry.name != "." && entry.name != "..") {
      total += SizeBelow(folder + entry.name + "\\");  // a link may lead anywhere, even back up
    }
  }
  return total;
}

}  // namespace

uint64_t FolderSize(const std::string& folder) {
  if (!platform::FolderExists(folder)) return 0;
  return SizeBelow(WithBackslash(folder));
}

void MeasureTarget(const std::string& folder, SizeMeasure& measure) {
  if (!measure.enabled) return;
  const uint64_t size = FolderSize(folder);
  if (size > measure.PeakSize) measure.PeakSize = size;
}

}  // namespace tlx::package
