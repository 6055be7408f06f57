// Install buffers whose manifest contradicts the buffer or itself, written record by record (the
// distribution writer refuses to make them): verify names the line, and the real install step
// refuses the group with the same finding before it writes any file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "messages/zerror.h"
#include "package/writer/distribution_writer.h"
#include "package/volumes/volume_blocks.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "store/compound_builder.h"
#include "store/scramble.h"
#include "support/temp_drive.h"
#include "tools/install_expectation.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/inspect.h"
#include "tools/tlxpack/install.h"

namespace tlx::tlxpack {
namespace {

using Records = std::vector<std::pair<uint8_t, std::string>>;  // type, data

// The record list reused for every logical file that holds a single file: records of type 1 and 2
// followed by a type-0 "." record.
const Records kOneFile = {{1, "description"}, {2, "12345678"}, {0, "."}};

// Describes one buffer to build. The manifest lines go into logical file 0, and each map entry
// goes into the logical file with its number. count is given to the builder, for example 3 where
// logical files 0, 1 and 2 are written. line and what give the finding that must appear.
struct ContradictionCase {
  const char* label;
  std::vector<std::string> manifest;  // UTF-8
  std::map<uint32_t, Records> logical;
  uint32_t count;
  size_t line;        // the manifest line named; 0: the manifest as a whole
  std::string what;   // part of the finding
};

// Writes group 0 of a distribution into `setup` from the raw buffer.
void WriteDistribution(const test::TempDrive& drive, const ContradictionCase& c) {
  const std::string raw = drive.Path("raw.buf");
  {
    store::CompoundFileBuilder builder(raw, c.count, store::ScrambleOffset);
    builder.BeginLogical(0);
    // Manifest lines are stored in the Windows-1251 encoding produced by Utf8ToCp1251, so the
    // Cyrillic target names occupy one byte per letter in the buffer.
    for (const std::string& line : c.manifest) builder.AddRecord(0, *platform::Utf8ToCp1251(line));
    builder.EndLogical();
    for (const auto& [number, records] : c.logical) {
      builder.BeginLogical(number);
      for (const auto& [type, data] : records) builder.AddRecord(type, data);
      builder.EndLogical();
    }
    builder.Finish();
  }
  platform::CreateFolderTree(drive.Path("dist\\Setup"));
  package::DistributionWriter writer(drive.Path("dist\\Setup"), drive.Path("work.tmp"));
  // The whole buffer goes into one volume image starting at number 0, so inspection and
  // installation both read it exactly as it was written.
  writer.AddGroup(0, 0, package::VolumeImages(package::ReadWholeFile(raw), 1));
  writer.Finish();
  // The raw buffer is removed, so only the distribution holds the data.
  platform::DeleteFile(raw);
}

class ManifestContradictionTest : public ::testing::TestWithParam<ContradictionCase> {};

TEST_P(ManifestContradictionTest, VerifyNamesItAndTheInstallerRefusesBeforeWriting) {
  const ContradictionCase& c = GetParam();
  test::TempDrive drive('c');
  WriteDistribution(drive, c);

  const package::MediumReport inspection = InspectDistribution(drive.Path("dist"));
  const std::string line = c.line == 0 ? "InsBf (распакованные тома группы 0): " : "InsBf (распакованные тома группы 0), строка " + std::to_string(c.line) + " ";
  const bool named = std::any_of(inspection.problems.begin(), inspection.problems.end(), [&](const package::MediumProblem& p) {
    // The finding must be placed under group 0 and must contain both the location prefix and the
    // case's text.
    return p.where == "группа 0" && p.text.find(line) != std::string::npos && p.text.find(c.what) != std::string::npos;
  });
  // On failure the whole verify report is printed, showing what was found instead.
  EXPECT_TRUE(named) << VerifyReport(inspection, "dist");

  try {
    InstallDistribution(drive.Path("dist"), drive.Path("inst"), 1, nullptr);
    // Installing must throw; reaching this line means the group was accepted.
    ADD_FAILURE() << "installed";
  } catch (const messages::ZError& e) {
    const std::string text = ErrorText(e);
    EXPECT_NE(text.find("InsBf"), std::string::npos) << text;
    EXPECT_NE(text.find(c.what), std::string::npos) << text;
    if (c.line != 0) {
      EXPECT_NE(text.find("строка " + std::to_string(c.line) + " "), std::string::npos) << text;
    }
  }
  // No file may exist under inst, because the refusal has to come before any file is written.
  EXPECT_EQ(test::TreeFiles(drive.NativePath("inst")).size(), 0u);
}

// Each generated test is named by its case's label. The first two cases expect target names that
// differ only in case, Cyrillic included, to count as the same target.
INSTANTIATE_TEST_SUITE_P(
    Buffers, ManifestContradictionTest,
    ::testing::Values(
        ContradictionCase{"TargetTwiceInOtherCase", {"0104tlx.exe", "0204TLX.EXE"},
                          {{1, kOneFile}, {2, kOneFile}}, 3, 2, "уже назван в строке 1"},
        ContradictionCase{"CyrillicTargetTwice", {"0101Довідник.dat", "0201ДОВІДНИК.DAT"},
                          {{1, kOneFile}, {2, kOneFile}}, 3, 2, "уже назван в строке 1"},
        ContradictionCase{"UntaggedAfterTagged", {"0102a.cfg 1", "0202a.cfg"},
                          {{1, kOneFile}, {2, kOneFile}}, 3, 2, "уже назван в строке 1"},
        ContradictionCase{"SameTagTwice", {"0102a.cfg 0", "0102b.cfg", "0202A.cfg 0"},
                          {{1, {{1, "d"}, {0, "."}, {0, "."}}}, {2, kOneFile}}, 3, 3, "уже назван в строке 1"},
        ContradictionCase{"AbsentLogicalFile", {"0101a.dat", "0501b.dat"}, {{1, kOneFile}}, 3, 2, "логического файла 5 нет"},
        ContradictionCase{"EmptyLogicalFile", {"0101a.dat", "0201b.dat"}, {{1, kOneFile}}, 3, 2, "логический файл 2 пуст"},
        ContradictionCase{"MoreLinesThanFiles", {"0101a.dat", "0101b.dat"}, {{1, kOneFile}}, 2, 2, "файлов в нём 1"},
        ContradictionCase{"DescriptionReadsAsEndMarker", {"0101a.dat"},
                          {{1, {{1, "@"}, {2, "data"}, {0, "."}}}}, 2, 1, "читается короче"},
        ContradictionCase{"DataRecordReadsAsEndMarker", {"0101a.dat"},
                          {{1, {{1, "d"}, {2, "abc"}, {2, "@"}, {2, "def"}, {0, "."}}}}, 2, 1, "читается короче"},
        ContradictionCase{"ManifestLineReadsAsEndMarker", {"0101a.dat", "@", "0201b.dat"},
                          {{1, kOneFile}, {2, kOneFile}}, 3, 0, "манифест"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tlx::tlxpack
