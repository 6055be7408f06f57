#include "tools/tlxpack/signing.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "platform/config.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/pe_image.h"

namespace tlx::tlxpack {
namespace {

bool EndsWithNoCase(const std::string& name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// A path the signing tool can open: drive paths through the drive map.
std::string ToolPath(const std::string& path) {
  std::optional<std::string> native = platform::NativePath(path);
  if (!native) throw std::runtime_error(path + ": no such drive");
  return *native;
}

// The tool's run; throws when it cannot be started at all.
platform::ProgramResult RunTool(const std::vector<std::string>& args, const std::string& subject) {
  std::optional<platform::ProgramResult> result = platform::RunProgram(args);
  if (!result) {
    throw std::runtime_error(subject + ": the signing tool " + std::string(kSigningTool) + " cannot be started (" +
                             platform::SystemMessage(platform::LastError()) + "); install Debian's osslsigncode");
  }
  return *result;
}

// The tool's reason in one line: a digest that no longer matches, else its first error line.
std::string Reason(const std::string& output) {
  if (output.find("MISMATCH") != std::string::npos) return "the file was changed after it was signed (digest mismatch)";
  size_t at = 0;
  std::string fallback;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("Error: ", 0) == 0) return "the certificate chain does not verify: " + line.substr(7);
    if (fallback.empty() && (line.find("rror") != std::string::npos || line.find("ailed") != std::string::npos)) {
      fallback = line;
    }
  }
  return fallback.empty() ? "the signing tool gives no reason" : fallback;
}

}  // namespace

bool IsProgramFileName(const std::string& name) { return EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".dll"); }

ESignature SignatureOf(const std::string& path) {
  const std::optional<PeImage> image = ReadPeImage(path);
  if (!image) return ESignature::kNotProgram;
  return image->signed_ ? ESignature::kSigned : ESignature::kUnsigned;
}

void SignProgram(const SigningOptions& options, const std::string& in, const std::string& out) {
  RequireRegularFile(options.pkcs12, "the certificate file");
  if (!options.password_file.empty()) RequireRegularFile(options.password_file, "the password file");
  std::vector<std::string> args = {kSigningTool, "sign", "-pkcs12", ToolPath(options.pkcs12)};
  if (!options.password_file.empty()) {
    args.insert(args.end(), {"-readpass", ToolPath(options.password_file)});
  }
  if (!options.timestamp_url.empty()) args.insert(args.end(), {"-ts", options.timestamp_url});
  args.insert(args.end(), {"-h", "sha256", "-in", ToolPath(in), "-out", ToolPath(out)});
  if (platform::Attributes(out) && !platform::DeleteFile(out)) throw std::runtime_error(out + ": cannot be replaced");
  const platform::ProgramResult result = RunTool(args, in);
  if (result.exit_code != 0 || SignatureOf(out) != ESignature::kSigned) {
    platform::DeleteFile(out);
    throw std::runtime_error(in + ": signing failed: " + Reason(result.output));
  }
}

SignatureCheck CheckSignature(const std::string& path, const std::string& ca_file) {
  SignatureCheck check;
  check.state = SignatureOf(path);
  if (check.state != ESignature::kSigned) return check;
  std::vector<std::string> args = {kSigningTool, "verify", "-in", ToolPath(path)};
  if (!ca_file.empty()) args.insert(args.end(), {"-CAfile", ToolPath(ca_file)});
  std::optional<platform::ProgramResult> result = platform::RunProgram(args);
  if (!result) {
    check.detail = "not checked: " + std::string(kSigningTool) + " cannot be started";
    return check;
  }
  check.checked = true;
  check.verifies = result->exit_code == 0;
  if (!check.verifies) check.detail = Reason(result->output);
  return check;
}

std::string SignatureReport(const std::string& distribution, const std::string& ca_file, size_t* bad) {
  std::string report;
  const auto entries = platform::ListFolder(distribution, "*");
  if (!entries) return report;
  for (const platform::FolderEntry& entry : *entries) {
    if (!EndsWithNoCase(entry.name, ".exe") || (entry.attributes & platform::attr::kDirectory) != 0) continue;
    const SignatureCheck check = CheckSignature(JoinPath(distribution, entry.name), ca_file);
    std::string line = entry.name + ": ";
    if (check.state == ESignature::kNotProgram) {
      line += "not a Windows program";
    } else if (check.state == ESignature::kUnsigned) {
      line += "not signed";
    } else if (!check.checked) {
      line += "signed; the signature is " + check.detail;
    } else if (check.verifies) {
      line += "signed; the signature verifies";
    } else {
      line += "signed; the signature does not verify: " + check.detail;
      ++*bad;
    }
    report += line + "\n";
  }
  return report;
}

}  // namespace tlx::tlxpack
