// The registry on POSIX: the INI-style file of PlatformConfig::registry_file, read whole and written
// anew through a temporary file and a rename, or, without a file, a registry in this process's
// memory. One file holds both roots; the machine's is written only with administrator rights
// (PlatformConfig::administrator), as Windows allows it.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/config.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace tlx::platform {

namespace {

// Files over 16 MiB are rejected as a bad registry before anything is read.
constexpr uint32_t kMaxFileSize = 16 << 20;

// One key: its root, its path as first written, its values.
struct StoredKey {
  Scope scope = Scope::kCurrentUser;
  // Stored without its root prefix and with its letter case as first written.
  std::string key;
  RegistryValues values;
};
// The keys in file order.
using Keys = std::vector<StoredKey>;

std::string RootPrefix(Scope scope) { return std::string(RegistryRootName(scope)) + "\\"; }

// Serialises each load-change-store within this process only; other processes writing the same
// file are not held off.
std::mutex registry_mutex;
// Used when no registry_file is configured. Load returns a copy, so changes take effect only
// through Store.
Keys& MemoryKeys() {
  static Keys keys;
  return keys;
}

// Compares upper-cased names, so "Software\X" and "SOFTWARE\x" are one key. The search is linear.
Keys::iterator FindKey(Keys& keys, Scope scope, const std::string& key) {
  const std::string wanted = UpperUtf8(key);
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it->scope == scope && UpperUtf8(it->key) == wanted) return it;
  }
  return keys.end();
}

// Only backslash and quote are escaped: a\b"c is written as "a\\b\"c".
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A quoted text starting at `at`; `at` moves past its closing quote.
std::optional<std::string> Unquote(const std::string& line, size_t& at) {
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') {
      ++at;
      return out;
    }
    if (c == '\\') {
      if (++at >= line.size()) return std::nullopt;
      c = line[at];
      if (c != '\\' && c != '"') return std::nullopt;
    }
    out += c;
  }
  return std::nullopt;
}

std::optional<uint32_t> Hex32(const std::string& text) {
  // At most 8 digits, so the shifts cannot overflow 32 bits: "ff" gives 255.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

std::optional<Keys> Parse(const std::string& text) {
  Keys keys;
  // A leading UTF-8 byte-order mark is skipped.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Files with CRLF line ends read the same as files with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Any malformed line rejects the whole file, never just that line.
      if (line.back() != ']') return std::nullopt;
      std::string key = line.substr(1, line.size() - 2);
      std::optional<Scope> scope;
      for (const Scope root : {Scope::kCurrentUser, Scope::kAllUsers}) {
        // The section name is upper-cased before it is compared with each root prefix.
        if (UpperUtf8(key).rfind(RootPrefix(root), 0) == 0) scope = root;
      }
      if (!scope) return std::nullopt;
      key.erase(0, RootPrefix(*scope).size());
      // An empty key name, or a second section for the same key, is rejected.
      if (key.empty() || FindKey(keys, *scope, key) != keys.end()) return std::nullopt;
      keys.push_back({*scope, std::move(key), {}});
      continue;
    }
    // A value line before any section is rejected.
    if (keys.empty()) return std::nullopt;
    size_t at = 0;
    std::optional<std::string> name = Unquote(line, at);
    if (!name || at >= line.size() || line[at] != '=') return std::nullopt;
    ++at;
    RegistryValue value;
    if (line.compare(at, 6, "dword:") == 0) {
      // All text after "dword:" must be hex digits, so trailing text fails.
      const std::optional<uint32_t> number = Hex32(line.substr(at + 6));
      if (!number) return std::nullopt;
      value = RegistryValue::Number(std::move(*name), *number);
    } else {
      std::optional<std::string> data = Unquote(line, at);
      // Text after the closing quote is rejected.
      if (!data || at != line.size()) return std::nullopt;
      value = RegistryValue::Text(std::move(*name), std::move(*data));
    }
    RegistryValues& values = keys.back().values;
    // A value name repeated within one key is rejected.
    if (FindRegistryValue(values, value.name)) return std::nullopt;
    values.push_back(std::move(value));
  }
  return keys;
}

std::string Format(const Keys& keys) {
  // A file of the user's keys alone reads as it always did.
  const bool machine = std::any_of(keys.begin(), keys.end(), [](const StoredKey& k) { return k.scope == Scope::kAllUsers; });
  std::string text = std::string("; ") + (machine ? "HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") +
                     " of the native tools (registry values as an exported registry file)\n";
  for (const auto& [scope, key, values] : keys) {
    text += "\n[" + RootPrefix(scope) + key + "]\n";
    for (const RegistryValue& value : values) {
      text += Quote(value.name) + "=";
      if (value.is_number) {
        char hex[9];
        // %08x writes 255 as "000000ff", which Hex32 reads back.
        std::snprintf(hex, sizeof hex, "%08x", value.number);
        text += "dword:" + std::string(hex);
      } else {
        text += Quote(value.text);
      }
      text += "\n";
    }
  }
  return text;
}

// Returns false so that callers can write "return Fail(code)".
bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

// The keys of the configured file (none when it does not exist yet).
std::optional<Keys> Load() {
  const std::optional<std::string>& path = CurrentConfig().registry_file;
  // Returns a copy of the memory keys.
  if (!path) return MemoryKeys();
  OpenOptions options;
  File file = File::Open(*path, options);
  if (!file.valid()) {
    // A missing file or folder reads as an empty registry, so the first write creates the file.
    if (LastError() == err::kFileNotFound || LastError() == err::kPathNotFound) return Keys{};
    return std::nullopt;
  }
  const int64_t size = file.Size();
  if (size < 0) return std::nullopt;
  if (size > kMaxFileSize) {
    SetLastError(err::kBadRegistry);
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(size), '\0');
  uint32_t done = 0;
  if (size > 0 && (!file.Read(text.data(), static_cast<uint32_t>(size), &done) || done != size)) {
    // A short read with no error set is reported as end of file.
    if (LastError() == err::kSuccess) SetLastError(err::kHandleEof);
    return std::nullopt;
  }
  std::optional<Keys> keys = Parse(text);
  // Any parse failure is reported as a bad registry.
  if (!keys) SetLastError(err::kBadRegistry);
  return keys;
}

bool Store(const Keys& keys) {
  const std::optional<std::string>& path = CurrentConfig().registry_file;
  if (!path) {
    MemoryKeys() = keys;
    return true;
  }
  const size_t slash = path->find_last_of('/');
  // slash > 0 keeps a path such as "/reg" from trying to create an empty folder.
  if (slash != std::string::npos && slash > 0 && !CreateFolderTree(path->substr(0, slash))) return false;
  // The text goes to ".new" and is then renamed over the file, so a reader finds either the old
  // file or the new one whole.
  const std::string temporary = *path + ".new";
  const std::string text = Format(keys);
  {
    OpenOptions options;
    options.access = Access::Write;
    options.share = kShareNone;
    options.disposition = Disposition::CreateAlways;
    File file = File::Open(temporary, options);
    if (!file.valid()) return false;
    uint32_t done = 0;
    // Flush and Close are checked too, since write errors can surface only there.
    if (!file.Write(text.data(), static_cast<uint32_t>(text.size()), &done) || done != text.size() ||
        !file.Flush() || !file.Close()) {
      const uint32_t error = LastError();
      // The handle is released before the temporary is deleted.
      file = File();
      DeleteFile(temporary);
      // A short write that set no error is reported as a full disk.
      return Fail(error == err::kSuccess ? err::kDiskFull : error);
    }
  }
  if (!MoveFile(temporary, *path, true)) {
    const uint32_t error = LastError();
    DeleteFile(temporary);
    return Fail(error);
  }
  return true;
}

// The machine's keys change only with administrator rights, as on Windows.
bool MayChange(Scope scope) { return scope == Scope::kCurrentUser || IsAdministrator() || Fail(err::kAccessDenied); }

}  // namespace

// Replaces all the values of the key. An existing key keeps the spelling it was first written
// with.
bool WriteRegistryKey(Scope scope, const std::string& key, const RegistryValues& values) {
  std::lock_guard lock(registry_mutex);
  if (!MayChange(scope)) return false;
  std::optional<Keys> keys = Load();
  if (!keys) return false;
  auto it = FindKey(*keys, scope, key);
  if (it == keys->end()) {
    // New keys go to the end, so the file keeps its order.
    keys->push_back({scope, key, values});
  } else {
    it->values = values;
  }
  return Store(*keys);
}

std::optional<RegistryValues> ReadRegistryKey(Scope scope, const std::string& key) {
  std::lock_guard lock(registry_mutex);
  std::optional<Keys> keys = Load();
  if (!keys) return std::nullopt;
  auto it = FindKey(*keys, scope, key);
  if (it == keys->end()) {
    // A missing key reads as file-not-found.
    SetLastError(err::kFileNotFound);
    return std::nullopt;
  }
  return it->values;
}

bool DeleteRegistryKey(Scope scope, const std::string& key) {
  std::lock_guard lock(registry_mutex);
  std::optional<Keys> keys = Load();
  if (!keys) return false;
  auto it = FindKey(*keys, scope, key);
  // Deleting a missing key succeeds without any rights check.
  if (it == keys->end()) return true;
  if (!MayChange(scope)) return false;
  const std::string below = UpperUtf8(it->key) + "\\";
  for (const StoredKey& other : *keys) {
    // A key that has subkeys is not deleted: with "A\B" present, deleting "A" fails with access
    // denied.
    if (other.scope == scope && UpperUtf8(other.key).rfind(below, 0) == 0) return Fail(err::kAccessDenied);
  }
  keys->erase(it);
  return Store(*keys);
}

}  // namespace tlx::platform
