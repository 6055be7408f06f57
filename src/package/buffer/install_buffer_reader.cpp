#include "package/buffer/install_buffer_reader.h"

#include <optional>

#include "messages/zerror.h"
#include "platform/text.h"
#include "store/record_format.h"
#include "store/wfile.h"
#include "store/wrec.h"

namespace tlx::package {

std::string PrintableLine(std::string text) {
  for (char& c : text) {
    if (static_cast<uint8_t>(c) < ' ') c = '?';
  }
  return text;
}

InstallBufferReader::InstallBufferReader(store::WFile& buffer, int group, std::string name, ProblemPolicy policy,
                                         std::function<void(const std::string& text)> problem, store::WRec& record)
    : buffer_(buffer), group_(group), name_(std::move(name)), policy_(policy), problem_(std::move(problem)),
      record_(record) {}

void InstallBufferReader::Problem(const std::string& text) {
  ++problems_;
  if (policy_ == ProblemPolicy::kStopAtFirst || !problem_) messages::RaiseMsg(text, messages::kMsgFinalText);
  problem_(text);
}

std::string InstallBufferReader::OnLine(const NumberedLine& line, const std::string& what) const {
  return "Файл " + name_ + ", строка " + std::to_string(line.number) + " \"" + line.text + "\": " + what;
}

bool InstallBufferReader::ReadManifest() {
  // A check holds the lines that parse against the buffer even when others do not, for every
  // problem at once; the installation stopped at the first line that did not parse.
  const bool parsed = ReadLines();
  const bool consistent = CheckLines();
  return parsed && consistent;
}

bool InstallBufferReader::ReadLines() {
  const size_t before = problems_;
  manifest_.clear();
  buffer_.OpenLogical(0);
  for (size_t number = 1; buffer_.ReadRecord(record_); ++number) {
    const std::string text = platform::Cp1251ToUtf8(record_.bytes());
    const std::string_view line = TrimLine(text);
    if (line.empty()) continue;
    NumberedLine numbered;
    numbered.number = number;
    numbered.text = PrintableLine(std::string(line));
    std::string problem;
    std::optional<ManifestLine> parsed = ParseManifestLine(line, group_, &problem);
    if (!parsed) {
      Problem(OnLine(numbered, problem));
      continue;
    }
    numbered.line = std::move(*parsed);
    manifest_.push_back(std::move(numbered));
  }
  return problems_ == before;
}

bool InstallBufferReader::CheckLines() {
  const size_t before = problems_;
  for (const ManifestContradiction& c : FindManifestContradictions(buffer_, group_, manifest_)) {
    Problem(ContradictionText(name_, manifest_, c));
  }
  return problems_ == before;
}

void InstallBufferReader::ReadLogical(uint32_t logical, const std::vector<const NumberedLine*>& lines,
                                      StoredFileVisitor& visitor) {
  buffer_.OpenLogical(logical);
  bool more = buffer_.ReadRecord(record_);  // the first record carries no file data
  for (const NumberedLine* line : lines) {
    // A chain that ended already was misread or cut short: its file is not there to hand on.
    if (!more) {
      Problem(OnLine(*line, "данные логического файла " + std::to_string(logical) + " кончились"));
      return;
    }
    visitor.Begin(*line);
    bool ended = false;
    try {
      while (more && (more = buffer_.ReadRecord(record_))) {
        if (record_.type == kStoredFileEnd) {
          ended = true;
          break;
        }
        if (record_.type == kFileDataRecord) visitor.Data({record_.data(), record_.length});
      }
    } catch (...) {
      visitor.Abandon(*line);
      throw;
    }
    visitor.End(*line, ended);
  }
  // Only a check looks past the last named file: the installation has no business there.
  if (policy_ == ProblemPolicy::kCollectAll && more && buffer_.ReadRecord(record_)) visitor.Unnamed(logical);
}

bool InstallBufferReader::ReadAll(StoredFileVisitor& visitor) {
  if (!ReadManifest()) return false;
  const size_t before = problems_;
  // The lines of each logical file a line can name (1..99), in manifest order.
  std::vector<std::vector<const NumberedLine*>> lines_of(kMaxManifestNumber + 1);
  for (const NumberedLine& line : manifest_) lines_of[line.line.logical].push_back(&line);
  const std::vector<const NumberedLine*> none;
  for (uint32_t logical = 1; logical < buffer_.LogicalCount(); ++logical) {
    if (buffer_.LogicalLength(logical) == store::EmptyLogicalSize) continue;
    visitor.BeginLogical(logical);
    ReadLogical(logical, logical <= kMaxManifestNumber ? lines_of[logical] : none, visitor);
  }
  return problems_ == before;
}

}  // namespace tlx::package
