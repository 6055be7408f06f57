// The suite's entries in the list of installed programs: one key per installation under the
// "Uninstall" key of the current user (an installation for that user) or of the machine (for every
// user), which Windows' "Programs and Features" and deployment tools read, and the uninstaller it
// names. The first installation takes the key "TlxSetup5_320"; a further one, in another folder,
// takes "TlxSetup5_320_" + a suffix derived from its folder, and its DisplayName names the folder. A
// key name taken in either root is not used in the other: every installation has a name of its own. A successful installation copies the setup program into the installation
// folder as "Uninstall.exe", writes the record of what it installed (install_record.h) and then the
// entry; entry and record name each other (the key and the value "InstallId").
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "package/undo/install_record.h"
#include "package/undo/work_item.h"
#include "platform/registry.h"

namespace tlx::package {

inline constexpr char kUninstallKeyParent[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The key of the first installation.
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TlxSetup5_320";
// The switch that makes the setup program an uninstaller.
inline constexpr char kUninstallSwitch[] = "/UNINSTALL";

// kUninstallKeyParent + "\" + `key_name`.
std::string UninstallKeyPath(const std::string& key_name);

// `"<install_dir>\Uninstall.exe" /UNINSTALL`, with " /VERYSILENT" when `quiet`.
std::string UninstallCommand(const std::string& install_dir, bool quiet);

// The key name an installation into `install_dir` for `scope` registers under: "TlxSetup5_320" when
// that key is free or already names `install_dir` in the root of `scope` and is absent from the
// other root, else "TlxSetup5_320_" + 8 hexadecimal digits of the folder's SHA-256 (letter case
// aside), made longer while that key is taken.
std::string ChooseUninstallKey(const std::string& install_dir, platform::Scope scope = platform::Scope::kCurrentUser);

// A new installation's identity: 32 hexadecimal digits, never the same twice.
std::string NewInstallationId();

// The entry's values for the installation of `record` whose files take `size` bytes, made on `date`
// (YYYYMMDD): DisplayName (with the folder in parentheses under a key other than the first),
// DisplayVersion, Publisher, InstallLocation, DisplayIcon, EstimatedSize (KiB, rounded up),
// UninstallString, QuietUninstallString, NoModify, NoRepair, InstallDate, InstallId.
platform::RegistryValues UninstallEntryValues(const InstallRecord& record, uint64_t size, const std::string& date);

// Today's local date as YYYYMMDD.
std::string LocalDateText();

// Registers the installation of `record`: chooses its key and identity (stored in `record`),
// copies `program` to install_dir\Uninstall.exe, measures every installed file into the record,
// writes the record, and adds the registry entry below the root of record.scope to `journal` (so a
// failure after it takes the entry back). Raises the file layer's ZError, or RaiseSysError naming the key when the entry
// cannot be written.
void RegisterUninstaller(InstallRecord& record, const std::string& program, WorkItemList& journal);

// What an entry says about its installation.
struct Registration {
  std::string install_dir;  // InstallLocation
  std::string id;           // InstallId (empty in an entry without one)
};

// The entry of `key_name` below the root of `scope`; nullopt when there is none or it names no
// folder (LastError 2), or when the registry cannot be read (LastError set).
std::optional<Registration> ReadRegistration(const std::string& key_name,
                                             platform::Scope scope = platform::Scope::kCurrentUser);

}  // namespace tlx::package
