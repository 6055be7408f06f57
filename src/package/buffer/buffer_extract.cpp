#include "package/buffer/buffer_extract.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "messages/zerror.h"
#include "package/target/link_guard.h"
#include "platform/error.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "store/sfile.h"
#include "store/wfile.h"
#include "store/write_buffer.h"
#include "store/wrec.h"

namespace tlx::package {

namespace {

// Writes each selected stored file into its folder as the reader hands it on.
class Extractor final : public StoredFileVisitor {
 public:
  Extractor(const ExtractTarget& target, const std::function<void()>& next_logical, const FileWrittenFn& written)
      : target_(target), next_logical_(next_logical), written_(written) {}

  void BeginLogical(uint32_t /*logical*/) override {
    if (next_logical_) next_logical_();
  }
  void Begin(const NumberedLine& numbered) override {
    const ManifestLine& line = numbered.line;
    size_ = 0;
    if (line.variant && *line.variant != target_.variant) return;
    path_ = ManifestTargetPath(target_.install_dir, target_.group, line);
    if (platform::File created = CreateInFolder(); created.valid()) {
      out_.emplace(path_, std::move(created));
      return;
    }
    // A name that is taken (the user is asked), or a folder that could not be held: a link on the
    // way (refused) or a failure the file layer names in its own words.
    RequireNoLinksBelow(target_.install_dir, path_);
    out_.emplace(path_, store::kSFileCreateAsk);
  }
  void Data(std::span<const uint8_t> bytes) override {
    if (!out_) return;
    gathered_.Write(*out_, bytes);
    size_ += bytes.size();
  }
  void End(const NumberedLine& /*line*/, bool /*ended*/) override {
    if (!out_) return;
    gathered_.Flush(*out_);
    out_->Close();
    out_.reset();
    if (written_) written_(path_, size_);
  }
  // A file whose data could not be read whole does not stay behind as if it were installed.
  void Abandon(const NumberedLine& /*line*/) override {
    if (!out_) return;
    gathered_.Discard();
    out_.reset();
    platform::DeleteFile(path_);
  }

 private:
  // The new file `path_` made in its folder, held open from the last file on: most files of a
  // buffer share a few folders, which are then opened once (no link followed on the way) instead
  // of looked up for each file. Invalid when the name is taken or the folder cannot be held; raises
  // the system's error of a creation that failed otherwise.
  platform::File CreateInFolder() {
    const size_t cut = path_.rfind('\\');
    const std::string_view folder_path = std::string_view(path_).substr(0, cut);
    if (folder_path != folder_path_) {
      folder_path_ = folder_path;
      folder_ = OpenBelowInstallFolder(folder_path_);
    }
    if (!folder_.valid()) return platform::File();
    platform::File created = folder_.CreateNewFile(path_.substr(cut + 1));
    // A taken name is asked about below; any other failure is this file's, as opening it would say.
    if (!created.valid() && platform::LastError() != platform::err::kFileExists) messages::RaiseSysError(path_);
    return created;
  }

  // The folder `path` below the installation folder, each part below it opened through the one
  // above without following a link; invalid when one cannot be.
  platform::Folder OpenBelowInstallFolder(const std::string& path) const {
    const std::string& root = target_.install_dir;
    uint32_t attributes = 0;
    platform::Folder folder = platform::Folder::Open(root, &attributes);
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || path[root.size()] != '\\') {
      return path == root ? std::move(folder) : platform::Folder();
    }
    size_t start = root.size() + 1;
    while (folder.valid() && start <= path.size()) {
      const size_t end = std::min(path.find('\\', start), path.size());
      folder = folder.OpenFolder(path.substr(start, end - start), &attributes);
      start = end + 1;
    }
    return folder;
  }

  const ExtractTarget& target_;
  const std::function<void()>& next_logical_;
  const FileWrittenFn& written_;
  std::optional<store::SFile> out_;
  store::WriteBuffer gathered_;  // records are at most 20000 bytes: written out in larger pieces
  std::string path_;
  uint64_t size_ = 0;
  std::string folder_path_;  // the folder of the last file, and that folder held open
  platform::Folder folder_;
};

}  // namespace

std::vector<NumberedLine> ReadManifest(store::WFile& buffer, int group) {
  store::WRec record;
  InstallBufferReader reader(buffer, group, buffer.Name(), ProblemPolicy::kStopAtFirst, {}, record);
  reader.ReadLines();
  return reader.manifest();
}

void ExtractBufferFile(store::WFile& buffer, uint32_t logical, const ExtractTarget& target,
                       const std::vector<const NumberedLine*>& lines, store::WRec& record,
                       const FileWrittenFn& written) {
  Extractor extractor(target, {}, written);
  InstallBufferReader(buffer, target.group, buffer.Name(), ProblemPolicy::kStopAtFirst, {}, record)
      .ReadLogical(logical, lines, extractor);
}

void ExtractInstallBuffer(store::WFile& buffer, const ExtractTarget& target, store::WRec& record,
                          const std::function<void()>& next_logical, const FileWrittenFn& written) {
  Extractor extractor(target, next_logical, written);
  InstallBufferReader(buffer, target.group, buffer.Name(), ProblemPolicy::kStopAtFirst, {}, record)
      .ReadAll(extractor);
}

}  // namespace tlx::package
