/*
 * Reads a drive's type and free space from its letter through the platform layer, carrying an
 * unreadable free space as kUnknownFree, and turns byte counts into the free and required labels.
 */
#include "app/drive_space.h"

#include "package/target/size_text.h"
#include "platform/drives.h"

namespace tlx::app {

std::string DriveRoot(char letter) { return std::string(1, letter) + ":\\"; }

bool DriveUsable(char letter) {
  const platform::DriveType type = platform::GetDriveType(DriveRoot(letter));
  return type == platform::DriveType::Removable || type == platform::DriveType::Fixed;
}

uint64_t DriveFree(char letter) {
  return platform::FreeBytes(DriveRoot(letter)).value_or(kUnknownFree);
}

std::string FreeSpaceText(uint64_t bytes) {
  // The kUnknownFree sentinel gets the unknown-size text, never a byte figure.
  if (bytes == kUnknownFree) return std::string(kFreeSpacePrefix) + kUnknownSizeText;
  return kFreeSpacePrefix + package::SizeText(static_cast<int64_t>(bytes));
}

std::string RequiredSpaceText(uint64_t bytes) {
  return kRequiredSpacePrefix + package::SizeText(static_cast<int64_t>(bytes));
}

}  // namespace tlx::app
