/*
 * Finds the Setup folder, then reads the checksum table there: a header of first and last volume
 * numbers per group, then one 8-byte checksum record per volume. The table is checked against the
 * SHA-256 sums when they exist. Each GroupVolumes call reads the next records from the one open
 * table handle, so groups must be asked for in table order. Record and CheckGroupVolumes turn each
 * verdict into progress steps and error lines.
 */
#include "package/volumes/volume_set.h"

#include <algorithm>

#include "messages/zerror.h"
#include "package/volumes/checked_volume.h"
#include "platform/fs.h"
#include "platform/error.h"
#include "store/sfile.h"

namespace tlx::package {
namespace {

// Each group takes two 4-byte numbers, its first and its last volume.
constexpr size_t kHeaderSize = 4 * 2 * kVolumeGroups;
constexpr size_t kRecordSize = 8;

// Little-endian, whatever the host's byte order.
uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

[[noreturn]] void RaiseDamagedTable(const std::string& path) {
  messages::RaiseMsg("Файл " + path + " - Ошибки при чтении", messages::kMsgFinalText);
}

}  // namespace

std::string SetupFolderOf(const std::string& program_folder) {
  std::string folder = program_folder;
  // "C:\Prog" becomes "C:\Prog\Setup" and is returned as "C:\Prog\Setup\".
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  folder += "Setup";
  if (!platform::FolderExists(folder)) {
    messages::RaiseMsg("Отсутствует директория Setup", messages::kMsgFinalText);
  }
  // Changes the process's current folder as a side effect.
  platform::SetCurrentFolder(folder);
  return folder + '\\';
}

std::string SetupFolder() { return SetupFolderOf(platform::ProgramFolder()); }

std::string VolumeName(int32_t number) {
  std::string digits = std::to_string(number);
  // Pads to at least three digits: 7 gives "007", while 1234 stays as it is.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return kVolumePrefix + digits;
}

VolumeSet::VolumeSet(VolumeProgress& progress, const std::string& program_folder)
    : progress_(progress), program_folder_(program_folder), folder_(SetupFolderOf(program_folder)) {
  const std::string path = folder_ + kChecksumTableName;
  table_ = std::make_unique<store::SFile>(path, store::kSFileRead);
  uint8_t header[kHeaderSize];
  // A table too short for its header is reported as a read error naming the table.
  if (table_->Read(header, sizeof header) != sizeof header) RaiseDamagedTable(path);
  for (int group = 0; group < kVolumeGroups; ++group) {
    VolumeRange& range = ranges_[group];
    // Group g's numbers sit at bytes 8*g and 8*g+4.
    range.first = static_cast<int32_t>(Load32(header + 8 * group));
    range.last = static_cast<int32_t>(Load32(header + 8 * group + 4));
    // An empty group is legal whatever its numbers; a real one must name three-digit volumes.
    if (!range.empty() && (range.first < 0 || range.last > kLastVolumeNumber)) RaiseDamagedTable(path);
  }
  // With no sums file the table's digest is not checked; with one, a missing or different entry is
  // refused.
  digests_ = LoadSha256Sums(folder_);
  if (digests_) {
    const platform::Sha256Digest* expected = FindSetupFileDigest(*digests_, kChecksumTableName);
    if (expected == nullptr || FileSha256(path) != *expected) RaiseDamagedTable(path);
  }
}

VolumeSet::~VolumeSet() = default;

void VolumeSet::ResetVolumeProgress() {
  // An empty group's numbers are no volume numbers: whatever they are, the bar has nothing to count.
  tens_max_ = ranges_[2].empty() ? 0 : ranges_[2].last / 10;
  tens_ = 0;
  unit_count_ = 0;
  progress_.ResetVolumeBars(tens_max_);
}

void VolumeSet::StepVolumeProgress(const std::string& volume) {
  // Example: after 23 steps the bars show 2 tens and 3 units.
  if (++unit_count_ == 10) {
    unit_count_ = 0;
    tens_ = std::min(tens_ + 1, tens_max_);  // a full tens bar stays full
  }
  progress_.ShowVolumeBars(volume, tens_, unit_count_);
}

void VolumeSet::Fail(std::string line) {
  error_lines_.push_back(std::move(line));
  ++failed_volumes_;
}

std::vector<VolumeToCheck> VolumeSet::GroupVolumes(int group) {
  // Resolves the folder again, which also resets the current folder.
  folder_ = SetupFolderOf(program_folder_);
  const VolumeRange range = ranges_[group];
  std::vector<VolumeToCheck> volumes;
  if (range.empty()) return volumes;  // consumes no records
  volumes.reserve(static_cast<size_t>(range.count()));
  for (int32_t number = range.first; number <= range.last; ++number) {
    VolumeToCheck volume;
    uint8_t record[kRecordSize];
    // A table that ends early leaves the remaining volumes without a record, and their lo and hi
    // unset.
    volume.has_record = table_->Read(record, sizeof record) == sizeof record;
    volume.name = VolumeName(number);
    volume.path = folder_ + volume.name;
    if (volume.has_record) {
      volume.lo = Load32(record);
      volume.hi = Load32(record + 4);
    }
    // When sums exist, a volume they do not list loses its record even if the table had one.
    if (digests_) {
      const platform::Sha256Digest* expected = FindSetupFileDigest(*digests_, volume.name);
      if (expected == nullptr) {
        volume.has_record = false;
      } else {
        volume.digest = *expected;
      }
    }
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

void VolumeSet::Record(const VolumeToCheck& volume, VolumeState state) {
  // The bar moves for every volume; only a state other than good adds an error line and counts as
  // failed.
  StepVolumeProgress(volume.name);
  switch (state) {
    case VolumeState::kGood:
      break;
    case VolumeState::kMissing:
      Fail("Файл " + volume.name + " - отсутствует");
      break;
    case VolumeState::kNoChecksum:
      Fail("Файл " + volume.name + " - нет контрольной суммы");
      break;
    case VolumeState::kDamaged:
      Fail("Файл " + volume.name + " - Ошибки при чтении");
      break;
  }
}

void VolumeSet::CheckGroupVolumes(int group, const std::function<void(const std::string& path)>& onVerified) {
  for (const VolumeToCheck& volume : GroupVolumes(group)) {
    const VolumeState state = CheckVolumeFile(volume);
    Record(volume, state);
    if (state == VolumeState::kGood) onVerified(volume.path);
  }
}

VolumeState CheckVolumeFile(const VolumeToCheck& volume) {
  // Missing or unrecorded volumes get their verdict without being opened; otherwise the whole file
  // is read and checked.
  const VolumeState state = VolumeStateBeforeReading(volume);
  if (state != VolumeState::kGood) return state;
  return CheckedVolumeReader(volume).Finish();
}

}  // namespace tlx::package
