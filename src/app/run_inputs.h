// The files a run of the setup program reads, and the refusal of an output (/LOG, /SAVEINF) that is
// one of them under whatever name: a log appended to kssum, a volume or the answer file would break
// the distribution or the answers for every later run.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup_switches.h"

namespace tlx::app {

struct RunInput {
  std::string path;  // as the run reaches it
  std::string what;  // what it is, in Russian: "программа установки", "том дистрибутива", ...
};

// The files a run reads that are there now: the setup program; unless `distribution` is empty, the
// distribution's setup configuration file, Setup\kssum, Setup\SHA256SUMS and every volume in Setup
// (names matched without regard to letter case); and the answer file `load_inf`.
std::vector<RunInput> RunInputs(const std::string& distribution, const std::optional<std::string>& load_inf);

// The refusal, in Russian and naming both files, when `path` (given after `switch_name`, "/LOG" or
// "/SAVEINF") is the same file as one of `inputs` by its identity (platform::IdentityOf), however it
// is reached (a hard link, another drive letter, other letter case); nullopt when it is not or does
// not exist. Nothing is opened for writing.
std::optional<std::string> OutputOverInput(std::string_view switch_name, const std::string& path,
                                           const std::vector<RunInput>& inputs);

// OutputOverInput of /LOG (`log`, which a command line that cannot be parsed may still name) and of
// /SAVEINF against the inputs of a run from `distribution`; /UNINSTALL reads the program and the
// record of the installation it removes (InstallationToRemove). The first refusal, or nullopt.
// Paths as the run opens them (FromStartFolder).
std::optional<std::string> OutputsOverInputs(const std::optional<std::string>& log, const SetupSwitches* switches,
                                             const std::string& distribution);

}  // namespace tlx::app
