// Files and folders by name: existence, attributes, delete, move, copy, folders, wildcard listing,
// times, the current folder. Runs natively and under Wine against the Win32 layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "support/files.h"
#include "support/temp_drive.h"
#include "test_environment.h"

namespace tlx::platform {
namespace {

// Each test gets its own TempDrive. P gives the form of a path that the platform functions take,
// and Put and Get work through NativePath. Files are therefore set up and checked around the layer
// under test, not through it.
class FsTest : public testing::Test {
 protected:
  void Put(const std::string& relative, std::string_view bytes) {
    test::WriteNativeFile(drive_.NativePath(relative), bytes);
  }
  std::string Get(const std::string& relative) { return test::ReadNativeFile(drive_.NativePath(relative)); }
  std::string P(const std::string& relative) { return drive_.Path(relative); }

  // The names a listing gives, sorted (the order of a listing differs between file systems).
  std::vector<std::string> Names(const std::string& folder, const std::string& pattern) {
    // A failed listing comes back as a single "<error N>" entry holding LastError. A mismatch then
    // shows the code in the failure message, instead of an empty list that would pass for the
    // "nothing*" case.
    std::vector<std::string> names;
    auto entries = ListFolder(folder, pattern);
    if (!entries) return {"<error " + std::to_string(LastError()) + ">"};
    for (const FolderEntry& e : *entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDrive drive_;
};

TEST_F(FsTest, CreateListDelete) {
  EXPECT_FALSE(FileExists(P("a.txt")));
  Put("a.txt", "12345");
  ASSERT_TRUE(CreateFolder(P("Sub")));
  EXPECT_TRUE(FileExists(P("a.txt")));
  EXPECT_FALSE(FolderExists(P("a.txt")));
  EXPECT_TRUE(FolderExists(P("Sub")));
  EXPECT_FALSE(FileExists(P("Sub")));

  // Even at the drive root, "*" yields "." and "..". Four entries are expected: ".", "..", "Sub",
  // "a.txt".
  auto entries = ListFolder(drive_.root(), "*");
  ASSERT_TRUE(entries);
  // This is byte order, not Windows' order, so "Sub" comes before "a.txt" because 'S' (0x53) sorts
  // below 'a' (0x61).
  std::sort(entries->begin(), entries->end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].name, ".");
  EXPECT_EQ((*entries)[1].name, "..");
  EXPECT_EQ((*entries)[2].name, "Sub");
  EXPECT_TRUE((*entries)[2].attributes & attr::kDirectory);
  EXPECT_EQ((*entries)[3].name, "a.txt");
  EXPECT_EQ((*entries)[3].size, 5u);
  EXPECT_FALSE((*entries)[3].attributes & attr::kDirectory);
  EXPECT_NE((*entries)[3].dos_time, 0u);

  EXPECT_TRUE(DeleteFile(P("a.txt")));
  EXPECT_FALSE(FileExists(P("a.txt")));
  // A second delete of the same name fails with file-not-found. A folder given to DeleteFile is
  // refused with access-denied rather than removed.
  EXPECT_FALSE(DeleteFile(P("a.txt")));
  EXPECT_EQ(LastError(), err::kFileNotFound);
  EXPECT_FALSE(DeleteFile(P("Sub")));
  EXPECT_EQ(LastError(), err::kAccessDenied);
  // A missing leaf gives file-not-found, while a missing folder on the way ("missing\\x") gives
  // path-not-found.
  EXPECT_FALSE(Attributes(P("missing")));
  EXPECT_EQ(LastError(), err::kFileNotFound);
  EXPECT_FALSE(Attributes(P("missing\\x")));
  EXPECT_EQ(LastError(), err::kPathNotFound);
}

TEST_F(FsTest, WildcardListing) {
  // The names mix extension case, a name without a dot and an upper-case Cyrillic name, so the
  // patterns check case folding beyond ASCII too.
  for (const char* name : {"a.txt", "b.TXT", "readme", "x.lnk", "ТЛК5_320.LNK", "ab.c", "abc.d"}) Put(name, "");
  ASSERT_TRUE(CreateFolder(P("Dir.x")));
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // "*.*" also matches "readme", which has no dot, as on Windows. "тлк5_320.lnk" in lower case
  // finds the upper-case name. "a?.c" takes "ab.c" but not "abc.d", and "*.X" matches a folder as
  // well.
  const Case cases[] = {
      {"*.*", {".", "..", "Dir.x", "a.txt", "ab.c", "abc.d", "b.TXT", "readme", "x.lnk", "ТЛК5_320.LNK"}},
      {"*", {".", "..", "Dir.x", "a.txt", "ab.c", "abc.d", "b.TXT", "readme", "x.lnk", "ТЛК5_320.LNK"}},
      {"*.txt", {"a.txt", "b.TXT"}},
      {"*.lnk", {"x.lnk", "ТЛК5_320.LNK"}},
      {"тлк5_320.lnk", {"ТЛК5_320.LNK"}},
      {"?.txt", {"a.txt", "b.TXT"}},
      {"a?.c", {"ab.c"}},
      {"README", {"readme"}},
      {"*.X", {"Dir.x"}},
      {"nothing*", {}},
  };
  for (const Case& c : cases) {
    auto expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(drive_.root(), c.pattern), expected) << c.pattern;
  }
  // A folder that is not there is a failure with path-not-found, not an empty listing.
  EXPECT_FALSE(ListFolder(P("missing"), "*"));
  EXPECT_EQ(LastError(), err::kPathNotFound);
}

TEST_F(FsTest, MoveReplaceSemantics) {
  Put("from.txt", "new");
  Put("to.txt", "old");
  // With replace false, an existing target is refused with already-exists and keeps its bytes.
  // With true it is replaced and the source name is gone.
  EXPECT_FALSE(MoveFile(P("from.txt"), P("to.txt"), false));
  EXPECT_EQ(LastError(), err::kAlreadyExists);
  EXPECT_EQ(Get("to.txt"), "old");
  EXPECT_TRUE(MoveFile(P("from.txt"), P("to.txt"), true));
  EXPECT_EQ(Get("to.txt"), "new");
  EXPECT_FALSE(FileExists(P("from.txt")));

  ASSERT_TRUE(CreateFolder(P("other")));
  EXPECT_TRUE(MoveFile(P("to.txt"), P("other\\moved.txt"), false));
  EXPECT_EQ(Get("other\\moved.txt"), "new");
  EXPECT_FALSE(MoveFile(P("missing.txt"), P("x.txt"), true));
  EXPECT_EQ(LastError(), err::kFileNotFound);

  // A file held open without delete sharing cannot be moved.
  File open = File::Open(P("other\\moved.txt"), {Access::Read, kShareRead | kShareWrite, Disposition::OpenExisting});
  ASSERT_TRUE(open.valid());
  EXPECT_FALSE(MoveFile(P("other\\moved.txt"), P("back.txt"), false));
  EXPECT_EQ(LastError(), err::kSharingViolation);
}

TEST_F(FsTest, CopyReplaceSemantics) {
  Put("src.txt", "source");
  Put("dst.txt", "target");
  // The flag's sense is the opposite of MoveFile's: true here refuses an existing target, and the
  // code is file-exists, not the already-exists that MoveFile gives.
  EXPECT_FALSE(CopyFile(P("src.txt"), P("dst.txt"), true));
  EXPECT_EQ(LastError(), err::kFileExists);
  EXPECT_EQ(Get("dst.txt"), "target");
  EXPECT_TRUE(CopyFile(P("src.txt"), P("dst.txt"), false));
  EXPECT_EQ(Get("dst.txt"), "source");
  EXPECT_TRUE(CopyFile(P("src.txt"), P("new.txt"), true));
  EXPECT_EQ(Get("new.txt"), "source");
  EXPECT_EQ(Get("src.txt"), "source");
  EXPECT_FALSE(CopyFile(P("missing.txt"), P("x.txt"), false));
  EXPECT_EQ(LastError(), err::kFileNotFound);
  EXPECT_FALSE(FileExists(P("x.txt")));
  // A missing folder in the target path gives path-not-found.
  EXPECT_FALSE(CopyFile(P("src.txt"), P("no folder\\x.txt"), false));
  EXPECT_EQ(LastError(), err::kPathNotFound);
}

TEST_F(FsTest, ReadOnlyAttribute) {
  Put("ro.txt", "keep");
  auto attributes = Attributes(P("ro.txt"));
  ASSERT_TRUE(attributes);
  EXPECT_FALSE(*attributes & attr::kReadOnly);
  // A freshly written file carries the archive attribute.
  EXPECT_TRUE(*attributes & attr::kArchive);
  ASSERT_TRUE(SetAttributes(P("ro.txt"), attr::kReadOnly));
  // Only the read-only and directory bits are compared, so other bits such as archive may be set
  // or not.
  EXPECT_EQ(Attributes(P("ro.txt")).value_or(0) & (attr::kReadOnly | attr::kDirectory), attr::kReadOnly);
  EXPECT_FALSE(DeleteFile(P("ro.txt")));
  EXPECT_EQ(LastError(), err::kAccessDenied);
  EXPECT_TRUE(CopyFile(P("ro.txt"), P("copy.txt"), true));  // a read-only file copies
  EXPECT_EQ(Get("copy.txt"), "keep");

  // Setting kNormal clears read-only, after which the delete that failed above succeeds.
  ASSERT_TRUE(SetAttributes(P("ro.txt"), attr::kNormal));
  EXPECT_FALSE(Attributes(P("ro.txt")).value_or(attr::kReadOnly) & attr::kReadOnly);
  EXPECT_TRUE(DeleteFile(P("ro.txt")));
  EXPECT_TRUE(SetAttributes(P("copy.txt"), attr::kNormal));
}

TEST_F(FsTest, ReadOnlyTargetRefusesReplacement) {
  if (!test::ReadOnlyBindsThisUser()) GTEST_SKIP() << "read-only files are writable for this user";
  Put("ro.txt", "keep");
  Put("other.txt", "other");
  ASSERT_TRUE(SetAttributes(P("ro.txt"), attr::kReadOnly));
  // A replacing copy and a replacing move onto a read-only target are both refused with
  // access-denied, and the target keeps "keep".
  EXPECT_FALSE(CopyFile(P("other.txt"), P("ro.txt"), false));
  EXPECT_EQ(LastError(), err::kAccessDenied);
  EXPECT_FALSE(MoveFile(P("other.txt"), P("ro.txt"), true));
  EXPECT_EQ(LastError(), err::kAccessDenied);
  EXPECT_EQ(Get("ro.txt"), "keep");
  // A copy keeps the attribute.
  EXPECT_TRUE(CopyFile(P("ro.txt"), P("copy.txt"), true));
  EXPECT_TRUE(Attributes(P("copy.txt")).value_or(0) & attr::kReadOnly);
}

TEST_F(FsTest, Folders) {
  ASSERT_TRUE(CreateFolder(P("one")));
  // Making an existing folder fails with already-exists. A missing parent gives path-not-found,
  // because CreateFolder makes only the last level.
  EXPECT_FALSE(CreateFolder(P("one")));
  EXPECT_EQ(LastError(), err::kAlreadyExists);
  EXPECT_FALSE(CreateFolder(P("missing\\two")));
  EXPECT_EQ(LastError(), err::kPathNotFound);

  // CreateFolderTree makes every missing level. It also succeeds when all are there and with a
  // trailing separator, but fails where a file stands in the way.
  EXPECT_TRUE(CreateFolderTree(P("tree\\Рабочий стол\\c")));
  EXPECT_TRUE(FolderExists(P("tree\\Рабочий стол\\c")));
  EXPECT_TRUE(CreateFolderTree(P("tree\\Рабочий стол\\c")));  // already there
  EXPECT_TRUE(CreateFolderTree(P("tree\\Рабочий стол\\d\\")));  // trailing separator
  Put("file", "x");
  EXPECT_FALSE(CreateFolderTree(P("file\\below")));

  // RemoveFolder takes only an empty folder. Removing the same folder again gives file-not-found,
  // not path-not-found, since its parent is still there.
  EXPECT_FALSE(RemoveFolder(P("tree")));
  EXPECT_EQ(LastError(), err::kDirNotEmpty);
  EXPECT_TRUE(RemoveFolder(P("tree\\Рабочий стол\\c")));
  EXPECT_FALSE(FolderExists(P("tree\\Рабочий стол\\c")));
  EXPECT_FALSE(RemoveFolder(P("tree\\Рабочий стол\\c")));
  EXPECT_EQ(LastError(), err::kFileNotFound);
}

// A working tree goes whole, read-only files and nested folders too; nothing there is no failure.
TEST_F(FsTest, RemoveTreeTakesEverythingBelow) {
  ASSERT_TRUE(CreateFolderTree(P("work\\Рабочий стол\\пусто")));
  Put("work\\Рабочий стол\\Справка.htm", "text");
  Put("work\\a.tlx", "x");
  Put("kept.txt", "beside");
  ASSERT_TRUE(SetAttributes(P("work\\a.tlx"), attr::kReadOnly));
  // Both the read-only file and the empty nested folder go. The second call on a tree that is
  // already gone still returns true.
  EXPECT_TRUE(RemoveTree(P("work")));
  EXPECT_FALSE(FolderExists(P("work")));
  EXPECT_EQ(Get("kept.txt"), "beside");
  EXPECT_TRUE(RemoveTree(P("work")));
}

TEST_F(FsTest, CaseBlindLookup) {
  Put("Cfg\\Cfg.tlx", "config");
  Put("Exe\\Довідка.txt", "help");
  File file = File::Open(P("cfg\\CFG.TLX"), {Access::Read, kShareRead, Disposition::OpenExisting});
  ASSERT_TRUE(file.valid());
  char buffer[6];
  uint32_t done = 0;
  ASSERT_TRUE(file.Read(buffer, 6, &done));
  EXPECT_EQ(std::string(buffer, done), "config");
  EXPECT_TRUE(FolderExists(P("EXE")));
  EXPECT_TRUE(FileExists(P("exe\\ДОВІДКА.TXT")));
  EXPECT_TRUE(FileExists(P("EXE\\довідка.txt")));
  // New names keep the case given, below an existing folder found case-blind.
  ASSERT_TRUE(CreateFolder(P("EXE\\NewOne")));
  EXPECT_TRUE(test::NativeExists(drive_.NativePath("Exe\\NewOne")));
  EXPECT_EQ(Names(P("exe"), "n*"), std::vector<std::string>{"NewOne"});
}

// One file by every name that reaches it (a hard link, other letter case); another file with the
// same bytes is another file; nothing has no identity.
TEST_F(FsTest, IdentityTellsFilesApartWhateverNameReachesThem) {
  Put("a.txt", "same");
  Put("b.txt", "same");
  // The hard link is made natively, so both names lead to one file.
  std::filesystem::create_hard_link(drive_.NativePath("a.txt"), drive_.NativePath("link.txt"));
  const std::optional<FileIdentity> a = IdentityOf(P("a.txt"));
  ASSERT_TRUE(a);
  EXPECT_EQ(IdentityOf(P("link.txt")), a);
  EXPECT_EQ(IdentityOf(P("A.TXT")), a);
  EXPECT_NE(IdentityOf(P("b.txt")), a);
  EXPECT_FALSE(IdentityOf(P("missing.txt")));
}

TEST_F(FsTest, FileTimes) {
  // The last write is set to a known local moment, so the packed DOS time is compared with what the
  // file holds, not with a clock read around a write that a loaded machine may delay.
  Put("t.txt", "x");
  // tm_isdst = -1 lets mktime decide daylight saving, so the local clock reading stays 10:20:30
  // whatever the date's offset.
  std::tm moment{};
  moment.tm_year = 2024 - 1900;
  moment.tm_mon = 0;
  moment.tm_mday = 15;
  moment.tm_hour = 10;
  moment.tm_min = 20;
  moment.tm_sec = 30;
  moment.tm_isdst = -1;
  const auto written = std::chrono::system_clock::from_time_t(std::mktime(&moment));
  std::filesystem::last_write_time(drive_.NativePath("t.txt"), std::chrono::file_clock::from_sys(written));
  auto dos = FileDosTime(P("t.txt"));
  ASSERT_TRUE(dos);
  // DOS packing: 2024-1980 = 44 at bit 25, month 1 at bit 21 (tm_mon is zero-based, DOS is not),
  // day 15 at 16, hour 10 at 11, minute 20 at 5, and 30 seconds stored as 15 two-second units.
  EXPECT_EQ(*dos, (44u << 25) | (1u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u);

  // Creation cannot be set: it lies between a clock read before the file was made and one after the
  // time was read (two seconds either side for clocks of different grain).
  const std::time_t before = std::time(nullptr);
  Put("new.txt", "x");
  auto created = FileCreationTime(P("new.txt"));
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(created);
  // The creation time counts 100-nanosecond ticks from 1601. Dividing by 10^7 gives seconds, and
  // subtracting 11644473600, the seconds from 1601 to 1970, gives Unix seconds to compare with
  // time().
  const int64_t unix_seconds = static_cast<int64_t>(*created / 10000000) - 11644473600;
  EXPECT_GE(unix_seconds, before - 2);
  EXPECT_LE(unix_seconds, after + 2);
  EXPECT_FALSE(FileDosTime(P("missing")));
  EXPECT_EQ(LastError(), err::kFileNotFound);
}

TEST_F(FsTest, CurrentFolderAndRelativePaths) {
  // Saved so the process-wide current folder can be put back for later tests.
  const std::string saved = CurrentFolder();
  ASSERT_TRUE(CreateFolder(P("Work")));
  ASSERT_TRUE(SetCurrentFolder(P("Work")));
  const std::string current = CurrentFolder();
  // Only length and tail are compared, so the leading part may differ in form from P("Work").
  EXPECT_EQ(current.size(), P("Work").size());
  EXPECT_TRUE(current.ends_with("Work")) << current;
  {
    // A relative name resolves against the current folder. The block closes the file before the
    // existence checks.
    File file = File::Open("rel.txt", {Access::Write, kShareRead, Disposition::CreateNew});
    EXPECT_TRUE(file.valid());
  }
  EXPECT_TRUE(FileExists(P("Work\\rel.txt")));
  EXPECT_TRUE(FileExists("rel.txt"));
  // A failed change leaves the current folder as it was.
  EXPECT_FALSE(SetCurrentFolder(P("missing")));
  EXPECT_EQ(CurrentFolder(), current);
  ASSERT_TRUE(SetCurrentFolder(saved));

  EXPECT_FALSE(ProgramFolder().empty());
  EXPECT_TRUE(FolderExists(ProgramFolder()));
  EXPECT_FALSE(WindowsFolder().empty());
}

}  // namespace
}  // namespace tlx::platform
