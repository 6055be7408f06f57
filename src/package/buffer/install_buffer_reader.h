// The one reader of install buffers, for the installation and for the check of a medium, so that the
// check reads exactly what the installation reads: the manifest (logical file 0, one line per record,
// code page 1251), every line parsed, the manifest held against the buffer (manifest_check.h), then
// each non-empty logical file 1..N-1 with the stored files its lines name, in manifest order. Inside
// a data logical file the first record is skipped; then type-2 records carry the next bytes of the
// current stored file, a type-0 record ends it, other types are ignored, and the end marker ends the
// data. Several lines may name one logical file: each takes the records up to the next type-0
// record, whether or not its file is installed. A setting says what a problem does: the installation
// stops at the first, the check of a medium collects them all.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "package/buffer/manifest_check.h"

namespace tlx::store {
class WFile;
class WRec;
}  // namespace tlx::store

namespace tlx::package {

enum class ProblemPolicy : uint8_t {
  kStopAtFirst,  // the first problem is raised as ZError 0 with its text
  kCollectAll,   // every problem goes to the caller's handler; the reading goes on where it can
};

// What the reader hands on of the stored files of one install buffer.
class StoredFileVisitor {
 public:
  virtual ~StoredFileVisitor() = default;
  // Before the stored files of non-empty logical file `logical` are read.
  virtual void BeginLogical(uint32_t /*logical*/) {}
  // A stored file a manifest line names; its data follows, then End or, when its records cannot be
  // read whole (or Data raised), Abandon before the error goes on.
  virtual void Begin(const NumberedLine& line) = 0;
  virtual void Data(std::span<const uint8_t> bytes) = 0;
  // `ended`: its data ended with a type-0 record; false when the end marker of the logical file ended
  // it, as it may for the last stored file.
  virtual void End(const NumberedLine& line, bool ended) = 0;
  virtual void Abandon(const NumberedLine& /*line*/) {}
  // Logical file `logical` holds more stored files than the manifest names (looked for only under
  // kCollectAll: the installation never reads past the last named file).
  virtual void Unnamed(uint32_t /*logical*/) {}
};

class InstallBufferReader {
 public:
  // Reads `buffer`, the install buffer of volume group `group` (0..2). Problems name the buffer as
  // `name` ("c:\tlx\InsBf", "InsBf группы 0"); under kCollectAll they go to `problem`. The buffer
  // and the record buffer `record` must outlive the reader.
  InstallBufferReader(store::WFile& buffer, int group, std::string name, ProblemPolicy policy,
                      std::function<void(const std::string& text)> problem, store::WRec& record);

  // Reads logical file 0, one line per record, trimmed, empty lines left out, each line parsed
  // (ParseManifestLine for the group). True when every line parses.
  bool ReadLines();
  // Holds the lines read against the buffer (FindManifestContradictions). True when nothing
  // contradicts.
  bool CheckLines();
  // ReadLines, then CheckLines on the lines that parse. True when both hold.
  bool ReadManifest();
  const std::vector<NumberedLine>& manifest() const { return manifest_; }

  // Reads logical file `logical` for `lines` (the manifest lines naming it, in manifest order),
  // handing each line's stored file to `visitor`. A chain that ends before a line's file is a
  // problem ("данные логического файла N кончились"): such a file is never handed on as empty.
  void ReadLogical(uint32_t logical, const std::vector<const NumberedLine*>& lines, StoredFileVisitor& visitor);

  // ReadManifest, then, when it holds, ReadLogical for each logical file 1..N-1 whose recorded size
  // is not the empty one's, matching lines to logical files in one pass. True when there was no
  // problem. Raises the record file's ZErrors (a chain that cannot be read), under either setting.
  bool ReadAll(StoredFileVisitor& visitor);

 private:
  // Raises `text` (kStopAtFirst) or hands it on (kCollectAll).
  void Problem(const std::string& text);
  std::string OnLine(const NumberedLine& line, const std::string& what) const;

  store::WFile& buffer_;
  const int group_;
  const std::string name_;
  const ProblemPolicy policy_;
  const std::function<void(const std::string&)> problem_;
  store::WRec& record_;
  std::vector<NumberedLine> manifest_;
  size_t problems_ = 0;
};

// A line as it can be shown: control characters (a zero byte among them) as "?".
std::string PrintableLine(std::string text);

}  // namespace tlx::package
