/*
 * Helpers that read, write and inspect files on native paths for tests, built directly on
 * std::filesystem and fstreams rather than on the code under test. Paths arrive as UTF-8 strings
 * and each one goes through FsPath, so non-ASCII names reach the same file on every platform.
 * TreeState walks a folder using these same helpers to take a snapshot of it.
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tlx::test {

namespace {
std::filesystem::path FsPath(const std::string& p) {
  // Building the path from a u8string makes it read the bytes as UTF-8; a plain std::string would
  // be taken in the native narrow encoding.
  return std::filesystem::path(std::u8string(p.begin(), p.end()));
}
}  // namespace

void WriteNativeFile(const std::string& native_path, std::string_view bytes) {
  auto path = FsPath(native_path);
  // Missing parent folders are created first, so a test can write "sub/x" into an empty drive;
  // trunc drops any earlier content.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadNativeFile(const std::string& native_path) {
  std::ifstream in(FsPath(native_path), std::ios::binary);
  // When the file cannot be opened the stream is failed and the iterator pair is empty, which
  // gives the empty string for a missing file.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool NativeExists(const std::string& native_path) {
  std::error_code ec;
  // The error_code overload reports false on a failing check instead of throwing.
  return std::filesystem::exists(FsPath(native_path), ec);
}

bool MakeNativeLink(const std::string& target, const std::string& link, bool folder) {
  std::error_code ec;
  if (folder) {
    std::filesystem::create_directory_symlink(FsPath(target), FsPath(link), ec);
  } else {
    std::filesystem::create_symlink(FsPath(target), FsPath(link), ec);
  }
  // Any refusal, such as lacking the right to make links, reports false rather than throwing.
  return !ec;
}

std::map<std::string, std::string> TreeState(const std::string& native_root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> state;
  const fs::path root = FsPath(native_root);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::u8string relative = it->path().lexically_relative(root).generic_u8string();
    const std::string name(relative.begin(), relative.end());
    if (it->is_symlink()) {
      const std::u8string target = fs::read_symlink(it->path()).u8string();
      state[name] = "link to " + std::string(target.begin(), target.end());
      // A link is recorded by its target and not descended into, so a link to a folder outside the
      // tree never pulls that folder's contents into the state.
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      state[name] = "folder";
    } else {
      const std::u8string native = it->path().u8string();
      state[name] = ReadNativeFile(std::string(native.begin(), native.end()));
    }
  }
  return state;
}

}  // namespace tlx::test
