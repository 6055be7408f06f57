#include "app/ins_dir.h"

#include <algorithm>

#include "app/drive_space.h"
#include "app/main_window.h"
#include "messages/msg_wrappers.h"
#include "package/target/desktop_shortcut.h"
#include "package/buffer/manifest_line.h"
#include "package/target/folder_tree.h"
#include "package/undo/install_marker.h"
#include "package/undo/takeover.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace tlx::app {
namespace {

constexpr uint64_t kFourGiB = uint64_t{1} << 32;

}  // namespace

TInsDir::TInsDir() {
  CheckFixedDisk();
  LastFolder = EdFile;
  UpdateSpace();
}

bool TInsDir::CheckFixedDisk() {
  const uint32_t present = platform::LogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if ((present & (1u << (letter - 'A'))) != 0 &&
        platform::GetDriveType(DriveRoot(letter)) == platform::DriveType::Fixed)
      return true;
  }
  UseRussianMessages();
  Refusal = kMsgNoFixedDisk;
  messages::MsgError("", kMsgNoFixedDisk);
  terminated_ = true;
  return false;
}

void TInsDir::UpdateSpace() {
  space_drive_ = EdFile.empty() ? 0 : EdFile[0];
  const uint64_t free = EdFile.empty() ? kUnknownFree : DriveFree(EdFile[0]);
  if (free >= kFourGiB) {
    // Four times the requirement, kept from wrapping round for absurd requirements.
    FreeForCheck = Required > kUnknownFree / 4 ? kUnknownFree : 4 * Required;
  } else {
    FreeForCheck = free;
  }
  LFree = FreeSpaceText(free);
  LReq = RequiredSpaceText(Required);
}

void TInsDir::SetFolderText(const std::string& text) {
  EdFile = text;
  EdFileChange();
}

void TInsDir::EdFileChange() {
  if (EdFile.empty()) return;
  // Compared with the drive the figures were read for, not with LastFolder: typing d:\x and then
  // c:\tlx5_320 must bring the figures back to c:. Letter case counts, so typing C over c reads
  // the drive again.
  if (EdFile[0] == space_drive_) return;
  if (DriveUsable(EdFile[0])) UpdateSpace();
}

std::optional<std::string> FolderPathProblem(const std::string& folder) {
  if (folder.size() < 4) return "короткий путь";
  std::string path = folder.substr(0, 2);
  size_t start = 3;
  bool on_disk = true;  // the parts so far exist
  while (start <= folder.size()) {
    size_t end = folder.find('\\', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    if (auto problem = package::InstallNameProblem(part)) return "\"" + part + "\": " + *problem;
    path += "\\" + part;
    if (on_disk) {
      const std::optional<uint32_t> attributes = platform::Attributes(path);
      on_disk = attributes.has_value();
      if (on_disk && (*attributes & platform::attr::kDirectory) == 0) return path + " - файл";
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> ShortcutNameProblem(const std::string& name) {
  // The link file takes ".LNK" after the name, so a trailing dot or blank and an empty name are fine.
  if (platform::Utf8Length(name) > package::kMaxInstallName - 4) return "имя файла длиннее 251 символа";
  return package::InstallNameProblem(name + package::kLinkExtension);
}

bool TInsDir::FolderInvalid() {
  const std::string& t = EdFile;
  // A removable drive is of its type with or without its medium: the drive must be ready too, or
  // the installation would fail at its first write instead of here.
  const bool invalid = platform::Utf8Length(t) < 4 || !DriveUsable(t[0]) || t[1] != ':' || t[2] != '\\' ||
                       !platform::DriveReady(t.substr(0, 3)) || FolderPathProblem(t).has_value();
  if (invalid) {
    Refusal = kMsgBadFolder;
    UseRussianMessages();
    messages::MsgError("", kMsgBadFolder);
  }
  return invalid;
}

EInsDirClick TInsDir::KNextClick() {
  if (FolderInvalid()) return EInsDirClick::eidc_FocusFolder;
  if (const std::optional<std::string> problem = NoShortcut ? std::nullopt : ShortcutNameProblem(EdName)) {
    Refusal = kMsgBadShortcutName;
    UseRussianMessages();
    messages::MsgError(*problem, kMsgBadShortcutName);
    return EInsDirClick::eidc_FocusName;
  }
  if (Required > FreeForCheck) {
    Refusal = kMsgNoSpace;
    UseRussianMessages();
    messages::MsgError("", kMsgNoSpace);
    return EInsDirClick::eidc_Stay;
  }
  const std::string folder = EdFile;
  using ETake = package::InstallMarkerLock::ETake;
  if (platform::FolderExists(folder)) return ExistingFolder(folder);
  // A folder that cannot be created here makes the installation step fail with a file error (so
  // does a marker that cannot be made: the installation writes it again).
  CreatedFolders = package::CreateFolderLevels(folder);
  TookOverUnfinished = false;
  LastFolder = folder;
  const bool made = !CreatedFolders.empty() && CreatedFolders.back() == folder;
  const ETake taken = made ? MarkerLock.Create(folder) : ETake::etk_Failed;
  if (taken == ETake::etk_HeldElsewhere || (!made && platform::FolderExists(folder))) {
    // Another run made the folder at the same moment: what this one made for it goes again.
    for (auto it = CreatedFolders.rbegin(); it != CreatedFolders.rend(); ++it) platform::RemoveFolder(*it);
    CreatedFolders.clear();
    MarkerLock.Release();
    return taken == ETake::etk_HeldElsewhere ? RefuseRunning(folder) : ExistingFolder(folder);
  }
  return EInsDirClick::eidc_CloseOk;
}

EInsDirClick TInsDir::ExistingFolder(const std::string& folder) {
  LastFolder = folder;
  // A marker another run holds is that run's, whatever name it reached the folder by.
  const bool unfinished = package::HoldsInstallMarker(folder);
  if (MarkerLock.Lock(folder) == package::InstallMarkerLock::ETake::etk_HeldElsewhere) return RefuseRunning(folder);
  if (unfinished) {
    // Its only reason to exist is an installation of this suite that did not finish: the
    // installation empties it and goes on, unless the folder holds what must never be emptied.
    if (const std::optional<std::string> refusal = package::TakeoverRefusal(folder, kSetupConfigFile)) {
      MarkerLock.Release();
      UseRussianMessages();
      messages::MsgWarning(folder + "|" + *refusal, kMsgNoTakeover);
      return EInsDirClick::eidc_Stay;
    }
    CreatedFolders = {folder};
    TookOverUnfinished = true;
    return EInsDirClick::eidc_CloseOk;
  }
  MarkerLock.Release();
  Refusal = kMsgFolderExists;
  UseRussianMessages();
  messages::MsgWarning(folder, kMsgFolderExists);
  return EInsDirClick::eidc_Stay;
}

EInsDirClick TInsDir::RefuseRunning(const std::string& folder) {
  Refusal = kMsgInstallRunning;
  UseRussianMessages();
  messages::MsgError(folder, kMsgInstallRunning);
  return EInsDirClick::eidc_Stay;
}

EInsDirClick TInsDir::KViewClick(const std::function<bool(TSelDir&)>& show_picker) {
  if (FolderInvalid()) {
    SetFolderText(LastFolder);
    return EInsDirClick::eidc_FocusFolder;
  }
  TSelDir picker(Required, EdFile[0]);
  if (show_picker(picker)) {
    PickedDir = picker.DirList;
    ApplyPicked();
    LastFolder = EdFile;
    UpdateSpace();
  }
  return EInsDirClick::eidc_Stay;
}

void TInsDir::ApplyPicked() {
  const std::size_t slash = EdFile.rfind('\\');
  FolderName = slash == std::string::npos ? EdFile : EdFile.substr(slash + 1);
  if (!PickedDir.empty() && PickedDir.back() == '\\') {
    SetFolderText(PickedDir + FolderName);
  } else {
    SetFolderText(PickedDir + "\\" + FolderName);
  }
}

}  // namespace tlx::app
