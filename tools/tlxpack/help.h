// tlxpack's own help: the usage of every command, what each does and its options, and the version.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tlx::tlxpack {

// The short usage (one line per command) that follows a mistake on the command line.
std::string UsageText();

// What a request for help says: `tlxpack --help` / `-h` / `help` (every command), `tlxpack help VERB`
// and `tlxpack VERB --help` / `-h` (that command), `tlxpack --version`. nullopt when `args` (without
// the program's name) ask for none of them; `known` false for help about a command there is not
// (then the text is the mistake and the usage, for standard error, and the exit code is 2).
struct HelpAnswer {
  std::string text;
  bool known = true;
};
std::optional<HelpAnswer> AnswerHelp(const std::vector<std::string>& args);

}  // namespace tlx::tlxpack
