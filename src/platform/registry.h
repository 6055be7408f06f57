// Registry keys as an installation registers itself: one key with named string and 32-bit values,
// below the current user's root (HKEY_CURRENT_USER) or the machine's (HKEY_LOCAL_MACHINE, always its
// 64-bit view). Windows: the registry. POSIX: a small INI-style text file
// (PlatformConfig::registry_file; without one, a registry that lives as long as the process).
//
// The POSIX file is UTF-8, one section per key, one value per line, in the syntax of an exported
// registry file:
//   [HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\TlxSetup5_320]
//   "DisplayVersion"="3.2.0"
//   "NoModify"=dword:00000001
//   [HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\TlxSetup5_320_1a2b3c4d]
//   ...
// In quoted texts a backslash and a double quote are written "\\" and "\"".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/scope.h"

namespace tlx::platform {

// One named value: a text (REG_SZ) or a 32-bit number (REG_DWORD).
struct RegistryValue {
  std::string name;
  bool is_number = false;
  std::string text;
  uint32_t number = 0;

  static RegistryValue Text(std::string name, std::string text) { return {std::move(name), false, std::move(text), 0}; }
  static RegistryValue Number(std::string name, uint32_t number) { return {std::move(name), true, {}, number}; }
  bool operator==(const RegistryValue&) const = default;
};
using RegistryValues = std::vector<RegistryValue>;

// The root of `scope`'s keys: HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, as people read it.
const char* RegistryRootName(Scope scope);

// Makes `key` (below the root of `scope`, "\"-separated, without the root's name) hold exactly
// `values`, creating it with its missing parents. False with LastError set when it cannot (the
// machine's root refuses users without administrator rights: 5).
bool WriteRegistryKey(Scope scope, const std::string& key, const RegistryValues& values);

// The values of `key` in the order the system lists them (texts and numbers; values of other
// types are left out). nullopt when the key does not exist (LastError 2) or cannot be read.
std::optional<RegistryValues> ReadRegistryKey(Scope scope, const std::string& key);

// Deletes `key` with its values (a key with subkeys is refused). True when it is gone, also when
// it was not there.
bool DeleteRegistryKey(Scope scope, const std::string& key);

// The same below HKEY_CURRENT_USER.
inline bool WriteUserRegistryKey(const std::string& key, const RegistryValues& values) {
  return WriteRegistryKey(Scope::kCurrentUser, key, values);
}
inline std::optional<RegistryValues> ReadUserRegistryKey(const std::string& key) {
  return ReadRegistryKey(Scope::kCurrentUser, key);
}
inline bool DeleteUserRegistryKey(const std::string& key) { return DeleteRegistryKey(Scope::kCurrentUser, key); }

// The value `name` of `values` (names compared without regard to letter case); nullptr when absent.
const RegistryValue* FindRegistryValue(const RegistryValues& values, const std::string& name);

}  // namespace tlx::platform
