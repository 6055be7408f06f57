// What the builder reads of a Windows program (PE image) without running it: its machine and kind,
// whether it carries an Authenticode signature, and its version resource (the fixed file and
// product versions and the texts Explorer's properties show). Every offset and size is checked
// against the file before it is followed.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tlx::tlxpack {

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;
inline constexpr uint16_t kSubsystemWindowsGui = 2;
inline constexpr uint16_t kSubsystemWindowsConsole = 3;

// The version resource: VS_FIXEDFILEINFO's versions (major, minor, build, revision) and the first
// string table's texts ("FileVersion", "ProductName", "CompanyName", ...), UTF-8.
struct VersionInfo {
  std::array<uint16_t, 4> file_version{};
  std::array<uint16_t, 4> product_version{};
  std::map<std::string, std::string> strings;
};

struct PeImage {
  uint16_t machine = 0;
  uint16_t characteristics = 0;  // the file header's flags
  uint16_t subsystem = 0;
  bool pe32_plus = false;
  bool signed_ = false;  // the certificate table holds something, inside the file
  uint64_t certificate_offset = 0;  // the certificate table (a file offset), when signed_
  uint32_t certificate_size = 0;
  std::optional<VersionInfo> version;

  bool executable() const { return (characteristics & 0x0002) != 0; }  // IMAGE_FILE_EXECUTABLE_IMAGE
  bool dll() const { return (characteristics & 0x2000) != 0; }         // IMAGE_FILE_DLL
};

// Reads the image's headers, certificate table entry and version resource; nullopt when `path` is
// not a PE image (or cannot be read). A damaged resource section only leaves `version` empty.
std::optional<PeImage> ReadPeImage(const std::string& path);

// Why `path` cannot be a setup program: not a PE image, a DLL, not an executable image, built for
// a machine other than x86 or x64, or neither a Windows GUI nor a console program; empty when it can.
std::string SetupProgramProblem(const std::string& path);

// "3.2.0.0".
std::string VersionText(const std::array<uint16_t, 4>& version);

}  // namespace tlx::tlxpack
