#include "package/buffer/buffer_extract.h"

#include <optional>

#include "messages/zerror.h"
#include "package/target/link_guard.h"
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
  const ExtractTarget& target_;
  const std::function<void()>& next_logical_;
  const FileWrittenFn& written_;
  std::optional<store::SFile> out_;
  store::WriteBuffer gathered_;  // records are at most 20000 bytes: written out in larger pieces
  std::string path_;
  uint64_t size_ = 0;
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
