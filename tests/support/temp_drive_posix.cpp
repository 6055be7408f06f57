/*
 * Makes a fresh temporary folder for each TempDrive and maps it in the platform configuration as a
 * drive letter, so Windows-style paths used by the code under test resolve into it. The
 * constructor and the destructor each read CurrentConfig, change only this letter's entry and
 * write the result back with Configure, so other settings and other drives survive. The destructor
 * also deletes the folder.
 */
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/config.h"
#include "support/temp_drive.h"

namespace tlx::test {

namespace {
// This counter is shared by every drive in the process, so together with the process id each
// folder name is unique, for example tlx-4242-1 and then tlx-4242-2.
std::atomic<int> counter{0};
}

// OR-ing with 0x20 lowercases an ASCII letter: 'C' (0x43) becomes 'c' (0x63), and a letter that is
// already lowercase is unchanged.
TempDrive::TempDrive(char letter, std::optional<uint64_t> free_bytes) : letter_(static_cast<char>(letter | 0x20)) {
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("tlx-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  // Clears anything left by an earlier run that had the same process id and counter.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  native_ = dir.string();
  root_ = std::string(1, letter_) + ":";

  platform::PlatformConfig config = platform::CurrentConfig();
  // Any existing mapping for this letter is dropped first, so the letter ends up mapped to this
  // folder only.
  std::erase_if(config.drives, [&](const platform::DriveConfig& d) { return d.letter == letter_; });
  platform::DriveConfig drive;
  drive.letter = letter_;
  drive.folder = native_;
  drive.free_bytes = free_bytes;
  config.drives.push_back(drive);
  platform::Configure(config);
}

TempDrive::~TempDrive() {
  platform::PlatformConfig config = platform::CurrentConfig();
  std::erase_if(config.drives, [&](const platform::DriveConfig& d) { return d.letter == letter_; });
  platform::Configure(config);
  std::error_code ec;
  // Tests make read-only files; make the tree writable so it can go.
  for (auto it = std::filesystem::recursive_directory_iterator(native_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink()) {
      // The add option keeps the existing bits and grants the owner read, write and execute; links
      // are skipped so that a link's target outside the tree is not changed.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  // The error_code form keeps the destructor from throwing.
  std::filesystem::remove_all(native_, ec);
}

std::string TempDrive::Path(const std::string& relative) const { return root_ + "\\" + relative; }

std::string TempDrive::NativePath(const std::string& relative) const {
  std::string out = native_ + "/";
  for (char c : relative) out += (c == '\\') ? '/' : c;
  return out;
}

}  // namespace tlx::test
