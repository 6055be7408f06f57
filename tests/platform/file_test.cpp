// Files through the platform layer: creation dispositions, sharing between openers, positions and
// sizes, error codes. Runs natively and under Wine against the Win32 layer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "support/files.h"
#include "support/temp_drive.h"
#include "test_environment.h"

namespace tlx::platform {
namespace {

// Put and Get write and read natively, outside the layer under test, so the results are checked
// independently of it.
class FileTest : public testing::Test {
 protected:
  void Put(const std::string& relative, std::string_view bytes) {
    test::WriteNativeFile(drive_.NativePath(relative), bytes);
  }
  std::string Get(const std::string& relative) { return test::ReadNativeFile(drive_.NativePath(relative)); }
  File Open(const std::string& relative, Access access, uint8_t share, Disposition disposition) {
    return File::Open(drive_.Path(relative), OpenOptions{access, share, disposition, false});
  }

  test::TempDrive drive_;
};

// One row per disposition on an existing and on a missing file; afterwards the file must exist
// exactly when it existed before or the open succeeded.
struct DispositionCase {
  const char* name;
  bool existing;
  Disposition disposition;
  bool opens;
  uint32_t error;     // LastError afterwards (on success: 183 when an existing file was opened)
  int64_t size;       // size once open (the existing file holds 5 bytes)
};

TEST_F(FileTest, CreationDispositions) {
  const DispositionCase cases[] = {
      {"CreateNew on existing", true, Disposition::CreateNew, false, err::kFileExists, 0},
      {"CreateNew on missing", false, Disposition::CreateNew, true, 0, 0},
      {"CreateAlways on existing", true, Disposition::CreateAlways, true, err::kAlreadyExists, 0},
      {"CreateAlways on missing", false, Disposition::CreateAlways, true, 0, 0},
      {"OpenExisting on existing", true, Disposition::OpenExisting, true, 0, 5},
      {"OpenExisting on missing", false, Disposition::OpenExisting, false, err::kFileNotFound, 0},
      {"OpenAlways on existing", true, Disposition::OpenAlways, true, err::kAlreadyExists, 5},
      {"OpenAlways on missing", false, Disposition::OpenAlways, true, 0, 0},
      {"TruncateExisting on existing", true, Disposition::TruncateExisting, true, 0, 0},
      {"TruncateExisting on missing", false, Disposition::TruncateExisting, false, err::kFileNotFound, 0},
  };
  // Each case gets its own file, so no case sees a file left by an earlier one.
  int n = 0;
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "f" + std::to_string(++n) + ".bin";
    if (c.existing) Put(name, "hello");
    // The error is set to a value no case expects beforehand, so a successful open must itself
    // leave 0 or the already-exists code.
    SetLastError(12345);
    File file = Open(name, Access::ReadWrite, kShareRead, c.disposition);
    EXPECT_EQ(file.valid(), c.opens);
    EXPECT_EQ(LastError(), c.error);
    if (file.valid()) {
      EXPECT_EQ(file.Size(), c.size);
    }
    file.Close();
    // A failed open creates nothing: OpenExisting and TruncateExisting on a missing file leave no
    // file.
    EXPECT_EQ(FileExists(drive_.Path(name)), c.existing || c.opens);
  }
}

// A missing folder gives path-not-found whether reading or creating; opening a folder as a file
// gives access denied.
TEST_F(FileTest, MissingFolderAndFolderAsFile) {
  File file = Open("no such folder\\x.bin", Access::Read, kShareRead, Disposition::OpenExisting);
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(LastError(), err::kPathNotFound);
  file = Open("no such folder\\x.bin", Access::Write, kShareRead, Disposition::CreateAlways);
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(LastError(), err::kPathNotFound);

  ASSERT_TRUE(CreateFolder(drive_.Path("sub")));
  file = Open("sub", Access::Read, kShareRead, Disposition::OpenExisting);
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(LastError(), err::kAccessDenied);
}

struct ShareCase {
  Access first_access;
  uint8_t first_share;
  Access second_access;
  uint8_t second_share;
  bool second_opens;
};

// A second open must fit both ways: the first's share must allow the second's access, and the
// second's share must allow the first's access. In row 4, the first reads while the second shares
// only writing, so the second is refused.
TEST_F(FileTest, SharingBetweenOpeners) {
  constexpr uint8_t kRW = kShareRead | kShareWrite;
  const ShareCase cases[] = {
      {Access::Read, kShareRead, Access::Read, kShareRead, true},
      {Access::Read, kShareRead, Access::Write, kRW, false},       // first forbids writers
      {Access::Read, kRW, Access::Write, kShareRead, true},
      {Access::Read, kRW, Access::Read, kShareWrite, false},       // second forbids the first's reading
      {Access::Write, kShareRead, Access::Read, kRW, true},
      {Access::Write, kShareRead, Access::Read, kShareRead, false},  // second forbids the first's writing
      {Access::ReadWrite, kShareNone, Access::Read, kRW, false},
      {Access::ReadWrite, kRW, Access::ReadWrite, kRW, true},
      {Access::Read, kShareNone, Access::Read, kRW, false},
  };
  Put("shared.bin", "12345");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ShareCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    // Both handles are locals of the loop body and close at the end of each case, so the cases do
    // not affect each other.
    File first = Open("shared.bin", c.first_access, c.first_share, Disposition::OpenExisting);
    ASSERT_TRUE(first.valid());
    File second = Open("shared.bin", c.second_access, c.second_share, Disposition::OpenExisting);
    EXPECT_EQ(second.valid(), c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(LastError(), err::kSharingViolation);
    }
  }
  // A refused CreateAlways must not cut the file.
  {
    File reader = Open("shared.bin", Access::Read, kShareRead, Disposition::OpenExisting);
    // The refused CreateAlways must leave the contents, which Get checks below.
    File writer = Open("shared.bin", Access::Write, kShareRead, Disposition::CreateAlways);
    EXPECT_FALSE(writer.valid());
    EXPECT_EQ(LastError(), err::kSharingViolation);
  }
  EXPECT_EQ(Get("shared.bin"), "12345");
  // Once the first opener is gone, the same open succeeds.
  File again = Open("shared.bin", Access::Write, kShareNone, Disposition::OpenExisting);
  EXPECT_TRUE(again.valid());
}

TEST_F(FileTest, DeleteWhileOpen) {
  Put("a.bin", "a");
  {
    File open = Open("a.bin", Access::Read, kShareRead | kShareWrite, Disposition::OpenExisting);
    ASSERT_TRUE(open.valid());
    // Without kShareDelete on the open handle, the delete is refused with a sharing violation;
    // with it, the file can be deleted while still open.
    EXPECT_FALSE(DeleteFile(drive_.Path("a.bin")));
    EXPECT_EQ(LastError(), err::kSharingViolation);
  }
  EXPECT_TRUE(DeleteFile(drive_.Path("a.bin")));
  Put("b.bin", "b");
  {
    File open = Open("b.bin", Access::Read, kShareRead | kShareDelete, Disposition::OpenExisting);
    ASSERT_TRUE(open.valid());
    EXPECT_TRUE(DeleteFile(drive_.Path("b.bin")));
  }
  EXPECT_FALSE(FileExists(drive_.Path("b.bin")));
}

// An exclusive lock excludes other lockers only, in this process as in another: both handles read
// and write the file, and the lock goes with the handle that held it.
TEST_F(FileTest, ExclusiveLockExcludesOtherLockersOnly) {
  Put("marker", "text");
  const uint8_t all = kShareRead | kShareWrite | kShareDelete;
  File first = Open("marker", Access::ReadWrite, all, Disposition::OpenExisting);
  File second = Open("marker", Access::Read, all, Disposition::OpenExisting);
  ASSERT_TRUE(first.valid() && second.valid());
  // The lock excludes only the second locker: the second handle still reads, and the first still
  // appends with a seek to the end.
  ASSERT_TRUE(first.TryLockExclusive());
  EXPECT_FALSE(second.TryLockExclusive());
  EXPECT_EQ(LastError(), err::kLockViolation);
  char bytes[4] = {};
  uint32_t done = 0;
  EXPECT_TRUE(second.Read(bytes, sizeof bytes, &done));
  EXPECT_EQ(std::string(bytes, done), "text");
  EXPECT_TRUE(first.Seek(0, Origin::End) && first.Write("!", 1, &done));
  first.Close();
  // Closing the first handle gives up its lock, so the second one can now take it.
  EXPECT_TRUE(second.TryLockExclusive());
  EXPECT_EQ(Get("marker"), "text!");
}

TEST_F(FileTest, ReadWriteSeekSetEnd) {
  File file = Open("data.bin", Access::ReadWrite, kShareNone, Disposition::CreateNew);
  ASSERT_TRUE(file.valid());
  uint32_t done = 0;
  ASSERT_TRUE(file.Write("0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(file.Tell(), 10);
  int64_t position = -1;
  // 4 back from the end of ten bytes is position 6, which leaves "6789" to read.
  ASSERT_TRUE(file.Seek(-4, Origin::End, &position));
  EXPECT_EQ(position, 6);
  char buffer[16] = {};
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(buffer, done), "6789");
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, &done));  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);

  // -11 from an end at 10 would be -1, so it is refused with the same code as a negative seek from
  // the start.
  EXPECT_FALSE(file.Seek(-11, Origin::End));
  EXPECT_EQ(LastError(), err::kNegativeSeek);
  EXPECT_FALSE(file.Seek(-1, Origin::Begin));
  EXPECT_EQ(LastError(), err::kNegativeSeek);
  EXPECT_EQ(file.Tell(), 10);  // a refused seek leaves the position

  ASSERT_TRUE(file.Seek(3, Origin::Begin));
  ASSERT_TRUE(file.Seek(1, Origin::Current, &position));
  // 3 from the start plus 1 from there is 4; SetEnd then cuts the file to "0123".
  EXPECT_EQ(position, 4);
  ASSERT_TRUE(file.SetEnd());
  EXPECT_EQ(file.Size(), 4);
  // Beyond four gigabytes: positions are 64-bit.
  const int64_t far = (int64_t{1} << 32) + 7;
  // A seek past the end writes nothing, so the file stays at four bytes, as Get shows after Close.
  ASSERT_TRUE(file.Seek(far, Origin::Begin, &position));
  EXPECT_EQ(position, far);
  ASSERT_TRUE(file.Seek(0, Origin::Begin));
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.Close());
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(Get("data.bin"), "0123");
}

// The error from a failed call stays through a successful Close and through the destructor.
TEST_F(FileTest, ErrorSurvivesCloseAndDestruction) {
  Put("x.bin", "x");
  {
    File file = Open("x.bin", Access::Read, kShareRead, Disposition::OpenExisting);
    ASSERT_TRUE(file.valid());
    EXPECT_FALSE(file.Seek(-1, Origin::Begin));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(LastError(), err::kNegativeSeek);
  }
  {
    File file = Open("x.bin", Access::Read, kShareRead, Disposition::OpenExisting);
    EXPECT_FALSE(file.Seek(-1, Origin::Begin));
  }
  EXPECT_EQ(LastError(), err::kNegativeSeek);
}

TEST_F(FileTest, MoveKeepsOwnershipAndReleaseGivesItUp) {
  Put("m.bin", "m");
  File a = Open("m.bin", Access::Read, kShareNone, Disposition::OpenExisting);
  ASSERT_TRUE(a.valid());
  // Moving leaves the source invalid; release gives up the handle and Adopt takes it over, so c
  // still reads the file.
  File b = std::move(a);
  EXPECT_FALSE(a.valid());
  EXPECT_TRUE(b.valid());
  File c = File::Adopt(b.release());
  EXPECT_FALSE(b.valid());
  char byte = 0;
  uint32_t done = 0;
  ASSERT_TRUE(c.Read(&byte, 1, &done));
  EXPECT_EQ(byte, 'm');
}

TEST_F(FileTest, ReadOnlyFileRefusesWriters) {
  // Some users can write read-only files, so the test runs only where the attribute binds this
  // user.
  if (!test::ReadOnlyBindsThisUser()) GTEST_SKIP() << "read-only files are writable for this user";
  Put("ro.bin", "keep");
  ASSERT_TRUE(SetAttributes(drive_.Path("ro.bin"), attr::kReadOnly));
  const Disposition writes[] = {Disposition::OpenExisting, Disposition::CreateAlways, Disposition::OpenAlways,
                                Disposition::TruncateExisting};
  // Every disposition that writes is refused with access denied, including CreateAlways and
  // TruncateExisting, and the contents stay "keep".
  for (Disposition d : writes) {
    File file = Open("ro.bin", Access::Write, kShareRead, d);
    EXPECT_FALSE(file.valid()) << static_cast<int>(d);
    EXPECT_EQ(LastError(), err::kAccessDenied);
  }
  File reader = Open("ro.bin", Access::Read, kShareRead, Disposition::OpenExisting);
  EXPECT_TRUE(reader.valid());
  EXPECT_EQ(Get("ro.bin"), "keep");
}

}  // namespace
}  // namespace tlx::platform
