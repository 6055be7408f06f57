// tlxpack end to end: payloads written by the tests (or the sample generator), built into
// distributions, checked by verify and installed through the package's install step, every
// installed file compared with the payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "package/target/folder_tables.h"
#include "package/codec/volume_container.h"
#include "package/volumes/volume_set.h"
#include "platform/fault_injection.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/temp_drive.h"
#include "tools/install_expectation.h"
#include "tools/mksample/sample_payload.h"
#include "tools/tlxpack/build.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/inspect.h"
#include "tools/tlxpack/install.h"
#include "tools/tlxpack/install_buffer.h"
#include "tools/tlxpack/measure.h"
#include "tools/tlxpack/progress.h"

namespace tlx::tlxpack {
namespace {

namespace fs = std::filesystem;
using test::ExpectedInstall;
using test::FsPath;
using test::Part;
using test::ReadNativeFile;
using test::Rules;
using test::TreeFiles;
using test::WriteNativeFile;

using test::WriteMinimalPayload;

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

class TlxpackTest : public ::testing::Test {
 protected:
  test::TempDrive drive_{'c'};
  std::string payload_ = drive_.NativePath("payload");

  BuildResult Build(const std::string& dist, unsigned jobs = 2, uint64_t volume_size = 32 << 10) {
    BuildOptions options;
    options.payload = drive_.Path("payload");
    options.destination = drive_.Path(dist);
    options.volume_size = volume_size;
    options.jobs = jobs;
    return BuildDistribution(options);
  }

  // Installs `dist` for both variants and compares each tree with the payload.
  void ExpectInstallsPayload(const std::string& dist, const Rules& rules) {
    for (int variant = 0; variant <= 1; ++variant) {
      SCOPED_TRACE("variant " + std::to_string(variant));
      const std::string folder = "inst" + std::to_string(variant);
      EXPECT_TRUE(InstallDistribution(drive_.Path(dist), drive_.Path(folder), variant, nullptr).empty());
      std::map<std::string, std::string> installed = TreeFiles(drive_.NativePath(folder));
      std::map<std::string, std::string> expected = ExpectedInstall(payload_, variant, rules);
      // Cfg.tlx is the settings step's: the shipped record's 1407 bytes with the window's choices.
      ASSERT_TRUE(installed.contains("CFG/CFG.TLX"));
      EXPECT_EQ(installed["CFG/CFG.TLX"].size(), 1407u);
      installed.erase("CFG/CFG.TLX");
      expected.erase("CFG/CFG.TLX");
      for (const auto& [path, bytes] : expected) {
        auto it = installed.find(path);
        if (it == installed.end()) {
          ADD_FAILURE() << path << " not installed";
        } else {
          EXPECT_TRUE(it->second == bytes) << path << " differs from the payload";
        }
      }
      for (const auto& [path, bytes] : installed) EXPECT_TRUE(expected.contains(path)) << path << " installed too";
    }
  }
};

TEST_F(TlxpackTest, SampleDistributionInstallsThePayloadInBothVariants) {
  mksample::WriteSamplePayload(drive_.Path("payload"), "");
  const BuildResult result = Build("dist", 2, 64 << 10);
  const package::MediumReport inspection = InspectDistribution(drive_.Path("dist"));
  EXPECT_TRUE(inspection.problems.empty()) << VerifyReport(inspection, "dist");
  EXPECT_EQ(inspection.volumes, result.volumes);

  ExpectInstallsPayload("dist", test::SampleRules());

  // The measured requirement is at least the larger installed tree.
  uint64_t largest = 0;
  for (int variant = 0; variant <= 1; ++variant) {
    uint64_t total = 0;
    for (const auto& [path, bytes] : TreeFiles(drive_.NativePath("inst" + std::to_string(variant)))) total += bytes.size();
    largest = std::max(largest, total);
  }
  const std::string cfg = ReadNativeFile(drive_.NativePath("dist/" + std::string(kSetupConfigName)));
  ASSERT_EQ(cfg.size(), 8u);
  uint64_t stored = 0;
  for (int b = 7; b >= 0; --b) stored = stored << 8 | static_cast<uint8_t>(cfg[b]);
  EXPECT_EQ(stored, result.required_space);
  EXPECT_GE(stored, largest);
}

TEST_F(TlxpackTest, SamePayloadGivesTheSameBytesWhateverTheJobs) {
  WriteMinimalPayload(payload_);
  WriteNativeFile(payload_ + "/Base/noise.bin", Noise(150000, 7));
  WriteNativeFile(payload_ + "/Doc/text.txt", std::string(70000, 'x'));
  Build("one", 1);
  Build("two", 2);
  Build("one", 2);  // over the earlier build
  const auto one = TreeFiles(drive_.NativePath("one"));
  EXPECT_GT(one.size(), 4u);
  EXPECT_TRUE(one == TreeFiles(drive_.NativePath("two")));
}

// x86-like code: calls from many places to a few functions, between runs of other instructions.
std::string CallHeavyCode(size_t size, uint32_t seed) {
  static constexpr uint8_t kFiller[] = {0x8B, 0x45, 0xF8, 0x50, 0x89, 0xC3, 0x83, 0xC4, 0x08, 0x5D, 0xC3, 0x90};
  std::string code;
  while (code.size() + 5 < size) {
    seed = seed * 1103515245u + 12345u;
    for (uint32_t i = 0; i < (seed >> 28) + 2; ++i) code += static_cast<char>(kFiller[(seed >> (i % 24)) % sizeof kFiller]);
    const uint32_t target = 0x1000u * ((seed >> 8) % 6);
    const uint32_t displacement = target - static_cast<uint32_t>(code.size() + 5);
    code += '\xE8';
    for (int b = 0; b < 4; ++b) code += static_cast<char>(displacement >> (8 * b));
  }
  code.resize(size, '\x90');
  return code;
}

// Volumes are streamed through the coder in pieces; whatever the pieces, each is the container that
// the whole-buffer encoder makes of its unpacked image, with the x86 filter where that is smaller.
TEST_F(TlxpackTest, VolumesAreTheWholeImagesEncodingWhateverThePieces) {
  WriteMinimalPayload(payload_);
  WriteNativeFile(payload_ + "/Base/noise.bin", Noise(150000, 7));
  WriteNativeFile(payload_ + "/Doc/text.txt", std::string(70000, 'x'));
  WriteNativeFile(payload_ + "/Exe/tlx.exe", CallHeavyCode(200000, 11));
  BuildOptions options;
  options.payload = drive_.Path("payload");
  options.volume_size = 64 << 10;
  options.jobs = 2;
  for (const auto& [dist, piece] : {std::pair{"whole", size_t{0}}, std::pair{"pieces", size_t{1000}}}) {
    options.destination = drive_.Path(dist);
    options.pack_piece = piece;
    BuildDistribution(options);
  }
  const auto whole = TreeFiles(drive_.NativePath("whole"));
  EXPECT_TRUE(whole == TreeFiles(drive_.NativePath("pieces")));
  std::set<int> filters;
  for (const auto& [path, bytes] : whole) {
    if (path.find("TLXSTP5_320.") == std::string::npos) continue;  // TreeFiles names in capitals
    SCOPED_TRACE(path);
    const std::span<const uint8_t> container(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    package::ContainerHeader header;
    ASSERT_EQ(package::ReadContainerHeader(container, &header), package::CodecStatus::kOk);
    std::vector<uint8_t> image(header.unpacked_size);
    ASSERT_EQ(package::DecodeContainer(container, image, nullptr), package::CodecStatus::kOk);
    std::vector<uint8_t> again(package::PackCapacity(image.size()));
    size_t written = 0;
    ASSERT_EQ(package::EncodeContainer(image, again, static_cast<package::VolumeFilter>(header.filter), false, &written,
                                       nullptr),
              package::CodecStatus::kOk);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + written, container.begin(), container.end()));
    filters.insert(header.filter);
  }
  EXPECT_EQ(filters, (std::set<int>{0, 1}));  // the program's volumes take the filter, the others not
  ExpectInstallsPayload("pieces", Rules{});      // and the installer undoes it
}

#ifdef TLXPACK_EXE
// With jobs to spare the two measuring installations run side by side in tlxpack processes; one job
// runs them in turn in this process. The requirement, and so every byte of the distribution, is the
// same; the working folders are gone either way.
TEST_F(TlxpackTest, MeasuringSideBySideGivesWhatMeasuringInTurnGives) {
  mksample::WriteSamplePayload(drive_.Path("payload"), "");
  WriteNativeFile(payload_ + "/Rus/LPD/variant1.bin", Noise(90000, 5));  // variant 1 needs more
  BuildOptions options;
  options.payload = drive_.Path("payload");
  options.volume_size = 64 << 10;
  struct Case {
    const char* dist;
    unsigned jobs;
    const char* program;
  } cases[] = {{"in-turn", 1, TLXPACK_EXE}, {"side-by-side", 2, TLXPACK_EXE}, {"no-program", 2, ""}};
  std::vector<uint64_t> required;
  for (const Case& c : cases) {
    options.destination = drive_.Path(c.dist);
    options.jobs = c.jobs;
    options.measuring_program = c.program;
    required.push_back(BuildDistribution(options).required_space);
  }
  EXPECT_GT(required[0], 90000u);
  EXPECT_EQ(required[1], required[0]);
  EXPECT_EQ(required[2], required[0]);
  const auto in_turn = TreeFiles(drive_.NativePath("in-turn"));
  EXPECT_TRUE(in_turn == TreeFiles(drive_.NativePath("side-by-side")));
  EXPECT_TRUE(in_turn == TreeFiles(drive_.NativePath("no-program")));

  // A measuring program that fails names the variant and what it said.
  options.destination = drive_.Path("failing");
  options.jobs = 2;
  options.measuring_program = "/bin/false";
  try {
    BuildDistribution(options);
    ADD_FAILURE() << "a failing measuring program was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("the measuring installation of variant"), std::string::npos) << e.what();
  }
}
#endif

TEST_F(TlxpackTest, ManyFilesLargeEmptyAndAlternativeFilesRoundTrip) {
  WriteMinimalPayload(payload_);
  for (int i = 0; i < 150; ++i) WriteNativeFile(payload_ + "/Ukr/Data/f" + std::to_string(i) + ".dat", Noise(i * 37, i));
  WriteNativeFile(payload_ + "/Rus/Data/big.bin", Noise(120000, 3));  // several 32 KiB volumes
  WriteNativeFile(payload_ + "/Doc/empty.txt", "");
  WriteNativeFile(payload_ + "/Doc/at.bin", std::string(20000, 'a') + "@");  // its last record is not "@"
  WriteNativeFile(payload_ + "/Rus/LPD/three.txt", "variant 1");
  WriteNativeFile(payload_ + "/Doc/v0.txt", "two components");
  WriteNativeFile(payload_ + "/Doc/v1.txt", "three components, longer");
  WriteNativeFile(payload_ + "/Exe/only1.txt", "only in variant 1");
  WriteNativeFile(payload_ + "/tlxpack.toml",
                  "order = [\"Doc/readme.txt\"]\n"
                  "[[file]]\npath = \"exe/ONLY1.txt\"\nvariant = 1\n"
                  "[[alternative]]\npath = \"Doc/readme.txt\"\nvariant0 = \"Doc/v0.txt\"\nvariant1 = \"Doc/v1.txt\"\n");
  Build("dist");

  const package::MediumReport inspection = InspectDistribution(drive_.Path("dist"));
  EXPECT_TRUE(inspection.problems.empty()) << VerifyReport(inspection, "dist");
  std::set<uint32_t> ukr_logical;
  size_t ukr_files = 0;
  for (const package::MediumFile& file : inspection.files) {
    EXPECT_GE(file.logical, 1u);
    EXPECT_LE(file.logical, 99u);
    if (file.group == 1) {
      ukr_logical.insert(file.logical);
      ++ukr_files;
    }
  }
  EXPECT_EQ(ukr_files, 150u + 15u);
  EXPECT_EQ(ukr_logical.size(), 99u);
  ASSERT_FALSE(inspection.files.empty());
  EXPECT_EQ(inspection.files[0].name, "readme.txt");  // the description's order first

  Rules rules;
  rules.alternatives["Doc/readme.txt"] = {"Doc/v0.txt", "Doc/v1.txt"};
  rules.variant_one.insert("Exe/only1.txt");
  ExpectInstallsPayload("dist", rules);
}

// "#" is also how the suite names a file by its folder's alias (CFG#cfg.tlx); in a path it is only a
// character: a payload, a distribution and an installation folder holding it build and install.
TEST_F(TlxpackTest, AHashInAPathIsAPathNotAnAlias) {
  WriteMinimalPayload(drive_.NativePath("pay#load"));
  WriteNativeFile(drive_.NativePath("pay#load/Doc/cfg#1.htm"), "a page");
  BuildOptions options;
  options.payload = drive_.Path("pay#load");
  options.destination = drive_.Path("di#st");
  options.volume_size = 32 << 10;
  options.jobs = 1;
  const BuildResult result = BuildDistribution(options);
  EXPECT_GT(result.required_space, 0u);
  EXPECT_TRUE(InstallDistribution(drive_.Path("di#st"), drive_.Path("in#st"), 1, nullptr).empty());
  EXPECT_EQ(ReadNativeFile(drive_.NativePath("in#st/Doc/cfg#1.htm")), "a page");
  EXPECT_EQ(ReadNativeFile(drive_.NativePath("in#st/Cfg/Cfg.tlx")).size(), 1407u);
}

TEST(TlxpackLogicalFiles, RunsAreContiguousAndCoverOneToNinetyNine) {
  for (size_t n : {0, 1, 99, 100, 150, 1000}) {
    const std::vector<uint32_t> logical = AssignLogicalFiles(n);
    ASSERT_EQ(logical.size(), n);
    for (size_t u = 0; u < n; ++u) {
      const uint32_t before = u == 0 ? 0 : logical[u - 1];
      EXPECT_TRUE(logical[u] == before || logical[u] == before + 1) << n << " units, unit " << u;
    }
    if (n > 0) {
      EXPECT_EQ(logical.back(), std::min<size_t>(n, 99)) << n;
    }
  }
}

// A damaged distribution and the problem verify must name.
struct DamageCase {
  const char* label;
  std::function<void(const std::string& setup)> damage;
  std::string where;
  std::string what;
};

class TlxpackVerifyTest : public TlxpackTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TlxpackVerifyTest, NamesTheDamagedPart) {
  WriteMinimalPayload(payload_);
  WriteNativeFile(payload_ + "/Base/noise.bin", Noise(100000, 11));
  Build("dist");
  ASSERT_TRUE(InspectDistribution(drive_.Path("dist")).problems.empty());
  GetParam().damage(drive_.NativePath("dist") + "/Setup/");
  const package::MediumReport inspection = InspectDistribution(drive_.Path("dist"));
  const std::string report = VerifyReport(inspection, "dist");
  const bool named = std::any_of(inspection.problems.begin(), inspection.problems.end(), [](const package::MediumProblem& p) {
    return p.where == GetParam().where && p.text.find(GetParam().what) != std::string::npos;
  });
  EXPECT_TRUE(named) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, TlxpackVerifyTest,
    ::testing::Values(
        DamageCase{"FlippedByte",
                   [](const std::string& setup) {
                     std::string bytes = ReadNativeFile(setup + "TlxStp5_320.002");
                     bytes[bytes.size() / 2] ^= 0x10;
                     WriteNativeFile(setup + "TlxStp5_320.002", bytes);
                   },
                   "TlxStp5_320.002", "Файл TlxStp5_320.002 - Ошибки при чтении"},
        DamageCase{"MissingVolume", [](const std::string& setup) { fs::remove(FsPath(setup + "TlxStp5_320.003")); },
                   "TlxStp5_320.003", "Файл TlxStp5_320.003 - отсутствует"},
        DamageCase{"TruncatedKssum",
                   [](const std::string& setup) {
                     std::string bytes = ReadNativeFile(setup + "kssum");
                     WriteNativeFile(setup + "kssum", bytes.substr(0, bytes.size() - 8));
                     fs::remove(FsPath(setup + "SHA256SUMS"));
                   },
                   "TlxStp5_320.006", "нет контрольной суммы"},
        DamageCase{"HeaderOnlyKssum",
                   [](const std::string& setup) {
                     WriteNativeFile(setup + "kssum", ReadNativeFile(setup + "kssum").substr(0, 20));
                   },
                   "Setup", "kssum - Ошибки при чтении"}),
    [](const auto& info) { return std::string(info.param.label); });

// A payload the builder must refuse before it writes anything, and a part of the message.
struct RefusedCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // payload path, bytes
  std::string message;
};

class TlxpackRefusalTest : public TlxpackTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TlxpackRefusalTest, RefusesBeforeWriting) {
  WriteMinimalPayload(payload_);
  for (const auto& [path, bytes] : GetParam().files) {
    if (bytes == "<delete>") {
      fs::remove(FsPath(payload_ + "/" + path));
    } else {
      WriteNativeFile(payload_ + "/" + path, bytes);
      // Windows cannot hold some of these names (a device name writes to the device).
      if (!test::NativeExists(payload_ + "/" + path)) GTEST_SKIP() << path << " cannot be made here";
    }
  }
  try {
    Build("dist");
    ADD_FAILURE() << "built";
  } catch (const std::exception& error) {
    EXPECT_NE(ErrorText(error).find(GetParam().message), std::string::npos) << ErrorText(error);
  }
  EXPECT_FALSE(test::NativeExists(drive_.NativePath("dist")));
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, TlxpackRefusalTest,
    ::testing::Values(
        RefusedCase{"Blank", {{"Doc/a b.txt", "x"}}, "blank"},
        RefusedCase{"OutsideCp1251", {{"Doc/\xE6\x97\xA5.txt", "x"}}, "1251"},
        RefusedCase{"UnknownFolder", {{"Misc/x.txt", "x"}}, "not a folder of the product tree"},
        RefusedCase{"UnknownWorkingFolder", {{"Rus/Misc/x.txt", "x"}}, "not a working folder"},
        RefusedCase{"Subfolder", {{"Doc/sub/x.txt", "x"}}, "subfolder"},
        RefusedCase{"DeviceName", {{"Doc/NUL.txt", "x"}}, "NUL.txt"},
        RefusedCase{"LoneAt", {{"Doc/at.txt", "@"}}, "\"@\""},
        RefusedCase{"NamedAt", {{"Doc/@", "x"}}, "@: the name \"@\" cannot be stored"},
        RefusedCase{"LpdInVariantZero", {{"Rus/LPD/x.txt", "x"}, {"tlxpack.toml", "[[file]]\npath = \"Rus/LPD/x.txt\"\nvariant = 0\n"}}, "LPD"},
        RefusedCase{"UnknownKey", {{"tlxpack.toml", "[[file]]\npath = \"Cfg/cfg.tlx\"\nvarient = 1\n"}}, "unknown key"},
        RefusedCase{"MissingSource", {{"tlxpack.toml", "[[alternative]]\npath = \"Doc/r.txt\"\nvariant0 = \"Doc/a.txt\"\nvariant1 = \"Doc/b.txt\"\n"}}, "no such file"},
        RefusedCase{"MissingReferenceSource", {{"Rus/LBN/1.bsr", "<delete>"}}, "reference copies"},
        // Stand-ins of the files the settings step reads: the installation would end with 4, or the
        // suite could not read the configuration it left.
        RefusedCase{"StandInUserFile", {{"Ukr/UserNsi/userukr.nsi", "stand-in"}},
                    "userukr.nsi: the settings step of the installation cannot take it: В файле"},
        RefusedCase{"ShortConfiguration", {{"Cfg/Cfg.tlx", "config"}}, "запись конфигурации занимает 1375"},
        RefusedCase{"ConfigurationTextsPastTheKeptBytes",
                    {{"Cfg/Cfg.tlx", std::string(1375, '\0') + std::string("\x30\0", 2) + std::string(48, 'x')}},
                    "не умещаются в 1407 байт"}),
    [](const auto& info) { return std::string(info.param.label); });

// Every fault of a payload in one run, one line each, each naming its payload file with one kind of
// separator; nothing written.
TEST_F(TlxpackTest, EveryProblemOfAPayloadInOneRun) {
  WriteMinimalPayload(payload_);
  WriteNativeFile(payload_ + "/Ukr/UserNsi/userukr.nsi", "stand-in");
  WriteNativeFile(payload_ + "/Cfg/Cfg.tlx", std::string(28, 'c'));
  WriteNativeFile(payload_ + "/Doc/a b.txt", "x");
  WriteNativeFile(payload_ + "/Misc/x.txt", "x");
  fs::remove(FsPath(payload_ + "/Rus/LBN/2.bsr"));
  const std::string root = drive_.Path("payload");
  const char separator = root.find('\\') != std::string::npos ? '\\' : '/';
  auto path = [&](std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', separator);
    return root + separator + relative;
  };
  BuildOptions options;
  options.payload = root;
  options.destination = drive_.Path("dist");
  options.setup_program = path("Doc/a b.txt");
  std::string text;
  try {
    BuildDistribution(options);
  } catch (const std::exception& error) {
    text = ErrorText(error);
  }
  for (const std::string& line : {path("Ukr/UserNsi/userukr.nsi") + ": the settings step", path("Cfg/Cfg.tlx") + ": ",
                                  path("Doc/a b.txt") + ": the name holds a blank",
                                  path("Doc/a b.txt") + ": the setup program is not a Windows program",
                                  path("Misc") + ": not a folder of the product tree",
                                  path("Rus/LBN/2.bsr") + ": missing for the reference copies"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
  EXPECT_EQ(text.find(separator == '/' ? '\\' : '/'), std::string::npos) << text;
  EXPECT_FALSE(test::NativeExists(drive_.NativePath("dist")));
}

// A build that fails late (here: the measuring installation, through a measuring program that
// fails) leaves an earlier distribution in the destination as it was.
#ifdef TLXPACK_EXE
TEST_F(TlxpackTest, AFailedBuildLeavesTheEarlierDistributionAsItWas) {
  WriteMinimalPayload(payload_);
  Build("dist");
  const auto before = TreeFiles(drive_.NativePath("dist"));
  WriteNativeFile(payload_ + "/Base/noise.bin", Noise(100000, 3));
  BuildOptions options;
  options.payload = drive_.Path("payload");
  options.destination = drive_.Path("dist");
  options.jobs = 2;
  options.measuring_program = "/bin/false";
  EXPECT_THROW(BuildDistribution(options), std::runtime_error);
  EXPECT_TRUE(TreeFiles(drive_.NativePath("dist")) == before);
  for (const auto& entry : fs::directory_iterator(FsPath(drive_.NativePath("dist")))) {
    EXPECT_NE(entry.path().filename().string().rfind(".tlxpack", 0), 0u) << entry.path();
  }
}
#endif

// Faults while the install buffers are written and their volumes packed from them at once: a payload
// file that grows as a reader thread reads it ahead is named, a write that fails anywhere ends the
// build; either way no thread is left waiting and the earlier distribution stays as it was. The
// POSIX layer is the one that injects faults and calls the hook.
#ifndef _WIN32
TEST_F(TlxpackTest, AFaultWhileBuffersAreWrittenAndPackedEndsTheBuild) {
  WriteMinimalPayload(payload_);
  for (int i = 0; i < 3000; ++i) WriteNativeFile(payload_ + "/Doc/page" + std::to_string(i) + ".htm", "page " + std::to_string(i));
  Build("dist");
  const auto before = TreeFiles(drive_.NativePath("dist"));
  BuildOptions options;
  options.payload = drive_.Path("payload");
  options.destination = drive_.Path("dist");
  options.volume_size = 32 << 10;
  options.jobs = 2;

  const std::string grown = payload_ + "/Doc/page1500.htm";
  platform::SetOpenedForReadingHook([&](const std::string& path) {
    if (path.ends_with("page1500.htm")) WriteNativeFile(grown, "page 1500 and more");
  });
  std::string text;
  try {
    BuildDistribution(options);
  } catch (const std::exception& error) {
    text = ErrorText(error);
  }
  platform::SetOpenedForReadingHook({});
  EXPECT_NE(text.find("page1500.htm"), std::string::npos) << text;
  EXPECT_NE(text.find("изменился"), std::string::npos) << text;
  EXPECT_TRUE(TreeFiles(drive_.NativePath("dist")) == before);
  WriteNativeFile(grown, "page 1500");

  for (const uint64_t nth : {1, 2, 5, 40}) {
    SCOPED_TRACE(nth);
    platform::FaultPlan plan;
    plan.ops = platform::FaultBit(platform::FaultOp::kWrite);
    plan.nth = nth;
    plan.sticky = true;
    platform::ScopedFaults failing(plan);
    EXPECT_THROW(BuildDistribution(options), std::exception);
  }
  EXPECT_TRUE(TreeFiles(drive_.NativePath("dist")) == before);
}
#endif

// Distributions a faulty or earlier builder could ship: verify names what the installation would
// fail on beyond the volumes, in the installer's words, and the installation does fail on it.
TEST_F(TlxpackTest, VerifyChecksWhatTheInstallationReadsBeyondTheVolumes) {
  struct Case {
    const char* label;
    std::function<void(const std::string& payload)> change;
    std::function<void(const std::string& dist)> damage;
    std::string where;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"stand-in user file", [](const std::string& p) { WriteNativeFile(p + "/Ukr/UserNsi/userukr.nsi", "stand-in"); },
       {}, "группа 1", "Файл \\Ukr\\UserNsi\\userukr.nsi: В файле \\Ukr\\UserNsi\\userukr.nsi число логических файлов"},
      {"configuration cut by the settings step",
       [](const std::string& p) {
         WriteNativeFile(p + "/Cfg/Cfg.tlx", std::string(1375, '\0') + std::string("\x30\0", 2) + std::string(48, 'x'));
       },
       {}, "группа 0", "не умещаются в 1407 байт"},
      {"reference source renamed",
       [](const std::string& p) {
         fs::rename(FsPath(p + "/Rus/UserNsi/userrus.nsi"), FsPath(p + "/Rus/UserNsi/userrus2.nsi"));
       },
       {}, "группа 2", "Файл \\Rus\\UserNsi\\userrus.nsi (вариант 0) - отсутствует в дистрибутиве"},
      {"reference source of one variant only",
       [](const std::string& p) {
         WriteNativeFile(p + "/tlxpack.toml", "[[file]]\npath = \"Ukr/LBN/3.bsu\"\nvariant = 1\n");
       },
       {}, "группа 1", "Файл \\Ukr\\LBN\\3.bsu (вариант 0) - отсутствует"},
      {"no setup configuration file", {}, [](const std::string& d) { fs::remove(FsPath(d + "/TlxSetup_5_320.cfg")); },
       "TlxSetup_5_320.cfg", "Отсутствует файл TlxSetup_5_320.Cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(FsPath(payload_));
    fs::remove_all(FsPath(drive_.NativePath("dist")));
    WriteMinimalPayload(payload_);
    if (c.change) c.change(payload_);
    test::WriteUncheckedDistribution(payload_, drive_.NativePath("dist"));
    if (c.damage) c.damage(drive_.NativePath("dist"));
    const package::MediumReport inspection = InspectDistribution(drive_.Path("dist"));
    const bool named = std::any_of(inspection.problems.begin(), inspection.problems.end(), [&](const package::MediumProblem& p) {
      return p.where == c.where && p.text.find(c.what) != std::string::npos;
    });
    EXPECT_TRUE(named) << VerifyReport(inspection, "dist");
    // The installation (variant 0) fails on it too, or the suite's reading of what it left does;
    // the setup configuration file is the setup program's, which this installation does not start.
    if (c.damage) continue;
    bool failed = false;
    try {
      failed = !InstallDistribution(drive_.Path("dist"), drive_.Path("inst"), 0, nullptr).empty();
    } catch (const std::exception&) {
      failed = true;
    }
    EXPECT_TRUE(failed) << "installed";
    fs::remove_all(FsPath(drive_.NativePath("inst")));
  }
}

// The measuring installation is the whole installation: a user file the settings step cannot sum
// fails it with the installer's message.
TEST_F(TlxpackTest, TheMeasuringInstallationRunsTheSettingsStep) {
  WriteMinimalPayload(payload_);
  WriteNativeFile(payload_ + "/Rus/UserNsi/userrus.nsi", "stand-in");
  test::WriteUncheckedDistribution(payload_, drive_.NativePath("dist"));
  fs::create_directories(FsPath(drive_.NativePath("work")));
  try {
    MeasureRequiredSpace(drive_.Path("dist"), drive_.Path("work"), 1);
    ADD_FAILURE() << "measured";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("the measuring installation of variant 0 failed"), std::string::npos) << text;
    EXPECT_NE(text.find("userrus.nsi число логических файлов"), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::is_empty(FsPath(drive_.NativePath("work"))));
}

// A distribution an earlier build made lists its volumes without their folder; it still verifies and
// installs, and a damaged volume is still seen.
TEST_F(TlxpackTest, AnEarlierBuildsListOfTheVolumesStillHolds) {
  WriteMinimalPayload(payload_);
  WriteNativeFile(payload_ + "/Base/noise.bin", Noise(100000, 11));
  Build("dist");
  const std::string list_path = drive_.NativePath("dist/Setup/SHA256SUMS");
  std::string old_list;
  const std::string list = ReadNativeFile(list_path);
  for (size_t start = 0, end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = list.substr(start, end - start);
    const size_t at = line.find("  Setup/");
    if (at != std::string::npos) old_list += line.substr(0, at + 2) + line.substr(at + 8) + "\n";
  }
  ASSERT_NE(old_list.find("  kssum\n"), std::string::npos) << old_list;
  WriteNativeFile(list_path, old_list);
  package::MediumReport inspection = InspectDistribution(drive_.Path("dist"));
  EXPECT_TRUE(inspection.problems.empty()) << VerifyReport(inspection, "dist");
  EXPECT_TRUE(inspection.digests);
  EXPECT_EQ(inspection.digested_files, 0u);
  EXPECT_NE(VerifyReport(inspection, "dist").find("SHA256SUMS of the volumes only"), std::string::npos);
  EXPECT_TRUE(InstallDistribution(drive_.Path("dist"), drive_.Path("inst"), 0, nullptr).empty());
  test::SwapKeepingTheChecksum(drive_.NativePath("dist/Setup/TlxStp5_320.002"));
  inspection = InspectDistribution(drive_.Path("dist"));
  EXPECT_EQ(inspection.problems.size(), 1u) << VerifyReport(inspection, "dist");
}

// Without --setup the distribution says it has no setup program: a warning of the build, a line of
// the listing, a warning of verify that still finds no problems.
TEST_F(TlxpackTest, ADistributionWithoutASetupProgramSaysSo) {
  WriteMinimalPayload(payload_);
  const BuildResult result = Build("dist");
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_NE(result.warnings[0].find("no setup program"), std::string::npos);
  const package::MediumReport inspection = InspectDistribution(drive_.Path("dist"));
  const std::vector<DistributionProgram> programs = DistributionPrograms(drive_.Path("dist"));
  EXPECT_TRUE(programs.empty());
  const std::string listing = ListingText(inspection, programs);
  EXPECT_EQ(listing.rfind("setup program: none\n", 0), 0u) << listing;
  const std::string report = VerifyReport(inspection, "dist", DistributionWarnings(programs));
  EXPECT_NE(report.find("warning: no setup program"), std::string::npos) << report;
  EXPECT_NE(report.find("files, no problems, 1 warning\n"), std::string::npos) << report;
}

// The progress tells the truth whatever shows it: on a terminal a bar redrawn in place with the time
// left at the stage's rate; in a log a line at each stage and every few seconds, no carriage return;
// the closing line either way.
TEST(BuildProgressText, ATerminalGetsABarALogGetsLines) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  for (const EProgressMode mode : {EProgressMode::kTerminal, EProgressMode::kLines}) {
    SCOPED_TRACE(mode == EProgressMode::kTerminal ? "terminal" : "log");
    std::vector<std::string> shown;
    BuildProgress progress(mode, [&](const std::string& text) { shown.push_back(text); }, [&] { return now; });
    progress.SetTotals(10, 4, 1000);
    progress.SetPackTotal(4 << 20);
    progress.SetStage("packing");
    ASSERT_EQ(shown.size(), 1u);
    progress.Packed(1 << 20);
    progress.VolumeDone(300000);
    now += 2s;
    progress.Show();  // a terminal redraws, a log waits for its interval
    ASSERT_EQ(shown.size(), mode == EProgressMode::kTerminal ? 2u : 1u);
    now += kLineInterval;
    progress.Packed(1 << 20);
    progress.Show();
    const std::string& line = shown.back();
    // 2 MiB read in the stage's 7 s: the other 2 MiB take 0:07 at that rate.
    EXPECT_NE(line.find(" 50%  volumes 1/4  2.0 MB of 4.0 MB"), std::string::npos) << line;
    EXPECT_NE(line.find("0:07 left"), std::string::npos) << line;
    if (mode == EProgressMode::kTerminal) {
      EXPECT_EQ(line.rfind("\rpacking [############............]", 0), 0u) << line;
    } else {
      EXPECT_EQ(line.rfind("tlxpack: packing  50%", 0), 0u) << line;
      for (const std::string& text : shown) EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    }
    progress.Finish("dist");
    EXPECT_NE(shown.back().find("dist: 0 files, 1 volumes"), std::string::npos) << shown.back();
    EXPECT_EQ(shown.back().back(), '\n');
  }
  std::vector<std::string> silent;
  BuildProgress quiet(EProgressMode::kSilent, [&](const std::string& text) { silent.push_back(text); });
  quiet.SetStage("packing");
  quiet.Finish("dist");
  EXPECT_TRUE(silent.empty());
}

}  // namespace
}  // namespace tlx::tlxpack
