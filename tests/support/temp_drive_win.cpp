/*
 * On Windows the temporary folder's real path serves as the root itself, so no drive mapping is
 * made and the free space reported is that of the real disk. The destructor clears file attributes
 * and then deletes the folder.
 */
#include <windows.h>

#include <atomic>
#include <filesystem>

#include "support/temp_drive.h"

namespace tlx::test {

namespace {
std::atomic<int> counter{0};

std::string Utf8(const std::filesystem::path& p) {
  auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}
}  // namespace

TempDrive::TempDrive(char letter, std::optional<uint64_t> /*free_bytes: the real figure*/) : letter_(letter) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("tlx-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // make_preferred turns the separators into backslashes, so Path() joins pieces with "\\"
  // consistently.
  native_ = Utf8(dir.make_preferred());
  root_ = native_;
}

TempDrive::~TempDrive() {
  std::error_code ec;
  auto dir = std::filesystem::path(std::u8string(native_.begin(), native_.end()));
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Setting FILE_ATTRIBUTE_NORMAL clears the read-only attribute that tests set on files, which
    // would otherwise make remove_all fail.
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(dir, ec);
}

std::string TempDrive::Path(const std::string& relative) const { return root_ + "\\" + relative; }

// Here the root and the native path are the same, so the native path is simply the Windows-style
// path.
std::string TempDrive::NativePath(const std::string& relative) const { return Path(relative); }

}  // namespace tlx::test
