/*
 * Answers tlxpack's requests for help from one table of commands, each entry holding a name, its
 * usage lines and its longer help. UsageText strings every usage together, CommandHelp puts one
 * entry's usage above its help, and AnswerHelp chooses between the version line, the general help,
 * one command's help or no answer, using Find to look a name up in the table.
 */
#include "tools/tlxpack/help.h"

#include <algorithm>
#include <string_view>

#include "package/undo/suite_identity.h"

namespace tlx::tlxpack {
namespace {

// The usage may span several lines; its continuation lines are indented so they sit under the
// first line once "usage: " is put in front of it.
struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
};

// The order of the entries is the order of the lines UsageText prints. A new command needs its
// entry here to be found by `help NAME` or `NAME --help`.
constexpr Command kCommands[] = {
    {"build",
     "tlxpack build PAYLOAD -o DIST [--volume-size SIZE] [--jobs N] [--setup SETUP.EXE]\n"
     "                     [--sign-pkcs12 FILE | --sign-pkcs11-module LIB --sign-key-uri URI [--sign-cert FILE]\n"
     "                      | --sign-command 'CMD ... {file}'] [--sign-password-file FILE] [--timestamp URL]\n"
     "                     [--sign-name NAME] [--sign-url URL]",
     "Packs the payload folder PAYLOAD into the distribution folder DIST: Setup with the volumes, kssum\n"
     "and SHA256SUMS, the setup configuration file with the space the installation needs (measured by\n"
     "installing both variants as the setup program does), and the setup program. Every problem of the\n"
     "payload is listed before anything is written; a build that fails leaves DIST as it was.\n"
     "  -o DIST                    the distribution folder (made when missing)\n"
     "  --volume-size SIZE         unpacked bytes per volume (K, M, G allowed; default 8M)\n"
     "  --jobs N                   packing threads (default: one per core)\n"
     "  --setup SETUP.EXE          the setup program copied into the distribution (a Windows program)\n"
     "  --sign-pkcs12 FILE         signs the setup program and the payload's programs with this key\n"
     "  --sign-pkcs11-module LIB   signs with a key on a PKCS#11 token or HSM, through this module\n"
     "  --sign-key-uri URI         the key on the token (pkcs11:token=...;object=...;type=private)\n"
     "  --sign-cert FILE           the key's certificate (PEM or DER); default: the token's, beside the key\n"
     "  --sign-command 'CMD ...'   signs each program with this command, which signs {file} in place\n"
     "  --sign-password-file FILE  the key's password or the token's PIN, on the file's first line\n"
     "  --timestamp URL            a time-stamping service for the signatures (warned about when missing)\n"
     "  --sign-name NAME           the program's name in the signature\n"
     "  --sign-url URL             the vendor's web address in the signature\n"},
    {"verify", "tlxpack verify DIST [--ca-file FILE] [--json]",
     "Reads the distribution DIST as the installer would, without installing it: every volume against\n"
     "kssum and SHA256SUMS, every volume unpacked, every install buffer and manifest checked; then the\n"
     "signatures. One line per problem and a closing line; exit 0 when there is none, else 1.\n"
     "  --ca-file FILE  the certificate authorities the signatures must lead to\n"
     "  --json          the same as one JSON object on standard output, for scripts\n"},
    {"list", "tlxpack list DIST [--json]",
     "Names the setup program (with its version) and lists every file the distribution DIST installs:\n"
     "group, logical file, folder, name, variant and size; what could not be read goes to standard\n"
     "error (exit 1), a missing setup program as a warning.\n"
     "  --json  the same as one JSON object on standard output, for scripts\n"},
    {"install", "tlxpack install DIST FOLDER [--variant 0|1] [--measure]",
     "Installs the distribution DIST into FOLDER without windows, as the setup program does: the folder\n"
     "tree, the files of variant 0 or 1 (default 0), the reference copies and the settings step with\n"
     "its defaults; no shortcut or uninstaller. Exit 0, or 4 with the problems on standard error.\n"
     "  --variant 0|1  0: two components, 1: three\n"
     "  --measure      prints the peak size of FOLDER in bytes on the last line\n"},
};

// Linear search by exact, case-sensitive name: "Build" is not found. Returns a pointer into
// kCommands, or nullptr for a name not in the table.
const Command* Find(std::string_view name) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const Command& c) { return c.name == name; });
  return found == std::end(kCommands) ? nullptr : found;
}

// One blank line separates the usage from the help, and every help text ends in a newline, so the
// result does too.
std::string CommandHelp(const Command& command) {
  return "usage: " + std::string(command.usage) + "\n\n" + std::string(command.help);
}

// Only these two exact spellings count; "-H" or "--help=x" are left as ordinary arguments.
bool AsksForHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

// The first usage gets "usage: " and each later one gets seven spaces, the same width, so the
// commands line up. For example, "usage: tlxpack build " is 21 characters, which is why build's
// continuation lines start with 21 spaces.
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
  // --version counts only as the first argument; later in the list it is left to the command's own
  // parsing.
  if (first == "--version") {
    return HelpAnswer{std::string("tlxpack ") + package::kSuiteVersion + ": the distribution builder of " +
                      package::kSuiteDisplayName + "\n"};
  }
  // A bare `help` gives the general help. `help` followed by more arguments falls through to the
  // next check.
  if (AsksForHelp(first) || (first == "help" && args.size() == 1)) {
    std::string text = "tlxpack builds, verifies, lists and installs distributions of " +
                       std::string(package::kSuiteDisplayName) + ".\n\n" + UsageText() +
                       "\n'tlxpack help COMMAND' or 'tlxpack COMMAND --help' tells one command's options;\n"
                       "'tlxpack --version' the version. Exit codes: 0 done, 1 failed (verify, list: problems\n"
                       "found), 2 a mistake on the command line, 4 install did not complete.\n";
    return HelpAnswer{text};
  }
  // args[1] exists here: an empty list returned above and a lone `help` was answered, so there are
  // at least two arguments. Any after the second are ignored.
  if (first == "help") {
    if (const Command* command = Find(args[1])) return HelpAnswer{CommandHelp(*command)};
    // For example, `tlxpack help pack` gives: no command "pack", followed by every command's
    // usage.
    return HelpAnswer{"tlxpack: no command \"" + args[1] + "\"\n" + UsageText(), false};
  }
  // -h or --help anywhere after a known command name outranks that command's other arguments, so
  // `tlxpack verify DIST --json -h` gives verify's help. An unknown first word gets no answer
  // here.
  if (const Command* command = Find(first)) {
    if (std::any_of(args.begin() + 1, args.end(), [](const std::string& arg) { return AsksForHelp(arg); })) {
      return HelpAnswer{CommandHelp(*command)};
    }
  }
  return std::nullopt;
}

}  // namespace tlx::tlxpack
