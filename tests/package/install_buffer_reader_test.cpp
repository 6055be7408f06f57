// The one reader of install buffers under its two settings: the installation stops at the very
// problem the check of a medium reports first, the check goes on and reports every one; on a good
// buffer both hand on the same stored files, and only the check looks past the last named file.
#include "package/buffer/install_buffer_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "messages/msg_text.h"
#include "messages/zerror.h"
#include "platform/text.h"
#include "store/compound_builder.h"
#include "store/scramble.h"
#include "store/wfile.h"
#include "store/wrec.h"
#include "support/temp_drive.h"

namespace tlx::package {
namespace {

using Records = std::vector<std::pair<uint8_t, std::string>>;  // type, data

// What a visitor was handed, as text.
class Recorder final : public StoredFileVisitor {
 public:
  void BeginLogical(uint32_t logical) override { seen += "logical " + std::to_string(logical) + "\n"; }
  void Begin(const NumberedLine& line) override { seen += "begin " + line.text + ": "; }
  void Data(std::span<const uint8_t> bytes) override { seen.append(bytes.begin(), bytes.end()); }
  // `ended` false prints "(marker)": in the second test that is b0, the file whose records run to
  // the end of logical 1 with no closing type 0 record.
  void End(const NumberedLine& /*line*/, bool ended) override { seen += ended ? " (end)\n" : " (marker)\n"; }
  void Unnamed(uint32_t logical) override { seen += "unnamed in " + std::to_string(logical) + "\n"; }
  std::string seen;
};

class InstallBufferReaderTest : public ::testing::Test {
 protected:
  // Logical file 0 holds the manifest, one type 0 record per line converted from UTF-8 to code
  // page 1251. The entries of `logical` follow in key order, and `count` sets how many logical
  // files the buffer has.
  void Write(const std::vector<std::string>& manifest, const std::map<uint32_t, Records>& logical, uint32_t count) {
    store::CompoundFileBuilder builder(path_, count, store::ScrambleOffset);
    builder.BeginLogical(0);
    for (const std::string& line : manifest) builder.AddRecord(0, *platform::Utf8ToCp1251(line));
    builder.EndLogical();
    for (const auto& [number, records] : logical) {
      builder.BeginLogical(number);
      for (const auto& [type, data] : records) builder.AddRecord(type, data);
      builder.EndLogical();
    }
    builder.Finish();
  }

  // Reads the buffer with `policy`: what the visitor got, and the problems (collected, or the one
  // raised).
  std::pair<std::string, std::vector<std::string>> Read(ProblemPolicy policy) {
    // The key must be the ScrambleOffset that Write used, or the records would not unscramble.
    store::WFile buffer(path_, store::ScrambleKey{store::ScrambleOffset});
    store::WRec record;
    Recorder recorder;
    std::vector<std::string> problems;
    try {
      // Logical file 0 is read as the manifest, and "InsBf" is the name in messages. Under
      // kCollectAll problems reach the callback; under kStopAtFirst the one problem is raised and
      // caught below.
      InstallBufferReader(buffer, 0, "InsBf", policy, [&](const std::string& text) { problems.push_back(text); },
                          record)
          .ReadAll(recorder);
    } catch (const messages::ZError& e) {
      // The raised error is turned into the same text form as a collected problem, so the two
      // settings can be compared as strings.
      problems.push_back(messages::MsgText(e.Params(), e.Number()));
    }
    return {recorder.seen, problems};
  }

  test::TempDrive drive_;
  // path_ is initialized from drive_, which works only because drive_ is declared first.
  const std::string path_ = drive_.Path("InsBf");
};

TEST_F(InstallBufferReaderTest, TheInstallationStopsAtTheProblemTheCheckReportsFirst) {
  // One stored file: a type 1 description, type 2 data, then a type 0 record closing it.
  const Records one = {{1, "description"}, {2, "12345678"}, {0, "."}};
  // As the expected output of the second test shows, a manifest line's first two digits name its
  // logical file. A count of 3 gives logical files 0 to 2, so "0501c.txt" points past them, and
  // logical file 2 is left empty in the second case.
  const struct {
    const char* label;
    std::vector<std::string> manifest;
    std::map<uint32_t, Records> logical;
    uint32_t count;
    size_t problems;  // the check's
  } cases[] = {
      {"lines that do not parse, and a target named twice among the others",
       {"0101a.txt", "01xxb.txt", "0201a.txt", "0102..\\c"}, {{1, one}, {2, one}}, 3, 3},
      {"a line naming an empty logical file, and one naming a file that is not there",
       {"0101a.txt", "0201b.txt", "0501c.txt"}, {{1, one}}, 3, 2},
      {"more lines for a logical file than it holds files", {"0101a.txt", "0101b.txt", "0101c.txt"},
       {{1, {{1, "d"}, {2, "x"}, {0, "."}, {2, "y"}}}}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Write(c.manifest, c.logical, c.count);
    // The same buffer is read once under each setting.
    const auto [installed, raised] = Read(ProblemPolicy::kStopAtFirst);
    const auto [checked, collected] = Read(ProblemPolicy::kCollectAll);
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_EQ(collected.size(), c.problems);
    // The one problem the installation raises is the first one the check collects.
    EXPECT_EQ(raised.front(), collected.front());
    // rfind with position 0 is a starts-with test: the message begins with the buffer name given
    // to the reader.
    EXPECT_EQ(raised.front().rfind("Файл InsBf", 0), 0u) << raised.front();
    EXPECT_EQ(installed, "") << "nothing is handed on from a manifest with a problem";
    EXPECT_EQ(checked, "");
  }
}

// Logical file 2 holds a stored file that no line names, and logical file 3 has a second file
// after "c". Neither is a problem, but only the check reports them.
TEST_F(InstallBufferReaderTest, BothSettingsHandOnTheSameFilesAndOnlyTheCheckLooksPastTheLastNamedOne) {
  Write({"0101a.txt", "0101b.txt 1", "0102b.txt 0", "0301c.txt"},
        {{1, {{1, "d"}, {2, "aa"}, {2, "A"}, {0, "."}, {2, "b1"}, {0, "."}, {1, "ignored"}, {2, "b0"}}},
         {2, {{1, "d"}, {2, "unnamed"}, {0, "."}}},
         {3, {{1, "d"}, {2, "c"}, {0, "."}, {2, "extra"}, {0, "."}}}},
        4);
  const auto [installed, raised] = Read(ProblemPolicy::kStopAtFirst);
  const auto [checked, collected] = Read(ProblemPolicy::kCollectAll);
  EXPECT_TRUE(raised.empty());
  EXPECT_TRUE(collected.empty());
  const std::string files =
      "logical 1\n"
      "begin 0101a.txt: aaA (end)\n"
      "begin 0101b.txt 1: b1 (end)\n"
      "begin 0102b.txt 0: b0 (marker)\n"
      "logical 2\n"
      "logical 3\n"
      "begin 0301c.txt: c (end)\n";
  EXPECT_EQ(installed, files);
  // Same as `files`, with an "unnamed in" line after logical files 2 and 3.
  EXPECT_EQ(checked,
            "logical 1\n"
            "begin 0101a.txt: aaA (end)\n"
            "begin 0101b.txt 1: b1 (end)\n"
            "begin 0102b.txt 0: b0 (marker)\n"
            "logical 2\n"
            "unnamed in 2\n"
            "logical 3\n"
            "begin 0301c.txt: c (end)\n"
            "unnamed in 3\n");
}

}  // namespace
}  // namespace tlx::package
