// The setup configuration file in the distribution's folder, beside the setup program: 8 bytes, the
// space the installation needs (little-endian), which the measuring mode (switched on by the marker
// file) writes instead of reading. The setup program reads it at its first showing; the check of a
// medium reads it the same way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tlx::package {

inline constexpr char kSetupConfigFile[] = "TlxSetup_5_320.cfg";
inline constexpr char kMeasureMarker[] = "I.cfg";
inline constexpr uint32_t kSetupConfigSize = 8;
// The installer's error when the file is missing: "Отсутствует файл TlxSetup_5_320.Cfg в папке <folder>".
inline constexpr int32_t kMsgNoSetupConfig = 605;

// The space the installation needs, from the first 8 bytes (at most) of `path`; nullopt when the
// file does not exist. Raises the file layer's errors when it cannot be read.
std::optional<uint64_t> ReadRequiredSpace(const std::string& path);

// Why the installer started in `start_dir` (its folder, no trailing separator) cannot read its
// configuration file, in its own words; empty when it can, or when the measuring marker lies there
// (the measuring run reads no configuration). Never raises.
std::string SetupConfigProblem(const std::string& start_dir);

}  // namespace tlx::package
