// The media a vendor ships, checked with independent tools: the ISO image read by 7-Zip (its Joliet
// names) and xorriso, byte for byte the same for the same input, and installed from a read-only
// medium by tlxsetup as from a CD drive; the ZIP archive read by Python's zipfile and 7-Zip; the
// winget manifest read by PyYAML against the archive and the README.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/files.h"
#include "support/temp_drive.h"
#include "tools/install_expectation.h"
#include "tools/tlxpack/build.h"
#include "tools/tlxpack/error_text.h"
#include "tools/tlxpack/zip_writer.h"

namespace tlx::tlxpack {
namespace {

namespace fs = std::filesystem;
using test::FsPath;
using test::ReadNativeFile;
using test::TreeFiles;
using test::WriteNativeFile;

int Shell(const std::string& command, const std::string& log) {
  const int status = std::system(("(" + command + ") >'" + log + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteMinimalPayload(payload_);
    WriteNativeFile(payload_ + "/Base/noise.bin", std::string(70000, 'n'));
    // A setup program with a Cyrillic name, which the image's Joliet names must keep.
    fs::create_directories(FsPath(drive_.NativePath("bin")));
    fs::copy_file(TLX_TINY_PROGRAM, FsPath(setup_));
  }
  void TearDown() override {
    for (const std::string& mount : mounts_) umount2(mount.c_str(), MNT_DETACH);
    // The image's files came out read-only; the drive's removal needs to write their folders.
    for (const std::string& files : extracted_) Shell("chmod -R u+w '" + files + "'", "/dev/null");
  }

  BuildOptions Options(const std::string& dist) {
    BuildOptions options;
    options.payload = payload_;
    options.destination = drive_.NativePath(dist);
    options.volume_size = 32 << 10;
    options.jobs = 2;
    options.setup_program = setup_;
    return options;
  }

  // Makes `folder` a read-only view of the image: mounted as a loop device, else the image's files
  // taken out by xorriso and bound read-only. False when this machine allows neither.
  bool ReadOnlyMedium(const std::string& iso, const std::string& folder) {
    fs::create_directories(FsPath(folder));
    const std::string log = drive_.NativePath("mount.log");
    if (Shell("mount -o loop,ro '" + iso + "' '" + folder + "'", log) == 0) {
      mounts_.push_back(folder);
      return true;
    }
    const std::string files = folder + "-files";
    extracted_.push_back(files);
    if (Shell("xorriso -no_rc -osirrox on -indev '" + iso + "' -extract / '" + files + "'", log) != 0) return false;
    if (Shell("mount --bind '" + files + "' '" + folder + "' && mount -o remount,ro,bind '" + folder + "'", log) != 0) {
      return false;
    }
    mounts_.push_back(folder);
    return true;
  }

  test::TempDrive drive_{'c'};
  std::string payload_ = drive_.NativePath("payload");
  std::string setup_ = drive_.NativePath("bin/установка.exe");
  std::vector<std::string> mounts_;
  std::vector<std::string> extracted_;
};

// The same input gives the same image; 7-Zip reads its Joliet names (the Cyrillic one kept) and the
// files are the distribution's; xorriso reads the volume label.
TEST_F(MediaTest, TheIsoImageIsTheDistributionAndAlwaysTheSameBytes) {
  for (const char* dist : {"one", "two"}) {
    BuildOptions options = Options(dist);
    options.iso = drive_.NativePath(std::string(dist) + ".iso");
    BuildDistribution(options);
  }
  const std::string one = drive_.NativePath("one.iso");
  ASSERT_TRUE(ReadNativeFile(one) == ReadNativeFile(drive_.NativePath("two.iso")));
  const std::string log = drive_.NativePath("iso.log");
  ASSERT_EQ(Shell("7zz l -slt '" + one + "'", log), 0) << ReadNativeFile(log);
  for (const char* path : {"Path = установка.exe", "Path = TlxSetup_5_320.cfg", "Path = Setup/TlxStp5_320.001",
                           "Path = Setup/SHA256SUMS"}) {
    EXPECT_NE(ReadNativeFile(log).find(path), std::string::npos) << path << " not in\n" << ReadNativeFile(log);
  }
  ASSERT_EQ(Shell("xorriso -no_rc -indev '" + one + "' -pvd_info", log), 0) << ReadNativeFile(log);
  EXPECT_NE(ReadNativeFile(log).find("Volume Id    : TLXSETUP5_320"), std::string::npos) << ReadNativeFile(log);
  ASSERT_EQ(Shell("7zz x -y '-o" + drive_.NativePath("unpacked") + "' '" + one + "'", log), 0) << ReadNativeFile(log);
  EXPECT_TRUE(TreeFiles(drive_.NativePath("unpacked")) == TreeFiles(drive_.NativePath("one")));
}

// A CD is read-only: tlxsetup installs from the image as from a CD drive and checks it with
// /VERIFY, and nothing is written beside the setup program.
TEST_F(MediaTest, InstallsFromTheImageAsFromACdDrive) {
  BuildOptions options = Options("dist");
  options.iso = drive_.NativePath("dist.iso");
  BuildDistribution(options);
  const std::string medium = drive_.NativePath("cdrom");
  if (!ReadOnlyMedium(options.iso, medium)) GTEST_SKIP() << "neither a loop mount nor a read-only bind mount here";
  const auto before = TreeFiles(medium);
  const std::string target = drive_.NativePath("target");
  fs::create_directories(FsPath(target + "/Desktop"));
  const std::string log = drive_.NativePath("tlxsetup.log");
  const std::string run = "cd '" + medium + "' && TLX_DESKTOP='c:\\Desktop' TLX_REGISTRY='" + target +
                          "/registry.ini' '" TLXSETUP_EXE "' --drive 'd=" + medium + ":cdrom' --drive 'c=" + target + "' ";
  ASSERT_EQ(Shell(run + "/VERYSILENT '/DIR=c:\\tlx' /NOSHORTCUT", log), 0) << ReadNativeFile(log);
  EXPECT_TRUE(fs::exists(FsPath(target + "/tlx/Rus/Etalon/userrus.nsi")));
  EXPECT_EQ(Shell(run + "/VERIFY /VERYSILENT", log), 0) << ReadNativeFile(log);
  EXPECT_TRUE(TreeFiles(medium) == before);
}

// The archive: the distribution's files byte for byte (Python's zipfile, 7-Zip), the same bytes for
// the same input; the manifest: what PyYAML reads agrees with the archive and the README.
TEST_F(MediaTest, TheZipArchiveAndItsWingetManifest) {
  for (const char* dist : {"one", "two"}) {
    BuildOptions options = Options(dist);
    options.zip = drive_.NativePath(std::string(dist) + ".zip");
    options.winget = WingetManifest{drive_.NativePath(std::string(dist) + "-manifest"), "https://example.com/tlx/dist.zip"};
    BuildDistribution(options);
  }
  const std::string zip = drive_.NativePath("one.zip");
  EXPECT_TRUE(ReadNativeFile(zip) == ReadNativeFile(drive_.NativePath("two.zip")));
  const std::string log = drive_.NativePath("check.log");
  EXPECT_EQ(Shell("/usr/bin/python3 '" TLX_CHECK_WINGET "' '" + drive_.NativePath("one-manifest") + "' '" + zip + "' '" +
                      drive_.NativePath("one") + "' '" TLX_README "'",
                  log),
            0)
      << ReadNativeFile(log);
  EXPECT_EQ(Shell("7zz t '" + zip + "'", log), 0) << ReadNativeFile(log);
}

// Past 65535 entries the archive needs its ZIP64 end records; Python's zipfile reads them.
TEST_F(MediaTest, ALargeArchiveGetsItsZip64Records) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 70000; ++i) entries.push_back({"f" + std::to_string(i) + "/", ""});
  WriteNativeFile(drive_.NativePath("a.txt"), "abc");
  entries.push_back({"a.txt", drive_.NativePath("a.txt")});
  const std::string zip = drive_.NativePath("big.zip");
  WriteZip(zip, entries, 1700000000);
  const std::string log = drive_.NativePath("zip64.log");
  EXPECT_EQ(Shell("/usr/bin/python3 -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[1]); "
                  "assert len(z.namelist()) == 70001; assert z.read('a.txt') == b'abc'; "
                  "assert z.getinfo('a.txt').date_time == (2023, 11, 14, 22, 13, 20)\" '" + zip + "'",
                  log),
            0)
      << ReadNativeFile(log);
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
}

// Scripts read list and verify as JSON: the same findings as the text, the exit code as "holds".
TEST_F(MediaTest, ScriptsReadListAndVerifyAsJson) {
  BuildDistribution(Options("dist"));
  const std::string dist = drive_.NativePath("dist");
  // The last volume (group 2's) damaged; group 0's files are listed.
  std::string last;
  for (const auto& entry : fs::directory_iterator(FsPath(dist + "/Setup"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("TlxStp5_320.", 0) == 0 && name > last) last = name;
  }
  test::SwapKeepingTheChecksum(dist + "/Setup/" + last);
  const std::string list = drive_.NativePath("list.json"), verify = drive_.NativePath("verify.json");
  EXPECT_EQ(Shell("'" TLXPACK_EXE "' list --json '" + dist + "'", list), 1) << ReadNativeFile(list);
  EXPECT_EQ(Shell("'" TLXPACK_EXE "' verify --json '" + dist + "'", verify), 1) << ReadNativeFile(verify);
  const std::string log = drive_.NativePath("json.log");
  EXPECT_EQ(Shell("/usr/bin/python3 - '" + list + "' '" + verify + "' '" + last + "' <<'PY'\n"
                  "import json, sys\n"
                  "listing = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                  "verify = json.load(open(sys.argv[2], encoding='utf-8'))\n"
                  "assert listing['setup_programs'] == [{'name': 'установка.exe', 'version': None}], listing['setup_programs']\n"
                  "assert {'group': 0, 'folder': '\\\\Cfg', 'name': 'Cfg.tlx', 'variant': None, 'size': 1407}.items() <= "
                  "next(f for f in listing['files'] if f['name'] == 'Cfg.tlx').items()\n"
                  "assert verify['holds'] is False and verify['sha256sums'] == 'distribution', verify\n"
                  "assert verify['problems'] == [{'where': sys.argv[3], 'text': 'Файл ' + sys.argv[3] + ' - Ошибки при чтении'}], verify['problems']\n"
                  "assert verify['signatures'][0]['program'] == 'установка.exe' and verify['signatures'][0]['state'] == 'unsigned'\n"
                  "assert verify['warnings'] == [] and listing['warnings'] == []\n"
                  "PY\n",
                  log),
            0)
      << ReadNativeFile(log) << ReadNativeFile(list) << ReadNativeFile(verify);
}

// Media that cannot be made as asked are refused with the rest, before anything is written.
TEST_F(MediaTest, MediaAskedForWronglyAreRefusedFirst) {
  const struct {
    const char* label;
    std::function<void(BuildOptions&)> set;
    const char* says;
  } cases[] = {
      {"image inside the distribution", [&](BuildOptions& o) { o.iso = drive_.NativePath("dist/dist.iso"); },
       "cannot lie inside it"},
      {"bad label", [&](BuildOptions& o) { o.iso = drive_.NativePath("x.iso"); o.iso_label = "ТЛК"; }, "A-Z, 0-9"},
      {"manifest without archive",
       [&](BuildOptions& o) { o.winget = WingetManifest{drive_.NativePath("m"), "https://example.com/x.zip"}; },
       "needs --zip"},
      {"manifest without https",
       [&](BuildOptions& o) {
         o.zip = drive_.NativePath("x.zip");
         o.winget = WingetManifest{drive_.NativePath("m"), "http://example.com/x.zip"};
       },
       "https://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BuildOptions options = Options("dist");
    c.set(options);
    try {
      BuildDistribution(options);
      ADD_FAILURE() << "built";
    } catch (const std::exception& error) {
      EXPECT_NE(ErrorText(error).find(c.says), std::string::npos) << ErrorText(error);
    }
    EXPECT_FALSE(fs::exists(FsPath(drive_.NativePath("dist"))));
  }
}

}  // namespace
}  // namespace tlx::tlxpack
