/*
 * Lists the files an installation reads after extraction, and checks the ones the settings step
 * also reads. ReferenceSources builds its list once: the common configuration files in group 0,
 * then each language's databases and user file. ReferenceSourceProblem picks a check by use.
 * UserFileProblem reports whatever store::NsiChecksum raises. SuiteConfigProblem reads the shipped
 * file the way the suite does, then reads its first kSettingsFileSize bytes again and compares the
 * texts. Both readings go through LoadConfig and the process-wide record, so KeepConfigRecord
 * holds that record's prior value and puts it back.
 */
#include "package/install/reference_sources.h"

#include <algorithm>
#include <exception>

#include "config/config_record.h"
#include "messages/uncaught.h"
#include "package/target/folder_tables.h"
#include "platform/fs.h"
#include "store/config_file.h"
#include "store/settings.h"
#include "store/sfile.h"

namespace tlx::package {
namespace {

// Keeps the process-wide configuration record across a reading of the suite's configuration.
class KeepConfigRecord {
 public:
  // Copies the whole record at construction so the destructor can restore it unchanged.
  KeepConfigRecord() : saved_(config::Config()) {}
  // Runs on every way out of the enclosing scope, an exception included, so the record LoadConfig
  // filled never outlives the check.
  ~KeepConfigRecord() { config::Config() = saved_; }
  KeepConfigRecord(const KeepConfigRecord&) = delete;
  KeepConfigRecord& operator=(const KeepConfigRecord&) = delete;

 private:
  config::ConfigRecord saved_;
};

// Writes `bytes` as `work_folder`\cfg.tlx, reads it with the suite's own LoadConfig and returns its
// texts; the file is removed on every path out. Raises what LoadConfig raises.
std::vector<std::string> TextsAsTheSuiteReads(const std::vector<uint8_t>& bytes, const std::string& work_folder) {
  // LoadConfig below is handed only the folder, so the written file carries the configuration's
  // name.
  const std::string name = work_folder + "\\cfg.tlx";
  // Declared before the file is created, so its destructor deletes the file on a normal return and
  // when LoadConfig raises; the Attributes test skips deletion when the file was never made.
  struct Remove {
    const std::string& name;
    ~Remove() {
      if (platform::Attributes(name)) platform::DeleteFile(name);
    }
  } remove{name};
  {
    // The inner block closes the file before LoadConfig opens it.
    store::SFile file(name, store::kSFileCreateReplace);
    // An empty vector writes nothing and leaves a zero-length file.
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
  }
  // work_folder has no trailing separator, so one is appended here.
  store::LoadConfig(work_folder + "\\");
  const auto& texts = config::Config().Texts();
  // Copies the texts out of the record, which the next LoadConfig or the restore will overwrite.
  return {texts.begin(), texts.end()};
}

}  // namespace

// The function-local static is built on the first call and shared afterwards. It holds 3
// configuration entries plus 2 languages times (14 databases + 1 user file), 33 in all.
const std::vector<ReferenceSource>& ReferenceSources() {
  static const std::vector<ReferenceSource> sources = [] {
    std::vector<ReferenceSource> list;
    for (std::string_view name : kReferenceConfigFiles) {
      // The name is compared with the table's own spelling, so only that one entry is marked as
      // the suite configuration.
      const auto use = name == "\\cfg.tlx" ? ReferenceSource::Use::kSuiteConfig : ReferenceSource::Use::kCopied;
      // substr(1) drops the table's leading backslash: "\cfg.tlx" becomes "cfg.tlx".
      list.push_back({0, kConfigFolder, std::string(name.substr(1)), use});
    }
    for (size_t lang = 0; lang < kReferenceCopies.size(); ++lang) {
      // Language index 0 maps to group 1 and index 1 to group 2, the numbering FoldersOfGroup
      // expects.
      const int group = static_cast<int>(lang) + 1;
      for (std::string_view name : kReferenceCopies[lang].databases) {
        list.push_back({group, kDatabaseFolder, std::string(name.substr(1)), ReferenceSource::Use::kCopied});
      }
      list.push_back({group, kUserFileFolder, std::string(kReferenceCopies[lang].user_file.substr(1)),
                      ReferenceSource::Use::kUserFile});
    }
    return list;
  }();
  return sources;
}

std::string UserFileProblem(const std::string& path) {
  try {
    // The checksum value is discarded; the only outcome that matters is whether it raises.
    store::NsiChecksum(path);
    return {};
  } catch (...) {
    return messages::OneLineText(std::current_exception());
  }
}

std::string SuiteConfigProblem(const std::string& path, const std::string& work_folder) {
  // Declared outside the try, so the record is restored after the catch has built its text too.
  KeepConfigRecord keep;
  try {
    std::vector<uint8_t> shipped;
    {
      store::SFile file(path, store::kSFileRead);
      // Reads at most kConfigReadLimit bytes; the block closes the file before it is used.
      shipped = store::ReadUpTo(file, store::kConfigReadLimit);
    }
    if (shipped.size() < config::kConfigRecordSize) {
      return "Файл " + path + " - " + std::to_string(shipped.size()) + " байт, а запись конфигурации занимает " +
             std::to_string(config::kConfigRecordSize);
    }
    // If the suite's own reading refuses the file, the exception goes to the outer catch and
    // becomes the problem text.
    const std::vector<std::string> texts = TextsAsTheSuiteReads(shipped, work_folder);
    // What the settings step writes: the first 1407 bytes, the rest of them zero when the file is
    // shorter (the record starts zero-filled).
    std::vector<uint8_t> kept(shipped.begin(), shipped.begin() + std::min(shipped.size(), config::kSettingsFileSize));
    // Pads a short file with zeros up to exactly kSettingsFileSize bytes.
    kept.resize(config::kSettingsFileSize, 0);
    std::vector<std::string> kept_texts;
    // A failed reading of the kept bytes is swallowed and leaves kept_texts empty, which differs
    // from any non-empty set of texts and so is reported as a cut.
    try {
      kept_texts = TextsAsTheSuiteReads(kept, work_folder);
    } catch (...) {
    }
    // Vector comparison checks the number of texts and each text, so a text that is cut or missing
    // both count.
    if (kept_texts != texts) {
      return "Файл " + path + " - тексты конфигурации не умещаются в " + std::to_string(config::kSettingsFileSize) +
             " байт, которые сохраняет шаг настроек (в файле " + std::to_string(shipped.size()) + " байт)";
    }
    return {};
  } catch (...) {
    return messages::OneLineText(std::current_exception());
  }
}

// Copied files need no check and give an empty result, as does any value outside the three cases.
std::string ReferenceSourceProblem(ReferenceSource::Use use, const std::string& path, const std::string& work_folder) {
  switch (use) {
    case ReferenceSource::Use::kUserFile:
      return UserFileProblem(path);
    case ReferenceSource::Use::kSuiteConfig:
      return SuiteConfigProblem(path, work_folder);
    case ReferenceSource::Use::kCopied:
      break;
  }
  return {};
}

}  // namespace tlx::package
