// tlxsetup /VERIFY and setup.exe /VERIFY /VERYSILENT natively on the sample distribution: the exit
// code, the lines naming each problem (a damaged volume, one whose damage the additive checksum
// cannot see, a missing volume, a broken manifest), the log, and nothing written anywhere but the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "app/command_line.h"
#include "package/writer/distribution_writer.h"
#include "package/volumes/volume_blocks.h"
#include "package/volumes/volume_checksum.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "store/compound_builder.h"
#include "store/scramble.h"
#include "support/files.h"
#include "support/temp_drive.h"
#include "tools/install_expectation.h"
#include "tools/install_scope.h"
#include "tools/mksample/sample_payload.h"
#include "tools/tlxpack/build.h"

namespace tlx::app {
namespace {

namespace fs = std::filesystem;
using test::ReadNativeFile;
using test::WriteNativeFile;

using test::SwapKeepingTheChecksum;

// Replaces the distribution's volumes with one group 0 whose manifest's second line names a path.
void WriteBrokenManifest(const test::TempDrive& drive, const std::string& dist) {
  // The raw buffer is written on the drive and deleted once its bytes have gone into the volumes.
  const std::string raw = drive.Path("raw.buf");
  {
    // The inner block ends the builder before the raw file is read back below.
    store::CompoundFileBuilder builder(raw, 2, store::ScrambleOffset);
    builder.BeginLogical(0);
    builder.AddRecord(0, "0101a.dat");
    builder.AddRecord(0, "0101..\\x");
    builder.EndLogical();
    builder.BeginLogical(1);
    builder.AddRecord(1, "description");
    builder.AddRecord(2, "12345678");
    builder.AddRecord(0, ".");
    builder.EndLogical();
    builder.Finish();
  }
  // Drops the copied volumes so that only the single broken group remains in Setup.
  fs::remove_all(drive.NativePath(dist + "/Setup"));
  platform::CreateFolderTree(drive.Path(dist + "\\Setup"));
  package::DistributionWriter writer(drive.Path(dist + "\\Setup"), drive.Path("work.tmp"));
  writer.AddGroup(0, 1, package::VolumeImages(package::ReadWholeFile(raw), 1));
  writer.Finish();
  platform::DeleteFile(raw);
}

class MediumVerifyTest : public ::testing::Test {
 public:
  // Builds the sample distribution on drive d before each test. It then points TMPDIR at an empty
  // temp folder on drive c, so the run's temporary files land where the test can check for them.
  // The previous TMPDIR is kept for the destructor.
  MediumVerifyTest() : saved_cwd_(fs::current_path()) {
    test::BuildSampleDistribution(dist_drive_);
    fs::create_directories(temp_);
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr) saved_tmpdir_ = tmpdir;
    setenv("TMPDIR", temp_.c_str(), 1);
  }
  // Run changes the current folder, and the constructor changed TMPDIR, so both go back here. If
  // TMPDIR was not set before the test, it is unset rather than left pointing at the removed
  // drive.
  ~MediumVerifyTest() override {
    fs::current_path(saved_cwd_);
    if (saved_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // Clears both captured streams so each call's output stands alone. It then makes the named
  // folder on drive d current, since the program looks for its distribution in the current folder.
  int Run(const std::string& folder, std::vector<std::string> args) {
    out.clear();
    err.clear();
    platform::SetCurrentFolder(dist_drive_.Path(folder));
    return RunCommandLine(args, false, nullptr, [this](const std::string& t) { out += t; },
                          [this](const std::string& t) { err += t; });
  }

  // The log and temp folder live on drive c and the distribution on drive d. A tree snapshot of d
  // then shows any write apart from the log.
  test::TempDrive log_drive_{'c'};
  test::TempDrive dist_drive_{'d'};
  // Members are initialised in declaration order, so log_drive_ already exists when this path is
  // taken from it.
  std::string temp_ = log_drive_.NativePath("temp");
  std::string out, err;

 private:
  fs::path saved_cwd_;
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(MediumVerifyTest, NamesEachProblemWithItsExitCodeAndWritesOnlyTheLog) {
  // Each case changes a fresh copy of the distribution and gives the exit code it expects. It also
  // gives the one problem line expected on stderr and in the log.
  struct Case {
    const char* label;
    std::function<void(MediumVerifyTest&, const std::string& setup)> change;
    int code;
    std::string line;  // the problem line; empty: none
  };
  const std::vector<Case> cases = {
      {"sample", [](MediumVerifyTest&, const std::string&) {}, 0, ""},
      {"flipped byte",
       [](MediumVerifyTest&, const std::string& setup) {
         std::string bytes = ReadNativeFile(setup + "/TlxStp5_320.004");
         // A single bit flipped mid-volume is enough for the read error on volume 004.
         bytes[bytes.size() / 2] ^= 1;
         WriteNativeFile(setup + "/TlxStp5_320.004", bytes);
       },
       3, "Файл TlxStp5_320.004 - Ошибки при чтении"},
      {"swap the checksum cannot see",
       [](MediumVerifyTest&, const std::string& setup) { SwapKeepingTheChecksum(setup + "/TlxStp5_320.002"); }, 3,
       "Файл TlxStp5_320.002 - Ошибки при чтении"},
      {"missing volume",
       [](MediumVerifyTest&, const std::string& setup) { fs::remove(setup + "/TlxStp5_320.003"); }, 3,
       "Файл TlxStp5_320.003 - отсутствует"},
      {"broken manifest", [](MediumVerifyTest& t, const std::string&) { WriteBrokenManifest(t.dist_drive_, "case"); },
       3, "Файл InsBf (распакованные тома группы 0), строка 2 \"0101..\\x\": имя файла содержит путь"},
      // What the installation reads beyond the volumes: the setup program ends with 605 without its
      // configuration file, the installation with 4 without a source of the reference copies.
      {"no setup configuration file",
       [](MediumVerifyTest&, const std::string& setup) { fs::remove(setup + "/../TlxSetup_5_320.cfg"); }, 3,
       "Отсутствует файл TlxSetup_5_320.Cfg в папке d:\\case"},
      {"a reference source renamed",
       [](MediumVerifyTest& t, const std::string& setup) {
         const std::string payload = t.dist_drive_.NativePath("renamed");
         fs::copy(t.dist_drive_.NativePath("payload"), payload, fs::copy_options::recursive);
         fs::rename(payload + "/Rus/UserNsi/userrus.nsi", payload + "/Rus/UserNsi/userrus2.nsi");
         fs::remove_all(setup);
         test::WriteUncheckedDistribution(payload, setup + "/..");
       },
       3, "Файл \\Rus\\UserNsi\\userrus.nsi (вариант 0) - отсутствует в дистрибутиве: с него делается эталонная копия"},
  };
  // Every case starts from a new copy of "dist" named "case", so no case's damage carries into the
  // next. "renamed" is left over only by the reference-source case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dist_drive_.NativePath("case"));
    fs::remove_all(dist_drive_.NativePath("renamed"));
    fs::copy(dist_drive_.NativePath("dist"), dist_drive_.NativePath("case"), fs::copy_options::recursive);
    c.change(*this, dist_drive_.NativePath("case/Setup"));
    // The snapshot is taken after the damage and before the run. The run itself must then leave
    // drive d byte-for-byte unchanged.
    const std::map<std::string, std::string> before = test::TreeFiles(dist_drive_.native());
    // Any earlier log is removed, so the text read below comes only from this run.
    fs::remove(log_drive_.NativePath("verify.log"));

    EXPECT_EQ(Run("case", {"/VERIFY", "/VERYSILENT", "/LOG=c:\\verify.log"}), c.code) << err;
    EXPECT_EQ(out, "");
    const std::string log = ReadNativeFile(log_drive_.NativePath("verify.log"));
    // A clean run must report its summary as a "step:" line with no error output.
    if (c.line.empty()) {
      EXPECT_EQ(err, "");
      EXPECT_NE(log.find("step: Дистрибутив проверен: томов "), std::string::npos) << log;
      EXPECT_NE(log.find("ошибок нет (контрольные суммы и SHA-256 совпадают)"), std::string::npos) << log;
    } else {
      // The same line appears twice: on stderr ending in "\n", and in the log with an "error: "
      // prefix and a "\r\n" ending.
      EXPECT_NE(err.find(c.line + "\n"), std::string::npos) << err;
      EXPECT_NE(log.find("error: " + c.line + "\r\n"), std::string::npos) << log;
      EXPECT_NE(log.find("error: Дистрибутив проверен: томов "), std::string::npos) << log;
    }
    // Nothing installed or written: the distribution drive as it was, the log alone beside the
    // empty temporary folder.
    EXPECT_TRUE(test::TreeFiles(dist_drive_.native()) == before);
    EXPECT_TRUE(fs::is_empty(temp_));
    // Exactly one entry on the log drive means only the log was written there.
    EXPECT_EQ(test::TreeFiles(log_drive_.native()).size(), 1u);

    // The volumes decoded on one thread, on two and on three: the same lines.
    const std::string lines = err;
    for (const char* threads : {"1", "2", "3"}) {
      // Set only around each run, so later runs fall back to the default thread count.
      setenv("TLX_DECODE_THREADS", threads, 1);
      EXPECT_EQ(Run("case", {"/VERIFY", "/VERYSILENT"}), c.code) << threads;
      unsetenv("TLX_DECODE_THREADS");
      EXPECT_EQ(err, lines) << threads;
    }
  }
}

TEST_F(MediumVerifyTest, TlxsetupPrintsTheProblemsAndTheSummary) {
  // With the first volume gone, its line must open stderr at offset 0, with the summary right
  // after it.
  fs::remove(dist_drive_.NativePath("dist/Setup/TlxStp5_320.001"));
  EXPECT_EQ(Run("dist", {"/VERIFY", "/SILENT"}), 3);
  // Under /SILENT, progress still goes to stdout. Under /VERYSILENT, the next run must print
  // nothing there.
  EXPECT_NE(out.find("volume: TlxStp5_320.002"), std::string::npos) << out;  // the progress
  EXPECT_EQ(err.find("Файл TlxStp5_320.001 - отсутствует\nДистрибутив проверен: томов "), 0u) << err;
  // The lowercase switch is still recognised. /DIR is ignored under /VERIFY, so no folder appears
  // on drive c.
  EXPECT_EQ(Run("dist", {"/verify", "/VERYSILENT", "/DIR=c:\\ignored"}), 3);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(fs::exists(log_drive_.NativePath("ignored")));
}

}  // namespace
}  // namespace tlx::app
