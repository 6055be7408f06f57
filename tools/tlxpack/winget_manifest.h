// The winget manifest of a distribution shipped as one ZIP archive: the three files of a multi-file
// manifest (version, installer, default locale; schema 1.6.0) for a zip installer whose nested
// installer is the setup program, with the setup program's own switches and exit codes (the
// README's exit-code table), the archive's SHA-256, and the entry the installation makes in the list
// of installed programs (its registry key as the product code).
#pragma once
#include <string>
#include <vector>

namespace tlx::tlxpack {

inline constexpr char kDefaultPackageIdentifier[] = "TlkSoft.Tlk5";
inline constexpr char kManifestVersion[] = "1.6.0";
inline constexpr char kManifestLocale[] = "ru-RU";

struct WingetManifest {
  std::string folder;            // where the three files go (created when missing)
  std::string installer_url;     // where the ZIP archive is downloaded from (https://...)
  std::string identifier = kDefaultPackageIdentifier;  // Publisher.Package
};

// Why the manifest cannot be written as asked: no URL, a URL that is not https, an identifier
// winget refuses (two to eight parts of 1 to 32 characters without blanks or \ / : * ? " < > |,
// separated by "."); empty when it can.
std::string WingetManifestProblem(const WingetManifest& manifest);

// Writes <identifier>.yaml, <identifier>.installer.yaml and <identifier>.locale.ru-RU.yaml into
// manifest.folder for the archive `zip` (its SHA-256 is read from it) whose top holds the setup
// program `setup_name`, built for `architecture` ("x86" or "x64"). Returns the paths written.
// Throws std::runtime_error naming what cannot be read or written.
std::vector<std::string> WriteWingetManifest(const WingetManifest& manifest, const std::string& zip,
                                             const std::string& setup_name, const std::string& architecture);

}  // namespace tlx::tlxpack
