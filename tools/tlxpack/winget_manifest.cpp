/*
 * Builds the three winget manifest files for a ZIP-packaged setup program, and checks beforehand
 * whether the request can be met. WingetManifestProblem is meant to run first: it returns an empty
 * string only when both the URL and the identifier pass, and WriteWingetManifest writes them as
 * given without checking again. Each file is assembled as text from the same pieces: a schema
 * comment, the identifier and version header, and a type footer. The installer file adds the
 * switch and exit-code tables below, plus the archive's SHA-256, which is read once and shared by
 * both installer entries.
 */
#include "tools/tlxpack/winget_manifest.h"

#include <stdexcept>
#include <string_view>

#include "app/setup_exit.h"
#include "package/undo/suite_identity.h"
#include "package/volumes/sha256_sums.h"
#include "package/writer/distribution_writer.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "resources/version_info.h"
#include "tools/tlxpack/paths.h"

namespace tlx::tlxpack {
namespace {

using app::ESetupExit;

// The setup program's switches for winget, as the README's manifest gives them.
constexpr std::pair<std::string_view, std::string_view> kSwitches[] = {
    {"Silent", "/VERYSILENT"},
    {"SilentWithProgress", "/SILENT /SUPPRESSMSGBOXES"},
    {"Log", "/LOG=\"<LOGPATH>\""},
    {"InstallLocation", "/DIR=\"<INSTALLPATH>\""},
};

// Codes that mean the installation is done though not every part of the run went well: the log
// could not be written in full.
constexpr ESetupExit kSuccessCodes[] = {ESetupExit::ese_LogIncomplete};

// The README's exit-code table: each failure code with the winget response closest to it. Code 3
// belongs to /VERIFY and 4 is reported by its number.
constexpr std::pair<ESetupExit, std::string_view> kReturnCodes[] = {
    {ESetupExit::ese_CannotStart, "invalidParameter"},     {ESetupExit::ese_Refused, "invalidParameter"},
    {ESetupExit::ese_CancelledBefore, "cancelledByUser"},  {ESetupExit::ese_CancelledDuring, "cancelledByUser"},
    {ESetupExit::ese_FolderExists, "alreadyInstalled"},    {ESetupExit::ese_NoRoom, "diskFull"},
    {ESetupExit::ese_Running, "installInProgress"},
};

constexpr char kLicense[] = "Proprietary";
constexpr char kShortDescription[] =
    "Программный комплекс сметных расчётов в строительстве на русском и украинском языках";

// A YAML double-quoted scalar.
std::string Quoted(std::string_view text) {
  // Only the quote and the backslash are escaped, because those are the two characters that end
  // the scalar or start an escape in a double-quoted YAML scalar; for example a"b becomes "a\"b".
  // Every other character, including non-ASCII bytes, passes through unchanged.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The comment line points the YAML language server at the schema for this manifest type and
// kManifestVersion, both of which go into the schema file name. The blank line after it separates
// the comment from the keys.
std::string Schema(std::string_view type) {
  return "# yaml-language-server: $schema=https://aka.ms/winget-manifest." + std::string(type) + "." +
         kManifestVersion + ".schema.json\n\n";
}

// All three files open with these same two keys, so that they name the same package and the same
// version.
std::string Header(const WingetManifest& manifest) {
  return "PackageIdentifier: " + manifest.identifier + "\nPackageVersion: " + package::kSuiteVersion + "\n";
}

std::string Footer(std::string_view type) {
  return "ManifestType: " + std::string(type) + "\nManifestVersion: " + kManifestVersion + "\n";
}

// Checks one dot-separated part of the identifier: it must be 1 to 32 characters, with none of the
// listed characters and no control byte below 0x20. The unsigned cast keeps bytes 0x80 and above
// (UTF-8 letters) from being read as negative and rejected as control characters.
bool IdentifierPartHolds(std::string_view part) {
  if (part.empty() || part.size() > 32) return false;
  for (char c : part) {
    if (std::string_view(" \t\\/:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string WingetManifestProblem(const WingetManifest& manifest) {
  if (manifest.installer_url.empty()) return "--winget-manifest needs --installer-url, where the ZIP archive is downloaded from";
  if (manifest.installer_url.rfind("https://", 0) != 0 || manifest.installer_url.size() <= 8 ||
      manifest.installer_url.find_first_of(" \t\"") != std::string::npos) {
    return "--installer-url must be an https:// address";
  }
  size_t parts = 0;
  // Walks the parts between dots; for the last part, dot is npos, so substr takes the rest of the
  // string. For "TlkSoft.Tlk5" the parts are "TlkSoft" and "Tlk5", and parts ends at 2. Inputs
  // such as "A..B" or "A." fail inside the loop on the empty part.
  for (size_t start = 0;;) {
    const size_t dot = manifest.identifier.find('.', start);
    const std::string_view part = std::string_view(manifest.identifier).substr(start, dot - start);
    if (!IdentifierPartHolds(part)) return "the package identifier \"" + manifest.identifier + "\" is not Publisher.Package";
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // The count is checked after the loop, so a single part such as "Tlk5" passes the per-part check
  // and fails only here.
  if (parts < 2 || parts > 8) return "the package identifier \"" + manifest.identifier + "\" is not Publisher.Package";
  return {};
}

std::vector<std::string> WriteWingetManifest(const WingetManifest& manifest, const std::string& zip,
                                             const std::string& setup_name, const std::string& architecture) {
  if (!platform::CreateFolderTree(manifest.folder)) throw std::runtime_error(manifest.folder + ": cannot be created");
  // Takes the hex digits of the archive's digest and turns the letters a to f uppercase, leaving
  // digits as they are. It is computed once and reused by both installer entries.
  const std::string sha256 = [&] {
    std::string hex = platform::DigestHex(package::FileSha256(zip));
    for (char& c : hex) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    return hex;
  }();

  const std::string version = Schema("version") + Header(manifest) + "DefaultLocale: " + kManifestLocale + "\n" +
                              Footer("version");

  std::string installer = Schema("installer") + Header(manifest);
  installer += std::string("InstallerLocale: ") + kManifestLocale + "\n";
  installer += "InstallerType: zip\nNestedInstallerType: exe\nNestedInstallerFiles:\n- RelativeFilePath: " +
               Quoted(setup_name) + "\n";
  installer += "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n";
  installer += "InstallerSwitches:\n";
  for (const auto& [name, value] : kSwitches) installer += "  " + std::string(name) + ": " + Quoted(value) + "\n";
  installer += "InstallerSuccessCodes:\n";
  // Exit codes are written as their integer values from ESetupExit, not as their names.
  for (ESetupExit code : kSuccessCodes) installer += "- " + std::to_string(static_cast<int>(code)) + "\n";
  installer += "ExpectedReturnCodes:\n";
  for (const auto& [code, response] : kReturnCodes) {
    installer += "- InstallerReturnCode: " + std::to_string(static_cast<int>(code)) +
                 "\n  ReturnResponse: " + std::string(response) + "\n";
  }
  installer += "AppsAndFeaturesEntries:\n- DisplayName: " + Quoted(package::kSuiteDisplayName) +
               "\n  DisplayVersion: " + Quoted(package::kSuiteVersion) + "\n  Publisher: " + Quoted(package::kPublisher) +
               "\n  ProductCode: " + Quoted(package::kProductCode) + "\n";
  // The same archive twice: for the user as the plain command line installs it, and for every user
  // of the machine with /ALLUSERS, which needs an administrator (winget picks by --scope).
  installer += "Installers:\n";
  // Emits two entries that differ only in Scope and, for the machine entry, the elevation
  // requirement and the added /ALLUSERS switch. The URL and the hash are identical in both.
  for (const bool machine : {false, true}) {
    installer += "- Architecture: " + architecture + "\n  Scope: " + (machine ? "machine" : "user") + "\n";
    if (machine) installer += "  ElevationRequirement: elevationRequired\n  InstallerSwitches:\n    Custom: /ALLUSERS\n";
    installer += "  InstallerUrl: " + Quoted(manifest.installer_url) + "\n  InstallerSha256: " + sha256 + "\n";
  }
  installer += Footer("installer");

  const std::string locale = Schema("defaultLocale") + Header(manifest) + "PackageLocale: " + kManifestLocale + "\n" +
                             "Publisher: " + Quoted(package::kPublisher) + "\nPackageName: " +
                             Quoted(TLX_PRODUCT_NAME) + "\nLicense: " + kLicense +
                             "\nShortDescription: " + Quoted(kShortDescription) + "\n" + Footer("defaultLocale");

  // Holds pointers rather than copies; the three strings live until the function returns, which
  // outlasts the loop below.
  const std::vector<std::pair<std::string, const std::string*>> files = {
      {manifest.identifier + ".yaml", &version},
      {manifest.identifier + ".installer.yaml", &installer},
      {manifest.identifier + ".locale." + kManifestLocale + ".yaml", &locale},
  };
  std::vector<std::string> written;
  // Paths are written, and returned, in this order: version, installer, locale.
  for (const auto& [name, text] : files) {
    const std::string path = JoinPath(manifest.folder, name);
    package::WriteWholeFile(path, *text);
    written.push_back(path);
  }
  return written;
}

}  // namespace tlx::tlxpack
