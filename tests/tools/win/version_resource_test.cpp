// The version resources of setup.exe (installed as Uninstall.exe, a copy of it) and of the suite's
// stand-in tlx.exe, read through the system's own version API, as Explorer's properties and a
// file-version detection rule read them; tlxpack's reader must read the same.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "package/undo/suite_identity.h"
#include "platform/text.h"
#include "tools/tlxpack/pe_image.h"

namespace tlx::tlxpack {
namespace {

// A path of the build tree as Wine's drive Z: shows it.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The system's reading of one text of the version resource's Russian Unicode string table.
std::string QueryText(const std::vector<uint8_t>& info, const std::string& name) {
  const std::u16string key = *platform::Utf8ToUtf16("\\StringFileInfo\\041904B0\\" + name);
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), reinterpret_cast<const wchar_t*>(key.c_str()), &value, &length) || length == 0) {
    return "<missing>";
  }
  return platform::Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(value), length - 1)).value_or("<bad>");
}

TEST(VersionResource, TheSetupProgramAndTheSuiteProgramCarryTheSuitesVersion) {
  const struct {
    std::string path;
    std::string description;
    std::string original;
  } programs[] = {
      {WindowsPath(TLX_SETUP_EXE), "Установка программного комплекса ТЛК 5 (редакция 3.2.0)", "setup.exe"},
      {WindowsPath(TLX_SUITE_EXE), "Программный комплекс ТЛК 5 (редакция 3.2.0)", "tlx.exe"},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.path);
    const std::u16string wide = *platform::Utf8ToUtf16(program.path);
    const wchar_t* path = reinterpret_cast<const wchar_t*>(wide.c_str());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 2u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, (3u << 16) | 2u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const std::map<std::string, std::string> expected = {
        {"CompanyName", package::kPublisher},       {"ProductName", "ТЛК 5"},
        {"ProductVersion", package::kSuiteVersion}, {"FileVersion", "3.2.0.0"},
        {"FileDescription", program.description},   {"OriginalFilename", program.original},
    };
    const std::optional<PeImage> image = ReadPeImage(program.path);
    ASSERT_TRUE(image && image->version);
    EXPECT_EQ(VersionText(image->version->file_version), "3.2.0.0");
    for (const auto& [name, value] : expected) {
      EXPECT_EQ(QueryText(info, name), value) << name;
      const auto read = image->version->strings.find(name);
      EXPECT_TRUE(read != image->version->strings.end() && read->second == value) << name << " (tlxpack's reader)";
    }
  }
}

}  // namespace
}  // namespace tlx::tlxpack
