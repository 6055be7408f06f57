/*
 * Decides whether a folder marked as an unfinished installation may be emptied and taken over. It
 * checks, in order, for distribution files, then for the running setup program, then for the
 * current folder. Paths are compared part by part, upper-cased, so letter case and "/" against "\"
 * make no difference.
 */
#include "package/undo/takeover.h"

#include <vector>

#include "package/volumes/volume_set.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace tlx::package {

namespace {

// Splits on "\" and "/" and drops empty parts, so "C:\a//b\" gives "C:", "A", "B".
std::vector<std::string> UpperParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(platform::UpperUtf8(path.substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}

// True when `path` is `folder` or lies below it.
bool Inside(const std::string& folder, const std::string& path) {
  const std::vector<std::string> f = UpperParts(folder), p = UpperParts(path);
  // An empty `folder` contains nothing. Matching whole parts keeps "C:\AB" from counting as inside
  // "C:\A".
  return !f.empty() && p.size() >= f.size() && std::equal(f.begin(), f.end(), p.begin());
}

}  // namespace

std::optional<std::string> TakeoverRefusal(const std::string& folder, const std::string& setup_config_name) {
  if (platform::Attributes(folder + "\\Setup\\" + kChecksumTableName) ||
      platform::Attributes(folder + "\\" + setup_config_name)) {
    return "в ней дистрибутив";
  }
  if (Inside(folder, platform::ProgramPath())) return "в ней работающая программа установки";
  if (Inside(folder, platform::CurrentFolder())) return "в ней текущая папка программы установки";
  return std::nullopt;
}

}  // namespace tlx::package
