/*
 * Checks a distribution medium by running the install step's own pieces against it without
 * installing anything. CheckMedium keeps the current folder and turns any exception that escapes
 * into a problem under "Setup". Checker::Run checks the distribution folder, opens the volume set
 * and a WorkFolder, and then handles each group in turn: it decodes the group's volumes into the
 * one buffer file and reports the volume set's new error lines. Only when every volume of the
 * group held does it read the buffer through InstallBufferReader, with a Lister collecting the
 * stored files, and then check the group's reference sources. Every problem is appended to the
 * shared MediumReport in the order found, and the buffer is removed before the next group.
 */
#include "package/install/medium_check.h"

#include <exception>
#include <random>

#include "messages/uncaught.h"
#include "messages/zerror.h"
#include "package/target/folder_tables.h"
#include "package/install/install_package.h"
#include "package/install/group_decode.h"
#include "package/install/medium_sources.h"
#include "platform/fs.h"
#include "store/scramble.h"
#include "store/sfile.h"
#include "store/wfile.h"
#include "store/wrec.h"

namespace tlx::package {
namespace {

constexpr char kWorkFolderPrefix[] = "\\TlxVerify-";

// The volume an error line of the volume set names: "Файл <name> - ...".
std::string VolumeOfLine(const std::string& line) {
  const std::string prefix = "Файл ";
  const size_t end = line.find(" - ");
  // A line that does not start with the prefix, or has no " - " separator, names no volume and
  // gives an empty string, so Run files it under an empty where; the header's example line gives
  // TlxStp5_320.004.
  if (line.rfind(prefix, 0) != 0 || end == std::string::npos) return {};
  return line.substr(prefix.size(), end - prefix.size());
}

void RemoveIfThere(const std::string& path) {
  if (platform::Attributes(path)) platform::DeleteFile(path);
}

// The check's own folder below the working folder, with its transient files; removed at the end.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& parent) {
    std::random_device random;
    // Tries at most 100 random names below 100000000, and any failed CreateFolder moves on to the
    // next draw.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::string candidate = parent + kWorkFolderPrefix + std::to_string(random() % 100000000u);
      if (platform::CreateFolder(candidate)) path_ = candidate;
    }
    // After 100 failures the constructor raises, and Run reports that under the working folder and
    // ends.
    if (path_.empty()) {
      messages::RaiseMsg("Папка " + parent + " - нельзя создать рабочую папку проверки", messages::kMsgFinalText);
    }
  }
  // The buffer goes first and then the folder; the buffer is removed by name even when a group
  // stopped partway through.
  ~WorkFolder() {
    RemoveIfThere(Buffer());
    platform::RemoveFolder(path_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  std::string Buffer() const { return path_ + kInstallBufferName; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Checker {
 public:
  Checker(const std::string& start_dir, const std::string& work_folder, VolumeProgress& progress, unsigned threads,
          MediumReport& out)
      : start_dir_(start_dir), work_folder_(work_folder), progress_(progress), threads_(threads), out_(out) {}

  void Run() {
    // Problems of the distribution's own folder come first in the report, and the count of
    // digested files is stored here as well.
    for (MediumSourceProblem& problem : CheckDistributionFolder(start_dir_, &out_.digested_files)) {
      Report(std::move(problem.where), std::move(problem.text));
    }
    std::optional<VolumeSet> volumes;
    try {
      // A volume set that cannot be built ends the check with a single problem under Setup, since
      // no group can be decoded without it.
      volumes.emplace(progress_, start_dir_);
    } catch (...) {
      Report("Setup", messages::OneLineText(std::current_exception()));
      return;
    }
    // Counted before any decoding, so the total stands even when a later group stops the check.
    for (int group = 0; group < kVolumeGroups; ++group) out_.volumes += static_cast<uint32_t>(volumes->Range(group).count());
    out_.digests = volumes->HasDigests();
    std::optional<WorkFolder> work;
    try {
      work.emplace(work_folder_);
    } catch (...) {
      Report(work_folder_, messages::OneLineText(std::current_exception()));
      return;
    }
    volumes->ResetVolumeProgress();
    // The volume set's error lines accumulate over all groups; this index counts those already
    // reported, so each group reports only the lines it added.
    size_t lines_seen = 0;
    for (int group = 0; group < kVolumeGroups; ++group) {
      const std::string where = "группа " + std::to_string(group);
      bool volume_failed = false;
      bool stop = false;
      try {
        store::SFile buffer(work->Buffer(), store::kSFileCreateReplace);
        try {
          const GroupBuffer group_buffer{buffer, [](const VolumeToCheck& volume) { return volume.name; }};
          // The callback files each volume problem under the volume's name, and a nonzero result
          // from DecodeGroup marks the group as failed.
          volume_failed = DecodeGroup(*volumes, group, group_buffer, threads_, ProblemPolicy::kCollectAll,
                                      [&](const VolumeToCheck& volume, std::exception_ptr error) {
                                        Report(volume.name, messages::OneLineText(error));
                                      }) != 0;
        } catch (...) {
          // A volume that is there but cannot be read ends the install step: the check ends there
          // too.
          Report(where, messages::OneLineText(std::current_exception()));
          stop = true;
        }
        // Closed inside the outer try, so a failing close is reported for the group and stops the
        // check just as a failed creation does.
        buffer.Close();
      } catch (...) {
        Report(where, messages::OneLineText(std::current_exception()));
        stop = true;
      }
      const std::vector<std::string>& lines = volumes->ErrorLines();
      for (; lines_seen < lines.size(); ++lines_seen) {
        // Each such line marks the group failed even when DecodeGroup returned zero, so that
        // group's buffer is not read.
        Report(VolumeOfLine(lines[lines_seen]), lines[lines_seen]);
        volume_failed = true;
      }
      // A group that could not be decoded ends the check; WorkFolder's destructor still removes
      // the buffer and the folder.
      if (stop) return;
      // There are three cases. A group that has volumes, all of which held, gets its buffer read.
      // A group without volumes has no buffer to read, but with no lines passed each of its
      // reference sources is reported missing in both variants. A failed group is skipped, since
      // its volumes are reported already.
      if (!volume_failed && !volumes->Range(group).empty()) {
        CheckBuffer(group, work->Buffer(), work->path());
      } else if (!volume_failed) {
        for (std::string& problem : CheckReferenceSources(nullptr, group, {}, work->path(), record_)) {
          Report(where, std::move(problem));
        }
      }
      // Only one group's buffer exists at a time.
      RemoveIfThere(work->Buffer());
    }
  }

 private:
  void Report(std::string where, std::string text) { out_.problems.push_back({std::move(where), std::move(text)}); }

  // The group's install buffer read as the installer reads it, every problem reported.
  void CheckBuffer(int group, const std::string& path, const std::string& work_path) {
    const std::string where = "группа " + std::to_string(group);
    // Named as the person knows it: the volumes of the group, unpacked.
    const std::string buffer_name =
        std::string(kInstallBufferName + 1) + " (распакованные тома группы " + std::to_string(group) + ")";
    try {
      // The same key the installer's Extract uses for this group, so the buffer reads exactly as
      // the installer reads it.
      store::WFile file(path, store::ScrambleKey{static_cast<uint32_t>(group) + store::ScrambleOffset});
      Lister lister(*this, group, where, buffer_name);
      InstallBufferReader reader(file, group, buffer_name, ProblemPolicy::kCollectAll,
                                 [&](const std::string& text) { Report(where, text); }, record_);
      // The files the installation reads after the extraction, once the buffer reads as a whole.
      if (!reader.ReadAll(lister)) return;
      for (std::string& problem : CheckReferenceSources(&file, group, reader.manifest(), work_path, record_)) {
        Report(where, std::move(problem));
      }
    } catch (...) {
      Report(where, messages::OneLineText(std::current_exception()));
    }
  }

  // Lists the stored files as the reader hands them on, and what a builder should not have made:
  // a stored file without its end record, files no manifest line names.
  class Lister final : public StoredFileVisitor {
   public:
    // Keeps references to CheckBuffer's where and buffer_name, which stay alive because the Lister
    // is a local of the same try block.
    Lister(Checker& checker, int group, const std::string& where, const std::string& buffer_name)
        : checker_(checker), group_(group), where_(where), buffer_name_(buffer_name) {}
    // size_ sums the bytes Data hands on between one Begin and its End, and that sum is recorded
    // as the stored file's size.
    void Begin(const NumberedLine& /*line*/) override { size_ = 0; }
    void Data(std::span<const uint8_t> bytes) override { size_ += bytes.size(); }
    void End(const NumberedLine& numbered, bool ended) override {
      if (!ended) {
        checker_.Report(where_, "Файл " + buffer_name_ + ", строка " + std::to_string(numbered.number) + " \"" +
                                    numbered.text + "\": данные файла кончаются без записи конца файла");
      }
      const ManifestLine& line = numbered.line;
      const GroupFolders folders = FoldersOfGroup(group_);
      // line.folder is used as a 1-based index into the group's folder table, and the folder path
      // joins the group's language folder with that entry.
      checker_.out_.files.push_back({group_, line.logical, line.folder,
                                     std::string(folders.language) + std::string(folders.folders[line.folder - 1]),
                                     line.name, line.variant, size_});
    }
    void Unnamed(uint32_t logical) override {
      checker_.Report(where_, "Файл " + buffer_name_ + ", логический файл " + std::to_string(logical) +
                                  ": в нём есть файлы, которых не называет ни одна строка манифеста");
    }

   private:
    Checker& checker_;
    const int group_;
    const std::string& where_;
    const std::string& buffer_name_;
    uint64_t size_ = 0;
  };

  // These refer to CheckMedium's arguments, which outlive the temporary Checker for the whole of
  // Run.
  const std::string& start_dir_;
  const std::string& work_folder_;
  VolumeProgress& progress_;
  unsigned threads_;
  MediumReport& out_;
  store::WRec record_;
};

}  // namespace

MediumReport CheckMedium(const std::string& start_dir, const std::string& work_folder, VolumeProgress& progress,
                         unsigned threads) {
  MediumReport report;
  // The volume set makes the distribution folder current; the caller keeps its own.
  struct KeepCurrentFolder {
    std::string folder = platform::CurrentFolder();
    // Restored by the destructor whether Run returns or raises.
    ~KeepCurrentFolder() { platform::SetCurrentFolder(folder); }
  } keep;
  try {
    Checker(start_dir, work_folder, progress, threads, report).Run();
  } catch (...) {
    // Anything Run lets through, such as a raise from the reference check of a group without
    // volumes (which runs outside any try), becomes one more problem, so CheckMedium returns a
    // report instead of raising.
    report.problems.push_back({"Setup", messages::OneLineText(std::current_exception())});
  }
  return report;
}

}  // namespace tlx::package
