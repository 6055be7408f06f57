#include "package/buffer/buffer_extract.h"

#include <map>
#include <optional>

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
  // The new file `path_` made in its folder, held open: the folders of a buffer's files are each
  // opened once (no link followed on the way) instead of looked up for each file. Invalid when the
  // name is taken or the folder cannot be held; raises the system's error of a creation that failed
  // otherwise.
  platform::File CreateInFolder() {
    const size_t cut = path_.rfind('\\');
    const platform::Folder* folder = HeldFolder(path_.substr(0, cut));
    if (folder == nullptr) return platform::File();
    platform::File created = folder->CreateNewFile(path_.substr(cut + 1));
    // A taken name is asked about below; any other failure is this file's, as opening it would say.
    if (!created.valid() && platform::LastError() != platform::err::kFileExists) messages::RaiseSysError(path_);
    return created;
  }

  // The folder `path` (the installation folder or one below it), opened through the folder above
  // it without following a link and kept; nullptr when it cannot be.
  const platform::Folder* HeldFolder(const std::string& path) {
    if (const auto it = folders_.find(path); it != folders_.end()) return it->second.valid() ? &it->second : nullptr;
    const std::string& root = target_.install_dir;
    uint32_t attributes = 0;
    platform::Folder folder;
    if (path == root) {
      folder = platform::Folder::Open(root, &attributes);
    } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '\\') {
      const size_t cut = path.rfind('\\');
      if (const platform::Folder* parent = HeldFolder(path.substr(0, cut))) {
        folder = parent->OpenFolder(path.substr(cut + 1), &attributes);
      }
    }
    // A folder that could not be held is kept as such too: its files take the way that names why.
    platform::Folder& kept = folders_[path] = std::move(folder);
    return kept.valid() ? &kept : nullptr;
  }

  const ExtractTarget& target_;
  const std::function<void()>& next_logical_;
  const FileWrittenFn& written_;
  std::optional<store::SFile> out_;
  store::WriteBuffer gathered_;  // records are at most 20000 bytes: written out in larger pieces
  std::string path_;
  uint64_t size_ = 0;
  std::map<std::string, platform::Folder> folders_;  // by path: the folders of the files so far, held open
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
