// Writing out the files of an install buffer, as the installation reads it (install_buffer_reader.h,
// stopping at the first problem): each stored file its manifest line selects for the variant goes
// into its folder; the others' records are read and dropped.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/target/file_written.h"
#include "package/buffer/install_buffer_reader.h"
#include "package/buffer/manifest_line.h"

namespace tlx::store {
class WFile;
class WRec;
}  // namespace tlx::store

namespace tlx::package {

// Where a group's files go.
struct ExtractTarget {
  std::string install_dir;  // without trailing backslash
  int group = 0;            // 0 common folders, 1 \Ukr, 2 \Rus
  int variant = 0;          // lines tagged with another variant are not installed
};

// Reads logical file 0 of `buffer`, one line per record (code page 1251), trimmed, empty lines left
// out, every line checked (ParseManifestLine for `group`). Raises ZError 0 naming the buffer, the
// line's number and text and what is wrong, before anything is written.
std::vector<NumberedLine> ReadManifest(store::WFile& buffer, int group);

// Writes out `lines` (the manifest lines naming logical file `logical`, in manifest order) into their
// folders below target.install_dir (an existing file is replaced only when the user agrees). `record` is the caller's record
// buffer. Raises the file layer's errors (a missing target folder among them), the ZError of
// RequireNoLinksBelow when a target runs through a link, and ZError 0 naming the buffer and the line
// when the chain has no records left for a line (it is never written as an empty file); a file
// whose records cannot be read whole is deleted before the error goes on. `written` hears of each
// file once it is closed.
void ExtractBufferFile(store::WFile& buffer, uint32_t logical, const ExtractTarget& target,
                       const std::vector<const NumberedLine*>& lines, store::WRec& record,
                       const FileWrittenFn& written = {});

// The whole extraction of an opened install buffer: ReadManifest, then FindManifestContradictions
// (the first one raised as ZError 0 by ContradictionText, before anything is written), then
// ExtractBufferFile for each logical file 1..N-1 whose recorded size is not 8, matching lines to
// logical files in one pass. `next_logical` hears of each such logical file before it is read.
void ExtractInstallBuffer(store::WFile& buffer, const ExtractTarget& target, store::WRec& record,
                          const std::function<void()>& next_logical = {}, const FileWrittenFn& written = {});

}  // namespace tlx::package
