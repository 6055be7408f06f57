// Small file helpers for tests, on native paths (std::filesystem), independent of the code under test.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace tlx::test {

void WriteNativeFile(const std::string& native_path, std::string_view bytes);
std::string ReadNativeFile(const std::string& native_path);  // empty when missing
bool NativeExists(const std::string& native_path);
// A symbolic link `link` to the folder or file `target`; false where the system does not let this
// user make one (Wine 8 has none).
bool MakeNativeLink(const std::string& target, const std::string& link, bool folder);

// Everything below a native folder, links not followed: relative path ("/"-separated) -> "folder",
// "link to <target>" or the file's bytes. Comparing two of these says whether anything changed.
std::map<std::string, std::string> TreeState(const std::string& native_root);

}  // namespace tlx::test
