/*
 * Finds the files a run reads and refuses a /LOG or /SAVEINF path that is one of them. RunInputs
 * lists the candidates and keeps only those that platform::IdentityOf finds now. OutputOverInput
 * compares one output's identity with the identity of each input. OutputsOverInputs builds the
 * list for the run's mode, adds the removal's installation record for /UNINSTALL, and checks /LOG
 * before /SAVEINF.
 */
#include "app/run_inputs.h"

#include "app/uninstaller.h"
#include "package/install/setup_config.h"
#include "package/undo/install_record.h"
#include "package/volumes/sha256_sums.h"
#include "package/volumes/volume_set.h"
#include "platform/fs.h"

namespace tlx::app {
namespace {

// A backslash is added only when the folder does not already end in a separator, and an empty
// folder gives the bare name: "D:\dist" and "Setup" give "D:\dist\Setup", while "D:\" and "Setup"
// give "D:\Setup".
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

}  // namespace

std::vector<RunInput> RunInputs(const std::string& distribution, const std::optional<std::string>& load_inf) {
  std::vector<RunInput> inputs;
  // A path is kept only when it has an identity now, so a file that is not there is never compared
  // against an output.
  const auto add = [&](std::string path, const char* what) {
    if (platform::IdentityOf(path)) inputs.push_back({std::move(path), what});
  };
  add(platform::ProgramPath(), "программа установки");
  if (!distribution.empty()) {
    add(Joined(distribution, package::kSetupConfigFile), "файл конфигурации установки");
    const std::string setup = Joined(distribution, "Setup");
    add(Joined(setup, package::kChecksumTableName), "таблица контрольных сумм томов");
    add(Joined(setup, package::kSha256SumsName), "перечень SHA-256 дистрибутива");
    // The pattern is the volume prefix followed by "*", so every entry in Setup whose name starts
    // with that prefix is considered.
    const std::string volumes = std::string(package::kVolumePrefix) + "*";
    if (const auto entries = platform::ListFolder(setup, volumes, platform::ListOrder::kAsStored)) {
      for (const platform::FolderEntry& entry : *entries) {
        // Folders that match the pattern are skipped; only files count as volumes.
        if ((entry.attributes & platform::attr::kDirectory) == 0) add(Joined(setup, entry.name), "том дистрибутива");
      }
    }
  }
  if (load_inf) add(*load_inf, "файл ответов /LOADINF");
  return inputs;
}

std::optional<std::string> OutputOverInput(std::string_view switch_name, const std::string& path,
                                           const std::vector<RunInput>& inputs) {
  const std::optional<platform::FileIdentity> output = platform::IdentityOf(path);
  // An output that does not exist yet cannot be any input, so it is never refused.
  if (!output) return std::nullopt;
  for (const RunInput& input : inputs) {
    // Identities are compared, not names, so a hard link or another spelling of the same file is
    // still caught.
    if (platform::IdentityOf(input.path) == output) {
      return std::string(switch_name) + "=" + path + " - это тот же файл, что и " + input.path + " (" + input.what +
             "): программа его читает, писать в него нельзя. Укажите другой файл.";
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutputsOverInputs(const std::optional<std::string>& log, const SetupSwitches* switches,
                                             const std::string& distribution) {
  // For /UNINSTALL the distribution is passed as empty, so only the program and the /LOADINF file
  // are listed, plus the record added below.
  const bool uninstall = switches != nullptr && switches->uninstall;
  std::vector<RunInput> inputs =
      RunInputs(uninstall ? std::string() : distribution, switches != nullptr ? switches->load_inf : std::nullopt);
  if (uninstall) {
    // The record the removal reads and checks line by line: a log appended to it would leave an
    // installation that no uninstaller accepts any more.
    const std::string dir = InstallationToRemove(*switches).dir;
    const std::string record = Joined(dir, package::kInstallRecordName);
    // The record is added only when a folder to remove was found and the record exists in it.
    if (!dir.empty() && platform::IdentityOf(record)) inputs.push_back({record, "запись установки для удаления"});
  }
  if (log) {
    // A refusal of /LOG is returned at once; /SAVEINF is checked only when /LOG passed or was not
    // given.
    if (std::optional<std::string> refusal = OutputOverInput("/LOG", *log, inputs)) return refusal;
  }
  if (switches != nullptr && switches->save_inf) return OutputOverInput("/SAVEINF", *switches->save_inf, inputs);
  return std::nullopt;
}

}  // namespace tlx::app
