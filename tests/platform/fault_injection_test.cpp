// The POSIX layer's fault seam: each kind of operation (reads too) fails at its turn with the
// chosen error and changes nothing on disk; other kinds are not counted; a sticky plan keeps failing;
// disarmed, nothing fails. File::Reserve (the room an output gets before it is written) is tested here too.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/mapping.h"
#include "support/files.h"
#include "support/temp_drive.h"

namespace tlx::platform {
namespace {

// Every test starts with old.bin holding "old"; TearDown disarms the seam so that a failing test
// leaves no plan armed for the next one.
class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteNativeFile(drive_.NativePath("old.bin"), "old"); }
  void TearDown() override { DisarmFaults(); }

  File OpenForWrite(const std::string& name, Disposition disposition) {
    return File::Open(drive_.Path(name), {Access::Write, kShareRead, disposition});
  }

  test::TempDrive drive_;
};

TEST_F(FaultInjection, EachKindFailsAtItsTurnAndChangesNothing) {
  struct Case {
    FaultOp op;
    uint32_t error;
    std::function<bool()> action;  // the operation under the seam; true when it succeeded
    // Checks the disk after the faulted action: the file or folder it would have made or changed
    // must be as before.
    std::function<bool()> unchanged;
  };
  const auto old_intact = [&] { return test::ReadNativeFile(drive_.NativePath("old.bin")) == "old"; };
  const auto no_new = [&] { return !test::NativeExists(drive_.NativePath("new.bin")); };
  // Each case is armed with nth 1 and no stickiness, so the first counted operation of its kind
  // fails. CopyFile appears under create, write and read, and a fault in any one of them must
  // leave no new.bin.
  const Case cases[] = {
      {FaultOp::kCreate, err::kAccessDenied,
       [&] { return OpenForWrite("new.bin", Disposition::CreateAlways).valid(); }, no_new},
      {FaultOp::kCreate, err::kPathNotFound, [&] { return CreateFolder(drive_.Path("sub")); },
       [&] { return !test::NativeExists(drive_.NativePath("sub")); }},
      {FaultOp::kCreate, err::kDiskFull, [&] { return CopyFile(drive_.Path("old.bin"), drive_.Path("new.bin"), true); },
       no_new},
      {FaultOp::kWrite, err::kDiskFull,
       [&] {
         File file = OpenForWrite("old.bin", Disposition::OpenExisting);
         uint32_t done = 7;
         // done starts at 7, so the case counts as a failure only when Write fails and also sets
         // done to 0.
         return file.Write("new", 3, &done) || done != 0;
       },
       old_intact},
      {FaultOp::kWrite, err::kDiskFull,
       [&] { return OpenForWrite("new.bin", Disposition::CreateNew).Reserve(1 << 20); },
       [&] { return test::ReadNativeFile(drive_.NativePath("new.bin")).empty(); }},
      {FaultOp::kWrite, err::kDiskFull, [&] { return CopyFile(drive_.Path("old.bin"), drive_.Path("new.bin"), true); },
       no_new},
      {FaultOp::kFlush, err::kDiskFull, [&] { return OpenForWrite("old.bin", Disposition::OpenExisting).Flush(); },
       old_intact},
      {FaultOp::kRename, err::kSharingViolation,
       [&] { return MoveFile(drive_.Path("old.bin"), drive_.Path("new.bin"), false); },
       [&] { return old_intact() && no_new(); }},
      {FaultOp::kDelete, err::kSharingViolation, [&] { return DeleteFile(drive_.Path("old.bin")); }, old_intact},
      {FaultOp::kMap, err::kAccessDenied, [&] { return Mapping::OpenReadOnly(drive_.Path("old.bin")).valid(); },
       old_intact},
      {FaultOp::kMap, err::kNotEnoughMemory, [&] { return Mapping::Anonymous(4096).valid(); }, old_intact},
      {FaultOp::kRead, err::kNotReady,
       [&] {
         File file = File::Open(drive_.Path("old.bin"), {Access::Read, kShareRead, Disposition::OpenExisting});
         char bytes[3] = {};
         uint32_t done = 7;
         // Succeeds only when all three bytes arrive and read "old", so the disarmed rerun proves
         // that the data came through.
         return file.Read(bytes, 3, &done) && done == 3 && std::string(bytes, 3) == "old";
       },
       old_intact},
      {FaultOp::kRead, err::kNotReady, [&] { return CopyFile(drive_.Path("old.bin"), drive_.Path("new.bin"), true); },
       no_new},
  };
  // Restores the starting state between runs; the delete and the folder removal may have nothing
  // to remove, so their results are ignored.
  const auto reset = [&] {
    DeleteFile(drive_.Path("new.bin"));
    RemoveFolder(drive_.Path("sub"));
    test::WriteNativeFile(drive_.NativePath("old.bin"), "old");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FaultOpName(c.op) + " " + std::to_string(c.error));
    ArmFaults({FaultBit(c.op), 1, c.error, false});
    EXPECT_FALSE(c.action());
    EXPECT_EQ(LastError(), c.error);
    // Exactly one fault per action: an operation with several steps must stop at the first one
    // that fails.
    EXPECT_EQ(FaultsInjected(), 1u);
    DisarmFaults();
    EXPECT_TRUE(c.unchanged());
    reset();
    // The same action run again, disarmed, proves that the fault came from the seam and not from
    // the setup.
    EXPECT_TRUE(c.action()) << "disarmed, the same operation succeeds";
    reset();
  }
}

TEST_F(FaultInjection, CountsOnlyTheChosenKindsAndFailsTheNth) {
  // With nth 3 and no stickiness, the third counted write fails and later writes pass again.
  ArmFaults({FaultBit(FaultOp::kWrite), 3, err::kDiskFull, false});
  File file = OpenForWrite("new.bin", Disposition::CreateAlways);  // a create: not counted
  ASSERT_TRUE(file.valid());
  uint32_t done = 0;
  EXPECT_TRUE(file.Write("a", 1, &done));
  EXPECT_TRUE(file.Write("b", 1, &done));
  EXPECT_FALSE(file.Write("c", 1, &done));
  EXPECT_EQ(LastError(), err::kDiskFull);
  EXPECT_TRUE(file.Write("d", 1, &done)) << "not sticky: only the third fails";
  // Four writes are counted, the failed one included, and the create is not among them.
  EXPECT_EQ(FaultOpsCounted(), 4u);
  file.Close();
  // The failed write left nothing, so the file holds "abd".
  EXPECT_EQ(test::ReadNativeFile(drive_.NativePath("new.bin")), "abd");
}

TEST_F(FaultInjection, StickyPlanKeepsFailingUntilDisarmed) {
  {
    // Creates and writes share one count: the create is first and passes, the write is second and
    // fails, and stickiness also fails the later folder create. Leaving the scope disarms the
    // plan, which is why the last CreateFolder succeeds.
    ScopedFaults faults({FaultBit(FaultOp::kCreate) | FaultBit(FaultOp::kWrite), 2, err::kDiskFull, true});
    File file = OpenForWrite("new.bin", Disposition::CreateAlways);
    ASSERT_TRUE(file.valid());
    uint32_t done = 0;
    EXPECT_FALSE(file.Write("a", 1, &done));
    EXPECT_FALSE(CreateFolder(drive_.Path("sub")));
    EXPECT_TRUE(DeleteFile(drive_.Path("old.bin"))) << "deletes are not in the plan";
    EXPECT_EQ(FaultsInjected(), 2u);
  }
  EXPECT_TRUE(CreateFolder(drive_.Path("sub")));
}

// A read fault that lasts (a medium gone from its drive): every read from the Nth on fails, writes
// go on.
TEST_F(FaultInjection, ALastingReadFaultFailsEveryLaterRead) {
  // The first read is counted and passes; from the second on, every read fails.
  ScopedFaults faults({FaultBit(FaultOp::kRead), 2, err::kNotReady, true});
  File file = File::Open(drive_.Path("old.bin"), {Access::ReadWrite, kShareRead, Disposition::OpenExisting});
  char byte = 0;
  uint32_t done = 0;
  EXPECT_TRUE(file.Read(&byte, 1, &done));
  EXPECT_EQ(byte, 'o');
  EXPECT_FALSE(file.Read(&byte, 1, &done));
  // A failed read reports that nothing was read.
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(LastError(), err::kNotReady);
  EXPECT_FALSE(file.Read(&byte, 1, &done));
  EXPECT_TRUE(file.Write("x", 1, &done)) << "writes are not in the plan";
  EXPECT_EQ(FaultsInjected(), 2u);
}

TEST_F(FaultInjection, CountingPlanFailsNothing) {
  // nth 0 counts operations of every kind but fails none.
  ArmFaults({kAllFaultOps, 0, err::kDiskFull, true});
  File file = OpenForWrite("new.bin", Disposition::CreateAlways);
  uint32_t done = 0;
  ASSERT_TRUE(file.Write("abc", 3, &done));
  ASSERT_TRUE(file.Flush());
  file.Close();
  ASSERT_TRUE(MoveFile(drive_.Path("new.bin"), drive_.Path("moved.bin"), false));
  ASSERT_TRUE(DeleteFile(drive_.Path("moved.bin")));
  // The create, write, flush, move and delete make five; Close is not counted.
  EXPECT_EQ(FaultOpsCounted(), 5u);
  EXPECT_EQ(FaultsInjected(), 0u);
}

TEST(FileReserve, GrowsTheFileToTheRoomAndKeepsThePosition) {
  test::TempDrive drive;
  File file = File::Open(drive.Path("out.bin"), {Access::ReadWrite, kShareRead, Disposition::CreateAlways});
  ASSERT_TRUE(file.valid());
  uint32_t done = 0;
  ASSERT_TRUE(file.Write("ab", 2, &done));
  // Reserve grows the file to 100000 bytes while the position stays after the two written bytes.
  ASSERT_TRUE(file.Reserve(100000));
  EXPECT_EQ(file.Size(), 100000);
  EXPECT_EQ(file.Tell(), 2);
  ASSERT_TRUE(file.Reserve(10)) << "a smaller room cuts nothing";
  EXPECT_EQ(file.Size(), 100000);
  file.Close();
  const std::string bytes = test::ReadNativeFile(drive.NativePath("out.bin"));
  EXPECT_EQ(bytes.substr(0, 2), "ab");
  // Everything past "ab" is zero: find_first_not_of finds no other byte.
  EXPECT_EQ(bytes.find_first_not_of('\0', 2), std::string::npos);
}

}  // namespace
}  // namespace tlx::platform
