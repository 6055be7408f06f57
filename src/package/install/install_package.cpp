#include "package/install/install_package.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "messages/zerror.h"
#include "package/buffer/buffer_extract.h"
#include "package/target/folder_tree.h"
#include "package/target/link_guard.h"
#include "package/install/group_decode.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "store/record_format.h"
#include "store/scramble.h"
#include "store/sfile.h"
#include "store/wfile.h"
#include "store/wrec.h"

namespace tlx::package {

namespace {

// Deletes a transient file of the step when the scope ends, however it ends.
class TransientFile {
 public:
  explicit TransientFile(std::string path) : path_(std::move(path)) {}
  ~TransientFile() { Remove(); }
  TransientFile(const TransientFile&) = delete;
  TransientFile& operator=(const TransientFile&) = delete;
  const std::string& path() const { return path_; }
  void Remove() const {
    if (platform::Attributes(path_)) platform::DeleteFile(path_);
  }
  // Removes the file where the step is done with it: a file that stays is the step's failure, never
  // a transient file left in the installation.
  void Finish() const {
    if (platform::Attributes(path_) && !platform::DeleteFile(path_)) messages::RaiseSysError(path_);
  }

 private:
  std::string path_;
};

uint64_t FileSize(const std::string& path) {
  store::SFile file(path, store::kSFileRead);
  return static_cast<uint64_t>(file.Size());
}

// A group's install buffer: its transient file, the caller's handle writing it, and its decoding,
// which may run while the group before is extracted. Members go in reverse order: the workers stop
// before the handle closes, the file goes last.
struct GroupRun {
  GroupRun(VolumeSet& volumes, std::vector<VolumeToCheck> list, std::string path, unsigned threads, uint64_t keep_free)
      : file(std::move(path)), buffer(Create(file.path())),
        decode(volumes, std::move(list), GroupBuffer{buffer, DefaultLabel, keep_free}, threads) {}

  // A new file, temporary for the system's cache (Windows then writes its pages out late or never:
  // most of a buffer is read back and deleted before that). Not deleted on close: the workers and
  // the reader open it again by name.
  static store::SFile Create(const std::string& path) {
    platform::File created = platform::File::Open(
        path, {platform::Access::ReadWrite, platform::kShareRead | platform::kShareWrite,
               platform::Disposition::CreateNew, false, true});
    if (!created.valid() || !created.Close()) messages::RaiseSysError(path);
    return store::SFile(path, store::kSFileReadWrite);
  }
  static std::string DefaultLabel(const VolumeToCheck& volume) { return volume.path; }

  TransientFile file;
  store::SFile buffer;
  GroupDecode decode;
};

class Installer {
 public:
  Installer(const InstallSettings& settings, InstallView& view, SizeMeasure& measure)
      : settings_(settings), view_(view), measure_(measure),
        threads_(settings.DecodeThreads != 0 ? settings.DecodeThreads : DefaultDecodeThreads()) {}

  // In measuring mode the folder is measured where it may be at its largest: it only grows between
  // the deletions of the install buffers, so at the start, just before each buffer goes (the
  // group's files beside the buffer they came from, and the next group's buffer at the most it can
  // hold) and at the end. A measurement anywhere else would find less. The tree is listed at the
  // start and at the end only; in between its size is the start's plus what the run wrote.
  bool Run() {
    if (measure_.enabled) {
      tally_.Begin(settings_.InstallDir);
      Reached(tally_.Size());
    }
    CreateFolderTree(settings_.InstallDir, settings_.InstallVariant, [this](const std::string& folder) {
      if (settings_.record) settings_.record->FolderCreated(folder);
    });
    view_.ShowProgressPanel();
    volumes_.emplace(view_, settings_.StartDir);
    volumes_->ResetVolumeProgress();
    view_.ShowFileBar(file_bar_, kFileBarMax);
    InstallGroups();
    if (volumes_->FailedVolumes() != 0) {
      view_.ShowErrorList(volumes_->ErrorLines());
      return false;
    }
    CopyReferenceFiles(settings_.InstallDir, written_);
    if (measure_.enabled) {
      measure_.counted = tally_.Size();
      measure_.run_peak = peak_;
      if (!measure_.settled_by_caller) SettleMeasure(settings_.InstallDir, measure_);
    }
    return true;
  }

 private:
  // Groups 0, 1 and 2 in turn: each decoded into its buffer, its volumes taken over in order, then,
  // while no volume has failed, extracted. With decoding threads the next group decodes into a
  // second buffer while this one is extracted, so every core stays busy; its volumes are still
  // taken over (the bars, the log, the error list) after this group's files, as on one thread.
  void InstallGroups() {
    std::unique_ptr<GroupRun> current;
    for (int group = 0; group < kVolumeGroups; ++group) {
      if (!current) current = Start(group, volumes_->GroupVolumes(group), 0);
      current->decode.Finish(ProblemPolicy::kStopAtFirst);
      current->buffer.Close();
      const bool last = group + 1 == kVolumeGroups;
      // A group without volumes leaves an empty buffer: nothing to extract.
      const uint64_t buffer_size = FileSize(current->file.path());
      if (volumes_->FailedVolumes() != 0 || buffer_size == 0) {
        current->file.Finish();
        current.reset();
        continue;
      }
      std::vector<VolumeToCheck> next_volumes;
      if (!last) next_volumes = volumes_->GroupVolumes(group + 1);
      // A distribution's figure must hold for an installation that decodes the next group while
      // this one is extracted, whatever the threads of the run that measures it.
      const uint64_t next_size = measure_.enabled ? PlannedPayload(next_volumes) : 0;
      std::unique_ptr<GroupRun> next;
      if (!last && threads_ > 1) {
        // Its workers leave the room this group's files need: at most what its buffer holds.
        next = Start(group + 1, std::move(next_volumes), buffer_size);
      }
      Extract(group, current->file.path());
      if (measure_.enabled) Reached(tally_.Size() + buffer_size + next_size);
      current->file.Finish();
      current = std::move(next);
      if (!current && !last) current = Start(group + 1, std::move(next_volumes), 0);
    }
  }

  // The install buffer of `group`, with its decoding started. Two buffers exist at once only while
  // a group is extracted and the next decoded; the second one of such a pair takes the second name.
  std::unique_ptr<GroupRun> Start(int group, std::vector<VolumeToCheck> list, uint64_t keep_free) {
    const char* name = threads_ > 1 && group % 2 == 1 ? kSecondInstallBufferName : kInstallBufferName;
    const std::string path = settings_.InstallDir + name;
    // Whatever had the buffer's name goes first (a link as a link), so nothing is written through it.
    if (platform::Attributes(path)) platform::DeleteFile(path);
    RequireNoLinksBelow(settings_.InstallDir, path);
    return std::make_unique<GroupRun>(*volumes_, std::move(list), path, threads_, keep_free);
  }

  void Extract(int group, const std::string& path) {
    store::WFile buffer(path, store::ScrambleKey{static_cast<uint32_t>(group) + store::ScrambleOffset});
    const ExtractTarget target{settings_.InstallDir, group, settings_.InstallVariant};
    ExtractInstallBuffer(buffer, target, record_, [this] { view_.ShowFileBar(++file_bar_, kFileBarMax); }, written_);
    buffer.Close();
  }

  // A size the folder had at a measuring point.
  void Reached(uint64_t size) {
    peak_ = std::max(peak_, size);
    measure_.PeakSize = std::max(measure_.PeakSize, size);
  }

  const InstallSettings& settings_;
  InstallView& view_;
  SizeMeasure& measure_;
  FolderTally tally_;   // in measuring mode
  uint64_t peak_ = 0;   // the largest size this run reached
  const unsigned threads_;
  std::optional<VolumeSet> volumes_;
  store::WRec record_;
  int file_bar_ = 0;
  const FileWrittenFn written_ = [this](const std::string& path, uint64_t size) {
    if (settings_.record) settings_.record->FileWritten(path);
    if (measure_.enabled) tally_.FileWritten(path, size);
    view_.FileWritten(path, size);
  };
};

}  // namespace

bool InstallPackage(const InstallSettings& settings, InstallView& view, SizeMeasure& measure) {
  return Installer(settings, view, measure).Run();
}

}  // namespace tlx::package
