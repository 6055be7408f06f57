/*
 * Joins and splits builder paths by their text alone, touching the file system only to find the
 * current folder and a file's kind.
 */
#include "tools/tlxpack/paths.h"

#include <algorithm>
#include <stdexcept>

#include "platform/fs.h"

namespace tlx::tlxpack {

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A backslash only when the folder has backslashes and no slash; `name`'s slashes then become
  // backslashes, e.g. "c:\payload" and "Setup/kssum" give "c:\payload\Setup\kssum".
  const char separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\' : '/';
  std::string tail = name;
  if (separator == '\\') std::replace(tail.begin(), tail.end(), '/', '\\');
  // An empty folder or one ending in a separator gets no second separator: "/srv/" and "a" give
  // "/srv/a".
  return folder.empty() || IsSeparator(folder.back()) ? folder + tail : folder + separator + tail;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RequireRegularFile(const std::string& path, const std::string& role) {
  switch (platform::KindOf(path)) {
    case platform::FileKind::kRegular:
      return;
    case platform::FileKind::kMissing:
      throw std::runtime_error(path + ": " + role + " does not exist");
    case platform::FileKind::kFolder:
      throw std::runtime_error(path + ": " + role + " is a folder, not a file");
    case platform::FileKind::kSpecial:
      throw std::runtime_error(path + ": " + role + " is not a regular file (a device, FIFO or socket)");
  }
}

std::string AbsolutePath(const std::string& path) {
  // Any path whose second character is ":" counts as a drive path; an empty path is returned as it
  // is.
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (path.empty() || IsSeparator(path[0]) || drive) return path;
  return JoinPath(platform::CurrentFolder(), path);
}

}  // namespace tlx::tlxpack
