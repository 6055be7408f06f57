// tlxpack: builds, verifies, lists and installs distributions of the suite; `tlxpack --help` and
// tools/tlxpack/help.cpp tell its commands.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "tools/tlxpack/build.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/help.h"
#include "tools/tlxpack/inspect.h"
#include "tools/tlxpack/install.h"
#include "tools/tlxpack/paths.h"
#include "tools/tlxpack/scratch_folder.h"
#include "tools/tlxpack/signing.h"

namespace {

using tlx::platform::StdStream;
using tlx::platform::WriteStd;

// Every command-line fault ends here with exit code 2, the usage text appended to the one-line
// problem.
int Usage(const std::string& problem) {
  WriteStd(StdStream::Err, "tlxpack: " + problem + "\n" + tlx::tlxpack::UsageText() +
                               "'tlxpack --help' tells more.\n");
  return 2;
}

int Build(const std::vector<std::string>& args) {
  tlx::tlxpack::BuildOptions options;
  tlx::tlxpack::SigningOptions& signing = options.signing;
  tlx::tlxpack::WingetManifest winget;
  // The options that take a value, and where it goes.
  const std::pair<const char*, std::string*> texts[] = {
      {"-o", &options.destination},
      {"--setup", &options.setup_program},
      {"--sign-pkcs12", &signing.pkcs12},
      {"--sign-pkcs11-module", &signing.pkcs11_module},
      {"--sign-key-uri", &signing.key_uri},
      {"--sign-cert", &signing.certificate},
      {"--sign-command", &signing.command},
      {"--sign-password-file", &signing.password_file},
      {"--sign-name", &signing.description},
      {"--sign-url", &signing.url},
      {"--timestamp", &signing.timestamp_url},
      {"--iso", &options.iso},
      {"--iso-label", &options.iso_label},
      {"--zip", &options.zip},
      {"--winget-manifest", &winget.folder},
      {"--installer-url", &winget.installer_url},
      {"--winget-id", &winget.identifier},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto text = std::find_if(std::begin(texts), std::end(texts), [&](const auto& t) { return arg == t.first; });
    // --volume-size and --jobs also take a value but are parsed, so they are not in the table.
    const bool takes_value = text != std::end(texts) || arg == "--volume-size" || arg == "--jobs";
    // A value-taking option as the last argument is refused before args[++i] could read past the
    // end.
    if (takes_value && i + 1 >= args.size()) return Usage(arg + " needs a value");
    if (text != std::end(texts)) {
      *text->second = args[++i];
    } else if (arg == "--volume-size") {
      const std::string& v = args[++i];
      // A size that ParseSize turns into zero counts as unreadable.
      options.volume_size = tlx::tlxpack::ParseSize(v);
      if (options.volume_size == 0) return Usage("bad volume size \"" + v + "\"");
    } else if (arg == "--jobs") {
      const std::string& v = args[++i];
      const uint64_t jobs = tlx::tlxpack::ParseSize(v);
      // The digit test refuses any text holding a non-digit, whatever ParseSize makes of it, so
      // only plain counts from 1 to 1024 pass.
      if (jobs == 0 || jobs > 1024 || v.find_first_not_of("0123456789") != std::string::npos) {
        return Usage("bad job count \"" + v + "\"");
      }
      options.jobs = static_cast<unsigned>(jobs);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (options.payload.empty()) {
      options.payload = arg;
    } else {
      return Usage("one payload folder only");
    }
  }
  if (options.payload.empty() || options.destination.empty()) return Usage("build needs PAYLOAD and -o DIST");
  if (const std::string why = tlx::tlxpack::SigningOptionsProblem(signing); !why.empty()) return Usage(why);
  if (!winget.folder.empty()) {
    options.winget = winget;
  } else if (!winget.installer_url.empty() || winget.identifier != tlx::tlxpack::kDefaultPackageIdentifier) {
    return Usage("--installer-url and --winget-id go with --winget-manifest");
  }
  // Redrawn progress goes to a terminal, plain lines to a pipe or file.
  options.progress = tlx::platform::IsTerminal(StdStream::Out) ? tlx::tlxpack::EProgressMode::kTerminal
                                                                : tlx::tlxpack::EProgressMode::kLines;
  // The builder gets its own path so that measuring can start `tlxpack install ... --measure` as
  // child processes.
  options.measuring_program = tlx::platform::ProgramPath();
  const tlx::tlxpack::BuildResult result = tlx::tlxpack::BuildDistribution(options);
  for (const std::string& warning : result.warnings) WriteStd(StdStream::Err, "tlxpack: warning: " + warning + "\n");
  // Build failures throw and reach main, which exits with 1; warnings alone still give 0.
  return 0;
}

int Install(const std::vector<std::string>& args) {
  std::vector<std::string> folders;
  int variant = 0;
  bool measuring = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--measure") {
      measuring = true;
    } else if (args[i] == "--variant" && i + 1 < args.size() && (args[i + 1] == "0" || args[i + 1] == "1")) {
      variant = args[++i][0] - '0';
    } else if (!args[i].empty() && args[i][0] != '-') {
      folders.push_back(args[i]);
    } else {
      return Usage("bad install argument " + args[i]);
    }
  }
  // The first folder is the distribution, the second the installation folder.
  if (folders.size() != 2) return Usage("install needs DIST and FOLDER");
  std::vector<std::string> errors;
  tlx::package::SizeMeasure measure;
  measure.enabled = measuring;
  try {
    // Both paths are made absolute because InstallDistribution needs an absolute distribution
    // folder.
    errors = tlx::tlxpack::InstallDistribution(tlx::tlxpack::AbsolutePath(folders[0]),
                                               tlx::tlxpack::AbsolutePath(folders[1]), variant,
                                               measuring ? &measure : nullptr);
  } catch (const std::exception& e) {  // a full disk, a file that cannot be written
    // Thrown errors become ordinary error lines, so they exit with 4 like missing volumes instead
    // of reaching main.
    errors.push_back("tlxpack: " + tlx::tlxpack::ErrorText(e));
  }
  for (const std::string& line : errors) WriteStd(StdStream::Err, line + "\n");
  // The peak size of the installation folder in bytes, alone on the last line.
  if (measuring && errors.empty()) WriteStd(StdStream::Out, std::to_string(measure.PeakSize) + "\n");
  // 4 as the installer: the installation did not complete (2 is a bad command line).
  return errors.empty() ? 0 : 4;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("no command");
  // Help requests are answered before any command is parsed; an unknown help topic goes to stderr
  // with exit code 2.
  if (const std::optional<tlx::tlxpack::HelpAnswer> help = tlx::tlxpack::AnswerHelp(args)) {
    WriteStd(help->known ? StdStream::Out : StdStream::Err, help->text);
    return help->known ? 0 : 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "build") return Build(rest);
  if (command == "install") return Install(rest);
  if (command == "verify" || command == "list") {
    std::string ca_file;
    bool json = false;
    std::vector<std::string> folders;
    for (size_t i = 0; i < rest.size(); ++i) {
      // --ca-file belongs to verify only; for list, or with no value after it, it falls to the
      // option branch and is refused.
      if (command == "verify" && rest[i] == "--ca-file" && i + 1 < rest.size()) {
        ca_file = rest[++i];
      } else if (rest[i] == "--json") {
        json = true;
      } else if (!rest[i].empty() && rest[i][0] == '-') {
        return Usage("bad " + command + " argument " + rest[i]);
      } else {
        folders.push_back(rest[i]);
      }
    }
    if (folders.size() != 1) return Usage(command + " needs one distribution folder");
    // A named CA file is checked before any inspection work starts.
    if (!ca_file.empty()) tlx::tlxpack::RequireRegularFile(ca_file, "the certificate authorities' file");
    // Faults of the distribution come back as problems, not exceptions.
    const tlx::package::MediumReport inspection = tlx::tlxpack::InspectDistribution(folders[0]);
    const std::vector<tlx::tlxpack::DistributionProgram> programs = tlx::tlxpack::DistributionPrograms(folders[0]);
    const std::vector<std::string> warnings = tlx::tlxpack::DistributionWarnings(programs);
    if (command == "list") {
      if (json) {
        WriteStd(StdStream::Out, tlx::tlxpack::ListingJson(inspection, folders[0], programs, warnings));
      } else {
        WriteStd(StdStream::Out, tlx::tlxpack::ListingText(inspection, programs));
        // What could not be listed, and why.
        for (const auto& problem : inspection.problems) WriteStd(StdStream::Err, problem.text + "\n");
        for (const auto& warning : warnings) WriteStd(StdStream::Err, "warning: " + warning + "\n");
      }
      // Warnings such as a missing setup program never change list's exit code; only problems give
      // 1.
      return inspection.problems.empty() ? 0 : 1;
    }
    const std::vector<tlx::tlxpack::ProgramSignature> signatures = tlx::tlxpack::CheckSignatures(folders[0], ca_file);
    size_t bad_signatures = 0;
    // SignatureReport also counts the signatures that do not verify into bad_signatures.
    const std::string lines = tlx::tlxpack::SignatureReport(signatures, &bad_signatures);
    WriteStd(StdStream::Out, json ? tlx::tlxpack::VerifyJson(inspection, folders[0], signatures, warnings)
                                  : lines + tlx::tlxpack::VerifyReport(inspection, folders[0], warnings, bad_signatures));
    // Verify fails on an inspection problem or on a signature that does not verify.
    return inspection.problems.empty() && bad_signatures == 0 ? 0 : 1;
  }
  return Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  // Interrupt handling is set up first, so scratch folders made by any command are removed if the
  // run is cut short.
  tlx::tlxpack::RemoveScratchFoldersOnInterrupt();
  std::string error;
  // A bad platform configuration from the environment is a usage-level failure, exit code 2.
  if (!tlx::platform::ConfigureFromEnvironment(&error)) {
    WriteStd(StdStream::Err, "tlxpack: " + error + "\n");
    return 2;
  }
  try {
    return Run(tlx::platform::CommandLineArguments(argc, argv));
  } catch (const std::exception& e) {
    // One line per problem found.
    std::string text = tlx::tlxpack::ErrorText(e);
    std::string lines;
    // The loop runs to start == size so every line is prefixed; "a\nb" gives "tlxpack: a" and
    // "tlxpack: b", and a trailing newline adds one bare "tlxpack: " line.
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      lines += "tlxpack: " + text.substr(start, end - start) + "\n";
      start = end + 1;
    }
    WriteStd(StdStream::Err, lines);
    // Any exception escaping a command exits with 1.
    return 1;
  }
}
