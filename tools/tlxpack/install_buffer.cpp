/*
 * Numbers a group's install units into logical files, checks that the group's stored bytes fit one
 * install buffer, and passes the flattened stored files to the package's distribution writer.
 * PlanInstallBuffer and BuildInstallBuffer both run the room check first and then the same
 * StoredFilesOf. A plan and a build of the same units therefore carry identical manifest lines and
 * sizes.
 */
#include "tools/tlxpack/install_buffer.h"

#include <stdexcept>
#include <string>

#include "package/writer/distribution_writer.h"
#include "package/buffer/manifest_line.h"
#include "store/record_format.h"

namespace tlx::tlxpack {

std::vector<uint32_t> AssignLogicalFiles(size_t unit_count) {
  constexpr size_t kRuns = package::kMaxManifestNumber;
  std::vector<uint32_t> logical(unit_count);
  // Example with 198 units and 99 runs: u=0 gives (0+98)/198+1 = 1, u=1 gives (99+98)/198+1 = 1,
  // u=2 gives (198+98)/198+1 = 2. Every run takes two units, and the last unit, u=197, lands in
  // run 99.
  for (size_t u = 0; u < unit_count; ++u) {
    // Unit u lies in run j when floor(j * n / 99) <= u < floor((j + 1) * n / 99); with n <= 99 that
    // is run u itself.
    logical[u] = static_cast<uint32_t>(unit_count <= kRuns ? u + 1 : (u * kRuns + kRuns - 1) / unit_count + 1);
  }
  return logical;
}

void CheckInstallBufferRoom(int group, const std::vector<InstallUnit>& units) {
  // The buffer's header and a record per manifest line, besides the data; each stored file takes its
  // bytes, a record head per record of at most MaxRecordLength bytes, and its closing record.
  uint64_t total = store::kCompoundHeaderSize;
  for (const InstallUnit& unit : units) {
    for (const PayloadFile& file : unit.files) {
      // A ceiling division: a file of exactly MaxRecordLength bytes takes one record, and one byte
      // more takes two. An empty file takes none, leaving only its closing record head and byte.
      const uint64_t records = (file.size + store::MaxRecordLength - 1) / store::MaxRecordLength;
      total += store::kDirectoryEntrySize + store::kRecordHeadSize + file.name.size() + 16;  // its line
      total += file.size + records * store::kRecordHeadSize + store::kRecordHeadSize + 1;
      // The total is checked after each file, so the message names the first file that crosses the
      // limit, before any source is opened.
      if (total > kMaxInstallBufferSize) {
        // A file too large on its own is told apart from a group that only overflows once this
        // file is added.
        const std::string why = file.size > kMaxInstallBufferSize
                                    ? std::to_string(file.size) + " bytes, more than one install buffer holds"
                                    : "with this file the files of group " + std::to_string(group) +
                                          " no longer fit one install buffer";
        throw std::runtime_error(file.source + ": " + why + " (at most " +
                                 std::to_string(kMaxInstallBufferSize) + " bytes)");
      }
    }
  }
}

namespace {

std::vector<package::StoredFile> StoredFilesOf(const std::vector<InstallUnit>& units) {
  const std::vector<uint32_t> logical = AssignLogicalFiles(units.size());
  std::vector<package::StoredFile> files;
  // Files keep unit order and, within a unit, their own order, and every file of a unit shares the
  // unit's logical number.
  for (size_t u = 0; u < units.size(); ++u) {
    for (const PayloadFile& file : units[u].files) {
      package::StoredFile stored;
      stored.line = {logical[u], file.folder, file.name, file.variant};
      stored.source = file.source;
      stored.size = file.size;
      files.push_back(std::move(stored));
    }
  }
  return files;
}

}  // namespace

package::InstallBufferPlan PlanInstallBuffer(int group, const std::vector<InstallUnit>& units) {
  CheckInstallBufferRoom(group, units);
  return package::PlanInstallBuffer(group, StoredFilesOf(units));
}

void BuildInstallBuffer(const std::string& path, int group, const std::vector<InstallUnit>& units,
                        const std::function<void(uint64_t bytes)>& on_file, const package::InstallBufferPlan* plan,
                        std::function<void(uint64_t)> on_written) {
  // The check repeats here because BuildInstallBuffer may be called without a plan from
  // PlanInstallBuffer.
  CheckInstallBufferRoom(group, units);
  package::WriteInstallBuffer(
      path, group, StoredFilesOf(units),
      [&](const package::StoredFile& file) {
        // on_file may be empty; only the stored size is passed on.
        if (on_file) on_file(file.size);
      },
      plan, std::move(on_written));
}

}  // namespace tlx::tlxpack
