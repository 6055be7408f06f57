/*
 * Names, builds and reads the suite's Uninstall registry entries. RegisterUninstaller runs the
 * steps in order on one record: it picks the key with ChooseUninstallKey and a random identity,
 * copies the uninstaller, writes the record, measures the folder, and last hands the entry built
 * by UninstallEntryValues to the journal. ReadRegistration reads an existing entry back into the
 * folder and identity it names.
 */
#include "package/undo/uninstall_entry.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <span>

#include "package/target/desktop_shortcut.h"
#include "package/target/folder_size.h"
#include "package/undo/install_marker.h"
#include "package/undo/install_work_items.h"
#include "package/undo/suite_identity.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "store/wfile.h"

namespace tlx::package {

namespace {

std::string Sha256Hex(std::string_view text) {
  const auto digest = platform::Sha256Of(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return digest ? platform::DigestHex(*digest) : std::string(64, '0');
}

bool SameFolder(const std::string& a, const std::string& b) { return platform::UpperUtf8(a) == platform::UpperUtf8(b); }

}  // namespace

std::string UninstallKeyPath(const std::string& key_name) { return std::string(kUninstallKeyParent) + "\\" + key_name; }

std::string UninstallCommand(const std::string& install_dir, bool quiet) {
  std::string command = "\"" + install_dir + "\\" + kUninstallProgramName + "\" " + kUninstallSwitch;
  if (quiet) command += " /VERYSILENT";
  return command;
}

std::string ChooseUninstallKey(const std::string& install_dir, platform::Scope scope) {
  const platform::Scope other =
      scope == platform::Scope::kAllUsers ? platform::Scope::kCurrentUser : platform::Scope::kAllUsers;
  // A name is free when the other root has no key of it and this root has none, or has one whose
  // text InstallLocation is this folder, letter case aside, so a reinstallation there takes its
  // own key again; a numeric or missing location makes the name taken.
  const auto free_for_us = [&](const std::string& key_name) {
    // A name the other root holds is that installation's, whatever folder it names.
    if (platform::ReadRegistryKey(other, UninstallKeyPath(key_name))) return false;
    const std::optional<platform::RegistryValues> values = platform::ReadRegistryKey(scope, UninstallKeyPath(key_name));
    if (!values) return true;
    const platform::RegistryValue* location = platform::FindRegistryValue(*values, "InstallLocation");
    return location != nullptr && !location->is_number && SameFolder(location->text, install_dir);
  };
  if (free_for_us(kProductCode)) return kProductCode;
  // Stable for the folder: its own key again when it is installed there anew.
  const std::string digest = Sha256Hex(platform::UpperUtf8(install_dir));
  // Suffixes of 8, 12, ... 60 digits are tried in turn; if every one is taken, the whole 64-digit
  // digest is used without a further check.
  for (size_t digits = 8; digits < digest.size(); digits += 4) {
    const std::string key_name = std::string(kProductCode) + "_" + digest.substr(0, digits);
    if (free_for_us(key_name)) return key_name;
  }
  return std::string(kProductCode) + "_" + digest;
}

std::string NewInstallationId() {
  std::random_device device;
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // The seed joins the wall clock, the steady clock and eight random_device draws with "/"; only
  // the first 32 of the 64 hex digits of its hash are kept.
  std::string seed = std::to_string(now) + "/" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int i = 0; i < 8; ++i) seed += "/" + std::to_string(device());
  return Sha256Hex(seed).substr(0, 32);
}

platform::RegistryValues UninstallEntryValues(const InstallRecord& record, uint64_t size, const std::string& date) {
  using platform::RegistryValue;
  const std::string& dir = record.install_dir;
  // Rounds up to whole KiB: 1 byte gives 1, 1024 gives 1, 1025 gives 2; the value is clamped to
  // UINT32_MAX before the cast to the 32-bit number.
  const uint64_t kib = (size + 1023) / 1024;
  const std::string name =
      record.key == kProductCode ? std::string(kSuiteDisplayName) : std::string(kSuiteDisplayName) + " (" + dir + ")";
  return {
      RegistryValue::Text("DisplayName", name),
      RegistryValue::Text("DisplayVersion", kSuiteVersion),
      RegistryValue::Text("Publisher", kPublisher),
      RegistryValue::Text("InstallLocation", dir),
      RegistryValue::Text("DisplayIcon", dir + kSuiteProgramFolder + "\\" + kSuiteProgram),
      RegistryValue::Number("EstimatedSize", kib > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(kib)),
      RegistryValue::Text("UninstallString", UninstallCommand(dir, false)),
      RegistryValue::Text("QuietUninstallString", UninstallCommand(dir, true)),
      RegistryValue::Number("NoModify", 1),
      RegistryValue::Number("NoRepair", 1),
      RegistryValue::Text("InstallDate", date),
      RegistryValue::Text("InstallId", record.id),
  };
}

std::string LocalDateText() {
  const std::time_t now = std::time(nullptr);
  char text[16] = "";
  // When localtime fails, the buffer stays as initialised and an empty date is returned.
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%Y%m%d", local);
  return text;
}

void RegisterUninstaller(InstallRecord& record, const std::string& program, WorkItemList& journal) {
  // Key and identity go into the record before it is written, so the record and the entry built
  // from it name each other.
  record.key = ChooseUninstallKey(record.install_dir, record.scope);
  record.id = NewInstallationId();
  store::CopyFile(program, record.install_dir + "\\" + kUninstallProgramName);
  MeasureInstalledFiles(record);
  WriteInstallRecord(record);
  // The marker of the installation in progress is in the folder now and gone when it ends: not the suite's.
  uint64_t size = FolderSize(record.install_dir);
  platform::File marker = platform::File::Open(record.install_dir + "\\" + kInstallMarkerName, {});
  if (const int64_t marker_size = marker.valid() ? marker.Size() : -1; marker_size > 0) {
    size -= std::min(size, static_cast<uint64_t>(marker_size));
  }
  // The entry is the last step and is kept in the journal: DoAndKeep keeps the item even when the
  // write raises, so a rollback removes whatever part of the entry was made.
  journal.DoAndKeep(std::make_unique<RegistryKeyItem>(UninstallKeyPath(record.key),
                                                      UninstallEntryValues(record, size, LocalDateText()), record.scope));
}

std::optional<Registration> ReadRegistration(const std::string& key_name, platform::Scope scope) {
  const std::optional<platform::RegistryValues> values = platform::ReadRegistryKey(scope, UninstallKeyPath(key_name));
  if (!values) return std::nullopt;
  const platform::RegistryValue* location = platform::FindRegistryValue(*values, "InstallLocation");
  // A missing, numeric or empty location ties the key to no folder, so the entry is reported as
  // absent.
  if (location == nullptr || location->is_number || location->text.empty()) {
    platform::SetLastError(platform::err::kFileNotFound);  // an entry that names no folder is none of ours
    return std::nullopt;
  }
  Registration registration{location->text, {}};
  const platform::RegistryValue* id = platform::FindRegistryValue(*values, "InstallId");
  // A missing or numeric InstallId leaves the identity empty rather than failing.
  if (id != nullptr && !id->is_number) registration.id = id->text;
  return registration;
}

}  // namespace tlx::package
