/*
 * Signs programs and checks their signatures by running the signing tool, or the user's own
 * command, as a child process and reading its text output. SignProgram checks the option files,
 * removes any old `out`, then either copies `in` to `out` and runs the command with {file}
 * replaced, or builds an osslsigncode "sign" argument list from the options. It then requires a
 * signature in the PE headers, a passing "verify" run, readable certificates and valid dates at
 * `now`, and deletes `out` on any failure. CheckSignature, CheckSignatures and SignatureReport
 * verify the .exe files of a folder and write one line each, counting the failures.
 */
#include "tools/tlxpack/signing.h"

#include <algorithm>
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

// The suffix must be given in lower case, since only `name` is folded. A name exactly equal to the
// suffix (".exe") is rejected by the `<=`, so a bare extension is not a program name.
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
  // When the drive map has no entry for the path, this throws instead of passing the unmapped path
  // to the tool.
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
  // A digest mismatch anywhere in the output wins over every error line.
  if (output.find("MISMATCH") != std::string::npos) return "the file was changed after it was signed (digest mismatch)";
  size_t at = 0;
  std::string fallback;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    // Steps past the newline; when no newline was found, `at` passes the end and the loop stops.
    at = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // The first "Error: " line is returned at once with its 7-character prefix cut off, e.g.
    // "Error: unable to get local issuer certificate" becomes "the certificate chain does not
    // verify: unable to get local issuer certificate".
    if (line.rfind("Error: ", 0) == 0) return "the certificate chain does not verify: " + line.substr(7);
    // A bare "Failed" says nothing; the line after it says what failed.
    const bool telling = line.find("rror") != std::string::npos || line.find("ailed") != std::string::npos ||
                         line.find("not found") != std::string::npos || line.find("annot") != std::string::npos;
    // Only the first telling line is kept; later ones are ignored.
    if (fallback.empty() && telling && line != "Failed") fallback = line;
  }
  return fallback.empty() ? "the signing tool gives no reason" : fallback;
}

// The last line a command wrote that is not blank, or what says it wrote none.
std::string LastLine(const std::string& output) {
  // Trailing blanks and newlines are skipped first. For example, "ok\nsigned by x\n\n" gives `end`
  // at the 'x' and `start` at the newline before "signed", so the result is "signed by x".
  size_t end = output.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return "it wrote nothing";
  const size_t start = output.find_last_of('\n', end);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The URI of the certificate beside the key `key_uri` on the token: the same object, of type cert.
std::string CertificateUri(const std::string& key_uri) {
  std::string uri = key_uri;
  // The first "type=private", or failing that "type=public", is rewritten, e.g.
  // "pkcs11:object=k;type=private" becomes "pkcs11:object=k;type=cert".
  for (const char* type : {"type=private", "type=public"}) {
    if (const size_t at = uri.find(type); at != std::string::npos) return uri.replace(at, std::string_view(type).size(), "type=cert");
  }
  // A ';' is added only when the URI already has attributes after "pkcs11:". So "pkcs11:object=k"
  // gives "pkcs11:object=k;type=cert", and "pkcs11:" gives "pkcs11:type=cert".
  return uri + (uri.find(';') != std::string::npos || uri.find(':') + 1 < uri.size() ? ";" : "") + "type=cert";
}

// The value after "<label> :" on a line of the tool's report.
std::string ReportValue(const std::string& output, const std::string& label) {
  // Only the first occurrence of the label is looked at.
  const size_t at = output.find(label);
  if (at == std::string::npos) return {};
  const size_t colon = output.find(':', at + label.size());
  const size_t end = output.find('\n', at);
  // The colon must be on the label's own line; a colon on a later line gives an empty value.
  if (colon == std::string::npos || colon > end) return {};
  std::string value = output.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
  // Leading spaces are cut. A value of only spaces becomes empty, because `min` turns npos into
  // the size.
  return value.substr(std::min(value.size(), value.find_first_not_of(' ')));
}

// True when the tool's report shows the digest in the signature is the file's.
bool DigestMatches(const std::string& output) {
  if (output.find("MISMATCH") != std::string::npos) return false;
  const std::string current = ReportValue(output, "Current message digest");
  // An empty or missing current digest never counts as a match.
  return !current.empty() && current == ReportValue(output, "Calculated message digest");
}

}  // namespace

bool IsProgramFileName(const std::string& name) { return EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".dll"); }

ESignature SignatureOf(const std::string& path) {
  // Anything that does not read as a PE image, including a missing file, is reported as not a
  // program.
  const std::optional<PeImage> image = ReadPeImage(path);
  if (!image) return ESignature::kNotProgram;
  return image->signed_ ? ESignature::kSigned : ESignature::kUnsigned;
}

std::string SigningOptionsProblem(const SigningOptions& options) {
  // The token counts as one way if either its module or its key URI is set, so a lone key URI is
  // caught by the pairing check below rather than here.
  const int ways = int{!options.pkcs12.empty()} + int{!options.pkcs11_module.empty() || !options.key_uri.empty()} +
                   int{!options.command.empty()};
  if (ways > 1) return "--sign-pkcs12, --sign-pkcs11-module and --sign-command are three ways to sign; give one";
  // True when exactly one of the two is given.
  if (options.pkcs11_module.empty() != options.key_uri.empty()) {
    return "--sign-pkcs11-module and --sign-key-uri go together";
  }
  if (!options.certificate.empty() && options.pkcs11_module.empty()) {
    return "--sign-cert names the certificate of a key on a token: it needs --sign-pkcs11-module";
  }
  const bool tool_options = !options.password_file.empty() || !options.timestamp_url.empty() ||
                            !options.description.empty() || !options.url.empty();
  if (!options.command.empty()) {
    if (tool_options) {
      return "--sign-password-file, --timestamp, --sign-name and --sign-url are osslsigncode's; a --sign-command "
             "signs as it is told";
    }
    // The placeholder may sit inside a word, as in "--in={file}".
    const std::vector<std::string> words = SplitCommand(options.command);
    const bool names_file = std::any_of(words.begin(), words.end(), [](const std::string& w) {
      return w.find(kFilePlaceholder) != std::string::npos;
    });
    if (words.empty() || !names_file) return "--sign-command must name the file to sign as {file}";
  }
  // Catches tool options given with no way to sign at all.
  if (!options.enabled() && tool_options) {
    return "--sign-password-file, --timestamp, --sign-name and --sign-url need --sign-pkcs12 or --sign-pkcs11-module";
  }
  return {};
}

// Only file paths are listed here; the PKCS#11 module is handed to the tool unchecked.
std::vector<std::pair<std::string, std::string>> SigningFiles(const SigningOptions& options) {
  std::vector<std::pair<std::string, std::string>> files;
  if (!options.pkcs12.empty()) files.emplace_back(options.pkcs12, "the certificate file");
  if (!options.certificate.empty()) files.emplace_back(options.certificate, "the certificate file");
  if (!options.password_file.empty()) files.emplace_back(options.password_file, "the password file");
  return files;
}

std::vector<std::string> SplitCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else if (c == '\'') {
      const size_t end = command.find('\'', i + 1);
      word += command.substr(i + 1, (end == std::string::npos ? command.size() : end) - i - 1);
      i = end == std::string::npos ? command.size() : end;
      in_word = true;
    } else if (c == '"') {
      for (++i; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < command.size() && (command[i + 1] == '"' || command[i + 1] == '\\')) ++i;
        word += command[i];
      }
      in_word = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

SignatureInfo SignProgram(const SigningOptions& options, const std::string& in, const std::string& out, int64_t now) {
  // The files are checked before `out` is touched, so bad options leave an existing `out` in
  // place.
  for (const auto& [file, role] : SigningFiles(options)) RequireRegularFile(file, role);
  // Removing the old `out` first means the checks below only ever see what this run wrote.
  if (platform::Attributes(out) && !platform::DeleteFile(out)) throw std::runtime_error(out + ": cannot be replaced");
  // Every call throws: it deletes the partial `out` and names `in` with the reason.
  auto fail = [&](const std::string& why) {
    platform::DeleteFile(out);
    throw std::runtime_error(in + ": signing failed: " + why);
  };
  if (!options.command.empty()) {
    if (!platform::CopyFile(in, out, true)) throw std::runtime_error(in + ": cannot be copied to " + out);
    std::vector<std::string> args = SplitCommand(options.command);
    for (std::string& word : args) {
      // The search resumes after the inserted path, so a native path that itself contains "{file}"
      // is not replaced again.
      for (size_t at = word.find(kFilePlaceholder); at != std::string::npos;
           at = word.find(kFilePlaceholder, at + ToolPath(out).size())) {
        word.replace(at, std::string_view(kFilePlaceholder).size(), ToolPath(out));
      }
    }
    const std::optional<platform::ProgramResult> result = platform::RunProgram(args);
    if (!result) {
      fail("the signing command " + args[0] + " cannot be started (" + platform::SystemMessage(platform::LastError()) + ")");
    }
    if (result->exit_code != 0) {
      fail("the signing command ended with exit code " + std::to_string(result->exit_code) + ": " + LastLine(result->output));
    }
  } else {
    std::vector<std::string> args = {kSigningTool, "sign"};
    if (!options.pkcs12.empty()) {
      args.insert(args.end(), {"-pkcs12", ToolPath(options.pkcs12)});
    } else {
      // The module and key URI go to the tool as given, not through the drive map.
      args.insert(args.end(), {"-pkcs11module", options.pkcs11_module, "-key", options.key_uri});
      if (!options.certificate.empty()) {
        // A given certificate file is passed with -certs; otherwise the certificate is taken from
        // the token, beside the key.
        args.insert(args.end(), {"-certs", ToolPath(options.certificate)});
      } else {
        args.insert(args.end(), {"-pkcs11cert", CertificateUri(options.key_uri)});
      }
    }
    if (!options.password_file.empty()) args.insert(args.end(), {"-readpass", ToolPath(options.password_file)});
    if (!options.timestamp_url.empty()) args.insert(args.end(), {"-ts", options.timestamp_url});
    if (!options.description.empty()) args.insert(args.end(), {"-n", options.description});
    if (!options.url.empty()) args.insert(args.end(), {"-i", options.url});
    args.insert(args.end(), {"-h", "sha256", "-in", ToolPath(in), "-out", ToolPath(out)});
    const platform::ProgramResult result = RunTool(args, in);
    if (result.exit_code != 0) fail(Reason(result.output));
  }
  // A tool or command that exits with 0 but writes no signature is still refused here.
  if (SignatureOf(out) != ESignature::kSigned) fail("the result carries no signature");
  // The tool's own check: the signature is there and its digest is the file's (a chain it cannot
  // follow to a trusted root is the verifier's business, with its --ca-file).
  const platform::ProgramResult check = RunTool({kSigningTool, "verify", "-in", ToolPath(out)}, in);
  // A failed verify is tolerated when its report shows matching digests, for example for a chain
  // that does not reach a trusted root.
  if (check.exit_code != 0 && !DigestMatches(check.output)) fail(Reason(check.output));
  const std::optional<SignatureInfo> info = ReadSignatureInfo(out);
  // The certificates are read back from the signed file, so what is returned is what the signature
  // carries.
  if (!info || info->certificates.empty()) fail("the signature's certificates cannot be read");
  if (const std::string why = CertificateDatesProblem(info->certificates, now); !why.empty()) fail(why);
  return *info;
}

SignatureCheck CheckSignature(const std::string& path, const std::string& ca_file) {
  SignatureCheck check;
  check.state = SignatureOf(path);
  // Files that are not programs, and unsigned programs, return with `checked` false and no detail.
  if (check.state != ESignature::kSigned) return check;
  std::vector<std::string> args = {kSigningTool, "verify", "-in", ToolPath(path)};
  if (!ca_file.empty()) args.insert(args.end(), {"-CAfile", ToolPath(ca_file)});
  std::optional<platform::ProgramResult> result = platform::RunProgram(args);
  // When the tool cannot be started, the result is unchecked rather than failing, and `detail`
  // says why.
  if (!result) {
    check.detail = "not checked: " + std::string(kSigningTool) + " cannot be started";
    return check;
  }
  check.checked = true;
  check.verifies = result->exit_code == 0;
  if (!check.verifies) check.detail = Reason(result->output);
  return check;
}

std::vector<ProgramSignature> CheckSignatures(const std::string& distribution, const std::string& ca_file) {
  std::vector<ProgramSignature> signatures;
  // An unreadable folder gives an empty list, not an error.
  const auto entries = platform::ListFolder(distribution, "*");
  if (!entries) return signatures;
  for (const platform::FolderEntry& entry : *entries) {
    // Only ".exe" files are checked, in the order the folder lists them; DLLs and folders are
    // skipped.
    if (!EndsWithNoCase(entry.name, ".exe") || (entry.attributes & platform::attr::kDirectory) != 0) continue;
    signatures.push_back({entry.name, CheckSignature(JoinPath(distribution, entry.name), ca_file)});
  }
  return signatures;
}

// `*bad` is only incremented, never reset, so the caller sets it before the call. It counts only
// checks that ran and failed; unchecked signatures are reported but not counted.
std::string SignatureReport(const std::vector<ProgramSignature>& signatures, size_t* bad) {
  std::string report;
  for (const ProgramSignature& signature : signatures) {
    const SignatureCheck& check = signature.check;
    std::string line = signature.name + ": ";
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

// Lists and checks the folder, then formats the results with the overload above.
std::string SignatureReport(const std::string& distribution, const std::string& ca_file, size_t* bad) {
  return SignatureReport(CheckSignatures(distribution, ca_file), bad);
}

}  // namespace tlx::tlxpack
