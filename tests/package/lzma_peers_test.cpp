// Volumes against independent programs: Python's lzma module as a second encoder, 7-Zip (format lzma86)
// as a second decoder. A test skips with a message where its program is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "package/codec/lzma_volume.h"
#include "package/codec/volume_container.h"
#include "sample_data.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::package {
namespace {

using test::Bytes;

bool HaveProgram(const std::string& name) {
  // Runs the name through the shell's command -v and throws away its output. A zero exit status
  // means the shell can find the program, so a test can skip instead of failing where it is
  // absent.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes let the shell take a path with spaces as one word in the commands built below.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST(LzmaPeers, VolumesMadeByPythonUnpack) {
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  test::TempDrive drive;
  const std::string script = std::string(TLX_PACKAGE_TEST_DIR) + "/make_python_volumes.py";
  // The script writes plain.bin and both volumes into the temporary folder. A nonzero exit stops
  // the test before any file is read.
  ASSERT_EQ(std::system(("python3 " + Quoted(script) + " " + Quoted(drive.native())).c_str()), 0);
  const std::string plain = test::ReadNativeFile(drive.NativePath("plain.bin"));
  ASSERT_FALSE(plain.empty());
  // One volume is plain LZMA and one has its filter byte set for x86 code, so both decoder paths
  // are checked against the same plain bytes.
  for (const char* volume : {"py_lzma1.vol", "py_x86.vol"}) {
    SCOPED_TRACE(volume);
    EXPECT_EQ(UnpackFile(drive.Path("out"), drive.Path(volume), 0, nullptr, 0), plain.size());
    EXPECT_TRUE(test::ReadNativeFile(drive.NativePath("out")) == plain);
  }
}

TEST(LzmaPeers, SevenZipUnpacksOurVolumes) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz (Debian package 7zip) is not installed";
  test::TempDrive drive;
  // Text followed by branch-heavy code gives both the plain and the x86-filtered forms data they
  // can act on.
  Bytes input = test::TextSample(200000);
  const Bytes code = test::BranchSample(50000);
  input.insert(input.end(), code.begin(), code.end());
  test::WriteNativeFile(drive.NativePath("in"), test::AsString(input));

  // The distribution's own form through the file operation, then the other forms the container allows.
  ASSERT_NE(PackFile(drive.Path("vol0"), drive.Path("in"), nullptr, 0), 0u);
  struct Form {
    const char* name;
    VolumeFilter filter;
    bool end_marker;
  };
  // vol0 comes from PackFile. These three cover the other pairings of filter and end marker, so
  // 7zz has to read every combination.
  for (const Form& form : {Form{"vol1", VolumeFilter::kX86, false}, Form{"vol2", VolumeFilter::kNone, true},
                           Form{"vol3", VolumeFilter::kX86, true}}) {
    Bytes container(PackCapacity(input.size()));
    size_t written = 0;
    ASSERT_EQ(EncodeContainer(input, container, form.filter, form.end_marker, &written, nullptr),
              CodecStatus::kOk);
    // The buffer is sized for the worst case, so it is cut to the bytes actually written before
    // the file is saved.
    container.resize(written);
    test::WriteNativeFile(drive.NativePath(form.name), test::AsString(container));
  }
  for (const char* volume : {"vol0", "vol1", "vol2", "vol3"}) {
    SCOPED_TRACE(volume);
    const std::string out = drive.NativePath(std::string(volume) + ".out");
    // -tlzma86 makes 7zz read the file as that format whatever its name, and -so sends the decoded
    // bytes to the redirected output file.
    const std::string command =
        "7zz x -tlzma86 -so " + Quoted(drive.NativePath(volume)) + " >" + Quoted(out) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(test::ReadNativeFile(out) == test::AsString(input));
  }
}

}  // namespace
}  // namespace tlx::package
