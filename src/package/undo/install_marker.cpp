/*
 * Makes, recognises, locks and removes the marker of an unfinished installation. The marker text
 * is a head (product code and version) followed by a note, and only the head is compared when a
 * folder is tested. InstallMarkerLock holds the opened marker in file_, and its lock lasts as long
 * as that handle. Create publishes a locked, complete marker by renaming a temporary file; Lock
 * takes an existing one. Once the installation ends, RemoveInstallMarker deletes the file.
 */
#include "package/undo/install_marker.h"

#include <random>
#include <string_view>
#include <vector>

#include "package/undo/suite_identity.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "store/settings_file.h"

namespace tlx::package {

namespace {

// Caps the bytes HoldsInstallMarker reads; a match only needs the head, which lies well inside
// this.
constexpr uint32_t kMaxMarkerSize = 4096;
constexpr char kMarkerNote[] =
    "Установка программного комплекса ТЛК 5 (редакция 3.2.0) в эту папку не завершена; "
    "следующая установка в эту папку сначала очистит её.";

std::string MarkerPath(const std::string& folder) { return folder + "\\" + kInstallMarkerName; }

// This head is what HoldsInstallMarker compares; the note after it is free text.
std::string MarkerHead() { return std::string(kProductCode) + "\r\nVersion=" + kSuiteVersion + "\r\n"; }

// The note is stored in code page 1251, as the suite's texts are.
std::string MarkerText() { return MarkerHead() + platform::Utf8ToCp1251Lossy(kMarkerNote).value_or("") + "\r\n"; }

// A marker's handle lets every other run open, read and delete the file: only its lock excludes.
constexpr uint8_t kShareAll = platform::kShareRead | platform::kShareWrite | platform::kShareDelete;

// `kind` is kDirectory to ask for a folder or 0 to ask for a file. The path must exist, must not
// be a reparse point, and its directory bit must equal kind.
bool IsPlain(const std::string& path, uint32_t kind) {
  const auto attributes = platform::Attributes(path);
  return attributes && (*attributes & platform::attr::kReparsePoint) == 0 &&
         (*attributes & platform::attr::kDirectory) == kind;
}

}  // namespace

void WriteInstallMarker(const std::string& install_dir) {
  const std::string text = MarkerText();
  store::ReplaceFileContents(MarkerPath(install_dir),
                             std::vector<uint8_t>(text.begin(), text.end()));
}

bool HoldsInstallMarker(const std::string& folder) {
  const std::string path = MarkerPath(folder);
  // Neither the folder nor the marker may be a link, so the marker is never read through one.
  if (!IsPlain(folder, platform::attr::kDirectory) || !IsPlain(path, 0)) return false;
  platform::File file = platform::File::Open(path, platform::OpenOptions{});
  if (!file.valid()) return false;
  const std::string head = MarkerHead();
  std::string bytes(kMaxMarkerSize, '\0');
  uint32_t done = 0;
  // A file shorter than the head compares unequal, so an empty or truncated marker is not
  // recognised.
  if (!file.Read(bytes.data(), kMaxMarkerSize, &done)) return false;
  bytes.resize(done);
  return bytes.compare(0, head.size(), head) == 0;
}

InstallMarkerLock::ETake InstallMarkerLock::Create(const std::string& install_dir) {
  // Any lock this object held before ends here.
  Release();
  const std::string path = MarkerPath(install_dir);
  // A name of this run's own, so that two runs making the marker at once never share a file.
  const std::string fresh = path + "." + std::to_string(std::random_device()()) + ".new";
  platform::OpenOptions options;
  options.access = platform::Access::ReadWrite;
  options.share = kShareAll;
  // CreateNew fails if the temporary name already exists, so no other file is ever overwritten.
  options.disposition = platform::Disposition::CreateNew;
  platform::File file = platform::File::Open(fresh, options);
  if (!file.valid()) return ETake::etk_Failed;
  const std::string text = MarkerText();
  uint32_t done = 0;
  // The lock is taken before writing, so the marker is locked from the moment the rename makes it
  // visible. The move does not replace, so an existing marker makes it fail with an already-exists
  // error.
  if (!file.TryLockExclusive() || !file.Write(text.data(), static_cast<uint32_t>(text.size()), &done) ||
      done != text.size() || !file.Flush() || !platform::MoveFile(fresh, path, /*replace=*/false)) {
    // The error is saved before Close and DeleteFile, which may change the last error.
    const uint32_t error = platform::LastError();
    file.Close();
    platform::DeleteFile(fresh);
    // A marker there already: another run made the folder at the same moment.
    if (error == platform::err::kAlreadyExists || error == platform::err::kFileExists) return Lock(install_dir);
    // Restored so that the caller of an etk_Failed result sees the cause of the failed step.
    platform::SetLastError(error);
    return ETake::etk_Failed;
  }
  // The handle, and with it the lock taken above, is kept.
  file_ = std::move(file);
  return ETake::etk_Taken;
}

InstallMarkerLock::ETake InstallMarkerLock::Lock(const std::string& install_dir) {
  Release();
  const std::string path = MarkerPath(install_dir);
  // A link or a folder in the marker's place counts as no marker.
  if (!IsPlain(path, 0)) return ETake::etk_NoMarker;
  platform::OpenOptions options;
  options.access = platform::Access::Read;
  options.share = kShareAll;
  platform::File file = platform::File::Open(path, options);
  // The marker vanishing between the check and the open is also reported as no marker.
  if (!file.valid()) {
    const uint32_t error = platform::LastError();
    return error == platform::err::kFileNotFound ? ETake::etk_NoMarker : ETake::etk_Failed;
  }
  // Only a lock violation means another run holds the marker; any other refusal is a failure.
  if (!file.TryLockExclusive()) {
    return platform::LastError() == platform::err::kLockViolation ? ETake::etk_HeldElsewhere : ETake::etk_Failed;
  }
  file_ = std::move(file);
  return ETake::etk_Taken;
}

bool RemoveInstallMarker(const std::string& install_dir) {
  const std::string path = MarkerPath(install_dir);
  // A missing file or path counts as removed; any other failure to read attributes gives false.
  if (!platform::Attributes(path)) {
    const uint32_t error = platform::LastError();
    return error == platform::err::kFileNotFound || error == platform::err::kPathNotFound;
  }
  return platform::DeleteFile(path);
}

}  // namespace tlx::package
