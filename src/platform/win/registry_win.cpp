// Registry keys through the Win32 registry functions: the current user's, and the machine's in its
// 64-bit view (a 32-bit program's writes below HKEY_LOCAL_MACHINE\Software would otherwise land in
// WOW6432Node).
#include "platform/registry.h"

#include <cstring>
#include <vector>

#include "platform/win/wide.h"

namespace tlx::platform {

namespace {

// An open registry key, closed on destruction (last error kept).
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) {
      // Keeps the code that Fail stored just before a returning function destroys its Key, so
      // RegCloseKey cannot overwrite it.
      win::KeepLastError keep;
      ::RegCloseKey(key_);
    }
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Handed to RegCreateKeyExW or RegOpenKeyExW to fill; a call that fails leaves nullptr here, and
  // the destructor then has nothing to close.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Only kAllUsers selects the machine hive; every other scope uses the current user's.
HKEY Root(Scope scope) { return scope == Scope::kAllUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
// The view flag is ORed into access masks and passed as RegDeleteKeyExW's view; current-user keys
// get 0.
REGSAM View(Scope scope) { return scope == Scope::kAllUsers ? KEY_WOW64_64KEY : 0; }

// Stores the registry status as the thread's last error and always yields false, so a bool
// function can end with `return Fail(status)`.
bool Fail(LSTATUS status) {
  ::SetLastError(static_cast<DWORD>(status));
  return false;
}

}  // namespace

// Replaces the key wholesale: delete, create with set-value rights only, then write the values in
// list order. The first failure returns false, and values written before it stay in the new key.
bool WriteRegistryKey(Scope scope, const std::string& key, const RegistryValues& values) {
  const std::optional<std::wstring> name = win::Wide(key);
  if (!name) return false;
  // Values the key held before and not named now go with the old key.
  const LSTATUS deleted = ::RegDeleteKeyExW(Root(scope), name->c_str(), View(scope), 0);
  // A key that does not exist yet is not an error. Any other status, such as the refusal
  // RegDeleteKeyExW gives for a key that still has subkeys, ends the write before anything is
  // created.
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) return Fail(deleted);
  Key opened;
  LSTATUS status = ::RegCreateKeyExW(Root(scope), name->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE | View(scope), nullptr, opened.out(), nullptr);
  if (status != ERROR_SUCCESS) return Fail(status);
  for (const RegistryValue& value : values) {
    const std::optional<std::wstring> value_name = win::Wide(value.name);
    if (!value_name) return false;
    if (value.is_number) {
      const DWORD number = value.number;
      status = ::RegSetValueExW(opened.get(), value_name->c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                sizeof number);
    } else {
      const std::optional<std::wstring> text = win::Wide(value.text);
      if (!text) return false;
      // The byte count includes the terminating null, e.g. "abc" gives (3 + 1) * 2 = 8 bytes.
      status = ::RegSetValueExW(opened.get(), value_name->c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS) return Fail(status);
  }
  return true;
}

// Opens the key with query rights only and enumerates its values by index. Only DWORD and string
// values are kept; values of other types are skipped without error.
std::optional<RegistryValues> ReadRegistryKey(Scope scope, const std::string& key) {
  const std::optional<std::wstring> name = win::Wide(key);
  if (!name) return std::nullopt;
  Key opened;
  LSTATUS status = ::RegOpenKeyExW(Root(scope), name->c_str(), 0, KEY_QUERY_VALUE | View(scope), opened.out());
  if (status != ERROR_SUCCESS) {
    Fail(status);
    return std::nullopt;
  }
  RegistryValues values;
  std::wstring value_name(16384, L'\0');  // the longest value name the registry allows
  std::vector<BYTE> data(4096);
  for (DWORD index = 0;; ++index) {
    // Both sizes are reset on each pass because RegEnumValueW overwrites them with the lengths it
    // found; name_size comes back in characters without the terminator.
    DWORD name_size = static_cast<DWORD>(value_name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    status = ::RegEnumValueW(opened.get(), index, value_name.data(), &name_size, nullptr, &type, data.data(), &data_size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) {
      // data_size now holds the size needed. The buffer grows to that plus one wide null, e.g.
      // 6000 → 6002 bytes. For index 0, --index wraps the unsigned counter and ++index brings it
      // back to 0.
      data.resize(data_size + sizeof(wchar_t));
      --index;  // the same value again with room for its data
      continue;
    }
    if (status != ERROR_SUCCESS) {
      Fail(status);
      return std::nullopt;
    }
    const std::string narrow_name = win::Narrow(std::wstring_view(value_name.data(), name_size));
    // A REG_DWORD whose data is not exactly 4 bytes is dropped.
    if (type == REG_DWORD && data_size == sizeof(DWORD)) {
      DWORD number = 0;
      std::memcpy(&number, data.data(), sizeof number);
      values.push_back(RegistryValue::Number(narrow_name, number));
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // data_size counts bytes, so 8 bytes give 4 characters; trailing nulls are then cut, turning
      // "abc\0" into "abc". REG_EXPAND_SZ text is returned unexpanded.
      std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), data_size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
      values.push_back(RegistryValue::Text(narrow_name, win::Narrow(text)));
    }
  }
  // A key without values gives an empty list, not nullopt.
  return values;
}

bool DeleteRegistryKey(Scope scope, const std::string& key) {
  const std::optional<std::wstring> name = win::Wide(key);
  if (!name) return false;
  // A key that is already absent counts as deleted and returns true.
  const LSTATUS status = ::RegDeleteKeyExW(Root(scope), name->c_str(), View(scope), 0);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return Fail(status);
  return true;
}

}  // namespace tlx::platform
