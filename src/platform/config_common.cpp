// The parts of the configuration every build shares: drive items, the default version record, the
// environment variables of the native command-line programs.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/config.h"

namespace tlx::platform {

namespace {

// One TYPE spelling and its result: the two -no-medium names share the Removable and CdRom types
// with their plain forms and differ only in has_medium.
struct TypeName {
  const char* name;
  DriveType type;
  bool has_medium;
};
constexpr TypeName kTypeNames[] = {
    {"fixed", DriveType::Fixed, true},
    {"removable", DriveType::Removable, true},
    {"cdrom", DriveType::CdRom, true},
    {"remote", DriveType::Remote, true},
    {"ramdisk", DriveType::RamDisk, true},
    {"unknown", DriveType::Unknown, true},
    {"removable-no-medium", DriveType::Removable, false},
    {"cdrom-no-medium", DriveType::CdRom, false},
};

// Exact, case-sensitive match; nullptr sends ParseDrive on to try the tail as a number or keep it
// in the folder.
const TypeName* FindType(const std::string& name) {
  for (const TypeName& t : kTypeNames) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

// Takes 1 to 20 ASCII digits only; the overflow test accepts 18446744073709551615 and refuses
// ...616, because before the last digit the value 1844674407370955161 exceeds (UINT64_MAX - 6) /
// 10.
std::optional<uint64_t> ParseDecimal(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<DriveConfig> ParseDrive(const std::string& item, std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<DriveConfig> {
    if (error) *error = "drive item \"" + item + "\": " + what;
    return std::nullopt;
  };
  if (item.size() < 2 || item[1] != '=') return fail("expected LETTER=DIR[:TYPE[:FREE]]");
  // OR-ing 0x20 folds an ASCII capital to lower case ('C' becomes 'c'); other characters land
  // outside a to z and are refused.
  const char letter = static_cast<char>(item[0] | 0x20);
  if (letter < 'a' || letter > 'z') return fail("the drive letter must be A to Z");

  // The folder may itself hold colons: TYPE and FREE are recognised from the right.
  std::string rest = item.substr(2);
  DriveConfig drive;
  drive.letter = letter;
  std::optional<uint64_t> free_bytes;
  const TypeName* type = nullptr;
  // Trace of "f=/tmp/f:fixed:1000000": the tail "1000000" is no type but a number, so the colon
  // before it is found, "fixed" is the type, 1000000 the free figure, and the folder is cut to
  // "/tmp/f".
  size_t last = rest.rfind(':');
  if (last != std::string::npos) {
    const std::string tail = rest.substr(last + 1);
    if (const TypeName* t = FindType(tail)) {
      type = t;
      rest.resize(last);
    } else if (auto number = ParseDecimal(tail)) {
      const size_t before = rest.rfind(':', last - (last > 0 ? 1 : 0));
      const TypeName* t2 = (before != std::string::npos && last > 0)
                               ? FindType(rest.substr(before + 1, last - before - 1))
                               : nullptr;
      if (!t2) return fail("a free-space figure must follow a drive type");
      type = t2;
      free_bytes = number;
      rest.resize(before);
    } else if (tail.find('/') == std::string::npos && !tail.empty()) {
      return fail("unknown drive type \"" + tail + "\"");
    }
  }
  if (type) {
    drive.type = type->type;
    drive.has_medium = type->has_medium;
  }
  drive.free_bytes = free_bytes;
  drive.folder = rest;
  // With no TYPE the drive is fixed with a medium and needs a folder; a no-medium type drops any
  // folder given.
  if (drive.has_medium && drive.folder.empty()) return fail("a drive with a medium needs a folder");
  if (!drive.has_medium) drive.folder.clear();
  return drive;
}

OSVersionRecord DefaultOSVersion() {
  OSVersionRecord record;
  record.major = 6;
  record.minor = 1;
  record.build = 7601;
  record.platform_id = 2;
  std::strcpy(record.service_pack_text, "Service Pack 1");
  record.service_pack_major = 1;
  record.service_pack_minor = 0;
  record.suite_mask = 0x100;  // VER_SUITE_SINGLEUSERTS, as a workstation reports it
  record.product_type = 1;
  return record;
}

bool ConfigureFromEnvironment(std::string* error) {
  const char* drives = std::getenv("TLX_DRIVES");
  const char* desktop = std::getenv("TLX_DESKTOP");
  const char* windows = std::getenv("TLX_WINDOWS");
  const char* registry = std::getenv("TLX_REGISTRY");
  const char* common_desktop = std::getenv("TLX_DESKTOP_COMMON");
  const char* administrator = std::getenv("TLX_ADMIN");
  const char* user = std::getenv("TLX_USER");
  if (!drives && !desktop && !windows && !registry && !common_desktop && !administrator && !user) return true;

  // Starting from the current configuration keeps what unset variables leave alone; Configure runs
  // only after everything has parsed, so a bad item or TLX_ADMIN leaves the configuration
  // unchanged.
  PlatformConfig config = CurrentConfig();
  if (drives) {
    config.drives.clear();
    std::string list = drives;
    size_t start = 0;
    // The <= bound lets the last item end without ';'; empty items are skipped, and a later item
    // for a letter already listed replaces it, so "c=/a;c=/b" maps c to /b.
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      const std::string item = list.substr(start, end - start);
      if (!item.empty()) {
        auto drive = ParseDrive(item, error);
        if (!drive) return false;
        std::erase_if(config.drives, [&](const DriveConfig& d) { return d.letter == drive->letter; });
        config.drives.push_back(*drive);
      }
      start = end + 1;
    }
  }
  if (desktop) {
    // An empty value removes the folder, whereas an empty TLX_WINDOWS or TLX_REGISTRY keeps the
    // current value.
    if (*desktop) {
      config.desktop_folder = desktop;
    } else {
      config.desktop_folder.reset();
    }
  }
  if (common_desktop) {
    if (*common_desktop) {
      config.common_desktop_folder = common_desktop;
    } else {
      config.common_desktop_folder.reset();
    }
  }
  if (administrator) {
    const std::string_view answer = administrator;
    if (answer != "0" && answer != "1") {
      if (error) *error = "TLX_ADMIN: 0 or 1 expected, not \"" + std::string(answer) + "\"";
      return false;
    }
    config.administrator = answer == "1";
  }
  if (user) {
    if (*user) {
      config.user_id = user;
    } else {
      config.user_id.reset();
    }
  }
  if (windows && *windows) config.windows_folder = windows;
  if (registry && *registry) config.registry_file = registry;
  // On Windows Configure refuses any non-default configuration, which is how a set variable fails
  // there.
  if (!Configure(config)) {
    if (error) *error = "TLX_DRIVES, TLX_DESKTOP, TLX_DESKTOP_COMMON, TLX_WINDOWS, TLX_REGISTRY, TLX_ADMIN and TLX_USER apply to the native programs only";
    return false;
  }
  return true;
}

}  // namespace tlx::platform
