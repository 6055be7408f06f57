#include "tools/tlxpack/help.h"

#include <algorithm>
#include <string_view>

#include "package/undo/suite_identity.h"

namespace tlx::tlxpack {
namespace {

struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
};

constexpr Command kCommands[] = {
    {"build",
     "tlxpack build PAYLOAD -o DIST [--volume-size SIZE] [--jobs N] [--setup SETUP.EXE]\n"
     "                     [--sign-pkcs12 FILE [--sign-password-file FILE] [--timestamp URL]]",
     "Packs the payload folder PAYLOAD into the distribution folder DIST: Setup with the volumes, kssum\n"
     "and SHA256SUMS, the setup configuration file with the space the installation needs (measured by\n"
     "installing both variants), and the setup program.\n"
     "  -o DIST                    the distribution folder (made when missing)\n"
     "  --volume-size SIZE         unpacked bytes per volume (K, M, G allowed; default 8M)\n"
     "  --jobs N                   packing threads (default: one per core)\n"
     "  --setup SETUP.EXE          the setup program copied into the distribution\n"
     "  --sign-pkcs12 FILE         signs the setup program and the payload's programs with this key\n"
     "  --sign-password-file FILE  the key's password, on the file's first line\n"
     "  --timestamp URL            a time-stamping service for the signatures\n"},
    {"verify", "tlxpack verify DIST [--ca-file FILE]",
     "Reads the distribution DIST as the installer would, without installing it: every volume against\n"
     "kssum and SHA256SUMS, every volume unpacked, every install buffer and manifest checked; then the\n"
     "signatures. One line per problem and a closing line; exit 0 when there is none, else 1.\n"
     "  --ca-file FILE  the certificate authorities the signatures must lead to\n"},
    {"list", "tlxpack list DIST",
     "Lists every file the distribution DIST installs: group, logical file, folder, name, variant and\n"
     "size; what could not be read goes to standard error (exit 1).\n"},
    {"install", "tlxpack install DIST FOLDER [--variant 0|1] [--measure]",
     "Runs the install step of the distribution DIST into FOLDER without windows: the folder tree,\n"
     "the files of variant 0 or 1 (default 0) and the reference copies; no settings, shortcut or\n"
     "uninstaller. Exit 0, or 4 with the problems on standard error.\n"
     "  --variant 0|1  0: two components, 1: three\n"
     "  --measure      prints the peak size of FOLDER in bytes on the last line\n"},
};

const Command* Find(std::string_view name) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const Command& c) { return c.name == name; });
  return found == std::end(kCommands) ? nullptr : found;
}

std::string CommandHelp(const Command& command) {
  return "usage: " + std::string(command.usage) + "\n\n" + std::string(command.help);
}

bool AsksForHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

std::string UsageText() {
  std::string text;
  for (const Command& command : kCommands) {
    text += std::string(text.empty() ? "usage: " : "       ") + std::string(command.usage) + "\n";
  }
  return text;
}

std::optional<HelpAnswer> AnswerHelp(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::string& first = args[0];
  if (first == "--version") {
    return HelpAnswer{std::string("tlxpack ") + package::kSuiteVersion + ": the distribution builder of " +
                      package::kSuiteDisplayName + "\n"};
  }
  if (AsksForHelp(first) || (first == "help" && args.size() == 1)) {
    std::string text = "tlxpack builds, verifies, lists and installs distributions of " +
                       std::string(package::kSuiteDisplayName) + ".\n\n" + UsageText() +
                       "\n'tlxpack help COMMAND' or 'tlxpack COMMAND --help' tells one command's options;\n"
                       "'tlxpack --version' the version. Exit codes: 0 done, 1 failed (verify, list: problems\n"
                       "found), 2 a mistake on the command line, 4 install did not complete.\n";
    return HelpAnswer{text};
  }
  if (first == "help") {
    if (const Command* command = Find(args[1])) return HelpAnswer{CommandHelp(*command)};
    return HelpAnswer{"tlxpack: no command \"" + args[1] + "\"\n" + UsageText(), false};
  }
  if (const Command* command = Find(first)) {
    if (std::any_of(args.begin() + 1, args.end(), [](const std::string& arg) { return AsksForHelp(arg); })) {
      return HelpAnswer{CommandHelp(*command)};
    }
  }
  return std::nullopt;
}

}  // namespace tlx::tlxpack
